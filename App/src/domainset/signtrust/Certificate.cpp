#include "signtrust/Certificate.h"

#include <platform/IgnoreError.h>
#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>

#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace domainset {
namespace {

struct X509Free {
    void operator()(X509* certificate) const noexcept { X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

std::vector<uint8_t> Der(X509* certificate)
{
    const int length = i2d_X509(certificate, nullptr);
    if (length <= 0) {
        return {};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    unsigned char* at = bytes.data();
    i2d_X509(certificate, &at);
    return bytes;
}

X509Ptr ParseBytes(const unsigned char* data, size_t size)
{
    if (data == nullptr || size == 0) {
        return nullptr;
    }
    const unsigned char* at = data;
    if (X509* certificate = d2i_X509(nullptr, &at, static_cast<long>(size))) {
        return X509Ptr(certificate);
    }
    at = data;
    PKCS7* structure = d2i_PKCS7(nullptr, &at, static_cast<long>(size));
    if (structure == nullptr) {
        return nullptr;
    }
    X509Ptr first;
    if (PKCS7_type_is_signed(structure) && structure->d.sign != nullptr) {
        STACK_OF(X509)* certificates = structure->d.sign->cert;
        if (certificates != nullptr && sk_X509_num(certificates) > 0) {
            X509* found = sk_X509_value(certificates, 0);
            if (X509_up_ref(found) == 1) {
                first.reset(found);
            }
        }
    }
    PKCS7_free(structure);
    return first;
}

// Every certificate of the folder's files: the PEM certificates of a file,
// or the file as one DER certificate. Files that hold neither are skipped.
std::vector<X509Ptr> FolderCertificates(const std::string& folder)
{
    std::vector<X509Ptr> found;
    if (folder.empty()) {
        return found;
    }
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return found;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        std::error_code kind;
        if (!entry.is_regular_file(kind)) {
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.empty()) {
            continue;
        }
        bool pem = false;
        if (BIO* memory = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()))) {
            while (X509* certificate = PEM_read_bio_X509(memory, nullptr, nullptr, nullptr)) {
                found.emplace_back(certificate);
                pem = true;
            }
            BIO_free(memory);
        }
        if (!pem) {
            if (X509Ptr certificate = ParseBytes(bytes.data(), bytes.size())) {
                found.push_back(std::move(certificate));
            }
        }
    }
    return found;
}

class OpenSslCertificate final : public ICertificate {
public:
    OpenSslCertificate(X509Ptr certificate, TrustFolders folders)
        : certificate_(std::move(certificate)), folders_(std::move(folders))
    {
    }

    // The system's trust store plus the user's trusted folder, at the
    // current time, for no particular purpose and without revocation lists.
    bool CheckChain() const override
    {
        X509_STORE* store = X509_STORE_new();
        if (store == nullptr) {
            return false;
        }
        X509_STORE_set_default_paths(store);
        for (const X509Ptr& trusted : FolderCertificates(folders_.trusted)) {
            X509_STORE_add_cert(store, trusted.get());
        }
        bool verified = false;
        if (X509_STORE_CTX* context = X509_STORE_CTX_new()) {
            if (X509_STORE_CTX_init(context, store, certificate_.get(), nullptr) == 1) {
                verified = X509_verify_cert(context) == 1;
            }
            X509_STORE_CTX_free(context);
        }
        X509_STORE_free(store);
        return verified;
    }

    // Whole certificates are compared: a certificate that only copies the
    // issuer and serial number of one of the user's own is not one of them.
    bool IsInPersonalStore() const override
    {
        const std::vector<uint8_t> mine = Der(certificate_.get());
        if (mine.empty()) {
            return false;
        }
        for (const X509Ptr& own : FolderCertificates(folders_.own)) {
            if (Der(own.get()) == mine) {
                return true;
            }
        }
        return false;
    }

    std::u16string CommonName() const override
    {
        X509_NAME* subject = X509_get_subject_name(certificate_.get());
        if (subject == nullptr) {
            return {};
        }
        const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
        if (index < 0) {
            return {};
        }
        ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
        unsigned char* utf8 = nullptr;
        const int length = value != nullptr ? ASN1_STRING_to_UTF8(&utf8, value) : -1;
        if (length < 0 || utf8 == nullptr) {
            return {};
        }
        std::u16string name =
            Charsetkit::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(utf8), static_cast<size_t>(length)));
        OPENSSL_free(utf8);
        const size_t zero = name.find(u'\0');
        if (zero != std::u16string::npos) {
            name.resize(zero);
        }
        return name;
    }

private:
    X509Ptr certificate_;
    TrustFolders folders_;
};

} // namespace

TrustFolders UserTrustFolders()
{
    try {
        const std::string data = Charsetkit::Utf16ToUtf8(KnownFoldersProxy::GetAppDataFolder());
        if (data.empty()) {
            return {};
        }
        const std::filesystem::path root(data);
        return TrustFolders{(root / "trusted").string(), (root / "certificates").string()};
    } catch (const std::exception&) {
        platform::IgnoreError("without the data folder only the system's trust is used");
        return {};
    }
}

std::shared_ptr<ICertificate> ParseCertificate(const std::vector<uint8_t>& bytes, TrustFolders folders)
{
    X509Ptr certificate = ParseBytes(bytes.data(), bytes.size());
    if (!certificate) {
        return nullptr;
    }
    return std::make_shared<OpenSslCertificate>(std::move(certificate), std::move(folders));
}

} // namespace domainset
