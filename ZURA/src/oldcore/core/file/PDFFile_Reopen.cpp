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
    fileSize_ = GetFileSize();
    // What failed to read in the old file says nothing of the new one.
    unreadable_.clear();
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
    std::lock_guard<std::recursive_mutex> parse(parseLock_);
    objectStreams_.Clear();
    unreadable_.clear();
    const std::unique_ptr<WrittenObjects> written = std::move(written_);
    if (!store_)
        return;
    if (!written) {
        store_->Clear();
        return;
    }
    // What was written stands in the new file as the store holds it, but
    // for the streams, whose data now lies elsewhere (and may have been
    // compressed on the way).
    for (const auto& [number, stream] : written->streams) {
        const std::shared_ptr<PDFObjectIndirect> kept = store_->Find(number);
        if (auto* loaded = PDFObjectCast<PDFObjectStream>(kept ? kept->GetValue().get() : nullptr))
            loaded->TakeWrittenForm(*stream);
    }
    std::sort(written->numbers.begin(), written->numbers.end());
    store_->KeepOnly(written->numbers);
}

void PDFFile::CommitSecurity()
{
    if (writtenSecurity_)
        security_ = std::move(writtenSecurity_);
    writtenSecurity_.reset();
    if (security_)
        security_->CommitSettings();
}

} // namespace Core
