// Signature fields: the signature dictionary read and written, signing a
// written file, verification of the signed ranges, revisions and the copy
// of the signed version.
//
// A /ByteRange comes from the file and decides which bytes are read: it is
// checked before any read (four numbers, the first range from offset 0, the
// gap between the ranges exactly this dictionary's /Contents string, the
// second range inside the file), and every read stays inside the file. A
// range that fails the check is a signature that does not verify.
#include "forms/SignatureFormField.h"

#include "base/CoreStrings.h"
#include "base/File.h"
#include "platform/IgnoreError.h"
#include "base/Limits.h"
#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "file/SignatureByteRanges.h"
#include "forms/AcroForm.h"
#include "forms/SignatureWidgetAnnotation.h"
#include "navigation/PDFDate.h"
#include "resources/Repository.h"

#include <openssl/bio.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <algorithm>
#include <limits>
#include <locale>
#include <set>

namespace Core {

namespace {

// Pieces in which the signed version is copied.
constexpr int32_t kSignedVersionPiece = 4098;
// Pieces in which signed bytes are read.
constexpr int64_t kSignedBytesPiece = int64_t(1) << 20;

using Pkcs7Pointer = std::unique_ptr<PKCS7, decltype(&PKCS7_free)>;

// The PKCS #7 object of the bytes when it is signed data with at least one
// signer; null otherwise (a /Contents of any other kind has no signer to
// take a certificate from or to verify).
Pkcs7Pointer ParseSignedData(const std::string& contents)
{
    // Starts out empty so that each rejection below returns the same null pointer, which still
    // carries PKCS7_free as its deleter.
    Pkcs7Pointer none(nullptr, PKCS7_free);
    // BIO_new_mem_buf takes an int length, so a size past INT_MAX has to be turned away before the
    // cast; a negative length would make it look for a terminating zero instead.
    if (contents.empty() || contents.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return none;
    // The BIO reads straight from contents without copying. The parsed PKCS7 owns its own data, so
    // it may outlive both the BIO and the string.
    std::unique_ptr<BIO, decltype(&BIO_free)> memory(BIO_new_mem_buf(contents.data(),
                                                         static_cast<int>(contents.size())),
        BIO_free);
    if (!memory)
        return none;
    // Parsing stops at the end of the one DER object. Zero bytes that pad the string after the
    // signature are therefore left unread and do no harm.
    Pkcs7Pointer p7(d2i_PKCS7_bio(memory.get(), nullptr), PKCS7_free);
    if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign)
        return none;
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7.get());
    if (!signers || sk_PKCS7_SIGNER_INFO_num(signers) <= 0)
        return none;
    return p7;
}

// The certificate of a signature read from a file: its bytes can be shown,
// but it cannot sign.
class _ExtractedX509Certificate : public ISignCertificate { // NOLINT(bugprone-reserved-identifier)
public:
    // Takes over one reference to the certificate, which the destructor gives back. The caller
    // must have raised the count first if it only borrowed the pointer.
    explicit _ExtractedX509Certificate(X509* certificate) : certificate_(certificate) {}
    ~_ExtractedX509Certificate() override { X509_free(certificate_); }
    // A copy would release the same reference twice, so the object is only shared through its
    // shared_ptr.
    _ExtractedX509Certificate(const _ExtractedX509Certificate&) = delete;
    _ExtractedX509Certificate& operator=(const _ExtractedX509Certificate&) = delete;

    std::string GetEncodedCertificate() override
    {
        // With a null output pointer i2d_X509 allocates the buffer itself. That buffer is copied
        // into the string and then has to go back through OPENSSL_free.
        unsigned char* der = nullptr;
        const int length = i2d_X509(certificate_, &der);
        if (length <= 0)
            return {};
        std::string bytes(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
        OPENSSL_free(der);
        return bytes;
    }

    bool Sign(const uint8_t*, size_t, std::string&) override
    {
        throw std::runtime_error("Can't sign with this type of certificate");
    }

private:
    X509* certificate_;
};

// Uses the first signer only. The certificate is looked up among those embedded in the signature,
// so the result is null when the signer's certificate was not included.
std::shared_ptr<ISignCertificate> ExtractSignerCertificate(const std::string& contents)
{
    Pkcs7Pointer p7 = ParseSignedData(contents);
    if (!p7)
        return nullptr;
    PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7.get()), 0);
    X509* certificate = signer ? PKCS7_cert_from_signer_info(p7.get(), signer) : nullptr;
    // PKCS7_cert_from_signer_info returns a pointer that belongs to p7, which is freed on return.
    // The extra reference keeps the certificate alive for the wrapper.
    if (!certificate || X509_up_ref(certificate) != 1)
        return nullptr;
    return std::make_shared<_ExtractedX509Certificate>(certificate);
}

