// The standard security handler of one open PDF file.
#pragma once
#include "crypt/CryptSettings.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Core {
class PDFObject;
class PDFObjectArray;
class PDFObjectDictionary;
} // namespace Core

class CryptAlgorithm;

// Built by the loader from the trailer's /Encrypt dictionary and /ID array;
// authenticates passwords, decrypts what the loader reads, keeps pending
// security settings and encrypts what the saver writes. One mutex guards
// every operation, so all threads reading the file share it.
//
// Errors are core exceptions:
// - construction: CPDF_File_Structure_Exception, ECE_BadEncryptDictionary
//   "Wrong encryption dictionary structure" (a required entry missing, of
//   the wrong kind, or too short), ECE_UnsupportedEncryption "Unsupported
//   CryptAlgorithm type" (/R outside 2 to 6; /V never refuses a file) and
//   "Unsupported security handler" (/Filter other than Standard);
// - Decrypt of an object that is neither string nor stream:
//   CObjects_Exception ECE_WrongObjectType "CryptSystem::Decrypt wrong
//   object type";
// - Encrypt of one: CObjects_Exception ECE_WrongObjectType "Wrong object for
//   encrypt".
// No message ever carries a password, a key or anything derived from them.
class CryptSystem {
public:
    // Either pointer may be null (a file without /Encrypt or without /ID).
    CryptSystem(const Core::PDFObjectDictionary* encryptDictionary, const Core::PDFObjectArray* idArray);
    ~CryptSystem();
    CryptSystem(const CryptSystem&) = delete;
    CryptSystem& operator=(const CryptSystem&) = delete;

    // The pending algorithm's settings, else the loaded one's, else a default record.
    CryptSettings GetSettings();
    // Builds a pending algorithm from the settings and computes its entries.
    void SetSettings(CryptSettings& settings);
    // True when the file is not encrypted or the password opens it: as the
    // user password, or as the owner password (which derives the key too).
    // True as well, whatever the password, for a file whose only encrypted
    // data are its embedded files with a crypt filter opened on them
    // (/AuthEvent /EFOpen): the document reads without the key, and its
    // embedded files stay unreadable until a password derives it.
    bool AuthenticateUser(const std::u16string& password);
    // Owner check; it derives no key and lifts no permission.
    bool AuthenticateOwner(const std::u16string& password);
    // Decrypts a string or a stream read from the file, in place. Strings of
    // object 0, streams made in memory (data offset 0, memory-resident or
    // file-backed), cross-reference streams, and what the file's crypt
    // filters leave plain (/StrF, /StmF, /EFF for embedded files, Identity,
    // /EncryptMetadata false for metadata streams) stay as they are. An
    // embedded file of a file opened without its key raises
    // CObjects_Exception ECE_StreamDataUnreadable.
    void Decrypt(Core::PDFObject& object, int objectNumber, int generation);
    // Encrypts a string or a stream about to be written, in place, with the
    // settings the written dictionary will hold. Signature placeholders and
    // (with /EncryptMetadata false) metadata streams stay plain.
    void Encrypt(Core::PDFObject& object, int objectNumber, int generation);

    // The encryption dictionary a save writes, plain (the saver places it in
    // the output as a new indirect object). Null when nothing is written;
    // then `removeEncrypt` tells whether the trailer's /Encrypt must go (new
    // settings without passwords) or stays absent (file never encrypted).
    std::unique_ptr<Core::PDFObjectDictionary> BuildEncryptionDictionary(bool& removeEncrypt);
    // After a successful save: the pending algorithm becomes the loaded one
    // (or, without passwords, the file is no longer encrypted).
    void CommitSettings();

    // A loaded algorithm exists (the file is encrypted).
    bool IsEncrypted();
    // Encrypt changes strings and streams: a save writes an encrypted file.
    bool EncryptsOutput();
    // The file key derived by authentication (empty before), for tools that
    // compare it with other readers. Never log it.
    std::string GetFileKey();
    // Warnings raised while opening (no secrets), for the caller's log.
    std::vector<std::string> TakeWarnings();

    // Core::IsSignatureDictionary: only a signature's /Contents is read and
    // written without encryption.
    static bool IsSignatureDictionary(const Core::PDFObjectDictionary& dictionary);

private:
    // Which data the file's crypt filters encrypt.
    struct FilterUse {
        bool strings = true;
        bool streams = true;
        bool embeddedFiles = true;
    };

    CryptAlgorithm* EncryptingAlgorithm() const;
    void CollectWarnings(CryptAlgorithm& algorithm);

    std::shared_ptr<CryptAlgorithm> loaded_;
    std::shared_ptr<CryptAlgorithm> pending_;
    std::string documentId_;
    FilterUse filters_;
    // Nothing but the embedded files is encrypted and their filter asks for
    // the password on opening one (see AuthenticateUser).
    bool opensWithoutKey_ = false;
    // A password opened the file and derived its key.
    bool keyKnown_ = false;
    std::vector<std::string> warnings_;
    std::mutex mutex_;
};
