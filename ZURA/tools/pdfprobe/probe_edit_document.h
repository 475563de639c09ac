// The document the page-editing and label subcommands open: the empty
// password first, then the one given with --password.
#pragma once

#include "probe_common.h"
#include "probe_errors.h"

#include "base/Core_Strings.h"
#include "document/Document.h"

#include <memory>
#include <string>

namespace pdfprobe {

class EditDocument : public Core::Document {
public:
    explicit EditDocument(std::u16string password) : m_password(std::move(password)) {}
    ~EditDocument() override
    {
        // The page loader is stopped before the diagnostics are read, and both happen while the
        // base document still exists.
        StopPageLoader();
        PrintWarnings(GetFile());
    }

    bool Authenticate() override
    {
        // When the empty password opens the file, the given one is never tried. An empty
        // m_password is not tried a second time.
        if (GetFile().Authenticate(u""))
            return true;
        return !m_password.empty() && GetFile().Authenticate(m_password);
    }

private:
    std::u16string m_password;
};

inline std::unique_ptr<EditDocument> OpenEditDocument(const std::string& path,
    const std::optional<std::string>& password)
{
    NoteInputFile(path);
    auto document = std::make_unique<EditDocument>(Core::Utf8ToWString(password.value_or(std::string())));
    // A false result becomes a ProbeError. The wording depends on whether a password was passed at
    // all, so an empty one still counts as given.
    if (!document->Load(Core::Utf8ToWString(path), {}, nullptr))
        throw ProbeError(password ? "the password does not open the file"
                                  : "the file is encrypted: give its password with --password");
    return document;
}

} // namespace pdfprobe