// Appends count bytes of the file from offset; false on a failed or short
// read.
bool AppendFileBytes(Common::File& file, int64_t offset, int64_t count, std::string& out)
{
    // The buffer grows before reading, so a failed read leaves out longer than it was, with unread
    // bytes at its tail. Callers must drop it when the result is false.
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(count));
    int64_t done = 0;
    while (done < count) {
        // Capping each piece keeps the request within the int32_t that ReadAt takes, however large
        // count is.
        const auto want = static_cast<int32_t>(std::min(count - done, kSignedBytesPiece));
        int32_t got = 0;
        // A read may deliver less than asked and the loop goes on from there, but one that
        // delivers nothing ends it; otherwise done would stand still and the loop would not
        // finish.
        if (!file.ReadAt(out.data() + start + done, want, offset + done, got) || got <= 0)
            return false;
        done += got;
    }
    return true;
}

// Returns -1 for a character that is no hexadecimal digit; IsHexStringOf uses that to reject the
// whole text.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsPdfWhiteSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// The text is one hexadecimal string, "<" to ">", whose bytes are those.
bool IsHexStringOf(const std::string& text, const std::string& bytes)
{
    // The size test comes first because front and back need a non-empty string, and a single
    // character cannot be both delimiters.
    if (text.size() < 2 || text.front() != '<' || text.back() != '>')
        return false;
    std::string decoded;
    // Holds the first digit of a pair until its partner arrives; -1 means no digit is waiting.
    // White space may fall between the two.
    int high = -1;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (IsPdfWhiteSpace(c))
            continue;
        const int value = HexValue(c);
        if (value < 0)
            return false;
        if (high < 0) {
            high = value;
        } else {
            decoded.push_back(static_cast<char>(high * 16 + value));
            high = -1;
        }
        // Stops as soon as the text decodes to more than expected, so decoded never grows more
        // than one byte past the size of bytes.
        if (decoded.size() > bytes.size())
            return false;
    }
    // An odd last digit counts as if a 0 followed it, as PDF defines for hexadecimal strings:
    // "<4a4>" gives the bytes 4A 40.
    if (high >= 0)
        decoded.push_back(static_cast<char>(high * 16));
    return decoded == bytes;
}

// The bytes a four-number /ByteRange signs, read after the ranges were
// found sound; false for any other range or a failed read.
bool ReadSignedBytes(Common::File& file, int64_t fileSize, const std::vector<int64_t>& range,
    const std::string& contents, std::string& data)
{
    // Example used below: a range of 0 100 110 50 signs bytes 0 to 99 and 110 to 159, and leaves a
    // gap of 10 bytes for "<", eight digits and ">".
    if (range.size() != 4)
        return false;
    const int64_t firstOffset = range[0];
    const int64_t firstLength = range[1];
    const int64_t secondOffset = range[2];
    const int64_t secondLength = range[3];
    if (firstOffset != 0 || firstLength <= 0 || secondLength < 0 || firstLength > fileSize)
        return false;
    // The second range must start after the first ends, so the two cannot overlap. The length is
    // compared with what is left after secondOffset because adding two numbers from the file could
    // overflow; the subtraction is sound once secondOffset is known to be at most fileSize.
    if (secondOffset <= firstLength || secondOffset > fileSize || secondLength > fileSize - secondOffset)
        return false;
    const int64_t gap = secondOffset - firstLength;
    // Two bytes is the least a string can take, "<>". The upper limit bounds the memory taken for
    // the gap before anything is read.
    if (gap < 2 || gap > Limits::kMaxSignatureGapBytes)
        return false;
    std::string hole;
    // The gap must decode to exactly the /Contents held by the field, padding included. Without
    // this the range could leave out bytes other than the signature, and those would go unsigned
    // unnoticed.
    if (!AppendFileBytes(file, firstLength, gap, hole) || !IsHexStringOf(hole, contents))
        return false;
    data.clear();
    // The sum cannot overflow: both ranges lie inside the file and do not overlap, so together
    // they are no longer than fileSize.
    data.reserve(static_cast<size_t>(firstLength + secondLength));
    return AppendFileBytes(file, 0, firstLength, data) && AppendFileBytes(file, secondOffset, secondLength, data);
}

