// Where the security handler meets the loader: it is built from the
// trailer's /Encrypt and /ID once the structure is read, and decrypts
// strings as they are parsed and stream data on its way from the raw to the
// decrypted state.
#include "file/PDFFile.h"

#include "base/Core_Exception.h"
#include "base/Lenient.h"
#include "cos/PDFObject.h"
#include "security/CryptSystem.h"

#include <stdexcept>

namespace Core {

void PDFFile::Create_Security_Handler()
{
    m_security.reset();
    if (!m_xref)
        return;
    // Objects read here (the encryption dictionary itself) are read before
    // the handler exists, so they stay as stored.
    PDFObject* encrypt = const_cast<PDFObject*>(m_xref->Get_Encrypt());
    if (auto* reference = PDFObjectCast<PDFObjectReference>(encrypt))
        encrypt = LoadObjByRef(*reference);
    PDFObject* id = const_cast<PDFObject*>(m_xref->Get_ID());
    if (auto* reference = PDFObjectCast<PDFObjectReference>(id))
        id = LoadObjByRef(*reference);
    try {
        m_security = std::make_shared<CryptSystem>(PDFObjectCast<PDFObjectDictionary>(encrypt),
            PDFObjectCast<PDFObjectArray>(id));
    } catch (const std::exception& e) {
        // An unusable encryption dictionary makes the file unusable.
        CORE_THROW(CFile_Exception, ECE_UnusableFile, e.what());
    }
}

bool PDFFile::IsEncrypted() const
{
    return m_security && m_security->IsEncrypted();
}

bool PDFFile::Authenticate(const std::u16string& password)
{
    return !m_security || m_security->AuthenticateUser(password);
}

void PDFFile::DecryptString(PDFObjectString& string, uint32_t number, uint16_t generation)
{
    // Strings of number 0 belong to no indirect object of their own.
    if (!m_security || number == 0)
        return;
    m_security->Decrypt(string, static_cast<int>(number), generation);
}

bool PDFFile::DecryptStreamData(PDFObjectStream& stream)
{
    if (!m_security) {
        stream.SetLoadState(ESLS_Decrypted);
        return true;
    }
    try {
        m_security->Decrypt(stream, static_cast<int>(stream.GetObjectNumber()), stream.GetGeneration());
    } catch (const std::exception& error) {
        RecordSkippedError({.sink = this,
                               .what = "a stream cannot be decrypted",
                               .outcome = "its data is dropped",
                               .object = stream.GetObjectNumber() ? int64_t(stream.GetObjectNumber()) : -1},
            error);
        stream.FreeData();
        return false;
    }
    if (stream.GetLoadState() == ESLS_Raw)
        stream.SetLoadState(ESLS_Decrypted);
    return stream.GetLoadState() == ESLS_Decrypted;
}

} // namespace Core
