// Fuzz target over signature verification: the input becomes the /ByteRange
// and /Contents of a signature field's signature dictionary in a small
// document, which is opened (the form reads the field and verifies it
// against the file's bytes) and verified again.
//
// Input: one mode byte, sixteen bytes of range numbers, then the /Contents
// bytes (a PKCS #7 signature, or anything). Mode bit 0 set: the range is the
// file's real one (all of it but the /Contents string), each number moved by
// a signed byte of the sixteen; clear: the four numbers are the sixteen bytes
// as big-endian signed integers. Bits 1-2 choose the /SubFilter. Nothing may
// crash, hang or leak, whatever the ranges (negative, past the end,
// overlapping, huge) and the signature's bytes.
#include "fuzz_make_pdf.h"
#include "fuzz_open_pdf.h"

#include "forms/AcroForm.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr size_t kRangeBytes = 16;
// Wide enough for four numbers of any size the range may hold.
const std::string kRangePlaceholder(4 * 21 + 2, ' ');
const char* const kSubFilters[] = {
    "adbe.pkcs7.detached", "adbe.pkcs7.sha1", "ETSI.CAdES.detached", "adbe.x509.rsa_sha1"};

std::string Hex(const uint8_t* data, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 15];
    }
    return hex;
}

int64_t BigEndian(const uint8_t* bytes)
{
    return static_cast<int32_t>(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8
        | uint32_t(bytes[3]));
}

std::string SignedPdf(const uint8_t* data, size_t size)
{
    const uint8_t mode = data[0];
    const uint8_t* numbers = data + 1;
    const std::string contents = Hex(data + 1 + kRangeBytes, size - 1 - kRangeBytes);
    const std::map<int, std::string> objects = {
        {1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[4 0 R]/SigFlags 3>>>>"},
        {2, "<</Type/Pages/Count 1/Kids[3 0 R]>>"},
        {3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Annots[4 0 R]>>"},
        {4, "<</FT/Sig/T(Signature1)/V 5 0 R/Type/Annot/Subtype/Widget/Rect[0 0 0 0]/F 132/P 3 0 R>>"},
        {5,
            std::string("<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/") + kSubFilters[(mode >> 1) & 3] + "/ByteRange["
                + kRangePlaceholder + "]/Contents<" + contents + ">/M(D:20260101120000Z)/Name(Fuzz)/Reason(fuzz)>>"},
    };
    std::string pdf = fuzz::MakePdf(objects);
    const size_t range = pdf.find("/ByteRange[") + 11;
    const size_t hexStart = pdf.find("/Contents<", range) + 9;
    const size_t hexEnd = pdf.find('>', hexStart) + 1;
    int64_t values[4];
    if (mode & 1) {
        const int64_t real[4] = {
            0, static_cast<int64_t>(hexStart), static_cast<int64_t>(hexEnd), static_cast<int64_t>(pdf.size() - hexEnd)};
        for (int i = 0; i < 4; ++i)
            values[i] = real[i] + static_cast<int8_t>(numbers[i * 4]);
    } else {
        for (int i = 0; i < 4; ++i)
            values[i] = BigEndian(numbers + i * 4);
    }
    char text[4 * 21 + 3];
    std::snprintf(text, sizeof text, "%lld %lld %lld %lld", static_cast<long long>(values[0]),
        static_cast<long long>(values[1]), static_cast<long long>(values[2]), static_cast<long long>(values[3]));
    pdf.replace(range, std::string(text).size(), text);
    return pdf;
}

void Exercise(Core::Document& document)
{
    try {
        if (const std::shared_ptr<Core::AcroForm> form = document.GetForm())
            form->VerifySignatures(document.GetFile());
    } catch (const Core::CCore_Exception&) {
    } catch (const std::runtime_error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 + kRangeBytes || size > (1u << 16))
        return 0;
    const std::string pdf = SignedPdf(data, size);
    fuzz::WithDocument(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size(), Exercise);
    return 0;
}
