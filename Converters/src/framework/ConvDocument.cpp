#include "converter/ConvDocument.h"

namespace Converter {

ConvDocument::~ConvDocument()
{
    // The page loader may still be running; it must stop before the
    // password and the rest of this object go.
    StopPageLoader();
}

bool ConvDocument::Authenticate()
{
    // An unencrypted file, and one whose user password is empty, open
    // without the caller's password; the caller's is tried only after that.
    if (GetFile().Authenticate(u""))
        return true;
    return GetFile().Authenticate(password_);
}

} // namespace Converter
