#include "Paths.h"

#include <charsetkit/charsetkit.h>

#include <filesystem>
#include <system_error>

namespace hubloader {

namespace fs = std::filesystem;

std::string DefaultModulesRoot()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path folder = error ? fs::current_path(error) : program.parent_path();
    const fs::path beside = folder / "modules";
    if (fs::is_directory(beside, error)) return beside.lexically_normal().string();
    // A build keeps the modules beside the programs' folder; an installed
    // tree below the prefix's library folder (bin/../lib/<product>/modules).
    for (const fs::path& other : {folder / ".." / "modules", folder / ZURA_INSTALLED_MODULES_FROM_BIN}) {
        const fs::path normal = other.lexically_normal();
        if (fs::is_directory(normal, error)) return normal.string();
    }
    return beside.lexically_normal().string();
}

bool ToUtf8(const char16_t* text, std::string* out)
{
    std::size_t units = 0;
    while (text[units] != 0) ++units;
    if (units > UINT32_MAX / 3) return false;
    uint32_t length = 0;
    if (SLConvertUTF16ToUTF8(text, static_cast<uint32_t>(units), nullptr, &length) != 0) return false;
    out->assign(length, '\0');
    return SLConvertUTF16ToUTF8(text, static_cast<uint32_t>(units), out->data(), &length) == 0;
}

bool ToUtf16(const std::string& text, std::u16string* out)
{
    if (text.size() > UINT32_MAX) return false;
    uint32_t length = 0;
    if (SLConvertUTF8ToUTF16(text.data(), static_cast<uint32_t>(text.size()), nullptr, &length) != 0) return false;
    out->assign(length, u'\0');
    return SLConvertUTF8ToUTF16(text.data(), static_cast<uint32_t>(text.size()), out->data(), &length) == 0;
}

bool ToAnsi(const std::string& text, std::string* out)
{
    std::u16string wide;
    if (!ToUtf16(text, &wide)) return false;
    uint32_t length = 0;
    if (SLConvertUnicodeToACP(wide.data(), static_cast<uint32_t>(wide.size()), nullptr, &length) != 0) return false;
    out->assign(length, '\0');
    return SLConvertUnicodeToACP(wide.data(), static_cast<uint32_t>(wide.size()), out->data(), &length) == 0;
}

} // namespace hubloader
