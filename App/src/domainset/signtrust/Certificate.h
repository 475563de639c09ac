// The signer certificate of a signature, judged against the user's trust:
// whether its chain builds, whether it is one of the user's own
// certificates, and its subject's common name.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace domainset {

class ICertificate {
public:
    virtual ~ICertificate() = default;
    // True when the chain builds to a trusted root without an error.
    virtual bool CheckChain() const = 0;
    // True when the certificate is one of the user's own.
    virtual bool IsInPersonalStore() const = 0;
    // The subject's first common name; empty without one.
    virtual std::u16string CommonName() const = 0;
};

// Where the user's trust lives: `trusted` holds certificates of further
// trusted authorities beside the system's store, `own` the user's own
// certificates, each a file in PEM or DER form. A folder that is empty text,
// missing or unreadable adds nothing.
struct TrustFolders {
    std::string trusted;
    std::string own;
};

// The folders "trusted" and "certificates" of the application's data folder;
// empty texts when it cannot be had.
TrustFolders UserTrustFolders();

// The certificate in `bytes` (DER, or the first certificate of a PKCS #7
// structure); null when they hold neither.
std::shared_ptr<ICertificate> ParseCertificate(const std::vector<uint8_t>& bytes, TrustFolders folders);

} // namespace domainset
