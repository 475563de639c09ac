// The two failures of the Word writer that reach the conversion driver.
#pragma once

#include <exception>

namespace Converter {

// The page is left out; the conversion goes on.
class CriticalPageException : public std::exception {
public:
    CriticalPageException() = default;
    explicit CriticalPageException(const std::exception&) {}
    const char* what() const noexcept override { return "critical page error"; }
};

// The conversion stops and nothing is saved.
class CriticalDocumentException : public std::exception {
public:
    CriticalDocumentException() = default;
    explicit CriticalDocumentException(const std::exception&) {}
    const char* what() const noexcept override { return "critical document error"; }
};

} // namespace Converter
