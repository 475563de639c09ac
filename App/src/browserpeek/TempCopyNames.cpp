#include "TempCopyNames.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace Browserpeek {
namespace {

// The three rules are scanned by hand rather than with std::regex: the
// standard library's matcher recurses once per character and overflows the
// stack on an address of some tens of kilobytes.

// Every "." replaced with `replacement`.
std::string ReplaceDots(const std::string& name, const char* replacement)
{
    std::string result;
    result.reserve(name.size());
    for (const char character : name) {
        if (character == '.') {
            result += replacement;
        } else {
            result.push_back(character);
        }
    }
    return result;
}

// The length of the counter ("[", digits, "]") at `position`, 0 when none
// starts there.
size_t CounterLength(const std::string& name, size_t position)
{
    if (name[position] != '[') {
        return 0;
    }
    size_t end = position + 1;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') {
        ++end;
    }
    if (end == position + 1 || end >= name.size() || name[end] != ']') {
        return 0;
    }
    return end + 1 - position;
}

// Every counter replaced with `replacement`, left to right.
std::string ReplaceCounters(const std::string& name, const std::string& replacement)
{
    std::string result;
    result.reserve(name.size());
    for (size_t position = 0; position < name.size();) {
        const size_t length = CounterLength(name, position);
        if (length == 0) {
            result.push_back(name[position++]);
            continue;
        }
        result += replacement;
        position += length;
    }
    return result;
}

// The digits of the last counter directly followed by a "."; empty when
// there is none.
std::string LastCounterBeforeDot(const std::string& name)
{
    for (size_t close = name.rfind("]."); close != std::string::npos && close > 0;
         close = name.rfind("].", close - 1)) {
        size_t open = close;
        while (open > 0 && name[open - 1] >= '0' && name[open - 1] <= '9') {
            --open;
        }
        if (open < close && open > 0 && name[open - 1] == '[') {
            return name.substr(open, close - open);
        }
    }
    return {};
}

// The replacement for every counter of a name: the last counter before a
// "." counted up, or nothing when there is none or it does not fit.
std::string CounterReplacement(const std::string& name)
{
    const std::string digits = LastCounterBeforeDot(name);
    if (digits.empty()) {
        return {};
    }
    int32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return {};
    }
    // The largest counter has no next one: it is dropped like one too large.
    if (number == std::numeric_limits<int32_t>::max()) {
        return {};
    }
    return "[" + std::to_string(number + 1) + "]";
}

int HexValue(char character)
{
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return -1;
}

// Percent escapes decoded; a broken escape is kept as it is. A decoded NUL
// makes the whole text unusable as a path.
bool PercentDecode(const std::string& text, std::string& decoded)
{
    decoded.clear();
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            const char value = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            if (value == '\0') {
                return false;
            }
            decoded.push_back(value);
            i += 2;
            continue;
        }
        decoded.push_back(text[i]);
    }
    return true;
}

} // namespace

std::string NameFromUrl(const std::string& address)
{
    const size_t extension = address.find(".pdf");
    if (address.empty() || extension == std::string::npos) {
        return {};
    }
    const size_t separator = address.find_last_of(std::string("\\/:?\"<>|"), extension);
    if (separator == std::string::npos) {
        return {};
    }
    const std::string name = address.substr(separator + 1, extension + 4 - (separator + 1));
    return ReplaceDots(name, "[1].");
}

std::string NextCopyName(const std::string& name)
{
    const std::string next = ReplaceCounters(name, CounterReplacement(name));
    if (next != name) {
        return next;
    }
    return ReplaceDots(name, "_copy.");
}

std::filesystem::path UniqueTempPath(const std::filesystem::path& folder, std::string name)
{
    for (;;) {
        const std::filesystem::path candidate = folder / name;
        std::error_code error;
        // The link itself is what counts: a copy written through a dangling
        // link would land wherever it points.
        const std::filesystem::file_status status = std::filesystem::symlink_status(candidate, error);
        if (status.type() == std::filesystem::file_type::not_found) {
            return candidate;
        }
        if (error) {
            throw std::filesystem::filesystem_error("status of a temporary copy", candidate, error);
        }
        std::string next = NextCopyName(name);
        // A name without counter and dot has no next name by the rule; it
        // grows instead, so that the probe always moves on (a name grown
        // past the file system's limit ends the probe with an error).
        if (next == name || next.empty()) {
            next += "_copy";
        }
        name = std::move(next);
    }
}

std::string LocalPathFromAddress(const std::string& address)
{
    constexpr char kScheme[] = "file:";
    // A control character (a newline above all) has no place in an address
    // a browser hands over; refused rather than passed on.
    const auto hasControl = [](const std::string& text) {
        for (const char character : text) {
            const auto unit = static_cast<unsigned char>(character);
            if (unit < 0x20 || unit == 0x7f) {
                return true;
            }
        }
        return false;
    };
    if (hasControl(address)) {
        return {};
    }
    if (address.compare(0, sizeof kScheme - 1, kScheme) != 0) {
        if (address.find("://") != std::string::npos || address.empty() || address.front() != '/') {
            return {};
        }
        return address;
    }
    std::string rest = address.substr(sizeof kScheme - 1);
    if (rest.compare(0, 2, "//") == 0) {
        // "file://host/path": only this machine's files are taken, so the
        // host is empty or "localhost"; the path is kept.
        const size_t path = rest.find('/', 2);
        const std::string host = rest.substr(2, path == std::string::npos ? std::string::npos : path - 2);
        if (!host.empty() && host != "localhost") {
            return {};
        }
        rest = path == std::string::npos ? std::string() : rest.substr(path);
    }
    const size_t end = rest.find_first_of("?#");
    if (end != std::string::npos) {
        rest.resize(end);
    }
    std::string decoded;
    if (rest.empty() || !PercentDecode(rest, decoded) || decoded.front() != '/' || hasControl(decoded)) {
        return {};
    }
    return decoded;
}

} // namespace Browserpeek
