#include "base/Core_Exception.h"

namespace Core {

CCore_Exception::CCore_Exception(int32_t code, const std::string& message)
    : std::runtime_error(message)
    , m_code(code)
    , m_text("Exception thrown: \n" + message + "Error code: " + std::to_string(code))
{
}

namespace {

// The last component of a path written with either separator.
std::string LastPathComponent(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return path;
    return path.substr(slash + 1);
}

} // namespace

std::string MakeExceptionMessage(const std::string& sourceFile, const std::string& function,
    int line, const std::string& message)
{
    std::string text;
    text.reserve(message.size() + 2 * sourceFile.size() + function.size() + 80);
    text += "Message: ";
    text += message;
    text += "\nIn file: {hl}";
    text += LastPathComponent(sourceFile);
    text += "{hl=file:\\\\";
    text += sourceFile;
    text += "}\nIn function: ";
    text += function;
    text += "\nIn line: ";
    text += std::to_string(line);
    text += "\n";
    return text;
}

} // namespace Core
