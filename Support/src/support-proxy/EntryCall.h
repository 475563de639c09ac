// Calls an entry of another module's service object the way every client of
// this library does.
#pragma once
#include <service-common/ServiceObject.h>
#include <service-common/ServiceObjectException.h>

#include <cstdint>
#include <utility>

namespace SupportProxy {

// Calls entry k with the arguments when the object's table covers it and
// raises the callee's error for a failing status. False (nothing called)
// when the object is null or its table does not cover the entry.
template <class Fn, class... Args>
bool CallEntry(ServiceObject* object, uint32_t k, Args&&... args)
{
    const Fn entry = SODetails::EntryAt<Fn>(object, k);
    if (entry == nullptr) {
        return false;
    }
    SODetails::CheckCallResult(object, entry(object, std::forward<Args>(args)...));
    return true;
}

} // namespace SupportProxy
