// The GUI's input against a model of what a player expects (model/): random
// frames of window-system records (keys, typed characters, clicks, drags, the
// wheel, the console key) go through the window procedure of a running game
// application (real window under the offscreen driver) whose screens hold one
// control of every kind, and whose buttons push and leave screens. After each
// frame, every screen's field text, list selections, slider value, action
// counts and what the screen itself heard, the stack and the console's prompt
// are compared with the model's.
//
// The normal run takes a few fixed seeds. Longer runs by hand, with the first
// seed, the number of seeds and the frames of each:
//   gui_input_model_tests --seed=1 --seeds=200 --frames=2000
// or GUI_MODEL_SEED, GUI_MODEL_SEEDS and GUI_MODEL_FRAMES. A mismatch names
// its seed and frame and shows the records of the frames before it.
#include "foundation/AutoreleasePool.h"
#include "framework/Invocation.h"
#include "framework/application/Console.h"
#include "game/core/GFApp.h"
#include "game/core/Screen.h"
#include "game/core/ScreenStack.h"
#include "model/InputGenerator.h"
#include "model/InputModel.h"
#include "platform/display/PlatformEvent.h"
#include "scene/gui/Button.h"
#include "scene/gui/ListView.h"
#include "scene/gui/ProgressBar.h"
#include "scene/gui/TextField.h"
#include "support/LogCapture.h"
#include "support/RenderFixtures.h"
#include "system/HGE_Impl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace inputmodel;

// "--name=value" on the command line wins over the environment variable.
long Setting(const std::string& name, const char* variable, long fallback)
{
    // The equals sign is part of the prefix, so "--seeds=200" is not taken for "seed". The first
    // matching argument wins. Text that holds no number reads as 0, which the test's check on
    // seeds and frames then refuses.
    const std::string prefix = "--" + name + "=";
    for (const std::string& arg : ::testing::internal::GetArgvs())
        if (arg.rfind(prefix, 0) == 0)
            return std::atol(arg.c_str() + prefix.size());
    const char* value = std::getenv(variable);
    return value ? std::atol(value) : fallback;
}

// Takes over the reference that a new object is born with. The pointer takes its own hold first
// and only then is the creator's reference released; the other way round the count would drop to
// zero and the object would be gone before it is returned.
template <class T>
ph::Pointer<T> Adopt(T* object)
{
    ph::Pointer<T> held(object);
    object->Release();
    return held;
}

// Lets a closure serve as a control's action. The control that sends the action is dropped, so the
// closure has to capture whatever it needs.
struct Call : wf::InvocationArg<wf::GUIControl*> {
    explicit Call(std::function<void()> f) : f(std::move(f)) {}
    void Invoke(wf::GUIControl*) override { f(); }
    std::function<void()> f;
};

// The result is autoreleased, so callers can pass it straight to SetAction without a release of
// their own. It needs a pool in place, which the test sets up before the application.
wf::InvocationArg<wf::GUIControl*>* Calling(std::function<void()> f) { return ph::Autorelease(new Call(std::move(f))); }

// Lies under every control, down to a given row, and takes nothing itself:
// the screen hears what lands on it.
struct Backdrop : wf::Element {
    explicit Backdrop(float bottom) : bottom(bottom) {}
    // Only the row counts: a point at any x is a hit, and the bottom row itself still belongs to
    // the backdrop.
    bool HitTest(ph::Vector<float> p) override { return p.y <= bottom; }
    float bottom;
};

// The two classes need each other: a screen's buttons call Push and Leave on the application, so
// ModelScreen::Load is defined after ModelApp is complete.
class ModelApp;

// A screen of the model's layout: its controls count their actions, and it
// notes the mouse and keys it hears itself.
class ModelScreen : public gf::Screen {
public:
    ModelScreen(ModelApp& app, int id, const Params& params)
        : gf::Screen("screen " + std::to_string(id)), app_(app), id_(id), params_(params)
    {
    }
    bool Load() override;
    bool Enter() override { return true; }
    bool Leave() override { return true; }

