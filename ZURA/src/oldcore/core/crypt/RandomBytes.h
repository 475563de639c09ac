// Cryptographically secure random bytes for file keys, salts and IVs.
#pragma once
#include <string>

// `count` random bytes from the kernel's secure source. Throws
// CCore_Exception ECE_RandomSourceUnavailable when the source cannot deliver
// (never returns weak bytes).
std::string RandomBytes(size_t count);
