// The content-stream lexer's and parser's error: the texts are fixed (the
// parser's callers and tests match them), the class says where they come
// from. It belongs to the core's exception family with the code
// ECE_SyntaxError; what() is the bare text, without a source location.
#pragma once

#include "base/Core_Exception.h"

#include <string>

namespace ContentStream {

class Exception : public Core::CCore_Exception {
public:
    explicit Exception(const std::string& message) : Core::CCore_Exception(Core::ECE_SyntaxError, message) {}
};

// Arrays or dictionaries nested past the limit: "Too deeply nested".
class NestingException : public Exception {
public:
    NestingException() : Exception("Too deeply nested") {}
};

} // namespace ContentStream
