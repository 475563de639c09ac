// Byte forms of a UTF-16 password for the key derivations.
#pragma once
#include <string>

// UTF-8 without normalisation; a lone surrogate becomes U+FFFD.
std::string PasswordUtf8Bytes(const std::u16string& password);

// Windows-1252 bytes of the password, for files whose makers hashed that
// encoding. False when a character has no Windows-1252 byte (the password
// cannot have been written that way).
bool PasswordWindows1252Bytes(const std::u16string& password, std::string& bytes);

// The UTF-16 text of strict UTF-8 bytes; false for anything else.
bool PasswordFromUtf8(const std::string& bytes, std::u16string& password);

// The UTF-16 text of Windows-1252 bytes (every byte has one).
std::u16string PasswordFromWindows1252(const std::string& bytes);