// Checks the signature and the digest over data, not who signed. The signer's certificate comes
// from p7 itself, and PKCS7_NOVERIFY skips the chain check, which is why an empty store is enough.
bool VerifyDetached(PKCS7* p7, const std::string& data)
{
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> content(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())),
        BIO_free);
    if (!store || !content || data.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    return PKCS7_verify(p7, nullptr, store.get(), content.get(), nullptr, PKCS7_NOVERIFY) == 1;
}

std::locale SigningDateLocale()
{
    // std::locale("") throws when the environment names a locale the system lacks. The classic
    // locale then serves, so that showing a date does not fail for it.
    try {
        return std::locale("");
    } catch (const std::exception&) {
        platform::IgnoreError("the environment names a locale that is not installed");
        return std::locale::classic();
    }
}

} // namespace

SignatureFormField::SignatureFormField(FormField* parent, AcroForm* form) : FormField(parent, form)
{
    kind_ = kFieldSignature;
}

SignatureFormField::SignatureFormField(FormField* parent, const std::u16string& partialName, AcroForm* form)
    : FormField(parent, partialName, 0, form)
{
    kind_ = kFieldSignature;
}

SignatureFormField::~SignatureFormField() = default;

Common::File* SignatureFormField::DocumentFile() const
{
    return form_ && form_->GetDocument() ? &form_->GetDocument()->GetFile() : nullptr;
}

void SignatureFormField::ReportUnverified(const char* why) const
{
    if (!form_ || !form_->GetDocument())
        return;
    // The diagnostic carries the object number of the field when it has a reference, and -1
    // otherwise.
    std::string text = "a signature does not verify: ";
    text += why;
    form_->GetDocument()->GetFile().ReportDiagnostic(EDK_Damaged,
        reference_ ? static_cast<int64_t>(reference_->GetNumber()) : -1, -1, text);
}

bool SignatureFormField::LoadDictionary(PDFObject* object, CPDF_Root* catalog)
{
    if (!FormField::LoadDictionary(object, catalog))
        return false;
    IPDFFile* file = form_ && form_->GetDocument() ? &form_->GetDocument()->GetFile() : nullptr;
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    if (!dictionary)
        return false;
    // The signature dictionary is an object of its own: the signed ranges
    // frame its /Contents, which a direct dictionary would not have apart.
    auto* value = PDFObjectCast<PDFObjectReference>(dictionary->Get("V"));
    auto* signature = value ? PDFObjectCast<PDFObjectDictionary>(ResolveObject(value, file)) : nullptr;
    auto* contents = signature ? PDFObjectCast<PDFObjectHexString>(signature->Get("Contents")) : nullptr;
    if (!contents)
        return false;

    // Members of this class are set only from here on, so the failures above leave no half-read
    // signature behind.
    contents_ = contents->GetBytes();
    certificate_ = ExtractSignerCertificate(contents_);
    // Entries that are not direct integers are skipped rather than refused. A range such as 0 100
    // /X 50 ends up with three numbers, which ReadSignedBytes then rejects.
    if (auto* range = PDFObjectCast<PDFObjectArray>(ResolveObject(signature->Get("ByteRange"), file))) {
        for (size_t i = 0; i < range->GetCount(); ++i) {
            if (auto* number = PDFObjectCast<PDFObjectInt>(range->Get(i)))
                byteRange_.push_back(number->GetIntValue());
        }
    }
    if (auto* name = PDFObjectCast<PDFObjectLiteral>(signature->Get("Name")))
        signerName_ = name->GetTextString();
    if (auto* reason = PDFObjectCast<PDFObjectLiteral>(signature->Get("Reason")))
        reason_ = reason->GetTextString();
    if (auto* date = PDFObjectCast<PDFObjectLiteral>(signature->Get("M")))
        signingDate_ = std::make_shared<PDFDate>(date->GetBytes());
    // Comes last because Verify works on contents_ and byteRange_. Its outcome goes into state_
    // only; a signature that does not verify still loads, and true is returned.
    if (Common::File* documentFile = DocumentFile())
        Verify(*documentFile);
    return true;
}

std::shared_ptr<FormField> SignatureFormField::CreateKidField(PDFObject* object, CPDF_Root* catalog)
{
    return CreateSameKindKid<SignatureFormField>(object, catalog);
}

std::shared_ptr<WidgetAnnotation> SignatureFormField::CreateWidget(PDFObjectDictionary* dictionary,
    const PDFObjectReference* reference, CPDF_Root* catalog)
{
    auto widget = std::make_shared<SignatureWidgetAnnotation>(form_ ? form_->GetDocument() : nullptr, catalog);
    return AdoptLoadedWidget(std::move(widget), dictionary, reference);
}

