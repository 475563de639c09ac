// The content-stream lexer's and parser's error: the texts are fixed (the
// parser's callers and tests match them), the class says where they come
// from.
#pragma once

#include <stdexcept>
#include <string>

namespace Cos {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Arrays or dictionaries nested past the limit: "Too deeply nested".
class NestingException : public Exception {
public:
    NestingException() : Exception("Too deeply nested") {}
};

} // namespace Cos
