// Core::_DigSigID: the signing certificate of a host, a signer record of
// callbacks (AFSignerRec) seen as an ISignCertificate. The record is
// copied; its release callback runs once, when the object goes.
//
//   auto certificate = std::make_shared<Core::_DigSigID>(record);
//   signatureField->SetCertificate(certificate);
#pragma once

#include "file/SignatureByteRanges.h"
#include "platform/AFSignerRec.h"

#include <string>

namespace Core {

// The name the host interface gives this class.
class _DigSigID : public ISignCertificate { // NOLINT(bugprone-reserved-identifier)
public:
    explicit _DigSigID(const AFSignerRec& record) : record_(record) {}
    ~_DigSigID() override;
    _DigSigID(const _DigSigID&) = delete;
    _DigSigID& operator=(const _DigSigID&) = delete;

    // The certificate's DER bytes; empty when the host gives none.
    std::string GetEncodedCertificate() override;
    // True when the host signed: the size call answered its size and the
    // second call 0.
    bool Sign(const uint8_t* data, size_t length, std::string& signature) override;

private:
    AFSignerRec record_;
};

} // namespace Core
