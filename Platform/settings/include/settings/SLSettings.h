// The "SLSettings" service: the stored value types and the store's status
// codes.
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

// Stored value types, as GetValueType reports them.
enum ValueType : int32_t {
    kTypeUnknown = 0,  // a hand-written value of another kind (kept as it is)
    kTypeInteger = 1,  // 32-bit signed integer (booleans are 0 and 1)
    kTypeWord = 2,     // one 32-bit word
    kTypeText = 3,     // UTF-16 text
    kTypeTwoWords = 4, // two 32-bit words
    kTypeBinary = 5,   // a block of bytes
};

// The entries of "SLSettings" and of its enumeration objects are listed in
// support-proxy/SettingsSlots.h.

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
