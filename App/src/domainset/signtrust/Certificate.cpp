/*
 * Decodes a signer certificate and judges it with libcrypto functions looked up at run time.
 * ParseCertificate makes sure the library has loaded, turns the bytes into an X509 through
 * ParseBytes and wraps it in an OpenSslCertificate, which owns it from then on. The chain check
 * and the own-certificate check read their folder afresh through FolderCertificates at each call.
 * The helpers reach OpenSSL through Lib(), which dereferences the function table without a test,
 * so CryptoLibrary() must have answered before they run.
 */
#include "signtrust/Certificate.h"

#include <platform/IgnoreError.h>
#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>

#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

namespace domainset {
namespace {

// OpenSSL's libcrypto is opened on first use rather than linked: programs
// that link the document object directly then start without it (linked
// into them it made LeakSanitizer's exit scan of dynamic TLS crash in the
// asan builds), and the document model's module has it loaded anyway.
#define DOMAINSET_CRYPTO_FUNCTIONS(X)                                                                                  \
    X(d2i_X509)                                                                                                        \
    X(d2i_PKCS7)                                                                                                       \
    X(PKCS7_free)                                                                                                      \
    X(OBJ_obj2nid)                                                                                                     \
    X(OPENSSL_sk_num)                                                                                                  \
    X(OPENSSL_sk_value)                                                                                                \
    X(X509_up_ref)                                                                                                     \
    X(X509_free)                                                                                                       \
    X(i2d_X509)                                                                                                        \
    X(BIO_new_mem_buf)                                                                                                 \
    X(PEM_read_bio_X509)                                                                                               \
    X(BIO_free)                                                                                                        \
    X(X509_STORE_new)                                                                                                  \
    X(X509_STORE_set_default_paths)                                                                                    \
    X(X509_STORE_add_cert)                                                                                             \
    X(X509_STORE_CTX_new)                                                                                              \
    X(X509_STORE_CTX_init)                                                                                             \
    X(X509_verify_cert)                                                                                                \
    X(X509_STORE_CTX_free)                                                                                             \
    X(X509_STORE_free)                                                                                                 \
    X(X509_get_subject_name)                                                                                           \
    X(X509_NAME_get_index_by_NID)                                                                                      \
    X(X509_NAME_get_entry)                                                                                             \
    X(X509_NAME_ENTRY_get_data)                                                                                        \
    X(ASN1_STRING_to_UTF8)                                                                                             \
    X(CRYPTO_free)

struct Crypto {
// The field types come from the OpenSSL headers, so calls through the table are type checked.
// decltype does not evaluate its operand, so naming a function here creates no link dependency on
// libcrypto.
#define DOMAINSET_CRYPTO_FIELD(name) decltype(&::name) name = nullptr;
    DOMAINSET_CRYPTO_FUNCTIONS(DOMAINSET_CRYPTO_FIELD)
#undef DOMAINSET_CRYPTO_FIELD
};

#define DOMAINSET_STRINGIFY(value) #value
// The second macro level is needed because # does not expand its operand: passing the version
// through here first turns a version macro defined as 3 into "libcrypto.so.3" rather than into the
// macro's own name.
#define DOMAINSET_SONAME(version) "libcrypto.so." DOMAINSET_STRINGIFY(version)

// The library's functions; null when it cannot be opened or lacks one.
const Crypto* CryptoLibrary()
{
    // The initializer of a local static runs once, even when several threads arrive together. A
    // failure is kept as well: after one null answer the library is not tried again in this
    // process.
    static const Crypto* loaded = []() -> const Crypto* {
        // The soname carries the version of the headers this was built with, so the declared types
        // fit the functions found. RTLD_LOCAL keeps the library's symbols from resolving
        // references in other modules.
        void* library = dlopen(DOMAINSET_SONAME(OPENSSL_SHLIB_VERSION), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return nullptr;
        }
        static Crypto crypto;
        // One missing name makes the whole table unusable. The lookups still run to the end, but
        // the caller then gets null and not a table with holes in it.
        bool complete = true;
#define DOMAINSET_CRYPTO_LOAD(name)                                                                                    \
    crypto.name = reinterpret_cast<decltype(crypto.name)>(dlsym(library, #name));                                      \
    complete = complete && crypto.name != nullptr;
        DOMAINSET_CRYPTO_FUNCTIONS(DOMAINSET_CRYPTO_LOAD)
#undef DOMAINSET_CRYPTO_LOAD
        // The library stays open for the life of the process.
        return complete ? &crypto : nullptr;
    }();
    return loaded;
}

// Only reached once CryptoLibrary() answered.
const Crypto& Lib() noexcept
{
    return *CryptoLibrary();
}

// Gives back one reference, so an X509Ptr must be handed a reference of its own and not a borrowed
// pointer.
struct X509Free {
    void operator()(X509* certificate) const noexcept { Lib().X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

std::vector<uint8_t> Der(X509* certificate)
{
    // The first call, without an output buffer, only answers the encoded length; the second one
    // writes. A certificate that cannot be encoded gives an empty vector.
    const int length = Lib().i2d_X509(certificate, nullptr);
    if (length <= 0) {
        return {};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    // i2d_X509 moves the pointer it is given past the bytes written, so it gets a copy and not the
    // vector's own pointer.
    unsigned char* at = bytes.data();
    Lib().i2d_X509(certificate, &at);
    return bytes;
}

// Tries the bytes as a DER certificate, then as a DER PKCS #7 structure, of which it takes the
// first certificate. The result is null when both fail, or when the structure is not signed data
// or carries no certificates.
X509Ptr ParseBytes(const unsigned char* data, size_t size)
{
    if (data == nullptr || size == 0) {
        return nullptr;
    }
    // The d2i functions advance the pointer they read through, so `data` itself stays untouched
    // for the second attempt.
    const unsigned char* at = data;
    if (X509* certificate = Lib().d2i_X509(nullptr, &at, static_cast<long>(size))) {
        return X509Ptr(certificate);
    }
    at = data;
    PKCS7* structure = Lib().d2i_PKCS7(nullptr, &at, static_cast<long>(size));
    if (structure == nullptr) {
        return nullptr;
    }
    X509Ptr first;
    // `d` is a union selected by the type, so the type has to be tested before `d.sign` is read.
    if (Lib().OBJ_obj2nid(structure->type) == NID_pkcs7_signed && structure->d.sign != nullptr) {
        // The table holds the generic stack functions, which take the untyped OPENSSL_STACK; hence
        // this cast and the one on the element found.
        const auto* certificates = reinterpret_cast<const OPENSSL_STACK*>(structure->d.sign->cert);
        if (certificates != nullptr && Lib().OPENSSL_sk_num(certificates) > 0) {
            X509* found = static_cast<X509*>(Lib().OPENSSL_sk_value(certificates, 0));
            // The stack only lends its element, and PKCS7_free below releases the stack's
            // reference. Taking another one first keeps the certificate alive after the structure
            // is gone.
            if (found != nullptr && Lib().X509_up_ref(found) == 1) {
                first.reset(found);
            }
        }
    }
    Lib().PKCS7_free(structure);
    return first;
}

// Every certificate of the folder's files: the PEM certificates of a file,
// or the file as one DER certificate. Files that hold neither are skipped.
std::vector<X509Ptr> FolderCertificates(const std::string& folder)
{
    std::vector<X509Ptr> found;
    // An unset folder ends here, before the file system is asked.
    if (folder.empty()) {
        return found;
    }
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return found;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        // The error_code overload keeps a file whose kind cannot be read from throwing; such an
        // entry is skipped like a subfolder.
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
        // The memory BIO reads `bytes` in place without copying, so the vector has to outlive it.
        if (BIO* memory = Lib().BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()))) {
            // Each call reads on from where the last one stopped, and null ends the loop. A file
            // with three PEM certificates therefore adds three entries, each owning its
            // certificate.
            while (X509* certificate = Lib().PEM_read_bio_X509(memory, nullptr, nullptr, nullptr)) {
                found.emplace_back(certificate);
                pem = true;
            }
            Lib().BIO_free(memory);
        }
        // DER is tried only when no PEM certificate was found. ParseBytes also takes a PKCS #7
        // file here and gives its first certificate.
        if (!pem) {
            if (X509Ptr certificate = ParseBytes(bytes.data(), bytes.size())) {
                found.push_back(std::move(certificate));
            }
        }
    }
    return found;
}

// Holds the certificate and its own copy of the folder paths, but no folder contents: a file added
// to a folder later counts at the next call.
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
        X509_STORE* store = Lib().X509_STORE_new();
        if (store == nullptr) {
            return false;
        }
        Lib().X509_STORE_set_default_paths(store);
        // The store takes its own reference to each added certificate, so the list may be released
        // when the loop ends while the store is still in use.
        for (const X509Ptr& trusted : FolderCertificates(folders_.trusted)) {
            Lib().X509_STORE_add_cert(store, trusted.get());
        }
        bool verified = false;
        if (X509_STORE_CTX* context = Lib().X509_STORE_CTX_new()) {
            // The last argument would be a list of extra untrusted certificates. With null there,
            // intermediate authorities must be found in the store, that is in the system's paths
            // or the trusted folder; others carried in a PKCS #7 structure are not used.
            if (Lib().X509_STORE_CTX_init(context, store, certificate_.get(), nullptr) == 1) {
                // Compared with 1 because failures can also be negative, which a plain truth test
                // would take for success.
                verified = Lib().X509_verify_cert(context) == 1;
            }
            // The context refers to the store, so it goes first.
            Lib().X509_STORE_CTX_free(context);
        }
        Lib().X509_STORE_free(store);
        return verified;
    }

    // Whole certificates are compared: a certificate that only copies the
    // issuer and serial number of one of the user's own is not one of them.
    bool IsInPersonalStore() const override
    {
        const std::vector<uint8_t> mine = Der(certificate_.get());
        // Without this test an encoding that failed here would equal the empty encoding of any own
        // certificate that failed too.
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
        X509_NAME* subject = Lib().X509_get_subject_name(certificate_.get());
        if (subject == nullptr) {
            return {};
        }
        // Starting at -1 searches from the first entry on. For /O=Org/CN=First/CN=Second the index
        // is 1, so the name is "First".
        const int index = Lib().X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
        if (index < 0) {
            return {};
        }
        ASN1_STRING* value = Lib().X509_NAME_ENTRY_get_data(Lib().X509_NAME_get_entry(subject, index));
        unsigned char* utf8 = nullptr;
        // A subject entry may use one of several string types; this converts it to UTF-8 in a
        // buffer OpenSSL allocates and answers the length, or a negative number on failure.
        const int length = value != nullptr ? Lib().ASN1_STRING_to_UTF8(&utf8, value) : -1;
        if (length < 0 || utf8 == nullptr) {
            return {};
        }
        std::u16string name =
            Charsetkit::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(utf8), static_cast<size_t>(length)));
        // OPENSSL_free is a macro over CRYPTO_free that would refer to the linked symbol, so the
        // loaded function is called with the macro's arguments. The buffer is freed only after the
        // text has been converted.
        Lib().CRYPTO_free(utf8, __FILE__, __LINE__);
        // The name ends at its first zero character: a value of "AB", zero, "CD" answers "AB".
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

// A missing data folder and an exception give the same result, two empty paths, which
// FolderCertificates reads as no certificates.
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
    // Must stay ahead of ParseBytes, which already calls through Lib(). Without the library the
    // caller gets null, the same answer as for bytes that do not parse.
    if (CryptoLibrary() == nullptr) {
        return nullptr;
    }
    X509Ptr certificate = ParseBytes(bytes.data(), bytes.size());
    if (!certificate) {
        return nullptr;
    }
    return std::make_shared<OpenSslCertificate>(std::move(certificate), std::move(folders));
}

} // namespace domainset
