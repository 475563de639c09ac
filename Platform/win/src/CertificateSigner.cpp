// The signer record over an OpenSSL key and certificate.
//
// A caller asks for a signature in two calls (the size, then the bytes).
// Every signature carries its signing time, so two signings of the same
// bytes differ and may differ in length: the first call signs and keeps
// the result with a digest of the data, the second hands out that result
// when it is given the same data.
#include "win/CertificateSigner.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace Win {

namespace {

// Answers of the callbacks besides 0 and the size answer.
constexpr int32_t kBadArgument = 3;
constexpr int32_t kSigningFailed = 5;

using Digest = std::array<unsigned char, EVP_MAX_MD_SIZE>;

struct SignerContext {
    X509* certificate = nullptr;
    EVP_PKEY* key = nullptr;
    STACK_OF(X509) * chain = nullptr;
    // The signature the size call made, for the call that fetches it.
    std::string pending;
    Digest pendingDigest{};
    unsigned int pendingDigestLength = 0;

    ~SignerContext()
    {
        X509_free(certificate);
        EVP_PKEY_free(key);
        sk_X509_pop_free(chain, X509_free);
        // The pending signature is public, but nothing of the key stays.
    }
};

bool DigestOf(const uint8_t* data, uint32_t length, Digest& digest, unsigned int& digestLength)
{
    return EVP_Digest(data, length, digest.data(), &digestLength, EVP_sha256(), nullptr) == 1;
}

bool SignBytes(SignerContext& context, const uint8_t* data, uint32_t length, std::string& signature)
{
    const int flags = PKCS7_DETACHED | PKCS7_BINARY | PKCS7_NOSMIMECAP;
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(data, static_cast<int>(length)), BIO_free);
    std::unique_ptr<PKCS7, decltype(&PKCS7_free)> p7(PKCS7_sign(nullptr, nullptr, context.chain, nullptr,
                                                         flags | PKCS7_PARTIAL),
        PKCS7_free);
    if (!in || !p7)
        return false;
    if (!PKCS7_sign_add_signer(p7.get(), context.certificate, context.key, EVP_sha256(), flags))
        return false;
    if (PKCS7_final(p7.get(), in.get(), flags) != 1)
        return false;
    unsigned char* der = nullptr;
    const int size = i2d_PKCS7(p7.get(), &der);
    if (size <= 0)
        return false;
    signature.assign(reinterpret_cast<const char*>(der), static_cast<size_t>(size));
    OPENSSL_free(der);
    return true;
}

int32_t SL_STDCALL SignCallback(void* opaque, const uint8_t* data, uint32_t dataLength, uint8_t* buffer,
    uint32_t capacity, uint32_t* outSize)
{
    auto* context = static_cast<SignerContext*>(opaque);
    if (!context || !outSize || (!data && dataLength != 0))
        return kBadArgument;
    Digest digest{};
    unsigned int digestLength = 0;
    if (!DigestOf(data, dataLength, digest, digestLength))
        return kSigningFailed;
    if (!buffer || capacity == 0) {
        if (!SignBytes(*context, data, dataLength, context->pending))
            return kSigningFailed;
        context->pendingDigest = digest;
        context->pendingDigestLength = digestLength;
        *outSize = static_cast<uint32_t>(context->pending.size());
        return kAFSignerSizeWritten;
    }
    // The bytes must be those the size was asked for.
    if (context->pending.empty() || digestLength != context->pendingDigestLength
        || std::memcmp(digest.data(), context->pendingDigest.data(), digestLength) != 0)
        return kSigningFailed;
    if (capacity < context->pending.size())
        return kBadArgument;
    std::memcpy(buffer, context->pending.data(), context->pending.size());
    *outSize = static_cast<uint32_t>(context->pending.size());
    context->pending.clear();
    return 0;
}

int32_t SL_STDCALL CertificateCallback(void* opaque, uint8_t* buffer, uint32_t capacity, uint32_t* outSize)
{
    auto* context = static_cast<SignerContext*>(opaque);
    if (!context || !outSize)
        return kBadArgument;
    const int size = i2d_X509(context->certificate, nullptr);
    if (size <= 0)
        return kSigningFailed;
    *outSize = static_cast<uint32_t>(size);
    if (!buffer || capacity == 0)
        return kAFSignerSizeWritten;
    if (capacity < static_cast<uint32_t>(size))
        return kBadArgument;
    unsigned char* cursor = buffer;
    return i2d_X509(context->certificate, &cursor) == size ? 0 : kSigningFailed;
}

void SL_STDCALL ReleaseCallback(void* opaque)
{
    delete static_cast<SignerContext*>(opaque);
}

// Takes the context over into the record once the key fits the certificate.
bool Finish(std::unique_ptr<SignerContext> context, AFSignerRec& record, std::string& error)
{
    if (!context->certificate || !context->key) {
        error = "no certificate or no private key";
        return false;
    }
    if (X509_check_private_key(context->certificate, context->key) != 1) {
        error = "the private key does not belong to the certificate";
        return false;
    }
    record.context = context.release();
    record.sign = SignCallback;
    record.getCertificate = CertificateCallback;
    record.release = ReleaseCallback;
    return true;
}

std::unique_ptr<BIO, decltype(&BIO_free)> OpenForReading(const std::string& path)
{
    return {BIO_new_file(path.c_str(), "rb"), BIO_free};
}

} // namespace

bool MakeSignerFromPem(const std::string& keyPath, const std::string& certificatePath, AFSignerRec& record,
    std::string& error)
{
    record = AFSignerRec{};
    auto context = std::make_unique<SignerContext>();
    auto keyFile = OpenForReading(keyPath);
    auto certificateFile = OpenForReading(certificatePath);
    if (!keyFile || !certificateFile) {
        error = "cannot open the key or the certificate file";
        return false;
    }
    // No password callback: an encrypted key is refused, never prompted for.
    context->key = PEM_read_bio_PrivateKey(keyFile.get(), nullptr, nullptr, const_cast<char*>(""));
    context->certificate = PEM_read_bio_X509(certificateFile.get(), nullptr, nullptr, const_cast<char*>(""));
    return Finish(std::move(context), record, error);
}

bool MakeSignerFromPkcs12(const std::string& path, const std::string& password, AFSignerRec& record, std::string& error)
{
    record = AFSignerRec{};
    auto file = OpenForReading(path);
    if (!file) {
        error = "cannot open the PKCS #12 file";
        return false;
    }
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12_bio(file.get(), nullptr), PKCS12_free);
    if (!p12) {
        error = "the file is not PKCS #12";
        return false;
    }
    auto context = std::make_unique<SignerContext>();
    if (PKCS12_parse(p12.get(), password.c_str(), &context->key, &context->certificate, &context->chain) != 1) {
        error = "the PKCS #12 file cannot be opened with this password";
        return false;
    }
    return Finish(std::move(context), record, error);
}

} // namespace Win
