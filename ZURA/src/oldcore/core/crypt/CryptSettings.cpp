/*
 * Translates between the stored security revision and the public algorithm number.
 */
#include "crypt/CryptSettings.h"

#include "base/Core_Exception.h"

#include <stdexcept>

int32_t CryptSettings::GetAlgorithmKind() const
{
    switch (revision) {
    case 2: return CryptAlgorithmKindRC4_40;
    case 3: return CryptAlgorithmKindRC4_128;
    case 4: return cryptFilterMethod == "V2" ? CryptAlgorithmKindRC4_128 : CryptAlgorithmKindAES_128;
    case 5: return CryptAlgorithmKindAES_256;
    case 6: return CryptAlgorithmKindAES_256_R6;
    default:
        throw Core::CPDF_File_Structure_Exception(Core::ECE_UnsupportedEncryption, "Unsupported CryptAlgorithm type");
    }
}

// Kind 1 always gives revision 3. The crypt filter method is left alone, and after kind 2 has set
// revision 4 it still decides which kind is read back.
void CryptSettings::SetAlgorithmKind(int32_t kind)
{
    if (kind >= CryptAlgorithmKindRC4_40 && kind <= CryptAlgorithmKindAES_256_R6)
        revision = kind + 2;
}
