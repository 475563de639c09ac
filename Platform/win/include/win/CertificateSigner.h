// A host signer in place of a certificate taken from the Windows
// certificate store: the signer record of the forms table built over a
// private key and its certificate read from PEM files or from a PKCS #12
// file. The record signs with a detached PKCS #7 signature (SHA-256, the
// content not included, the signed bytes taken as binary, no S/MIME
// capabilities) and answers the certificate in DER form.
//
//   AFSignerRec signer;
//   std::string error;
//   if (Win::MakeSignerFromPem(keyPath, certificatePath, signer, error)) { ... signer.release(signer.context); }
#pragma once

#include "platform/AFSignerRec.h"

#include <string>

namespace Win {

// The key and certificate of two PEM files (the key unencrypted). False,
// with a message, when either cannot be read or they do not match; the
// record is then left empty.
bool MakeSignerFromPem(const std::string& keyPath, const std::string& certificatePath, AFSignerRec& record,
    std::string& error);

// The key, certificate and further certificates of a PKCS #12 file opened
// with the password. False, with a message, as above.
bool MakeSignerFromPkcs12(const std::string& path, const std::string& password, AFSignerRec& record,
    std::string& error);

} // namespace Win
