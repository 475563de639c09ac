// `VerifySignature`: the trust a document gives one of its signature fields,
// as a "BLSignTrustInfo" object.
#pragma once
#include "signtrust/Certificate.h"

#include <docgraph-proxy/WrapperBase.h>

#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>
#include <string>

namespace domainset {

// A new trust object (one reference) with the three answers.
SODetails::BasicServiceObjectPtr CreateSignTrustInfo(int32_t integrity, int32_t identity, std::u16string signer);

// Asks the forms table for the field's signature state and signer
// certificate and judges the certificate against `folders`. Raises code
// 0x2000A when the field is not a signature field; every other problem is an
// answer (integrity 0, identity 0 or an empty name).
SODetails::BasicServiceObjectPtr VerifySignature(const ZURA::FieldWrapper& field, const TrustFolders& folders);
// The same against the user's folders.
SODetails::BasicServiceObjectPtr VerifySignature(const ZURA::FieldWrapper& field);

} // namespace domainset
