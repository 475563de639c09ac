// Core::SignatureFormField: a field of FT Sig. It reads the signature
// dictionary its /V names (signer name, reason, date, /Contents and
// /ByteRange), holds the certificate a new signature is made with, writes
// placeholders for /Contents and /ByteRange when a pending signature is
// saved, signs the written file into them, and verifies a signature as a
// detached PKCS #7 signature over the two signed ranges of the file.
//
// The trust of the signer's certificate is not judged here: a signature
// verifies when it matches the signed bytes and its own certificate.
//
//   field->SetCertificate(certificate); // pending; the next save signs it
//   document.Save(path, false, nullptr, options);
//   int32_t state = field->GetState(); // kVerified
#pragma once

#include "forms/FormField.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ISignCertificate;

namespace Common {
class File;
}

namespace Core {

class PDFDate;
class PDFObjectArraySignature;
class PDFObjectHexSignature;

class SignatureFormField : public FormField {
public:
    // The verification states.
    enum State : int32_t {
        // The signature verifies; the file goes on after the signed range.
        kVerifiedWithChanges = 0,
        // The signature verifies and covers the file to its end.
        kVerified = 1,
        // The signature does not verify, or the signed bytes cannot be read.
        kNotVerified = 2,
        // No /Contents bytes and no /ByteRange numbers.
        kNotSigned = 3,
    };

    SignatureFormField(FormField* parent, AcroForm* form);
    SignatureFormField(FormField* parent, const std::u16string& partialName, AcroForm* form);
    ~SignatureFormField() override;

    // The base's entries, then the signature dictionary of /V (an indirect
    // dictionary with a hexadecimal /Contents), then verification against
    // the document's file. False leaves the field unsigned.
    bool LoadDictionary(PDFObject* object, CPDF_Root* catalog) override;
    std::shared_ptr<FormField> CreateKidField(PDFObject* object, CPDF_Root* catalog) override;
    std::shared_ptr<WidgetAnnotation> CreateWidget(PDFObjectDictionary* dictionary, const PDFObjectReference* reference,
        CPDF_Root* catalog) override;
    // FT Sig, and /V: nothing more for an unsigned field; placeholders for
    // the pending signature this save signs; the signature read otherwise.
    void SaveDictionary(PDFObjectDictionary& dictionary) override;
    const char* GetFieldType() const override { return "Sig"; }

    // Makes the signature pending: the date becomes now, the certificate
    // replaces the one held.
    void SetCertificate(std::shared_ptr<ISignCertificate> certificate);
    std::shared_ptr<ISignCertificate> GetCertificate() const { return certificate_; }
    // Signs the pending signature into the file the last save wrote its
    // placeholders in. False when there are none there or signing fails
    // (nothing is written then).
    bool Sign(Common::File& file);
    // Sets the state from the signed bytes of the file.
    void Verify(Common::File& file);
    // "YYYY.MM.DD HH:mm:SS" of the signing date (made and set to now when
    // there is none).
    std::u16string GetSigningDateText();
    // Revision: the file's revisions that end within the signed range;
    // count: all of them. False (revision 0) without a four-number range.
    bool GetRevision(int32_t& revision, int32_t& count) const;
    // Writes the bytes the signature covers (from the smallest range
    // offset to the largest range end) into a new file at path.
    bool SaveSignedVersion(const std::u16string& path);

    // A signature is held: /Contents bytes or /ByteRange numbers.
    bool IsSigned() const { return !contents_.empty() || !byteRange_.empty(); }
    // A certificate is set and nothing is signed yet.
    bool IsPending() const { return !IsSigned() && certificate_ != nullptr; }
    int32_t GetState() const { return state_; }
    const std::string& GetContents() const { return contents_; }
    const std::vector<int64_t>& GetByteRange() const { return byteRange_; }
    const std::u16string& GetReason() const { return reason_; }
    void SetReason(const std::u16string& reason) { reason_ = reason; }
    const std::u16string& GetSignerName() const { return signerName_; }

private:
    // The document's file, or null.
    Common::File* DocumentFile() const;
    // Records why the signature does not verify in the file's diagnostics.
    void ReportUnverified(const char* why) const;

    std::u16string reason_;
    std::u16string signerName_;
    std::shared_ptr<ISignCertificate> certificate_;
    std::shared_ptr<PDFDate> signingDate_;
    std::string contents_;
    std::vector<int64_t> byteRange_;
    int32_t state_ = kNotSigned;
    std::shared_ptr<PDFObjectHexSignature> contentsPlaceholder_;
    std::shared_ptr<PDFObjectArraySignature> byteRangePlaceholder_;
};

} // namespace Core
