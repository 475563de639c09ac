// Signing a saved file in place: byte ranges, the copy without the hole,
// the signer's signature written into the hole, and the signer's name.
//
// Everything the signature depends on is settled before the file is
// touched: the byte range text is applied to the temporary copy, the copy
// is signed, and only a signature that fits the placeholder is written,
// together with the byte ranges. A refused or failed signing leaves the
// file as the save wrote it.
#include "file/SignatureByteRanges.h"

#include "base/CoreStrings.h"
#include "base/File.h"
#include "platform/IgnoreError.h"
#include "filters/Codecs.h"

#include <openssl/bio.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <locale>
#include <mutex>

#include <unistd.h>

namespace Core {

namespace {

// "[" + 32 zero digits separated by single spaces + "]".
constexpr int64_t kByteRangePlaceholderSize = 65;
constexpr size_t kByteRangeTextSize = 63;

// Removes the temporary copy when signing ends, whatever the outcome.
struct TemporaryFileRemover {
    std::string path;
    ~TemporaryFileRemover()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

bool ReadExactly(Common::File& file, int64_t offset, std::string& bytes, int64_t count)
{
    bytes.assign(static_cast<size_t>(count), '\0');
    int64_t done = 0;
    while (done < count) {
        int32_t got = 0;
        const int32_t want = static_cast<int32_t>(std::min<int64_t>(count - done, 1 << 20));
        if (!file.ReadAt(bytes.data() + done, want, offset + done, got) || got <= 0)
            return false;
        done += got;
    }
    return true;
}

// The offsets name the two placeholders as the save wrote them, apart from
// each other and inside the file.
bool PlaceholdersAt(Common::File& file, int64_t size, int64_t contents, int64_t byteRange)
{
    if (contents < 0 || byteRange < 0 || contents > size - kSignatureHoleSize
        || byteRange > size - kByteRangePlaceholderSize)
        return false;
    if (byteRange + kByteRangePlaceholderSize > contents && contents + kSignatureHoleSize > byteRange)
        return false;
    std::string hole;
    if (!ReadExactly(file, contents, hole, kSignatureHoleSize))
        return false;
    if (hole.front() != '<' || hole.back() != '>' || hole.find_first_not_of('0', 1) != hole.size() - 1)
        return false;
    std::string ranges;
    if (!ReadExactly(file, byteRange, ranges, kByteRangePlaceholderSize))
        return false;
    return ranges.front() == '[' && ranges.back() == ']'
        && ranges.substr(1, kByteRangeTextSize).find_first_not_of("0 ") == std::string::npos;
}

bool WriteAt(Common::File& file, int64_t position, const std::string& bytes)
{
    {
        std::lock_guard<std::recursive_mutex> lock(file.GetMutex());
        if (!file.SeekTo(position))
            return false;
    }
    return file.WriteAll(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// The user's default locale; the classic one when the environment names a
// locale that is not installed (constructing it would throw).
std::locale UserLocale()
{
    try {
        return std::locale("");
    } catch (const std::exception&) {
        platform::IgnoreError("the environment names a locale that is not installed");
        return std::locale::classic();
    }
}

std::u16string BytesAsText(const uint8_t* data, int length, int type)
{
    const std::string bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    if (type == V_ASN1_UTF8STRING)
        return Utf8ToWString(bytes);
    if (type == V_ASN1_BMPSTRING)
        return Utf16BEToWString(bytes);
    return WidenString(bytes, UserLocale());
}

} // namespace

std::string MakeSignatureByteRangeText(int64_t fileSize, int64_t contentsOffset, std::vector<int64_t>& byteRanges)
{
    if (fileSize <= 0 || contentsOffset < 0 || contentsOffset > fileSize - kSignatureHoleSize)
        return {};
    const int64_t afterHole = contentsOffset + kSignatureHoleSize;
    const int64_t values[4] = {0, contentsOffset, afterHole, fileSize - afterHole};
    std::string text;
    for (int64_t value : values) {
        if (!text.empty())
            text += ' ';
        text += Int64ToString(value);
        byteRanges.push_back(value);
    }
    text.resize(kByteRangeTextSize, ' ');
    return text;
}

bool WriteSignatureByteRange(Common::File& file, std::vector<int64_t>& byteRanges, int64_t contentsOffset,
    int64_t position)
{
    int64_t size = 0;
    if (!file.GetSize(size) || size == 0)
        return false;
    std::vector<int64_t> values;
    const std::string text = MakeSignatureByteRangeText(size, contentsOffset, values);
    if (text.empty())
        return false;
    byteRanges.insert(byteRanges.end(), values.begin(), values.end());
    return WriteAt(file, position, text);
}

bool CopyForSigning(Common::File& file, std::string& temporaryPath, int64_t contentsOffset)
{
    // The copy holds the document's bytes: it is made by mkstemp (a new
    // file no one else can have made or opened first, mode 0600) in the
    // temporary folder.
    const std::string unique = Common::MakeUniqueOsFileName("pdf", std::string());
    const size_t slash = unique.find_last_of('/');
    if (unique.empty() || slash == std::string::npos)
        return false;
    std::string pattern = unique.substr(0, slash + 1) + "pdfXXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        return false;
    close(descriptor);
    temporaryPath = pattern;
    Common::File copy;
    if (!copy.OpenOsPath(temporaryPath, false))
        return false;
    int64_t size = 0;
    if (!file.GetSize(size) || size == 0 || contentsOffset < 0 || contentsOffset > size - kSignatureHoleSize)
        return false;
    return copy.CopyRangeFrom(0, file, 0, contentsOffset)
        && copy.CopyRangeFrom(contentsOffset, file, contentsOffset + kSignatureHoleSize, size);
}

bool SignFileContents(const std::shared_ptr<ISignCertificate>& signer, const std::string& temporaryPath,
    std::string& signature)
{
    if (!signer)
        return false;
    Common::File copy;
    if (!copy.OpenOsPath(temporaryPath, true))
        return false;
    std::unique_ptr<BIO, decltype(&BIO_free)> memory(BIO_new(BIO_s_mem()), BIO_free);
    if (!memory)
        return false;
    char block[4096];
    while (true) {
        int32_t got = 0;
        // A read that fails part-way ends the signing: a signature over part
        // of the file would not verify.
        if (!copy.Read(block, sizeof block, got))
            return false;
        if (got == 0)
            break;
        if (BIO_write(memory.get(), block, got) != got)
            return false;
    }
    copy.Close();
    char* data = nullptr;
    const long length = BIO_get_mem_data(memory.get(), &data);
    if (length < 0)
        return false;
    return signer->Sign(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(length), signature);
}

bool WriteSignatureContents(int64_t contentsOffset, Common::File& file, const std::string& signature)
{
    if (signature.empty() || signature.size() > kSignatureCapacity)
        return false;
    uint8_t* digits = nullptr;
    int32_t count = 0;
    if (!ASCIIHexEncode(reinterpret_cast<const uint8_t*>(signature.data()), static_cast<int32_t>(signature.size()),
            digits, count))
        return false;
    const std::string text(reinterpret_cast<const char*>(digits), static_cast<size_t>(count));
    delete[] digits;
    const bool written = WriteAt(file, contentsOffset + 1, text);
    int64_t size = 0;
    file.Seek(file.GetSize(size) ? size : 0);
    return written;
}

bool SignSavedFile(Common::File& file, std::string& signature, int64_t contentsOffset, int64_t byteRangeOffset,
    std::vector<int64_t>& byteRanges, const std::shared_ptr<ISignCertificate>& signer)
{
    if (!signer)
        return false;
    int64_t size = 0;
    if (!file.GetSize(size) || size == 0 || !PlaceholdersAt(file, size, contentsOffset, byteRangeOffset))
        return false;
    std::vector<int64_t> values;
    const std::string rangeText = MakeSignatureByteRangeText(size, contentsOffset, values);
    if (rangeText.empty())
        return false;

    TemporaryFileRemover remover;
    if (!CopyForSigning(file, remover.path, contentsOffset))
        return false;
    {
        // The signed bytes carry the byte ranges that will be written.
        Common::File copy;
        const int64_t inCopy =
            byteRangeOffset < contentsOffset ? byteRangeOffset + 1 : byteRangeOffset + 1 - kSignatureHoleSize;
        if (!copy.OpenOsPath(remover.path, false) || !WriteAt(copy, inCopy, rangeText))
            return false;
    }
    std::string signed_;
    if (!SignFileContents(signer, remover.path, signed_))
        return false;
    // Checked before anything is written: a larger signature would run past
    // the placeholder's ">" into the rest of the file.
    if (signed_.empty() || signed_.size() > kSignatureCapacity)
        return false;
    if (!WriteAt(file, byteRangeOffset + 1, rangeText) || !WriteSignatureContents(contentsOffset, file, signed_))
        return false;
    byteRanges.insert(byteRanges.end(), values.begin(), values.end());
    signature = std::move(signed_);
    return true;
}

std::u16string Asn1StringToWString(const ASN1_STRING* string)
{
    if (!string)
        return {};
    const uint8_t* data = ASN1_STRING_get0_data(string);
    const int length = ASN1_STRING_length(string);
    if (!data || length <= 0)
        return {};
    return BytesAsText(data, length, ASN1_STRING_type(string));
}

std::u16string GetSubjectCommonName(X509_NAME* name)
{
    if (!name)
        return {};
    ASN1_OBJECT* object = OBJ_nid2obj(NID_commonName);
    if (!object)
        return {};
    const int index = X509_NAME_get_index_by_OBJ(name, object, -1);
    ASN1_OBJECT_free(object);
    if (index < 0)
        return {};
    X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, index);
    return entry ? Asn1StringToWString(X509_NAME_ENTRY_get_data(entry)) : std::u16string();
}

std::u16string GetSignerCommonName(const std::shared_ptr<ISignCertificate>& signer)
{
    if (!signer)
        return {};
    const std::string certificate = signer->GetEncodedCertificate();
    if (certificate.empty())
        return {};
    std::unique_ptr<BIO, decltype(&BIO_free)> memory(BIO_new_mem_buf(certificate.data(),
                                                         static_cast<int>(certificate.size())),
        BIO_free);
    if (!memory)
        return {};
    std::unique_ptr<X509, decltype(&X509_free)> x509(d2i_X509_bio(memory.get(), nullptr), X509_free);
    if (!x509)
        return {};
    return GetSubjectCommonName(X509_get_subject_name(x509.get()));
}

} // namespace Core
