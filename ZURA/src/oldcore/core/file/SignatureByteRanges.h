// Signing a saved file in place over its signature placeholders.
//
// The save writes each signature dictionary with a /ByteRange placeholder
// ("[" + 32 zeros separated by spaces + "]", 65 bytes at offset R) and a
// /Contents placeholder ("<" + 4096 zero digits + ">", 4098 bytes at offset
// C). SignSavedFile signs everything outside [C, C + 4098): it fills in the
// byte ranges, has the signer sign the file without the hole, and writes
// the signature into the hole.
//
//   Core::SignSavedFile(file, signature, C, R, byteRanges, signer);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Common {
class File;
}

typedef struct X509_name_st X509_NAME;
typedef struct asn1_string_st ASN1_STRING;

// A signer: its certificate (DER-encoded X.509) and a signature over a block
// of bytes (a detached CMS/PKCS#7 signature for the PDF signature handlers).
class ISignCertificate {
public:
    virtual ~ISignCertificate() = default;
    virtual std::string GetEncodedCertificate() = 0;
    virtual bool Sign(const uint8_t* data, size_t length, std::string& signature) = 0;
};

namespace Core {

// Bytes of the /Contents placeholder: "<", 4096 digits, ">".
constexpr int64_t kSignatureHoleSize = 4098;
// Signature bytes the placeholder holds.
constexpr size_t kSignatureCapacity = 2048;

// Signs the file (open for reading and writing) in place. False when there
// is no signer, the file is empty, the offsets do not point at the
// placeholders, the signer fails or gives an empty signature, or the
// signature does not fit the placeholder: in all these cases the file is
// left unchanged. On success byteRanges receives 0, C, C + 4098,
// S - (C + 4098) and signature the signer's bytes. The temporary copy of
// the file made for the signer is removed in every case.
bool SignSavedFile(Common::File& file, std::string& signature, int64_t contentsOffset, int64_t byteRangeOffset,
    std::vector<int64_t>& byteRanges, const std::shared_ptr<ISignCertificate>& signer);

// The byte range text for the placeholder: the four values, then spaces up
// to 63 characters. Appends the values to byteRanges. Empty for a size of 0
// or a hole outside the file.
std::string MakeSignatureByteRangeText(int64_t fileSize, int64_t contentsOffset, std::vector<int64_t>& byteRanges);

// Writes the byte ranges of the file's current size at position P (the
// first byte after "["). False when the size is 0 or the write fails.
bool WriteSignatureByteRange(Common::File& file, std::vector<int64_t>& byteRanges, int64_t contentsOffset,
    int64_t position);
// Copies the file without the hole into a new file in the temporary
// folder. The path is the OS path: the folder's name need not be UTF-8.
bool CopyForSigning(Common::File& file, std::string& temporaryPath, int64_t contentsOffset);
// Reads the temporary file (an OS path) and has the signer sign its bytes.
bool SignFileContents(const std::shared_ptr<ISignCertificate>& signer, const std::string& temporaryPath,
    std::string& signature);
// Writes the signature's hexadecimal digits after the "<" at C. False for
// an empty signature or one larger than the placeholder (nothing written).
bool WriteSignatureContents(int64_t contentsOffset, Common::File& file, const std::string& signature);

// The common name of the signer's certificate subject; empty when none.
std::u16string GetSignerCommonName(const std::shared_ptr<ISignCertificate>& signer);
std::u16string GetSubjectCommonName(X509_NAME* name);
std::u16string Asn1StringToWString(const ASN1_STRING* string);

} // namespace Core
