/*
 * Builds the trust object for a signature field. VerifySignature asks the forms table for the
 * field's type, validity and certificate, has ParseCertificate judge the certificate, and stores
 * the outcome as two numbers and a name in a SignTrustInfo. The object is fixed once created: its
 * entries copy out the stored answers and do not go back to the document or the folders.
 */
#include "signtrust/SignTrustInfo.h"

#include <bl/SignTrustInfo.h>

#include <docgraph-proxy/ProxyTables.h>

#include <atom/atom.h>
#include <service-common/ServiceObjectImpl.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace domainset {
namespace {

constexpr int32_t kBadParameter = 3;
constexpr int32_t kBufferTooSmall = 9;
constexpr int32_t kWrongHandleKind = 0x2000A;

class SignTrustInfo {
public:
    SignTrustInfo(int32_t integrity, int32_t identity, std::u16string signer)
        : integrity_(integrity), identity_(identity), signer_(std::move(signer))
    {
    }

    int32_t GetDocumentIntegrity(int32_t* out) const { return Answer(integrity_, out); }
    int32_t GetSignerIdentity(int32_t* out) const { return Answer(identity_, out); }
    // Copies the name without a terminating zero; the caller relies on `length`. For "Signer" a
    // capacity of 5 answers kBufferTooSmall with length 6 and leaves the buffer alone, and a
    // capacity of 6 copies the whole name.
    int32_t GetSignerName(char16_t* buffer, uint32_t capacity, uint32_t* length) const
    {
        if (length == nullptr || (buffer == nullptr && capacity != 0)) {
            return kBadParameter;
        }
        // The length is written before the capacity is tested, so a call with a null buffer and
        // capacity 0 can be used to ask for the size.
        const auto size = static_cast<uint32_t>(signer_.size());
        *length = size;
        if (capacity < size) {
            return kBufferTooSmall;
        }
        std::copy(signer_.begin(), signer_.end(), buffer);
        return SO_OK;
    }

private:
    static int32_t Answer(int32_t value, int32_t* out)
    {
        if (out == nullptr) {
            return kBadParameter;
        }
        *out = value;
        return SO_OK;
    }

    const int32_t integrity_;
    const int32_t identity_;
    const std::u16string signer_;
};

using SignTrustInfoObject =
    SODetails::ServiceObjectCppTheConcrete<BLSignTrustInfoApi::Interface<SignTrustInfo>, SignTrustInfo>;
// Stops the build when the object's table and the size the interface declares drift apart, since
// clients find entries by their slot.
static_assert(SignTrustInfoObject::Interface::tableSize == BLSignTrustInfoApi::kTableSize);

int32_t SignatureAtom() noexcept
{
    // The atom is looked up once and kept for later calls.
    static const int32_t atom = [] {
        int32_t made = -1;
        SLGetAtomFromString("Sig", &made);
        return made;
    }();
    return atom;
}

// The encoded signer certificate; empty when the field gives none.
std::vector<uint8_t> SignerCertificate(AFPDField field)
{
    // The first call, without a buffer, asks for the size. Its status is not looked at, because a
    // length left at 0 already means there is no certificate.
    uint32_t length = 0;
    ZP_FORMS(AFSignatureFieldGetCertificate)(field, nullptr, 0, &length);
    if (length == 0) {
        return {};
    }
    std::vector<uint8_t> bytes(length);
    uint32_t written = length;
    if (ZP_FORMS(AFSignatureFieldGetCertificate)(field, bytes.data(), length, &written) != 0) {
        return {};
    }
    // Shrinks to what was written. The minimum keeps a larger reported count from growing the
    // vector with zero bytes that are not part of the certificate.
    bytes.resize(std::min(written, length));
    return bytes;
}

} // namespace

SODetails::BasicServiceObjectPtr CreateSignTrustInfo(int32_t integrity, int32_t identity, std::u16string signer)
{
    return SignTrustInfoObject::Create(integrity, identity, std::move(signer));
}

SODetails::BasicServiceObjectPtr VerifySignature(const ZURA::FieldWrapper& field, const TrustFolders& folders)
{
    // The statuses of the forms calls are not answers: an out value left at
    // its preset means "no".
    int32_t type = -1;
    ZP_FORMS(AFPDFieldGetType)(field.Get(), &type);
    if (type != SignatureAtom()) {
        throw ServiceObjectException(kWrongHandleKind, u"The argument must be a Signature form field",
            "VerifySignature", __FILE__, __LINE__);
    }
    int32_t integrity = BLSignTrustInfoApi::kNotVerified;
    PDBool valid = 0;
    ZP_FORMS(AFSignatureFieldIsValid)(field.Get(), &valid);
    if (valid != 0) {
        // Asked only for a valid signature; otherwise the integrity stays kNotVerified, whether or
        // not the document was changed.
        PDBool modified = 0;
        ZP_FORMS(AFSignatureFieldIsDocumentModified)(field.Get(), &modified);
        integrity = modified != 0 ? BLSignTrustInfoApi::kModifiedSinceSigning : BLSignTrustInfoApi::kWholeDocument;
    }
    int32_t identity = BLSignTrustInfoApi::kUnknown;
    std::u16string signer;
    const std::vector<uint8_t> bytes = SignerCertificate(field.Get());
    // Empty or undecodable bytes give null here, which leaves the identity at kUnknown and the
    // name empty.
    if (const std::shared_ptr<ICertificate> certificate = ParseCertificate(bytes, folders)) {
        // The order matters: an own certificate whose chain also builds answers kOwnCertificate,
        // not kTrusted, and its chain is not checked at all.
        if (certificate->IsInPersonalStore()) {
            identity = BLSignTrustInfoApi::kOwnCertificate;
        } else if (certificate->CheckChain()) {
            identity = BLSignTrustInfoApi::kTrusted;
        }
        signer = certificate->CommonName();
    }
    return CreateSignTrustInfo(integrity, identity, std::move(signer));
}

SODetails::BasicServiceObjectPtr VerifySignature(const ZURA::FieldWrapper& field)
{
    return VerifySignature(field, UserTrustFolders());
}

} // namespace domainset
