// "BLSignTrustInfo": how far one signature of a document can be trusted,
// fixed when the document's VerifySignature entry makes it.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObject.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>
#include <type_traits>

// GetDocumentIntegrity writes a BLSignTrustInfoApi::Integrity,
// GetSignerIdentity an Identity. GetSignerName follows the string-out
// convention: the length is always written; 9 when the capacity is too
// small; no terminating zero.
#define BL_SIGN_TRUST_INFO_SLOTS(X)                                                                                    \
    X(0, GetDocumentIntegrity, ENTRY, (int32_t * out))                                                                 \
    X(1, GetSignerIdentity, ENTRY, (int32_t * out))                                                                    \
    X(2, GetSignerName, ENTRY, (char16_t* buffer, uint32_t capacity, uint32_t* length))

namespace BLSignTrustInfoApi {

constexpr const char* kInterfaceName = "BLSignTrustInfo";

enum Integrity : int32_t {
    kNotVerified = 0,          // does not verify, or the field holds no signature
    kModifiedSinceSigning = 1, // verifies; the file changed behind the signed range
    kWholeDocument = 2,        // verifies and covers the whole current file
};

enum Identity : int32_t {
    kUnknown = 0,        // no readable certificate, or its chain has errors
    kTrusted = 1,        // the chain builds without errors
    kOwnCertificate = 2, // one of the user's own certificates
};

SO_DECLARE_SLOTS("BLSignTrustInfo", BL_SIGN_TRUST_INFO_SLOTS)
using Entry = Slot;
// The type GetDocumentIntegrity and GetSignerIdentity share.
using GetValueFn = GetDocumentIntegrityFn;
static_assert(std::is_same_v<GetValueFn, GetSignerIdentityFn>);

} // namespace BLSignTrustInfoApi
