#include "base/Core_Exception.h"

namespace Core {

CCore_Exception::CCore_Exception(int32_t code, const std::string& message)
    : std::runtime_error(message),
      code_(code),
      text_("Exception thrown: \n" + message + "Error code: " + std::to_string(code))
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

// The offset of the parameter list in a signature: the first "(" outside
// template arguments that does not belong to an operator's name. clang
// writes "(anonymous namespace)" in the name; it is no parameter list.
size_t ParameterListStart(std::string_view signature)
{
    constexpr std::string_view kAnonymous = "(anonymous namespace)";
    constexpr std::string_view kCallOperator = "operator()";
    int angle = 0;
    for (size_t i = 0; i < signature.size(); ++i) {
        const char c = signature[i];
        if (c == '<') {
            ++angle;
        } else if (c == '>' && angle > 0) {
            --angle;
        } else if (c == '(' && angle == 0) {
            if (signature.substr(i, kAnonymous.size()) == kAnonymous) {
                i += kAnonymous.size() - 1;
            } else if (i >= 8 && signature.substr(i - 8, kCallOperator.size()) == kCallOperator) {
                ++i;
            } else {
                return i;
            }
        }
    }
    return signature.size();
}

} // namespace

std::string FunctionNameOf(std::string_view signature)
{
    const std::string_view head = signature.substr(0, ParameterListStart(signature));
    // A return type ends at the last space outside template arguments and
    // the parentheses of "(anonymous namespace)".
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        const char c = head[i];
        if (c == '<' || c == '(')
            ++depth;
        else if ((c == '>' || c == ')') && depth > 0)
            --depth;
        else if (c == ' ' && depth == 0)
            start = i + 1;
    }
    return std::string(head.substr(start));
}

std::string MakeExceptionMessage(const ThrowSite& site, const std::string& message)
{
    return MakeExceptionMessage(site.file, FunctionNameOf(site.function), site.line, message);
}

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
