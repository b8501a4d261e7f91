/*
 * Replays recorded input from a text file through the system layer's window procedure. Load reads
 * the file and gives its text to Parse, which checks each line and appends the good ones to the
 * record list. Feed then walks that list with a cursor that only moves forward, so it has to be
 * called with rising frame numbers. The walk stops at the first record of a later frame, which is
 * why Parse refuses lines whose frames go back.
 */
#include "framework/application/TestSwitches.h"

#include "foundation/InputLimits.h"
#include "foundation/Log.h"
#include "foundation/RegularFile.h"
#include "foundation/StringUtils.h"
#include "system/HGE_Impl.h"
#include "system/services/res/ResourcePath.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace wf {
namespace {

// Gives 0 for an unknown word, which Parse takes as a bad line.
int ButtonOf(const std::string& word)
{
    if (word == "left") return 1;
    if (word == "right") return 2;
    if (word == "middle") return 4;
    return 0;
}

}  // namespace

bool InputReplay::Load(const std::string& path)
{
    // A regular file within the limit: a device would never end, a FIFO would
    // hold the start until something writes to it.
    uint32_t size = 0;
    std::string problem;
    std::unique_ptr<char, void (*)(void*)> text(
        svc::readWholeFile(path, size, limits::kMaxInputReplayBytes, &problem), std::free);
    if (!text) {
        PH_LOG(0) << "VEYLMOOR_INPUT ignored: '" << path << "' is not a file of input records ("
                  << (problem.empty() ? ph::kFileNotFound : problem.c_str()) << ")";
        return false;
    }
    Parse(std::string(text.get(), size));
    // True means the file was read, even if Parse took no record from it.
    return true;
}

size_t InputReplay::Parse(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    size_t taken = 0;
    int lastFrame = 0;
    while (std::getline(lines, line)) {
        ++number;
        // The comment is cut before the line is split, so "text #" loses its character and is
        // rejected.
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;

        Record r;
        double n[4] = {0, 0, 0, 0};
        // The bounds keep the conversion to int in range.
        bool ok = w.size() >= 2 && ph::parseNumber(w[0], n[0]) && n[0] >= 1 && n[0] <= 1e9;
        if (ok)
            r.frame = static_cast<int>(n[0]);
        // Wants exactly `count` words from `first` on and overwrites n from index 0, so the frame
        // must be stored before. For "5 move 10 20", numbers(2, 2) sees four words and leaves 10
        // and 20 in n[0] and n[1].
        auto numbers = [&](size_t first, size_t count) {
            if (w.size() != first + count)
                return false;
            for (size_t i = 0; i < count; ++i)
                if (!ph::parseNumber(w[first + i], n[i]))
                    return false;
            return true;
        };
        const std::string kind = ok ? w[1] : std::string();
        if (!ok) {
        } else if (kind == "move") {
            ok = numbers(2, 2);
            r.kind = PlatformEvent::MouseMove;
            r.x = static_cast<float>(n[0]);
            r.y = static_cast<float>(n[1]);
        } else if (kind == "down" || kind == "up") {
            // The word count is tested first, since w[2] to w[4] exist only in a line of five
            // words.
            ok = w.size() == 5 && (r.button = ButtonOf(w[2])) != 0;
            ok = ok && ph::parseNumber(w[3], n[0]) && ph::parseNumber(w[4], n[1]);
            r.kind = kind == "down" ? PlatformEvent::ButtonDown : PlatformEvent::ButtonUp;
            r.x = static_cast<float>(n[0]);
            r.y = static_cast<float>(n[1]);
        } else if (kind == "wheel") {
            ok = numbers(2, 3);
            r.kind = PlatformEvent::Wheel;
            // One notch counts 120, so "wheel -2" gives -240.
            r.wheel = static_cast<int>(n[0]) * 120;
            r.x = static_cast<float>(n[1]);
            r.y = static_cast<float>(n[2]);
        } else if (kind == "keydown" || kind == "keyup" || kind == "key") {
            // Three words mean no modifiers, four mean the last one holds them; any other count
            // fails both tries.
            ok = numbers(2, 1) || numbers(2, 2);
            ok = ok && n[0] >= 1 && n[0] <= 255;
            r.kind = kind == "keyup" ? PlatformEvent::KeyUp : PlatformEvent::KeyDown;
            r.vk = static_cast<int>(n[0]);
            r.mods = w.size() == 4 ? static_cast<int>(n[1]) : 0;
        } else if (kind == "text") {
            ok = w.size() == 3 && ph::singleTypedCharacter(w[2].c_str()) != 0;
            r.kind = PlatformEvent::TextInput;
            r.text = ok ? w[2] : std::string();
        } else if (kind == "close") {
            ok = w.size() == 2;
            r.kind = PlatformEvent::CloseRequest;
        } else {
            ok = false;
        }
        // The record just before must be a key-down, so text after a "key" line is skipped: that
        // line ends in a key-up. Write "5 keydown 65", "5 text a", "5 keyup 65" instead.
        if (ok && kind == "text" &&
            (records_.empty() || records_.back().kind != PlatformEvent::KeyDown || records_.back().frame != r.frame)) {
            // Typed text only names the character of the key-down just before it,
            // as the window system delivers it.
            PH_LOG(1) << "Input replay line " << number << ": text must follow a keydown of its frame; skipped";
            continue;
        }
        if (ok && r.frame < lastFrame) {
            PH_LOG(1) << "Input replay line " << number << ": frames must not go back; skipped";
            continue;
        }
        if (!ok) {
            PH_LOG(1) << "Input replay line " << number << " not understood: " << line;
            continue;
        }
        // Only accepted lines move this on, so a rejected line does not affect the order check of
        // later ones.
        lastFrame = r.frame;
        records_.push_back(r);
        ++taken;
        // Both halves carry the same frame, code and modifiers, and the line counts once in the
        // result though it adds two records.
        if (kind == "key") {
            r.kind = PlatformEvent::KeyUp;
            records_.push_back(r);
        }
    }
    return taken;
}

void InputReplay::Feed(int frame, HGE_Impl& system)
{
    // With records at frames 5, 7, 7 and 9, Feed(7) drops the first, delivers the next two in file
    // order and leaves the last for later.
    while (next_ < records_.size() && records_[next_].frame <= frame) {
        const Record& r = records_[next_++];
        if (r.frame < frame)
            continue;  // a frame that never ran (the game ended or stalled)
        PlatformEvent ev;
        ev.kind = static_cast<PlatformEvent::Kind>(r.kind);
        ev.vk = r.vk;
        ev.mods = r.mods;
        ev.button = r.button;
        ev.wheelDelta = r.wheel;
        ev.x = r.x;
        ev.y = r.y;
        // A single character is at most three bytes: it always fits.
        std::strncpy(ev.text, r.text.c_str(), sizeof ev.text - 1);
        system.WindowProc(ev);
    }
}

}  // namespace wf
