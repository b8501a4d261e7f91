#pragma once
#include "foundation/Pointer.h"
#include "foundation/RefCounter.h"
#include "foundation/String.h"
#include "framework/Invocation.h"

#include <map>
#include <vector>

namespace wf {

// One posted notification: a name, the sender and extra data. Neither the
// sender nor the data is retained; the notification lives for one post.
class Notification : public ph::RefCounter {
public:
    Notification(const ph::string& name, ph::RefCounter* object, void* info)
        : name_(name), object_(object), info_(info)
    {
    }

    const ph::string& GetName() const { return name_; }
    ph::RefCounter* GetObject() const { return object_; }
    void* GetInfo() const { return info_; }

private:
    ph::string name_;
    ph::RefCounter* object_;
    void* info_;
};

using NotificationObserver = InvocationArg<Notification*>;

// The process-wide publish-and-subscribe service. Observers are keyed by name
// and sender; a null sender stands for any sender.
class NotificationCenter : public ph::RefCounter {
public:
    // Built on first use, destroyed at process exit.
    static NotificationCenter* Instance();

    // Synchronous: the observers for the exact sender run first, then those for
    // any sender, each group in the order it was added.
    virtual void Post(Notification* notification) = 0;
    // The center retains the observer; adding it twice makes it run twice.
    virtual void AddObserver(const ph::string& name, ph::RefCounter* object, NotificationObserver* observer) = 0;
    // Removes every observer whose invocation target is `target`, under every
    // name and sender (null removes the script observers).
    virtual void RemoveObserver(ph::RefCounter* target) = 0;
};

// The only implementation: owns the observer lists (one counted reference each).
class NotificationCenterImpl : public NotificationCenter {
public:
    void Post(Notification* notification) override;
    void AddObserver(const ph::string& name, ph::RefCounter* object, NotificationObserver* observer) override;
    void RemoveObserver(ph::RefCounter* target) override;

private:
    using ObserverList = std::vector<ph::Pointer<NotificationObserver>>;
    void Deliver(const ObserverList& list, Notification* notification);

    std::map<ph::string, std::map<ph::RefCounter*, ObserverList>> observers_;
};

// "TextChanged", posted by the text field whenever its text changes.
extern const ph::string kTextChangedNotification;

// Posts "TextChanged" about `sender` (no info) and releases the notification.
void PostTextChangedNotification(NotificationCenter* center, ph::RefCounter* sender);

}  // namespace wf
