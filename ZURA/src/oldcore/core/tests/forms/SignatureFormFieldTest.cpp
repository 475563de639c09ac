// The host's signer record seen as a signing certificate (the two-call
// protocol of its callbacks), and what a signature field holds and writes
// before anything is signed.
#include "form_test_document.h"

#include "forms/DigSigID.h"
#include "forms/SignatureFormField.h"
#include "forms/SignatureWidgetAnnotation.h"
#include "pages/Page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A host whose answers the test sets; it counts its calls.
struct FakeHost {
    std::string certificate = "CERT";
    std::string signature = "SIGNATURE";
    int32_t sizeAnswer = kAFSignerSizeWritten;
    int32_t fillAnswer = 0;
    std::string signedData;
    int releases = 0;
    int signCalls = 0;
};

int32_t SL_STDCALL FakeSign(void* context, const uint8_t* data, uint32_t length, uint8_t* buffer, uint32_t capacity,
    uint32_t* outSize)
{
    auto* host = static_cast<FakeHost*>(context);
    ++host->signCalls;
    host->signedData.assign(reinterpret_cast<const char*>(data), length);
    *outSize = static_cast<uint32_t>(host->signature.size());
    if (!buffer || capacity == 0)
        return host->sizeAnswer;
    std::memcpy(buffer, host->signature.data(), std::min<size_t>(capacity, host->signature.size()));
    return host->fillAnswer;
}

int32_t SL_STDCALL FakeCertificate(void* context, uint8_t* buffer, uint32_t capacity, uint32_t* outSize)
{
    auto* host = static_cast<FakeHost*>(context);
    *outSize = static_cast<uint32_t>(host->certificate.size());
    if (!buffer || capacity == 0)
        return host->sizeAnswer;
    std::memcpy(buffer, host->certificate.data(), std::min<size_t>(capacity, host->certificate.size()));
    return host->fillAnswer;
}

void SL_STDCALL FakeRelease(void* context)
{
    ++static_cast<FakeHost*>(context)->releases;
}

AFSignerRec RecordOf(FakeHost& host)
{
    return AFSignerRec{&host, FakeSign, FakeCertificate, FakeRelease};
}

TEST(DigSigID, AsksForTheSizeThenTheBytesAndReleasesOnce)
{
    FakeHost host;
    {
        Core::_DigSigID certificate(RecordOf(host));
        EXPECT_EQ(certificate.GetEncodedCertificate(), "CERT");
        std::string signature;
        const uint8_t data[] = {1, 2, 3};
        EXPECT_TRUE(certificate.Sign(data, sizeof data, signature));
        EXPECT_EQ(signature, "SIGNATURE");
        EXPECT_EQ(host.signedData, std::string("\x01\x02\x03", 3));
        EXPECT_EQ(host.signCalls, 2);
        EXPECT_EQ(host.releases, 0);
    }
    EXPECT_EQ(host.releases, 1);
}

TEST(DigSigID, AnyOtherAnswerFails)
{
    const struct {
        const char* name;
        int32_t sizeAnswer;
        int32_t fillAnswer;
        std::string signature;
    } cases[] = {
        {"the size call does not answer 9", 0, 0, "SIG"},
        {"the fill call does not answer 0", kAFSignerSizeWritten, 5, "SIG"},
        {"an empty answer", kAFSignerSizeWritten, 0, ""},
    };
    for (const auto& answer : cases) {
        SCOPED_TRACE(answer.name);
        FakeHost host;
        host.sizeAnswer = answer.sizeAnswer;
        host.fillAnswer = answer.fillAnswer;
        host.signature = answer.signature;
        host.certificate = answer.signature;
        Core::_DigSigID certificate(RecordOf(host));
        std::string signature = "unchanged";
        const uint8_t data[] = {1};
        EXPECT_FALSE(certificate.Sign(data, sizeof data, signature));
        EXPECT_EQ(signature, "unchanged");
        EXPECT_EQ(certificate.GetEncodedCertificate(), "");
    }
}

