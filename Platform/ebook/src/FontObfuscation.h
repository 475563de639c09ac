// The two obfuscations an EPUB may apply to the fonts it embeds, so that a
// font taken out of the book alone does not open: the start of the file is
// XORed with a key made from the package's identifier. Readers undo them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ebook {

struct FontObfuscation {
    std::string key;   // the bytes XORed in turn
    size_t length = 0; // how many bytes of the file's start are obfuscated
};

// The IDPF algorithm: the SHA-1 of the unique identifier with its white
// space (space, tab, carriage return, line feed) removed, over 1,040 bytes.
FontObfuscation IdpfObfuscation(const std::string& uniqueIdentifier);

// Adobe's: the 16 bytes of the identifier's UUID ("urn:uuid:" and the
// dashes dropped), over 1,024 bytes; none when the identifier is no UUID.
std::optional<FontObfuscation> AdobeObfuscation(const std::string& identifier);

// XORs the obfuscated start of data with the key (the same step hides and
// reveals).
void Deobfuscate(std::string& data, const FontObfuscation& obfuscation);

// The 20-byte SHA-1 digest of the bytes.
std::string Sha1(const std::string& bytes);

} // namespace ebook
