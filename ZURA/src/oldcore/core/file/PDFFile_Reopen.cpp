// Switching an open PDF file to the file a save wrote.
#include "file/PDFFile.h"

#include "base/Core_Exception.h"
#include "base/Lenient.h"
#include "security/CryptSystem.h"

namespace Core {

bool PDFFile::ReopenForReading(const std::u16string& path)
{
    Close();
    if (!Open(path, true))
        return false;
    m_fileSize = GetFileSize();
    // Offsets count from the header: a complete save puts it at the start,
    // an update keeps whatever stood before it in the file it copied.
    ReadLeniently<CCore_Exception>({.sink = this,
                                       .what = "the saved file's header cannot be found",
                                       .outcome = "offsets count as before"},
        [&] { ReadHeader(); });
    return true;
}

void PDFFile::CommitSecurity()
{
    if (m_writtenSecurity)
        m_security = std::move(m_writtenSecurity);
    m_writtenSecurity.reset();
    if (m_security)
        m_security->CommitSettings();
}

} // namespace Core