TEST(SignatureFormField, UnsignedPendingAndSignedStates)
{
    Core::SignatureFormField field(nullptr, u"Signature1", nullptr);
    EXPECT_EQ(field.GetKind(), Core::kFieldSignature);
    EXPECT_EQ(field.GetState(), Core::SignatureFormField::kNotSigned);
    EXPECT_FALSE(field.IsSigned());
    EXPECT_FALSE(field.IsPending());
    int32_t revision = -1;
    int32_t count = -1;
    EXPECT_FALSE(field.GetRevision(revision, count));
    EXPECT_EQ(revision, 0);
    EXPECT_FALSE(field.SaveSignedVersion(u"/nonexistent/copy.pdf"));

    FakeHost host;
    field.SetCertificate(std::make_shared<Core::_DigSigID>(RecordOf(host)));
    EXPECT_TRUE(field.IsPending());
    EXPECT_TRUE(field.IsModified());
    // The date is the moment the certificate was set.
    const std::u16string date = field.GetSigningDateText();
    ASSERT_GE(date.size(), 19u);
    EXPECT_EQ(date[4], u'.');
    EXPECT_EQ(date[10], u' ');
    EXPECT_EQ(date, field.GetSigningDateText());
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The signature the host answers lands in the /Contents placeholder of the
// saved file, after the byte ranges that frame it; a saved copy taken
// while the signature is pending leaves it out and keeps it pending for
// the document's own save.
TEST(SignatureFormField, SignedIntoTheSavedFileAndLeftOutOfACopy)
{
    formstest::FormDocument form("signature-copy", "<</Fields[]>>", {});
    auto field = std::static_pointer_cast<Core::SignatureFormField>(form.Form().CreateSignatureField(nullptr));
    FakeHost host;
    host.signature = std::string("\x30\x03\x02\x01\x01", 5);
    field->SetCertificate(std::make_shared<Core::_DigSigID>(RecordOf(host)));

    const std::string copy = std::string(ZURA_TEST_BINARY_DIR) + "/signature-copy-of.pdf";
    ASSERT_EQ(form.document.SaveCopy(Core::Utf8ToWString(copy), nullptr, {}), Core::Document::SaveOk);
    EXPECT_EQ(FileBytes(copy).find("/ByteRange"), std::string::npos);
    EXPECT_TRUE(field->IsPending());
    EXPECT_EQ(host.signCalls, 0);

    const std::string saved = form.Save("signature-signed");
    ASSERT_TRUE(field->IsSigned());
    const std::string bytes = FileBytes(saved);
    const std::vector<int64_t>& range = field->GetByteRange();
    ASSERT_EQ(range.size(), 4u);
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[2] - range[1], 4098);
    EXPECT_EQ(range[2] + range[3], int64_t(bytes.size()));
    EXPECT_EQ(bytes.substr(size_t(range[1]), 12), "<3003020101" + std::string("0"));
    EXPECT_EQ(host.signedData, bytes.substr(0, size_t(range[1])) + bytes.substr(size_t(range[2])));
    // The host's bytes are no PKCS #7 signature over them.
    EXPECT_EQ(field->GetState(), Core::SignatureFormField::kNotVerified);
}

// The widget of an unsigned field is shown without a border, which alone
// is no change to write; once a certificate is set it shows the signer.
TEST(SignatureWidgetAnnotation, UnsignedWidgetHasNoBorderUntilItIsSigned)
{
    formstest::FormDocument form("signature-widget", "<</Fields[10 0 R]>>",
        {{10, "<</T(s)/FT/Sig/Type/Annot/Subtype/Widget/P 3 0 R/Rect[10 10 210 60]/BS<</W 2>>/MK<</BC[0]>>>>"}},
        "[10 0 R]");
    std::shared_ptr<Core::Page> page = form.document.GetPageWithoutLoad(0);
    ASSERT_TRUE(page);
    const auto& widgets = page->GetAnnotations().GetWidgets();
    ASSERT_EQ(widgets.size(), 1u);
    auto widget = std::dynamic_pointer_cast<Core::SignatureWidgetAnnotation>(widgets[0]);
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->GetEffectiveBorderWidth(), 0);
    EXPECT_FALSE(widget->IsModified());
    EXPECT_EQ(widget->BuildSignerText(), u"");

    auto field = widget->GetSignatureField();
    ASSERT_TRUE(field);
    FakeHost host;
    field->SetCertificate(std::make_shared<Core::_DigSigID>(RecordOf(host)));
    // The fake certificate is no X.509 certificate: the name is empty.
    EXPECT_EQ(widget->BuildSignerText(), u"Signed by: \r\nDate: " + field->GetSigningDateText());
}

} // namespace