// Three cases follow: a field with neither signature nor certificate gets only /FT, a pending one
// gets zero-filled placeholders, and a signed one gets its stored bytes and numbers again.
void SignatureFormField::SaveDictionary(PDFObjectDictionary& dictionary)
{
    dictionary.Put("FT", std::make_unique<PDFObjectName>("Sig"));
    if (!IsSigned() && !certificate_)
        return;
    // One signature is signed per save: another pending one would have to
    // be signed into bytes the first signature already covers. It keeps
    // its certificate and is written by the update that signs it.
    if (IsPending() && (!form_ || form_->GetSignatureToSign() != this))
        return;
    IPDFFile* file = form_ && form_->GetDocument() ? &form_->GetDocument()->GetFile() : nullptr;
    if (!file)
        return;

    // Built anew from the members, so only what this class holds is written to the signature
    // dictionary.
    auto value = std::make_shared<PDFObjectDictionary>();
    value->Put("Type", std::make_unique<PDFObjectName>("Sig"));
    value->Put("Filter", std::make_unique<PDFObjectName>("Adobe.PPKLite"));
    value->Put("SubFilter", std::make_unique<PDFObjectName>("adbe.pkcs7.detached"));
    value->Put("Name", PDFObjectLiteral::FromText(signerName_));
    if (!reason_.empty())
        value->Put("Reason", PDFObjectLiteral::FromText(reason_));
    if (signingDate_)
        value->Put("M", std::make_unique<PDFObjectLiteral>(signingDate_->ToString()));

    // Taken once so that /Contents and /ByteRange are filled for the same case.
    const bool pending = IsPending();
    // For a pending signature the zeros reserve kSignatureCapacity bytes. The space has to exist
    // before signing, because the signature goes into a file whose other bytes are already laid
    // out.
    auto contents =
        std::make_unique<PDFObjectHexSignature>(pending ? std::string(kSignatureCapacity, '\0') : contents_);
    auto range = std::make_unique<PDFObjectArraySignature>();
    if (pending) {
        // These zeros only hold the place of the real numbers, which are not known until the file
        // is written and the position of /Contents is fixed.
        for (int i = 0; i < 32; ++i)
            range->Adopt(std::make_unique<PDFObjectInt>(0));
    } else {
        for (int64_t number : byteRange_)
            range->Adopt(std::make_unique<PDFObjectInt>(number));
    }
    // Clones share the record of where the written object lands.
    contentsPlaceholder_.reset(contents->Clone());
    byteRangePlaceholder_.reset(range->Clone());
    value->Put("Contents", std::move(contents));
    value->Put("ByteRange", std::move(range));

    // Added as an object of its own and named by reference, the only form of /V that
    // LoadDictionary accepts.
    std::shared_ptr<PDFObjectReference> added = file->AddObject(value);
    dictionary.Set("V", *added);
}

// On a field that already holds a signature, IsPending stays false: the certificate and the date
// change, but Sign will not run for it.
void SignatureFormField::SetCertificate(std::shared_ptr<ISignCertificate> certificate)
{
    if (!signingDate_)
        signingDate_ = std::make_shared<PDFDate>();
    signingDate_->SetToNow();
    certificate_ = std::move(certificate);
    Touch();
}

// Needs a save first: SaveDictionary makes the placeholders, and writing the file gives them their
// positions. Called earlier, or on a field already signed, it returns false.
bool SignatureFormField::Sign(Common::File& file)
{
    if (!IsPending() || !contentsPlaceholder_ || !byteRangePlaceholder_)
        return false;
    const int64_t contentsOffset = contentsPlaceholder_->GetPosition()->offset;
    const int64_t rangeOffset = byteRangePlaceholder_->GetPosition()->offset;
    std::string signature;
    std::vector<int64_t> range;
    // Results go into locals, so a failed signing leaves contents_ and byteRange_ empty and the
    // field still pending.
    if (!SignSavedFile(file, signature, contentsOffset, rangeOffset, range, certificate_))
        return false;
    // The file holds the signature followed by the placeholder's zeros.
    signature.resize(kSignatureCapacity, '\0');
    // From here IsSigned is true and IsPending false, so a second call does nothing. The state is
    // not touched; Verify sets it.
    contents_ = std::move(signature);
    byteRange_ = std::move(range);
    return true;
}