    // The words and numbers written here are compared as text with the model's log, so a change of
    // format has to be made on both sides.
    bool OnMouseLeftDown(const wf::InputEvent& e) override { return Note("ld", e); }
    bool OnMouseLeftUp(const wf::InputEvent& e) override { return Note("lu", e); }
    bool OnMouseRightDown(const wf::InputEvent& e) override { return Note("rd", e); }
    bool OnMouseRightUp(const wf::InputEvent& e) override { return Note("ru", e); }
    bool OnMouseWheel(const wf::InputEvent& e) override { return Note("wh " + std::to_string(e.wheel), e); }
    bool OnKeyDown(const wf::InputEvent& e) override { return Heard("kd " + std::to_string(e.key)); }
    bool OnKeyUp(const wf::InputEvent& e) override { return Heard("ku " + std::to_string(e.key)); }

    // Both grow for as long as the screen lives and are compared whole after each frame, so a
    // record heard once too often shows up at once.
    std::vector<std::string> log;
    std::map<std::string, int> actions;
    // Empty until Load fills them. Compare reads them without a check, so a pushed screen has to
    // be loaded before the next PreRender.
    ph::Pointer<wf::TextField> field;
    ph::Pointer<wf::ListView> list, inner;
    ph::Pointer<wf::Slider> slider;

private:
    bool Note(const std::string& what, const wf::InputEvent& e)
    {
        // The casts cut the fraction off: a left press at (12.7, 30.2) is noted as "ld 12 30".
        log.push_back(what + " " + std::to_string(static_cast<int>(e.x)) + " " + std::to_string(static_cast<int>(e.y)));
        return true;
    }
    bool Heard(const std::string& what)
    {
        log.push_back(what);
        return false;
    }
    template <class T>
    T* Place(ph::Pointer<T> control, const Box& where)
    {
        const Box box = Placed(where, params_);
        control->SetRect(box.x, box.y, box.w, box.h);
        Add(control.get());
        return control.get();
    }
    // The count goes up before the follow-up runs, so a press of "push" counts even when Push
    // refuses a further screen. The closure holds a plain pointer to the screen; screens_ keeps
    // the screen alive after it has left the stack, until the next seed.
    wf::InvocationArg<wf::GUIControl*>* Counting(const std::string& action, std::function<void()> then = nullptr)
    {
        return Calling([this, action, then] {
            ++actions[action];
            if (then)
                then();
        });
    }

    ModelApp& app_;
    int id_;
    Params params_;
};

// A game application that feeds each frame the generator's records, lets the
// model follow them, and compares after the frame's input.
class ModelApp : public gf::GFApp {
public:
    ModelApp(uint64_t firstSeed, int seeds, int frames) : seed_(firstSeed), seeds_(seeds), frames_(frames)
    {
        SetDesignSize(kWidth, kHeight);
    }

    bool Start(const std::string& folder)
    {
        // The folder holds the app.ini and button.png that the test has written, so it has to be
        // set before the system starts.
        GetSystem()->System_SetStateString(HGE_APPPATH, folder.c_str());
        wf::TestSwitches switches;
        // One run covers all seeds one after another: 4 seeds of 250 frames make 1000 frames. The
        // fixed step keeps timing the same however fast the machine is.
        switches.frames = seeds_ * frames_;
        switches.fixedDelta = 0.05f;
        SetTestSwitches(switches);
        if (!InitSystem())
            return false;
        SetMainScreenStack(Adopt(new gf::ScreenStack(this)).get());
        return true;
    }

    void Push()
    {
        gf::ScreenStack* stack = getMainScreenStack();
        if (stack->GetSize() >= static_cast<size_t>(kMaxScreens))
            return;
        // The id is the index in screens_, and entries stay until the seed ends, so an id is not
        // used twice within a seed. Seed and id together choose the screen's parameters.
        const int id = static_cast<int>(screens_.size());
        ph::Pointer<ModelScreen> screen = Adopt(new ModelScreen(*this, id, ParamsOf(seed_, id)));
        screens_.push_back(screen);
        stack->Push(screen.get());
        screen->Enter();
    }

