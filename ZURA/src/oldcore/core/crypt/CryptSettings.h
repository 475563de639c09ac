// The plain record of a document's security data, read and written as a whole.
#pragma once
#include <cstdint>
#include <string>

// Public number of a security algorithm, as the document model's function
// tables read and set it.
enum CryptAlgorithmKind : int32_t {
    CryptAlgorithmKindRC4_40 = 0,     // revision 2
    CryptAlgorithmKindRC4_128 = 1,    // revision 3, or 4 with crypt filter method V2
    CryptAlgorithmKindAES_128 = 2,    // revision 4 with any other method
    CryptAlgorithmKindAES_256 = 3,    // revision 5
    CryptAlgorithmKindAES_256_R6 = 4, // revision 6 (iterated hash)
};

struct CryptSettings {
    std::u16string userPassword;
    std::u16string ownerPassword;
    std::string u;
    std::string o;
    std::string ue;
    std::string oe;
    std::string perms;
    std::string cryptFilterMethod; // /CFM of the crypt filter StdCF, without the slash
    int32_t revision = 4;
    int32_t permissions = -1028; // every bit but the two lowest and the value-1024 bit
    bool encryptMetadata = true;
    int32_t keyLength = 0; // file key bytes; 0 means the algorithm's default
    int32_t version = 0;

    std::u16string GetUserPassword() const { return userPassword; }
    std::u16string GetOwnerPassword() const { return ownerPassword; }
    std::string GetU() const { return u; }
    std::string GetO() const { return o; }
    std::string GetUE() const { return ue; }
    std::string GetOE() const { return oe; }
    std::string GetPerms() const { return perms; }

    // Derived from the revision (and for revision 4 the crypt filter method);
    // CPDF_File_Structure_Exception ECE_UnsupportedEncryption "Unsupported
    // CryptAlgorithm type" outside 2 to 6.
    int32_t GetAlgorithmKind() const;
    // Kinds 0 to 4 set revisions 2 to 6; any other number changes nothing.
    void SetAlgorithmKind(int32_t kind);
};