void SignatureFormField::Verify(Common::File& file)
{
    if (!IsSigned()) {
        state_ = kNotSigned;
        return;
    }
    // Set before the checks so that each early return below leaves the signature marked as not
    // verified.
    state_ = kNotVerified;
    Pkcs7Pointer p7 = ParseSignedData(contents_);
    if (!p7) {
        ReportUnverified("its /Contents is no PKCS #7 signed data with a signer");
        return;
    }
    int64_t size = 0;
    std::string data;
    // The range is judged against the current size of the file, so a file cut short after signing
    // fails here.
    if (!file.GetSize(size) || !ReadSignedBytes(file, size, byteRange_, contents_, data)) {
        ReportUnverified("its /ByteRange does not frame its /Contents inside the file");
        return;
    }
    if (!VerifyDetached(p7.get(), data)) {
        ReportUnverified("the signed bytes do not match the signature");
        return;
    }
    // The sum is sound because ReadSignedBytes accepted the range. With 0 100 110 50 the signed
    // part ends at 160: a file of 160 bytes is kVerified, one of 200 has 40 bytes added later and
    // is kVerifiedWithChanges.
    state_ = size > byteRange_[2] + byteRange_[3] ? kVerifiedWithChanges : kVerified;
}

std::u16string SignatureFormField::GetSigningDateText()
{
    // The date made here is kept, so the date shown and the /M that SaveDictionary writes come
    // from the same value.
    if (!signingDate_) {
        signingDate_ = std::make_shared<PDFDate>();
        signingDate_->SetToNow();
    }
    return WidenString(signingDate_->ToDisplayString(), SigningDateLocale());
}

bool SignatureFormField::GetRevision(int32_t& revision, int32_t& count) const
{
    revision = 0;
    count = 0;
    auto* file = form_ && form_->GetDocument() ? &form_->GetDocument()->GetFile() : nullptr;
    // A set, so an offset that is listed twice counts as one revision.
    std::set<int64_t> offsets;
    if (file) {
        for (int64_t offset : file->Get_Xref_Offsets())
            offsets.insert(offset);
    }
    count = static_cast<int32_t>(offsets.size());
    // By now count is filled in, so it holds even when false is returned.
    if (byteRange_.size() != 4)
        return false;
    // Numbers from the file: an end past what 64 bits hold is past every
    // revision.
    int64_t end = 0;
    // The range may never have passed verification, so the sum can overflow. That takes two
    // numbers of the same sign, and the sign of the second tells which end to clamp to.
    if (__builtin_add_overflow(byteRange_[2], byteRange_[3], &end))
        end = byteRange_[3] < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    // With cross-reference offsets 116, 900 and 2000 and a signed part ending at 1000, two offsets
    // lie within it, giving revision 2 of 3.
    revision = static_cast<int32_t>(std::count_if(offsets.begin(), offsets.end(),
        [end](int64_t offset) { return offset <= end; }));
    return true;
}

bool SignatureFormField::SaveSignedVersion(const std::u16string& path)
{
    Common::File* source = DocumentFile();
    int64_t size = 0;
    // Unlike verification, any even number of entries is accepted here, read as pairs of offset
    // and length.
    if (!source || byteRange_.empty() || byteRange_.size() % 2 != 0 || !source->GetSize(size))
        return false;
    // Starting from the opposite extremes lets the first pair set both bounds.
    int64_t start = std::numeric_limits<int64_t>::max();
    int64_t end = 0;
    for (size_t i = 0; i < byteRange_.size(); i += 2) {
        const int64_t offset = byteRange_[i];
        const int64_t length = byteRange_[i + 1];
        // Comparing length with size - offset avoids an overflow in the sum, and makes offset +
        // length below safe to compute.
        if (offset < 0 || length < 0 || offset > size || length > size - offset)
            return false;
        start = std::min(start, offset);
        end = std::max(end, offset + length);
    }
    Common::File target;
    // The target is created only after every pair has passed, so a bad range leaves no new file.
    // Ranges that are all empty give start equal to end and are refused too.
    if (start >= end || !target.Create(path))
        return false;
    char piece[kSignedVersionPiece];
    // Copies one unbroken stretch, gaps included, so the signature itself comes along: 0 100 110
    // 50 copies bytes 0 to 159.
    for (int64_t at = start; at < end;) {
        const auto want = static_cast<int32_t>(std::min<int64_t>(end - at, kSignedVersionPiece));
        int32_t got = 0;
        if (!source->ReadAt(piece, want, at, got) || got <= 0)
            return false;
        {
            std::lock_guard<std::recursive_mutex> lock(target.GetMutex());
            if (!target.WriteAll(piece, got))
                return false;
        }
        at += got;
    }
    return true;
}

} // namespace Core
