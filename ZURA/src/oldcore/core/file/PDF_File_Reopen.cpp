// Switching an open PDF file to the file a save wrote.
#include "file/PDF_File.h"

namespace Core {

bool PDFFile::ReopenForReading(const std::u16string& path)
{
    Close();
    if (!Open(path, true))
        return false;
    m_fileSize = GetFileSize();
    return true;
}

} // namespace Core
