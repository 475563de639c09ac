// Calls an entry of an object by its position, as the renderer does, and
// returns the status as it is (a missing entry is a test failure).
#pragma once
#include <service-common/ServiceObject.h>

#include <gtest/gtest.h>

#include <cstdint>

template <class... A>
int32_t Call(ServiceObject* object, uint32_t k, A... args)
{
    using Fn = int32_t(SL_STDCALL*)(ServiceObject*, A...);
    const Fn entry = SODetails::EntryAt<Fn>(object, k);
    if (entry == nullptr) {
        ADD_FAILURE() << "no entry " << k << " in " << object->interfaceName;
        return -1;
    }
    return entry(object, args...);
}
