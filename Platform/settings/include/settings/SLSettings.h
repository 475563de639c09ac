// The "SLSettings" service: the entries of its interface, the stored value
// types and the enumeration objects it hands out.
//
// Every entry takes the root handle, a node path and (for values) a value
// name, all zero-terminated UTF-16. Root 1 is the user's own settings
// (writable), root 0 the machine-wide defaults (read-only). A node path is a
// list of names joined by backslashes; its first name names the product's
// settings folder and is matched exactly. The other node names and the value
// names are compared without regard to case and kept with the case they were
// first written with.
#pragma once
#include <platform/abi.h>

#include <cstdint>

struct ServiceObject;

namespace slsettings {

// Stored value types, as entry 12 reports them.
enum ValueType : int32_t {
    kTypeUnknown = 0,  // a hand-written value of another kind (kept as it is)
    kTypeInteger = 1,  // 32-bit signed integer (booleans are 0 and 1)
    kTypeWord = 2,     // one 32-bit word
    kTypeText = 3,     // UTF-16 text
    kTypeTwoWords = 4, // two 32-bit words
};

// Entries of the "SLSettings" interface, counted from 0. Entries 6 and 7 are
// reserved and answer "not supported".
enum Entry : uint32_t {
    kIsValueExists = 0,    // (root, path, name, out int32 flag)
    kIsNodeExists = 1,     // (root, path, out int32 flag)
    kGetInteger = 2,       // (root, path, name, out int32)
    kSetInteger = 3,       // (root, path, name, int32)
    kGetWord = 4,          // (root, path, name, out uint32)
    kSetWord = 5,          // (root, path, name, uint32)
    kGetText = 8,          // (root, path, name, buffer or null, in/out uint32 length in units, no terminator)
    kSetText = 9,          // (root, path, name, units, uint32 length)
    kGetTwoWords = 10,     // (root, path, name, out uint32, out uint32)
    kSetTwoWords = 11,     // (root, path, name, uint32, uint32)
    kGetValueType = 12,    // (root, path, name, out int32 type)
    kEnumerateNodes = 13,  // (root, path, out enumeration object)
    kEnumerateValues = 14, // (root, path, out enumeration object)
    kCreateNode = 15,      // (root, path): with every missing node above it
    kDeleteNode = 16,      // (root, path): with everything below it; nothing for a missing node
    kClearNode = 17,       // (root, path): its values and child nodes go, the node stays
    kDeleteValue = 18,     // (root, path, name): nothing for a missing value
};

using IsValueExistsFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t root, const char16_t* path,
    const char16_t* name, int32_t* exists);
using IsNodeExistsFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t root, const char16_t* path, int32_t* exists);
using GetIntegerFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t root, const char16_t* path, const char16_t* name,
    int32_t* value);
using SetIntegerFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t root, const char16_t* path, const char16_t* name,
    int32_t value);
using GetWordFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t root, const char16_t* path, const char16_t* name,
    uint32_t* value);
using SetWordFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t root, const char16_t* path, const char16_t* name,
    uint32_t value);
using GetTextFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t root, const char16_t* path, const char16_t* name,
    char16_t* buffer, uint32_t* length);
using SetTextFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t root, const char16_t* path, const char16_t* name,
    const char16_t* text, uint32_t length);
using GetTwoWordsFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t root, const char16_t* path,
    const char16_t* name, uint32_t* first, uint32_t* second);
using SetTwoWordsFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t root, const char16_t* path,
    const char16_t* name, uint32_t first, uint32_t second);
using GetValueTypeFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t root, const char16_t* path,
    const char16_t* name, int32_t* type);
using EnumerateFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t root, const char16_t* path,
    ServiceObject** enumeration);
using NodeFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t root, const char16_t* path);
using DeleteValueFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t root, const char16_t* path,
    const char16_t* name);

// The enumeration object ("SLSettingsEnumeration"): a snapshot of names.
enum EnumerationEntry : uint32_t {
    kEnumerationCount = 0, // (out uint32 count)
    kEnumerationName = 1,  // (uint32 index, out pointer to a zero-terminated name owned by the object)
};
using EnumerationCountFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t* count);
using EnumerationNameFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t index, const char16_t** name);

// Status codes of the store's own failures (besides 3 for a bad argument).
enum Status : int32_t {
    kStatusBadParameter = 3,     // also "Type mismatch" and a name that is a node where a value is meant
    kStatusIndexOutOfRange = 5,
    kStatusNotFound = 6,         // the value (or node) does not exist
    kStatusBufferTooSmall = 8,
    kStatusReadOnly = 13,        // root 0 cannot be written
    kStatusUnreadable = 14,      // the settings file cannot be read; it is left as it is
    kStatusWriteFailed = 15,     // the settings file cannot be written
};

} // namespace slsettings