    void Leave(ModelScreen* screen)
    {
        // The last screen stays, so there is one left to take input. The pop button's action has
        // been counted by then all the same.
        if (getMainScreenStack()->GetSize() <= 1)
            return;
        screen->Leave();
        screen->FadeOut();
    }

    void UpdateFrame(wf::RunLoop* loop, float dt) override
    {
        // The frame within the current seed. With 250 frames a seed, count 500 gives 0 and starts
        // the third seed. The first call has to come at count 0, since StartSeed is what creates
        // the model and the generator used below.
        const int frame = static_cast<int>(GetFrameCount() % frames_);
        if (frame == 0)
            StartSeed();
        model_->FrameStart();
        // The generator is given the model, so the records can depend on the state the model is
        // in; FrameStart therefore comes first. The flag is true on the last frame of a seed.
        const std::vector<Input> records = generator_->Frame(*model_, frame == frames_ - 1);
        recent_.push_back(records);
        // Six frames are kept for the report, the current one included. The window runs on across
        // a change of seed.
        if (recent_.size() > 6)
            recent_.pop_front();
        for (const Input& in : records)
            Feed(in);
        // Counts frames, whatever the name says; inputs_ counts the records.
        ++records_;
        inputs_ += static_cast<long>(records.size());
        // The records are fed before the base class runs the frame, so this frame's update already
        // has them to work on.
        wf::Application::UpdateFrame(loop, dt);
    }

    void PreRender(int32_t frame) override
    {
        // The first mismatch is kept and ends the comparing, as the two sides have parted and
        // later differences would tell little. The exit is then asked for.
        if (mismatch_.empty())
            Compare();
        if (!mismatch_.empty())
            PerformExit();
        gf::GFApp::PreRender(frame);
    }

    // The demo's console key.
    bool OnKeyDown(const wf::InputEvent& event) override
    {
        // The engine's half of the console toggle. The model keeps its own idea of whether the
        // console is shown, and Compare checks one against the other.
        if (event.key == kConsoleKey) {
            wf::Console* console = wf::Console::GetMainConsole();
            console->SetVisible(!console->IsVisible());
            if (console->IsVisible())
                console->Go();
        }
        return true;
    }

    const std::string& Mismatch() const { return mismatch_; }
    long Frames() const { return records_; }
    long Inputs() const { return inputs_; }

private:
    void StartSeed()
    {
        // The first seed is used as given; each later start moves on by one.
        if (GetFrameCount() > 0)
            ++seed_;
        getMainScreenStack()->Clear();
        screens_.clear();
        wf::Console* console = wf::Console::GetMainConsole();
        // The console is shared and outlives a seed, so its visibility and its prompt are put back
        // by hand to what a fresh model expects.
        console->Hide();
        console->Stop();
        console->SetInputLine("");
        model_.reset(new Model(seed_));
        generator_.reset(new Generator(seed_));
        Push();
        Push();
        // The cursor stays where the last seed left it, so the new model has to be told where that
        // is.
        model_->Reset(GetMousePos().x, GetMousePos().y);
    }

