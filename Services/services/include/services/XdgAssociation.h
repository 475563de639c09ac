// The desktop's handler of a file extension after the XDG conventions: a
// .desktop file in $XDG_DATA_HOME/applications, a MIME type of our own for
// an extension shared-mime-info does not know (a package in
// $XDG_DATA_HOME/mime/packages, then update-mime-database), the default
// application in $XDG_CONFIG_HOME/mimeapps.list, and the program's icon
// under the hicolor theme. One object per program name; every file is the
// user's own.
#pragma once
#include <string>

namespace xdg {

class Association {
public:
    explicit Association(std::string programName);

    // The program the .desktop file runs (UTF-8 path).
    void SetApplicationPath(const std::string& path) { applicationPath_ = path; }
    // Whether the extension's MIME type defaults to this program.
    bool IsAssociated(const std::string& extension) const;
    // Makes this program the extension's default handler. False when a file
    // could not be written.
    bool Associate(const std::string& extension);
    // Removes this program as the extension's handler (the default entry,
    // the .desktop file and our own MIME type).
    bool Remove(const std::string& extension);
    // Refreshes the MIME database after changes to our MIME types.
    bool Apply();
    // Installs the program's icon `index` and names it in the .desktop file.
    bool SetIcon(const std::string& path, int index);

    // "zura-wwf.desktop" for "ZURA WWF".
    const std::string& DesktopId() const { return desktopId_; }
    // The MIME type of an extension: the registered one of ".pdf", ours
    // ("application/x-" and the extension) for the others.
    static std::string MimeTypeOf(const std::string& extension);

private:
    std::string DesktopFile() const;
    std::string IconName() const;

    std::string programName_;
    std::string desktopId_;
    std::string applicationPath_;
};

// The value of `key` in `section` of a desktop-style key file's text.
std::string KeyFileValue(const std::string& text, const std::string& section, const std::string& key);
// The text with `key` in `section` set to `value` (removed when empty); the
// section is added when missing.
std::string SetKeyFileValue(const std::string& text, const std::string& section, const std::string& key,
    const std::string& value);

} // namespace xdg
