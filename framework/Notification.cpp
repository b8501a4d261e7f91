#include "framework/Notification.h"

#include <algorithm>

namespace wf {

const ph::string kTextChangedNotification = "TextChanged";

NotificationCenter* NotificationCenter::Instance()
{
    static NotificationCenterImpl center;
    return &center;
}

void NotificationCenterImpl::Deliver(const ObserverList& list, Notification* notification)
{
    if (list.empty())
        return;
    // Observers may add or remove observers of this very list: walk a copy that
    // keeps each of them alive until its call is over.
    ObserverList snapshot(list);
    for (const ph::Pointer<NotificationObserver>& observer : snapshot)
        observer->Invoke(notification);
}

void NotificationCenterImpl::Post(Notification* notification)
{
    if (!notification)
        return;
    ph::Pointer<Notification> keep(notification);
    auto& bySender = observers_[notification->GetName()];
    ph::RefCounter* sender = notification->GetObject();
    // With no sender the exact-sender group is the any-sender group: running it
    // here too would deliver every notification twice.
    if (sender) {
        auto exact = bySender.find(sender);
        if (exact != bySender.end())
            Deliver(exact->second, notification);
    }
    auto any = bySender.find(nullptr);
    if (any != bySender.end())
        Deliver(any->second, notification);
}

void NotificationCenterImpl::AddObserver(const ph::string& name, ph::RefCounter* object,
                                         NotificationObserver* observer)
{
    if (!observer)
        return;
    observers_[name][object].push_back(ph::Pointer<NotificationObserver>(observer));
}

void NotificationCenterImpl::RemoveObserver(ph::RefCounter* target)
{
    for (auto& byName : observers_) {
        for (auto& bySender : byName.second) {
            ObserverList& list = bySender.second;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [target](const ph::Pointer<NotificationObserver>& o) {
                                          return o->GetTarget() == target;
                                      }),
                       list.end());
        }
    }
}

void PostTextChangedNotification(NotificationCenter* center, ph::RefCounter* sender)
{
    if (!center)
        return;
    Notification* n = new Notification(kTextChangedNotification, sender, nullptr);
    center->Post(n);
    n->Release();
}

}  // namespace wf