    void Feed(const Input& in)
    {
        HGE_Impl* system = HGE_Impl::Instance();
        PlatformEvent ev;
        // Records without a place of their own carry the cursor's present position; only a move
        // replaces it.
        ev.x = GetMousePos().x;
        ev.y = GetMousePos().y;
        switch (in.kind) {
        case Input::Move:
            ev.kind = PlatformEvent::MouseMove;
            ev.x = static_cast<float>(in.x);
            ev.y = static_cast<float>(in.y);
            break;
        case Input::Down:
        case Input::Up:
        case Input::RightDown:
        case Input::RightUp:
            ev.kind = in.kind == Input::Down || in.kind == Input::RightDown ? PlatformEvent::ButtonDown
                                                                             : PlatformEvent::ButtonUp;
            ev.button = in.kind == Input::Down || in.kind == Input::Up ? 1 : 2;
            break;
        case Input::Wheel:
            ev.kind = PlatformEvent::Wheel;
            // A wheel step is 120 units, as in Windows wheel messages, so a wheel of -2 becomes
            // -240.
            ev.wheelDelta = 120 * in.wheel;
            break;
        case Input::KeyDown:
        case Input::KeyUp:
            ev.kind = in.kind == Input::KeyDown ? PlatformEvent::KeyDown : PlatformEvent::KeyUp;
            ev.vk = in.key;
            ev.mods = in.mods;
            ev.repeat = in.repeat;
            ev.typesText = in.typesText;
            break;
        case Input::Text:
            ev.kind = PlatformEvent::TextInput;
            break;
        }
        // At most one byte less than the buffer is copied. The end of the string relies on a new
        // PlatformEvent having a zeroed text.
        if (in.kind == Input::Text || (in.kind == Input::KeyDown && !in.text.empty()))
            std::strncpy(ev.text, in.text.c_str(), sizeof ev.text - 1);
        if (in.kind == Input::KeyDown && !in.text.empty()) {
            system->WindowProc(ev);  // the key, then the text it typed
            // A fresh event, so that the key's code, modifiers and repeat flag do not carry over
            // into the text event. A key that types thus makes two calls of WindowProc, any other
            // record one.
            ev = PlatformEvent();
            ev.kind = PlatformEvent::TextInput;
            std::strncpy(ev.text, in.text.c_str(), sizeof ev.text - 1);
        }
        system->WindowProc(ev);
    }

    template <class T>
    void Expect(const std::string& what, int id, const T& engine, const T& model)
    {
        // Only the first difference is written down. An id of -1 marks something that belongs to
        // no single screen, such as the stack or the console.
        if (!(engine == model) && mismatch_.empty()) {
            std::ostringstream out;
            out << "screen " << id << " " << what << ": the engine has " << engine << ", the model " << model;
            mismatch_ = out.str();
        }
    }

    // From the first entry where the two differ.
    static std::string Joined(const std::vector<std::string>& lines, const std::vector<std::string>& other)
    {
        // Skips the common start to keep reports short: "a b c" against "a b d" gives "(2 alike)
        // [c]" and "(2 alike) [d]". Equal logs give equal texts, and if one merely goes on longer,
        // only its text has entries after the count.
        size_t first = 0;
        while (first < lines.size() && first < other.size() && lines[first] == other[first])
            ++first;
        std::string text = first ? "(" + std::to_string(first) + " alike) " : "";
        for (size_t i = first; i < lines.size(); ++i)
            text += "[" + lines[i] + "]";
        return text;
    }

    static std::string Joined(const std::map<std::string, int>& counts)
    {
        // Zero counts are left out, so an action the model lists with 0 equals one the engine has
        // no entry for. The map's sorting gives both sides the same order.
        std::string text;
        for (const auto& c : counts)
            if (c.second)
                text += c.first + "=" + std::to_string(c.second) + " ";
        return text;
    }

