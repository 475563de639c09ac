// Events of a service object. An event takes three slots of the entry table
// (12 in the table size): its subscriber list, Subscribe and Unsubscribe.
//
//   Subscribe(source, callback, releaser, user data) -> handle (null when refused)
//   Unsubscribe(source, handle): the releaser, when given, is called with the
//   user data; an unknown handle is ignored.
//
// Raising calls every callback, first subscribed first, with the event's
// arguments followed by the user data, on the raising thread and under the
// list's spin lock: a callback must not subscribe to or unsubscribe from the
// event that calls it. A node subscribed without a callback stays in the list
// and is skipped.
#pragma once
#include <service-common/ServiceObject.h>

#include <new>

namespace SOEvent {

using Releaser = void(SL_STDCALL*)(void* userData);

template <class... Args>
class SubscriberList {
public:
    using Callback = void(SL_STDCALL*)(Args... args, void* userData);
    using SubscribeFn = void*(SL_STDCALL*)(ServiceObject* source, Callback callback, Releaser releaser,
        void* userData);
    using UnsubscribeFn = int32_t(SL_STDCALL*)(ServiceObject* source, void* handle);

    SubscriberList() noexcept { head_.prev = head_.next = &head_; }
    SubscriberList(const SubscriberList&) = delete;
    SubscriberList& operator=(const SubscriberList&) = delete;
    // Subscriptions still present when the source dies are released too.
    ~SubscriberList()
    {
        while (head_.next != &head_) {
            Node* node = head_.next;
            Unlink(node);
            Free(node);
        }
    }

    void* Subscribe(Callback callback, Releaser releaser, void* userData) noexcept
    {
        Node* node = new (std::nothrow) Node{nullptr, nullptr, callback, releaser, userData};
        if (node == nullptr) {
            return nullptr;
        }
        SODetails::SpinLockGuard guard(lock_);
        node->prev = head_.prev;
        node->next = &head_;
        head_.prev->next = node;
        head_.prev = node;
        return node;
    }

    int32_t Unsubscribe(void* handle) noexcept
    {
        Node* found = nullptr;
        {
            SODetails::SpinLockGuard guard(lock_);
            for (Node* node = head_.next; node != &head_; node = node->next) {
                if (node == handle) {
                    found = node;
                    Unlink(node);
                    break;
                }
            }
        }
        if (found == nullptr) {
            return SO_NOT_FOUND;
        }
        Free(found);
        return SO_OK;
    }

    void Raise(Args... args)
    {
        SODetails::SpinLockGuard guard(lock_);
        for (Node* node = head_.next; node != &head_; node = node->next) {
            if (node->callback != nullptr) {
                node->callback(args..., node->userData);
            }
        }
    }

private:
    struct Node {
        Node* prev;
        Node* next;
        Callback callback;
        Releaser releaser;
        void* userData;
    };

    static void Unlink(Node* node) noexcept
    {
        node->prev->next = node->next;
        node->next->prev = node->prev;
    }
    static void Free(Node* node) noexcept
    {
        if (node->releaser != nullptr) {
            node->releaser(node->userData);
        }
        delete node;
    }

    Node head_{};
    SODetails::SpinLock lock_;
};

// Subscribes to the event whose three slots start at entry k of a foreign
// object; null when the object's table does not cover the event.
template <class... Args>
void* SubscribeAt(ServiceObject* source, uint32_t k, typename SubscriberList<Args...>::Callback callback,
    Releaser releaser, void* userData)
{
    using Fn = typename SubscriberList<Args...>::SubscribeFn;
    Fn subscribe = SODetails::EntryAt<Fn>(source, k + 2) != nullptr ? SODetails::EntryAt<Fn>(source, k + 1) : nullptr;
    return subscribe != nullptr ? subscribe(source, callback, releaser, userData) : nullptr;
}

template <class... Args>
int32_t UnsubscribeAt(ServiceObject* source, uint32_t k, void* handle)
{
    using Fn = typename SubscriberList<Args...>::UnsubscribeFn;
    Fn unsubscribe = SODetails::EntryAt<Fn>(source, k + 2);
    return unsubscribe != nullptr ? unsubscribe(source, handle) : SO_SUCCESS_1;
}

} // namespace SOEvent
