/*
 * Exercises notification delivery by wiring small observers to a centre, posting, and comparing
 * the order in which they ran with an expected list. Each observer appends its tag to a journal
 * shared by the test, so one vector shows who was called, how often and in what order. Delivery is
 * synchronous: the checks read the journal straight after the post returns. Most tests use a
 * private centre from the fixture, while the last one goes through the process-wide instance and
 * has to undo its registration itself.
 */
#include "framework/Notification.h"

#include "foundation/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using wf::Notification;
using wf::NotificationCenterImpl;

// An observer that records "<tag>" into a shared journal per call. Its member
// callbacks target the observer itself, as engine observers do.
struct Observer : ph::RefCounter {
    Observer(std::vector<std::string>* journal, std::string tag) : journal(journal), tag(std::move(tag)) {}
    void OnNotification(Notification* n)
    {
        journal->push_back(tag);
        lastSender = n->GetObject();
    }
    wf::NotificationObserver* callback()
    {
        return wf::MakeInvocationArg<Notification*>(this, &Observer::OnNotification);
    }
    std::vector<std::string>* journal;
    std::string tag;
    // Not owned: it is kept only to compare addresses, so it must not be dereferenced once the
    // sender may be gone.
    ph::RefCounter* lastSender = nullptr;
};

struct Sender : ph::RefCounter {};

// GoogleTest builds a new fixture for each test, so the centre and the journal start empty and no
// registration carries over.
class NotificationTest : public ::testing::Test {
protected:
    ph::Pointer<Observer> make(const std::string& tag)
    {
        Observer* o = new Observer(&journal, tag);
        ph::Pointer<Observer> p(o);
        // Drops the reference that came with new; the smart pointer holds its own, so the observer
        // lives as long as the returned pointer or another holder needs it.
        o->Release();
        return p;
    }
    void post(const std::string& name, ph::RefCounter* sender)
    {
        Notification* n = new Notification(name, sender, nullptr);
        center->Post(n);
        // The test gives up its reference once delivery is over, so an observer that wanted the
        // notification later would have to retain it.
        n->Release();
    }

    // Members are destroyed in reverse order, so the pool, declared first, outlives the centre,
    // the journal and the senders.
    ph::AutoreleasePool pool;
    ph::Pointer<NotificationCenterImpl> center{new NotificationCenterImpl};
    std::vector<std::string> journal;
    Sender a, b;

    void SetUp() override { center->Release(); }  // the pointer keeps the only reference
};

TEST_F(NotificationTest, DeliversByNameAndSender)
{
    auto exactA = make("exactA");
    auto exactA2 = make("exactA2");
    auto exactB = make("exactB");
    auto any = make("any");
    auto any2 = make("any2");
    auto other = make("other");
    // Registration order is deliberately mixed: any-sender observers first.
    center->AddObserver("Changed", nullptr, any->callback());
    center->AddObserver("Changed", &a, exactA->callback());
    center->AddObserver("Changed", nullptr, any2->callback());
    center->AddObserver("Changed", &b, exactB->callback());
    center->AddObserver("Changed", &a, exactA2->callback());
    center->AddObserver("Other", nullptr, other->callback());

    struct Case {
        const char* name;
        ph::RefCounter* sender;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // exact sender first, each group in registration order
        {"Changed", &a, {"exactA", "exactA2", "any", "any2"}},
        {"Changed", &b, {"exactB", "any", "any2"}},
        // a sender nobody registered for reaches only the any-sender observers
        {"Changed", static_cast<ph::RefCounter*>(center.get()), {"any", "any2"}},
        // no sender: the any-sender observers run once, not twice
        {"Changed", nullptr, {"any", "any2"}},
        {"Other", &a, {"other"}},
        {"Nobody", &a, {}},
    };
    for (const Case& c : cases) {
        journal.clear();
        post(c.name, c.sender);
        EXPECT_EQ(journal, c.expected) << c.name << " from " << c.sender;
    }
    // Only the first case reaches exactA, and clearing the journal leaves lastSender alone, so
    // this still shows the sender of that first post.
    EXPECT_EQ(exactA->lastSender, &a);
}

