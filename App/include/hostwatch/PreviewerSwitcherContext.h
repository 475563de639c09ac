// The request of the previewer switch, as the background service reads it:
// which previewers to switch on or off, and for which login session. It
// travels as the text of a wide-character Boost.Serialization XML archive
// whose record element is "val".
#pragma once
#include <cstdint>
#include <string>

namespace Hostwatch {

struct SessionIdContext {
    uint32_t SessionId = 0;

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/);
};

struct PreviewerSwitcherContext {
    bool IE = false;
    bool Outlook = false;
    Hostwatch::SessionIdContext SessionIdContext;

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/);
};

// The archive text of a record (UTF-16).
std::u16string WritePreviewerRecord(const PreviewerSwitcherContext& record);
// The record of an archive text. Element names and order, the archive's
// signature and version are checked; a text that does not read raises
// std::exception (a Boost archive exception).
PreviewerSwitcherContext ReadPreviewerRecord(const std::u16string& text);

} // namespace Hostwatch
