// Converter::ConvDocument: the core document a conversion opens its input
// as. It knows the one password the caller gave and answers the core's
// authentication itself: the empty password first, then that one; nobody is
// asked.
#pragma once

#include "document/Document.h"

#include <string>

namespace Converter {

class ConvDocument : public Core::Document {
public:
    explicit ConvDocument(std::u16string password) : password_(std::move(password)) {}
    ~ConvDocument() override;

    bool Authenticate() override;

private:
    std::u16string password_;
};

} // namespace Converter
