// Owning pointer to a service object: copying adds a reference, destruction
// gives it back through the object's own Release entry.
#pragma once
#include <service-common/ServiceObject.h>

#include <utility>

namespace SODetails {

class BasicServiceObjectPtr {
public:
    BasicServiceObjectPtr() noexcept = default;
    // Takes over the reference the caller holds; no AddRef.
    explicit BasicServiceObjectPtr(ServiceObject* adopted) noexcept : object_(adopted) {}
    BasicServiceObjectPtr(const BasicServiceObjectPtr& other) noexcept : object_(other.object_)
    {
        if (object_ != nullptr) {
            object_->AddRef(object_);
        }
    }
    BasicServiceObjectPtr(BasicServiceObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    BasicServiceObjectPtr& operator=(BasicServiceObjectPtr other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~BasicServiceObjectPtr() { Reset(); }

    // A new reference to an object someone else keeps.
    static BasicServiceObjectPtr Share(ServiceObject* object) noexcept
    {
        if (object != nullptr) {
            object->AddRef(object);
        }
        return BasicServiceObjectPtr(object);
    }

    void Reset() noexcept
    {
        if (ServiceObject* object = std::exchange(object_, nullptr)) {
            object->Release(object);
        }
    }
    // Hands the reference to the caller.
    ServiceObject* Detach() noexcept { return std::exchange(object_, nullptr); }
    // For out parameters: releases the current object and exposes the slot.
    ServiceObject** Receive() noexcept
    {
        Reset();
        return &object_;
    }

    ServiceObject* get() const noexcept { return object_; }
    ServiceObject* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    ServiceObject* object_ = nullptr;
};

} // namespace SODetails
