// Path helpers of the converters' writers.
#pragma once

#include <string>

namespace Converter {

// folder + "/" + a new random UUID + "." + suffix; the file is not created.
std::u16string MakeTempFilePath(const std::u16string& folder, const std::u16string& suffix);
// The path percent-encoded for a URL (RFC 3986): the characters a path
// segment may hold, and "/", stay; every other character is written as the
// %XX escapes of its UTF-8 bytes. Empty for an empty path.
std::u16string EscapeUrlPath(const std::u16string& path);

} // namespace Converter

namespace Common {

// A new version-4 UUID from a Mersenne-twister generator, as 36 characters:
// lower-case hexadecimal digits in groups of 8-4-4-4-12.
std::string GenerateUuidString();

} // namespace Common
