// The "SLWinServices" service: the entries its clients call. Entry 5 hands
// out the file-information object, entry 8 the current user's; the other
// entries of the table are not offered here.
#pragma once
#include <platform/abi.h>

#include <cstdint>

struct ServiceObject;

namespace slwin {

constexpr const char* kServiceName = "SLWinServices";

enum Entry : uint32_t {
    kGetFileInformation = 5, // (out object)
    kGetCurrentUserInfo = 8, // (out object)
    kEntryCount = 9,
};

// The file-information object.
enum FileInformationEntry : uint32_t {
    kGetFileOwner = 3, // (path, out zero-terminated name, out uint32 length)
    kFileInformationEntryCount = 4,
};

// The current user's object ("SLCurrentUserInfo").
enum CurrentUserEntry : uint32_t {
    kGetUserName = 0, // (out zero-terminated name)
};

using ObjectOutFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject** out);
using GetFileOwnerFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* path, const char16_t** name,
    uint32_t* length);
using GetUserNameFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t** name);

} // namespace slwin
