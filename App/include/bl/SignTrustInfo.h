// "BLSignTrustInfo": how far one signature of a document can be trusted,
// fixed when the document's VerifySignature entry makes it.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObject.h>

#include <cstdint>

namespace BLSignTrustInfoApi {

constexpr const char* kInterfaceName = "BLSignTrustInfo";
// Three entries.
constexpr uint32_t kTableSize = 12;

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

enum Entry : uint32_t {
    kGetDocumentIntegrity = 0,
    kGetSignerIdentity = 1,
    kGetSignerName = 2,
};

using GetValueFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t* out);
// The string-out convention: the length is always written; 9 when the
// capacity is too small; no terminating zero.
using GetSignerNameFn = int32_t(SL_STDCALL*)(ServiceObject*, char16_t* buffer, uint32_t capacity, uint32_t* length);

inline constexpr auto& GetDocumentIntegrity = SODetails::EntryProxy<GetValueFn, kGetDocumentIntegrity>::Call;
inline constexpr auto& GetSignerIdentity = SODetails::EntryProxy<GetValueFn, kGetSignerIdentity>::Call;
inline constexpr auto& GetSignerName = SODetails::EntryProxy<GetSignerNameFn, kGetSignerName>::Call;

} // namespace BLSignTrustInfoApi
