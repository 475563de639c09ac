// The "SLWinServices" service: the entries its clients call. Entry 0 hands
// out the association manager of a program name, entry 4 the launcher,
// entry 5 the file-information object, entry 8 the current user's; the
// other entries of the table are not offered here.
#pragma once
#include <platform/abi.h>

#include <cstdint>

struct ServiceObject;

namespace slwin {

constexpr const char* kServiceName = "SLWinServices";

enum Entry : uint32_t {
    kGetAssociationManager = 0, // (program name, out SLAssociationManager)
    kGetClipboard = 3,          // (out SLClipboard)
    kGetActionLauncher = 4,     // (out object)
    kGetFileInformation = 5,    // (out object)
    kGetCurrentUserInfo = 8,    // (out object)
    kEntryCount = 9,
};

// The file-information object.
enum FileInformationEntry : uint32_t {
    kGetModuleFileName = 0, // (0 for the program itself, out zero-terminated path)
    kGetFileOwner = 3,      // (path, out zero-terminated name, out uint32 length)
    kFileInformationEntryCount = 4,
};

// The association manager of one program name ("SLAssociationManager"):
// which file extensions the desktop opens with the program.
enum AssociationEntry : uint32_t {
    kSetApplicationPath = 0, // (path)
    kApplyChanges = 1,       // (): after removals
    kIsAssociated = 2,       // (extension, out byte)
    kAssociate = 3,          // (extension)
    kRemoveAssociation = 4,  // (extension)
    kSetIcon = 6,            // (path, icon index)
};
using NamedObjectOutFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* name, ServiceObject** out);
using GetModuleFileNameFn = int32_t(SL_STDCALL*)(ServiceObject*, uintptr_t module, const char16_t** path);
using PathFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* path);
using NoArgumentFn = int32_t(SL_STDCALL*)(ServiceObject*);
using IsAssociatedFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* extension, uint8_t* associated);
using SetIconFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* path, int32_t index);

// The current user's object ("SLCurrentUserInfo").
enum CurrentUserEntry : uint32_t {
    kGetUserName = 0, // (out zero-terminated name)
};

// The launcher ("ActionLauncher"): entry 0 opens a file or an address with
// the program the desktop associates with it. Addresses of the schemes
// http, https and mailto open at once; a file, or an address of any other
// scheme, only when the user agrees (the "UIHost" service asks; without one
// nothing opens); executable files and targets that could pass for an
// option, and those longer than 32 KiB, are refused. Results: 0 opened,
// 1 refused (by the user or the policy), 3 for a null target, 4 when the
// program cannot be started.
enum LauncherEntry : uint32_t { kOpen = 0 };
using OpenFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* target);

using ObjectOutFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject** out);
using GetFileOwnerFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* path, const char16_t** name,
    uint32_t* length);
using GetUserNameFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t** name);

// The clipboard ("SLClipboard"), one per process. Puts and Empty need it open
// (Open and Close nest); each change raises OnUpdated (table words 20-22).
enum ClipboardEntry : uint32_t {
    kGetUnicodeText = 0,  // (out const char16_t*, out uint32 length): null when it holds no text
    kGetBitmap = 1,       // (out bitmap): none when it holds no picture
    kClipboardOpen = 2,   // ()
    kClipboardClose = 3,  // ()
    kCopyUnicodeText = 4, // (UTF-16 text, length in units)
    kSetBitmap = 6,       // (bitmap): the clipboard takes over the caller's reference
    kSetBackend = 7,      // (kind): kClipboardMemory or kClipboardX11
    kClipboardEmpty = 10, // ()
    kOnUpdated = 11,      // event: ()
};
enum ClipboardBackend : int32_t {
    kClipboardMemory = 0, // kept in the process only
    kClipboardX11 = 1,    // also handed to `xclip -selection clipboard`
};
using GetUnicodeTextFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t** text, uint32_t* length);
using CopyUnicodeTextFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* text, uint32_t length);
using ObjectInFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* object);
using IntInFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t value);

} // namespace slwin
