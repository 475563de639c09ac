// Builds the algorithm object a settings record asks for.
#pragma once
#include "crypt/CryptAlgorithm.h"

#include <memory>
#include <string>

// The class follows the algorithm kind (revision, and for revision 4 the
// crypt filter method); the RC4 and AES-128 classes also take the document
// ID. CPDF_File_Structure_Exception ECE_UnsupportedEncryption "Unsupported
// CryptAlgorithm type" for a revision outside 2 to 6.
std::shared_ptr<CryptAlgorithm> CreateCryptAlgorithm(const CryptSettings& settings, const std::string& documentId);