    void Compare()
    {
        const std::vector<ScreenState>& states = model_->Screens();
        Expect("count of screens made", -1, screens_.size(), states.size());
        // Screens that have left are compared too, which catches input that still reaches them. A
        // differing number of screens has already set the mismatch, so the loop is then skipped.
        for (size_t i = 0; i < states.size() && i < screens_.size() && mismatch_.empty(); ++i) {
            const ScreenState& m = states[i];
            ModelScreen& e = *screens_[i];
            const int id = static_cast<int>(i);
            // The type is named so that both texts become std::string, whatever string type the
            // control returns.
            Expect<std::string>("field", id, e.field->GetText(), m.text);
            Expect("field enabled", id, e.field->IsEnabled(), m.fieldEnabled);
            Expect("list enabled", id, e.list->IsEnabled(), m.listEnabled);
            Expect("list selection", id, e.list->GetSelectedPos(), m.listSelected);
            Expect("scrolled list selection", id, e.inner->GetSelectedPos(), m.innerSelected);
            // The two values may be computed in different ways, so a tiny difference passes; a
            // larger one goes to Expect to be reported.
            if (std::fabs(e.slider->GetValue() - m.value) > 1e-6f)
                Expect("slider", id, e.slider->GetValue(), m.value);
            Expect("actions", id, Joined(e.actions), Joined(m.actions));
            Expect("heard", id, Joined(e.log, m.log), Joined(m.log, e.log));
        }
        // Turns the engine's screen pointers into ids, in stack order, so that they can be set
        // beside the model's ids.
        std::vector<int> stack;
        gf::ScreenStack* engineStack = getMainScreenStack();
        for (size_t i = 0; i < engineStack->GetSize(); ++i)
            for (size_t j = 0; j < screens_.size(); ++j)
                if (screens_[j].get() == engineStack->GetScreenAt(i))
                    stack.push_back(static_cast<int>(j));
        std::string engineIds, modelIds;
        for (int id : stack)
            engineIds += std::to_string(id) + " ";
        for (int id : model_->Stack())
            modelIds += std::to_string(id) + " ";
        Expect("stack", -1, engineIds, modelIds);
        wf::Console* console = wf::Console::GetMainConsole();
        Expect("console shown", -1, console->IsVisible(), model_->ConsoleVisible());
        Expect<std::string>("console prompt", -1, console->GetInputLine(), model_->ConsoleLine());
        if (!mismatch_.empty()) {
            std::ostringstream out;
            out << "seed " << seed_ << ", frame " << GetFrameCount() % frames_ << ": " << mismatch_
                << "\n(the engine's stack " << engineIds << ", console " << (console->IsVisible() ? "shown" : "hidden")
                << "; the model's stack " << modelIds << ", console " << (model_->ConsoleVisible() ? "shown" : "hidden")
                << ")"
                << "\nthe records of the last frames, oldest first:";
            for (const std::vector<Input>& records : recent_) {
                out << "\n ";
                for (const Input& in : records)
                    out << " [" << in.Describe() << "]";
            }
            mismatch_ = out.str();
        }
    }

    uint64_t seed_;
    int seeds_, frames_;
    std::vector<ph::Pointer<ModelScreen>> screens_;  // by id, kept after they leave
    std::unique_ptr<Model> model_;
    std::unique_ptr<Generator> generator_;
    std::deque<std::vector<Input>> recent_;
    std::string mismatch_;
    long records_ = 0, inputs_ = 0;
};

