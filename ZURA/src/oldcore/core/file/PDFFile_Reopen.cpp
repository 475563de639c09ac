// Switching an open PDF file to the file a save wrote.
#include "file/PDFFile.h"

#include "base/Core_Exception.h"
#include "base/Lenient.h"
#include "cos/PDFObject.h"
#include "file/PDFObjectStore.h"
#include "security/CryptSystem.h"

#include <algorithm>

namespace Core {

bool PDFFile::ReopenForReading(const std::u16string& path)
{
    Close();
    if (!Open(path, true))
        return false;
    m_fileSize = GetFileSize();
    // What failed to read in the old file says nothing of the new one.
    m_unreadable.clear();
    // Offsets count from the header: a complete save puts it at the start,
    // an update keeps whatever stood before it in the file it copied.
    ReadLeniently<CCore_Exception>({.sink = this,
                                       .what = "the saved file's header cannot be found",
                                       .outcome = "offsets count as before"},
        [&] { ReadHeader(); });
    return true;
}

void PDFFile::KeepWrittenObjects()
{
    std::lock_guard<std::recursive_mutex> parse(m_parseLock);
    m_objectStreams.Clear();
    m_unreadable.clear();
    const std::unique_ptr<WrittenObjects> written = std::move(m_written);
    if (!m_store)
        return;
    if (!written) {
        m_store->Clear();
        return;
    }
    // What was written stands in the new file as the store holds it, but
    // for the streams, whose data now lies elsewhere (and may have been
    // compressed on the way).
    for (const auto& [number, stream] : written->streams) {
        const std::shared_ptr<PDFObjectIndirect> kept = m_store->Find(number);
        if (auto* loaded = PDFObjectCast<PDFObjectStream>(kept ? kept->GetValue().get() : nullptr))
            loaded->TakeWrittenForm(*stream);
    }
    std::sort(written->numbers.begin(), written->numbers.end());
    m_store->KeepOnly(written->numbers);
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
