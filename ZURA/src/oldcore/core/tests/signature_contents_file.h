// A small file with two /Contents strings written in hex: an annotation's,
// which an encrypted file stores encrypted, and a signature dictionary's,
// which every writer leaves plain. The signature's /Type comes after its
// /Contents, so a reader cannot decide before the dictionary ends.
#pragma once

#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "security/CryptSystem.h"
#include "pdf_test_writer.h"

#include <string>

namespace signaturetest {

constexpr int kAnnotation = 4;
constexpr int kSignature = 5;
constexpr int kStamp = 6;
inline const std::string kAnnotationText = "A note on the figures";
inline const std::string kSignatureBytes = std::string("\x30\x82\x01\x00\x06\x09", 6) + std::string(10, '\0');
inline const std::string kDocumentId = "0123456789abcdef";

inline std::string HexOf(const std::string& bytes)
{
    Core::CMemory_Output_Buffer out;
    Core::PDFObjectHexString(bytes).Save(out, true);
    return out.TakeString();
}

// Encrypted (RC4, revision 3, user password "user") unless `plain`.
inline std::string Build(bool plain)
{
    Core::PDFObjectArray ids;
    ids.Adopt(new Core::PDFObjectHexString(kDocumentId));
    ids.Adopt(new Core::PDFObjectHexString(kDocumentId));
    std::string annotation = kAnnotationText;
    std::string trailer = "/Root 1 0 R /ID [" + HexOf(kDocumentId) + HexOf(kDocumentId) + "]";
    PdfTestWriter writer;
    if (!plain) {
        CryptSystem handler(nullptr, &ids);
        CryptSettings settings;
        settings.SetAlgorithmKind(CryptAlgorithmKindRC4_128);
        settings.userPassword = u"user";
        settings.ownerPassword = u"owner";
        handler.SetSettings(settings);
        bool remove = false;
        std::unique_ptr<Core::PDFObjectDictionary> dictionary = handler.BuildEncryptionDictionary(remove);
        handler.CommitSettings();
        Core::PDFObjectHexString text(annotation);
        handler.Encrypt(text, kAnnotation, 0);
        annotation = text.GetBytes();
        Core::CMemory_Output_Buffer out;
        dictionary->Save(out, true);
        writer.Object(9, out.TakeString());
        trailer += " /Encrypt 9 0 R";
    }
    writer.Object(1, "<< /Type /Catalog /Pages 2 0 R /Note 4 0 R /Sig 5 0 R /Stamp 6 0 R >>");
    writer.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    writer.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    writer.Object(kAnnotation, "<< /Type /Annot /Subtype /Text /Contents " + HexOf(annotation) + " >>");
    writer.Object(kSignature, "<< /Contents " + HexOf(kSignatureBytes) + " /Type /Sig /Filter /Adobe.PPKLite >>");
    writer.Object(kStamp, "<< /Contents " + HexOf(kSignatureBytes) + " /ByteRange [0 10 20 30] >>");
    return writer.Bytes(trailer);
}

// The /Contents bytes of an object as the file reads them.
inline std::string ContentsOf(Core::IPDFFile& file, int number)
{
    auto* dictionary = Core::PDFObjectCast<Core::PDFObjectDictionary>(
        file.LoadObjByRef(Core::PDFObjectReference(static_cast<uint32_t>(number), 0)));
    const Core::PDFObjectString* contents = dictionary ? Core::AsString(dictionary->Get("Contents")) : nullptr;
    return contents ? contents->GetBytes() : "<none>";
}

} // namespace signaturetest
