/*
 * Turns the algorithm kind that a settings record reports into a new handler object, returned
 * behind the shared CryptAlgorithm interface so that callers need not know the class.
 */
#include "crypt/CryptAlgorithmFactory.h"

#include "base/Core_Exception.h"
#include "crypt/CryptAlgorithmAes128.h"
#include "crypt/CryptAlgorithmAes256.h"
#include "crypt/CryptAlgorithmRC4.h"

#include <stdexcept>

std::shared_ptr<CryptAlgorithm> CreateCryptAlgorithm(const CryptSettings& settings, const std::string& documentId)
{
    switch (settings.GetAlgorithmKind()) {
    case CryptAlgorithmKindRC4_40: return std::make_shared<CryptAlgorithmRC4BitCount40>(settings, documentId);
    case CryptAlgorithmKindRC4_128: return std::make_shared<CryptAlgorithmRC4BitCountFrom40To128>(settings, documentId);
    case CryptAlgorithmKindAES_128: return std::make_shared<CryptAlgorithmAesBitCount128>(settings, documentId);
    case CryptAlgorithmKindAES_256: return std::make_shared<CryptAlgorithmAesBitCount256>(settings);
    case CryptAlgorithmKindAES_256_R6: return std::make_shared<CryptAlgorithmAesBitCount256StrongHash>(settings);
    // GetAlgorithmKind returns 0 to 4 or throws this same exception itself, so this branch matters
    // once a kind is added there without a case here.
    default:
        throw Core::CPDF_File_Structure_Exception(Core::ECE_UnsupportedEncryption, "Unsupported CryptAlgorithm type");
    }
}
