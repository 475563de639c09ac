// Small helpers the document's files share: log lines, paths and texts.
#pragma once
#include <support-proxy/LoggerClient.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace domainset {

inline constexpr const char* kDocumentFunction = "BLDocumentImpl::BLDocumentImpl";

// Writes a line through the module's logger when its level is enabled; a
// logger that fails is ignored.
void LogLine(int32_t level, const std::u16string& text, const char* function, int line) noexcept;

#define DOMAINSET_LOG(level, text) ::domainset::LogLine((level), (text), __func__, __LINE__)

// The file name of a path ('\' and '/' both separate), and that name
// without its extension.
std::u16string FileNameOf(std::u16string_view path);
std::u16string StemOf(std::u16string_view path);

// The path as the operating system takes it.
std::string NativePath(std::u16string_view path);

std::u16string Widen(std::string_view ascii);
std::u16string HexText(uint32_t value);

} // namespace domainset
