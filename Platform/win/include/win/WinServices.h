// The "SLWinServices" service and the objects it hands out, one slot list
// each: X(slot, Name, kind, (parameters after the object)).
// support-proxy/WinServicesSlots.h makes the typed calls and the services'
// tables from them. Slots this system does not offer are RESERVED.
#pragma once
#include <cstdint>

struct ServiceObject;

// "SLWinServices": GetAssociationManager hands out the association manager
// of a program name; the others the process's clipboard, the launcher, the
// file-information object and the current user's.
#define SL_WIN_SERVICES_SLOTS(X)                                                                                       \
    X(0, GetAssociationManager, ENTRY, (const char16_t* programName, ServiceObject** out))                             \
    X(1, Reserved1, RESERVED, ())                                                                                      \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, GetClipboard, ENTRY, (ServiceObject * *out))                                                                  \
    X(4, GetActionLauncher, ENTRY, (ServiceObject * *out))                                                             \
    X(5, GetFileInformation, ENTRY, (ServiceObject * *out))                                                            \
    X(6, Reserved6, RESERVED, ())                                                                                      \
    X(7, Reserved7, RESERVED, ())                                                                                      \
    X(8, GetCurrentUserInfo, ENTRY, (ServiceObject * *out))

// "SLFileInformation": GetModuleFileName takes 0 for the program itself and
// answers a zero-terminated path; GetFileOwner the owner's zero-terminated
// name and its length (the length may be null).
#define SL_FILE_INFORMATION_SLOTS(X)                                                                                   \
    X(0, GetModuleFileName, ENTRY, (uintptr_t module, const char16_t** path))                                          \
    X(1, Reserved1, RESERVED, ())                                                                                      \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, GetFileOwner, ENTRY, (const char16_t* path, const char16_t** name, uint32_t* length))

// "SLAssociationManager", of one program name: which file extensions the
// desktop opens with the program. ApplyChanges follows removals.
#define SL_ASSOCIATION_MANAGER_SLOTS(X)                                                                                \
    X(0, SetApplicationPath, ENTRY, (const char16_t* path))                                                            \
    X(1, ApplyChanges, ENTRY, ())                                                                                      \
    X(2, IsAssociated, ENTRY, (const char16_t* extension, uint8_t* associated))                                        \
    X(3, Associate, ENTRY, (const char16_t* extension))                                                                \
    X(4, RemoveAssociation, ENTRY, (const char16_t* extension))                                                        \
    X(5, Reserved5, RESERVED, ())                                                                                      \
    X(6, SetIcon, ENTRY, (const char16_t* path, int32_t index))

// "SLCurrentUserInfo": the user's zero-terminated login name.
#define SL_CURRENT_USER_INFO_SLOTS(X) X(0, GetUserName, ENTRY, (const char16_t** name))

// "ActionLauncher": Open opens a file or an address with the program the
// desktop associates with it. Addresses of the schemes http, https and
// mailto open at once; a file, or an address of any other scheme, only when
// the user agrees (the "UIHost" service asks; without one nothing opens);
// executable files and targets that could pass for an option, and those
// longer than 32 KiB, are refused. Results: 0 opened, 1 refused (by the user
// or the policy), 3 for a null target, 4 when the program cannot be started.
#define ACTION_LAUNCHER_SLOTS(X) X(0, Open, ENTRY, (const char16_t* target))

// "SLClipboard", one per process. CopyUnicodeText, SetBitmap and Empty need
// it open (Open and Close nest); each change raises OnUpdated.
// GetUnicodeText answers null when it holds no text, GetBitmap none when it
// holds no picture; SetBitmap takes over the caller's reference; SetBackend
// takes a ClipboardBackend.
#define SL_CLIPBOARD_SLOTS(X)                                                                                          \
    X(0, GetUnicodeText, ENTRY, (const char16_t** text, uint32_t* length))                                             \
    X(1, GetBitmap, ENTRY, (ServiceObject * *bitmap))                                                                  \
    X(2, Open, ENTRY, ())                                                                                              \
    X(3, Close, ENTRY, ())                                                                                             \
    X(4, CopyUnicodeText, ENTRY, (const char16_t* text, uint32_t length))                                              \
    X(5, Reserved5, RESERVED, ())                                                                                      \
    X(6, SetBitmap, ENTRY, (ServiceObject * bitmap))                                                                   \
    X(7, SetBackend, ENTRY, (int32_t kind))                                                                            \
    X(8, Reserved8, RESERVED, ())                                                                                      \
    X(9, Reserved9, RESERVED, ())                                                                                      \
    X(10, Empty, ENTRY, ())                                                                                            \
    X(11, OnUpdated, EVENT, ())

namespace slwin {

constexpr const char* kServiceName = "SLWinServices";

enum ClipboardBackend : int32_t {
    kClipboardMemory = 0, // kept in the process only
    kClipboardX11 = 1,    // also handed to `xclip -selection clipboard`
};

} // namespace slwin
