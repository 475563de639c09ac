// Holds a weak reference to a service object: it does not keep the object
// alive, and Lock gives a counted reference while the object lives.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

#include <utility>

namespace SODetails {

class ServiceObjectWeakReference {
public:
    ServiceObjectWeakReference() noexcept = default;
    // An object without a weak block (or null) gives an empty reference.
    explicit ServiceObjectWeakReference(ServiceObject* object) noexcept
    {
        if (object != nullptr && object->GetWeakReference != nullptr &&
            object->GetWeakReference(object, &block_) != 0) {
            block_ = nullptr;
        }
    }
    ServiceObjectWeakReference(ServiceObjectWeakReference&& other) noexcept
        : block_(std::exchange(other.block_, nullptr))
    {
    }
    ServiceObjectWeakReference& operator=(ServiceObjectWeakReference&& other) noexcept
    {
        std::swap(block_, other.block_);
        return *this;
    }
    ServiceObjectWeakReference(const ServiceObjectWeakReference&) = delete;
    ServiceObjectWeakReference& operator=(const ServiceObjectWeakReference&) = delete;
    ~ServiceObjectWeakReference()
    {
        if (block_ != nullptr) {
            block_->Release(block_);
        }
    }

    // The object with one more reference, or empty once it is gone.
    BasicServiceObjectPtr Lock() const noexcept
    {
        return BasicServiceObjectPtr(block_ != nullptr ? block_->Lock(block_) : nullptr);
    }

private:
    WeakReferenceBlock* block_ = nullptr;
};

} // namespace SODetails
