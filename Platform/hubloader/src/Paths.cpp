/*
 * Locates the default modules folder from the running program's own path, and reduces charsetkit's
 * conversion results to a bool.
 */
#include "Paths.h"

#include <charsetkit/Strings.h>

#include <filesystem>
#include <system_error>

namespace hubloader {

namespace fs = std::filesystem;

std::string DefaultModulesRoot()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    // Without a readable link the working directory stands in for the program's folder.
    const fs::path folder = error ? fs::current_path(error) : program.parent_path();
    const fs::path beside = folder / "modules";
    if (fs::is_directory(beside, error)) return beside.lexically_normal().string();
    // A build keeps the modules beside the programs' folder; an installed
    // tree below the prefix's library folder (bin/../lib/<product>/modules).
    for (const fs::path& other : {folder / ".." / "modules", folder / ZURA_INSTALLED_MODULES_FROM_BIN}) {
        // Purely textual: /a/bin/../modules becomes /a/modules, with symbolic links left
        // unresolved.
        const fs::path normal = other.lexically_normal();
        if (fs::is_directory(normal, error)) return normal.string();
    }
    // No candidate exists, yet the path returned is not empty; Provider::ListRoot logs the failure
    // when it tries to read it.
    return beside.lexically_normal().string();
}

bool ToUtf8(const char16_t* text, std::string* out)
{
    return charsetkit::Utf16ToUtf8(text, out) == SL_CONV_OK;
}

bool ToUtf16(const std::string& text, std::u16string* out)
{
    return charsetkit::Utf8ToUtf16(text, out) == SL_CONV_OK;
}

bool ToAnsi(const std::string& text, std::string* out)
{
    std::u16string wide;
    // Goes through UTF-16; invalid UTF-8 stops here before *out is touched.
    return ToUtf16(text, &wide) && charsetkit::WideToAcp(wide, out) == SL_CONV_OK;
}

} // namespace hubloader
