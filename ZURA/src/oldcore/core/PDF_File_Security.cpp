// Where the security handler meets the loader: building it from the
// trailer's /Encrypt and /ID, decrypting strings as they are parsed and
// stream data on its way from the raw to the decrypted state.
//
// Until the standard security handler is attached, an encrypted file opens
// (its structure and objects are read), its strings stay as stored
// (encrypted) and its streams refuse to decode, so that no caller mistakes
// cipher text for content; Authenticate answers false for it.
#include "PDF_File.h"

#include "PDF_Objects.h"

namespace Core {

void PDFFile::Create_Security_Handler()
{
    m_security.reset();
    m_encrypted = false;
    if (!m_xref)
        return;
    PDFObject* encrypt = const_cast<PDFObject*>(m_xref->Get_Encrypt());
    if (auto* reference = PDFObjectCast<PDFObjectReference>(encrypt))
        encrypt = LoadObjByRef(*reference);
    m_encrypted = PDFObjectCast<PDFObjectDictionary>(encrypt) != nullptr;
}

bool PDFFile::IsEncrypted() const
{
    return m_encrypted;
}

bool PDFFile::Authenticate(const std::u16string& password)
{
    return !m_encrypted;
}

void PDFFile::DecryptString(PDFObjectString& string, uint32_t number, uint16_t generation)
{
    // Strings of number 0 belong to no indirect object of their own.
    if (!m_security || number == 0)
        return;
}

bool PDFFile::DecryptStreamData(PDFObjectStream& stream)
{
    if (m_encrypted)
        return false;
    stream.SetLoadState(ESLS_Decrypted);
    return true;
}

} // namespace Core
