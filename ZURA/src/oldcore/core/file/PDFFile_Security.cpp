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
    security_.reset();
    if (!xref_)
        return;
    // Objects read here (the encryption dictionary itself) are read before
    // the handler exists, so they stay as stored.
    PDFObject* encrypt = const_cast<PDFObject*>(xref_->Get_Encrypt());
    if (auto* reference = PDFObjectCast<PDFObjectReference>(encrypt))
        encrypt = LoadObjByRef(*reference);
    PDFObject* id = const_cast<PDFObject*>(xref_->Get_ID());
    if (auto* reference = PDFObjectCast<PDFObjectReference>(id))
        id = LoadObjByRef(*reference);
    try {
        security_ = std::make_shared<CryptSystem>(PDFObjectCast<PDFObjectDictionary>(encrypt),
            PDFObjectCast<PDFObjectArray>(id));
    } catch (const std::exception& e) {
        // An unusable encryption dictionary makes the file unusable.
        CORE_THROW(CFile_Exception, ECE_UnusableFile, e.what());
    }
}

bool PDFFile::IsEncrypted() const
{
    return security_ && security_->IsEncrypted();
}

bool PDFFile::Authenticate(const std::u16string& password)
{
    return !security_ || security_->AuthenticateUser(password);
}

void PDFFile::DecryptString(PDFObjectString& string, uint32_t number, uint16_t generation)
{
    // Strings of number 0 belong to no indirect object of their own.
    if (!security_ || number == 0)
        return;
    security_->Decrypt(string, static_cast<int>(number), generation);
}

bool PDFFile::DecryptStreamData(PDFObjectStream& stream)
{
    if (!security_) {
        stream.SetLoadState(ESLS_Decrypted);
        return true;
    }
    try {
        security_->Decrypt(stream, static_cast<int>(stream.GetObjectNumber()), stream.GetGeneration());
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