// Builds the layout that the model assumes. The action names given to Counting are keys compared
// with the model's counts, so they must match its names.
bool ModelScreen::Load()
{
    ph::Pointer<Backdrop> backdrop = Adopt(new Backdrop(params_.covers));
    backdrop->SetIgnoresMouse(true);
    backdrop->SetZ(-1);
    Add(backdrop.get());

    field = Adopt(new wf::TextField);
    Place(field, kField)->SetEditable(true);
    field->SetMaxLength(params_.maxLength);
    field->SetAcceptsSeparatorCharacters(params_.separators);
    field->SetAction(Counting("field"));

    // A text field used as a button: a click or its key runs the action, which flips the field and
    // the list, each from its own present state.
    wf::TextField* toggle = Place(Adopt(new wf::TextField), kToggle);
    toggle->SetKeyEquivalent(kToggleKey);
    toggle->SetAction(Counting("toggle", [this] {
        field->SetEnabled(!field->IsEnabled());
        list->SetEnabled(!list->IsEnabled());
    }));

    // The comparisons with kPushX below are exact, which works because x is a copy of one of these
    // two constants.
    const float xs[] = {kPushX, kPopX};
    for (float x : xs) {
        ph::Pointer<wf::Button> button = Adopt(new wf::Button(x == kPushX ? "push" : "pop", "button.png"));
        // Only a position is set here, as the picture gives the button its size; the screen's
        // shift, which Place would apply, is therefore added by hand.
        button->SetXY(x + params_.dx, kButtonY);
        Add(button.get());
        if (x == kPushX) {
            button->SetKeyEquivalent(kPushKey);
            button->SetAction(Counting("push", [this] { app_.Push(); }));
        } else {
            button->SetKeyEquivalent(kPopKey);
            button->SetAction(Counting("pop", [this] { app_.Leave(this); }));
        }
    }

    list = Adopt(new wf::ListView);
    for (int i = 0; i < params_.items; ++i)
        list->AddItem("item " + std::to_string(i), i);
    Place(list, kList)->SetLineHeight(kLineHeight);
    // Gives the list its height from items and line height now instead of at the next update, so
    // it can be hit at once.
    list->UpdateLayout();
    list->SetAction(Counting("list"));

    ph::Pointer<wf::ScrollView> view = Adopt(new wf::ScrollView);
    Place(view, kView)->SetScrollStep(kLineHeight);
    inner = Adopt(new wf::ListView);
    for (int i = 0; i < kInnerItems; ++i)
        inner->AddItem("line " + std::to_string(i), i);
    // The height of 0 is a placeholder until layout derives it from the items. The list goes into
    // the view and not through Place, so the shift is added here.
    inner->SetRect(kView.x + params_.dx, kView.y, kView.w, 0);
    inner->SetLineHeight(kLineHeight);
    inner->SetAction(Counting("inner"));
    view->SetContentView(inner.get());
    // Scrolling goes in whole steps and stops at the content's end, so step, line height and items
    // have to be set before. With a step of 20, an offset of 55 scrolls by 40.
    view->ScrollTo(params_.scroll);
    view->update(0.0f);  // clips the list to the view

    Place(Adopt(new wf::ProgressBar), kBar)->SetValue(0.5f);
    slider = Adopt(new wf::Slider);
    Place(slider, kSlider)->SetKnobSize(kKnob);
    slider->SetContinuous(params_.continuous);
    slider->SetAction(Counting("slider"));
    return true;
}

TEST(GUIInputModel, RandomInputReachesWhatThePlayerExpects)
{
    const long firstSeed = Setting("seed", "GUI_MODEL_SEED", 1);
    // Asks again with a fallback of 0 to learn whether a seed was given. "--seed=7" alone runs
    // just seed 7, while no setting runs seeds 1 to 4. A seed of 0 counts as not given.
    const bool oneSeed = Setting("seed", "GUI_MODEL_SEED", 0) != 0;
    const int seeds = static_cast<int>(Setting("seeds", "GUI_MODEL_SEEDS", oneSeed ? 1 : 4));
    const int frames = static_cast<int>(Setting("frames", "GUI_MODEL_FRAMES", 250));
    ASSERT_GT(seeds, 0);
    // With a single frame, the first and the last frame of a seed would be the same one.
    ASSERT_GT(frames, 1);

    test::TempDir dir;
    dir.write("app.ini", "[SYSTEM]\nWindowed=1\n");  // drawn straight into its window: no full-screen copy a frame
    // The buttons' picture: four opaque frames of 40 x 20, one per state.
    test::WritePng(dir.file("button.png"), static_cast<int>(kButtonW), static_cast<int>(kButtonH) * 4,
                   [](int, int) { return 0xFFFFFFFFu; });
    ph::AutoreleasePool pool;
    std::unique_ptr<ModelApp> app(new ModelApp(static_cast<uint64_t>(firstSeed), seeds, frames));
    ASSERT_TRUE(app->Start(dir.path()));
    // Records are in window pixels and the layout in design units; the two agree only at a scale
    // of 1.
    ASSERT_EQ(app->GetScaleX(), 1.0f);
    app->Run();
    EXPECT_EQ(app->Mismatch(), "");
    std::printf("GUI input model: %d seeds from %ld, %ld frames, %ld records\n", seeds, firstSeed, app->Frames(),
                app->Inputs());
    app.reset();
    // The quit request is kept outside the application and would otherwise stop the run loop of a
    // later test in the same process.
    wf::RunLoop::ClearQuit();
}

}  // namespace