TEST_F(NotificationTest, SameObserverTwiceRunsTwice)
{
    auto o = make("o");
    wf::NotificationObserver* cb = o->callback();
    // The very same callback object is registered twice; registrations are not merged, so one post
    // gives two journal entries.
    center->AddObserver("Changed", &a, cb);
    center->AddObserver("Changed", &a, cb);
    post("Changed", &a);
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(NotificationTest, RemoveObserverDropsEveryCallbackOfItsTarget)
{
    auto gone = make("gone");
    auto kept = make("kept");
    center->AddObserver("One", &a, gone->callback());
    center->AddObserver("One", &a, kept->callback());
    center->AddObserver("One", nullptr, gone->callback());
    center->AddObserver("Two", &b, gone->callback());
    center->AddObserver("Two", nullptr, kept->callback());

    center->RemoveObserver(gone.get());
    post("One", &a);
    post("Two", &b);
    // One entry comes from each post: "One" reaches kept through its exact-sender registration,
    // "Two" through its any-sender one. All three registrations of gone have vanished, across both
    // names and both kinds of sender.
    EXPECT_EQ(journal, (std::vector<std::string>{"kept", "kept"}));

    // A null target removes only callbacks without a target (script observers).
    center->RemoveObserver(nullptr);
    journal.clear();
    post("One", &a);
    EXPECT_EQ(journal, (std::vector<std::string>{"kept"}));
}

// Observers that change the very list being walked.
struct Mutator : ph::RefCounter {
    NotificationCenterImpl* center = nullptr;
    Observer* victim = nullptr;
    Observer* newcomer = nullptr;
    int calls = 0;
    void RemoveVictim(Notification*)
    {
        ++calls;
        center->RemoveObserver(victim);
    }
    void AddNewcomer(Notification* n)
    {
        ++calls;
        // Taking the name from the notification puts the newcomer on the same list that is being
        // delivered.
        center->AddObserver(n->GetName(), nullptr, newcomer->callback());
    }
    void RemoveSelf(Notification*)
    {
        ++calls;
        // Removal matches the target, so this drops all the callbacks of this object, not just the
        // one running.
        center->RemoveObserver(this);
    }
};

TEST_F(NotificationTest, ObserversMayChangeTheListDuringAPost)
{
    auto victim = make("victim");
    auto newcomer = make("newcomer");
    ph::Pointer<Mutator> m(new Mutator);
    m->Release();
    m->center = center.get();
    m->victim = victim.get();
    m->newcomer = newcomer.get();

    // The post walks the list as it was when it started: the removed observer
    // still runs this time (its callback is kept alive), the added one does not.
    center->AddObserver("X", nullptr, wf::MakeInvocationArg<Notification*>(m.get(), &Mutator::RemoveVictim));
    center->AddObserver("X", nullptr, victim->callback());
    center->AddObserver("X", nullptr, wf::MakeInvocationArg<Notification*>(m.get(), &Mutator::AddNewcomer));
    center->AddObserver("X", nullptr, wf::MakeInvocationArg<Notification*>(m.get(), &Mutator::RemoveSelf));
    post("X", nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"victim"}));
    // Three of the four registered callbacks belong to the mutator, and each ran once, even though
    // the first of them had already changed the list.
    EXPECT_EQ(m->calls, 3);

    journal.clear();
    post("X", nullptr);
    // The first post began with four callbacks: the victim's was removed, the mutator's three went
    // with RemoveSelf, and one was added. Only the newcomer is left, so the call count stays at 3.
    EXPECT_EQ(journal, (std::vector<std::string>{"newcomer"}));
    EXPECT_EQ(m->calls, 3);
}

TEST(NotificationCenterTest, TextChangedReachesTheProcessWideCenter)
{
    ph::AutoreleasePool pool;
    std::vector<std::string> journal;
    Observer* o = new Observer(&journal, "text");
    Sender field;
    wf::NotificationCenter* center = wf::NotificationCenter::Instance();
    ASSERT_EQ(center, wf::NotificationCenter::Instance());
    center->AddObserver("TextChanged", &field, o->callback());
    wf::PostTextChangedNotification(center, &field);
    // Delivery here proves that the helper posts under the name "TextChanged" with the field as
    // sender, since the registration asks for exactly that pair.
    EXPECT_EQ(journal, std::vector<std::string>{"text"});
    EXPECT_EQ(o->lastSender, &field);
    // The shared centre outlives this test, while the journal and the field are locals; the
    // registration must go before they do, or a later post could reach an observer writing to a
    // dead vector.
    center->RemoveObserver(o);
    o->Release();
}

}  // namespace
