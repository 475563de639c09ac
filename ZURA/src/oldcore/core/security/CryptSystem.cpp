/*
 * Reads the encryption dictionary of a PDF file, checks passwords, and decrypts and encrypts its
 * strings and streams. Two algorithms carry the state: loaded_ belongs to the file as it was read
 * and serves Decrypt, while pending_ holds new settings and takes precedence in Encrypt and
 * BuildEncryptionDictionary. A save therefore reads with the old settings and writes with the new
 * ones until CommitSettings replaces the first by the second. Public methods that touch this state
 * lock the one mutex, which is not recursive, so they must not call each other; the private
 * helpers expect it to be held.
 */
#include "security/CryptSystem.h"

#include "base/Core_Exception.h"
#include "platform/IgnoreError.h"
#include "cos/PDFObject.h"
#include "crypt/CryptAlgorithm.h"
#include "crypt/CryptAlgorithmFactory.h"

#include <climits>
#include <stdexcept>

using namespace Core;

namespace {

const char kWrongStructure[] = "Wrong encryption dictionary structure";

const std::string* StringBytes(const PDFObject* object)
{
    const PDFObjectString* s = AsString(object);
    return s ? &s->GetBytes() : nullptr;
}

const PDFObjectName* NameOf(const PDFObject* object)
{
    return PDFObjectCast<PDFObjectName>(object);
}

// A required string of at least `minimum` bytes, of which `keep` are kept
// (0: all).
void ReadString(const PDFObjectDictionary& dict, const char* key, size_t minimum, size_t keep, std::string& out)
{
    // A missing entry, one that is no string and one that is too short fail alike. With minimum
    // and keep both 32, a string of 31 bytes throws and one of 40 is cut to 32; with keep 0 all 40
    // stay.
    const std::string* bytes = StringBytes(dict.Get(key));
    if (!bytes || bytes->size() < minimum)
        throw CPDF_File_Structure_Exception(ECE_BadEncryptDictionary, kWrongStructure);
    out = keep ? bytes->substr(0, keep) : *bytes;
}

int64_t ReadInteger(const PDFObjectDictionary& dict, const char* key)
{
    const auto* value = PDFObjectCast<PDFObjectInt>(dict.Get(key));
    if (!value)
        throw CPDF_File_Structure_Exception(ECE_BadEncryptDictionary, kWrongStructure);
    return value->GetIntValue();
}

// The /CFM of a crypt filter named in /CF, or empty.
std::string FilterMethod(const PDFObjectDictionary& dict, const std::string& filterName)
{
    const auto* filters = PDFObjectCast<PDFObjectDictionary>(dict.Get("CF"));
    const auto* filter = filters ? PDFObjectCast<PDFObjectDictionary>(filters->Get(filterName)) : nullptr;
    const PDFObjectName* method = filter ? NameOf(filter->Get("CFM")) : nullptr;
    return method ? method->GetValue() : std::string();
}

CryptSettings ReadSettings(const PDFObjectDictionary& dict)
{
    // Only a name other than Standard is refused; a dictionary whose /Filter is missing or is no
    // name is read on.
    if (const PDFObjectName* filter = NameOf(dict.Get("Filter")); filter && filter->GetValue() != "Standard")
        throw CPDF_File_Structure_Exception(ECE_UnsupportedEncryption, "Unsupported security handler");

    CryptSettings s;
    ReadString(dict, "U", 32, 0, s.u);
    ReadString(dict, "O", 32, 0, s.o);
    const int64_t revision = ReadInteger(dict, "R");
    // The range is checked before narrowing, since 4294967299 (2^32 + 3) would otherwise shrink to
    // 3 and pass as a valid revision. The -1 makes GetAlgorithmKind refuse it.
    s.revision = revision >= 0 && revision <= 1000 ? int32_t(revision) : -1;
    // Keeps the low 32 bits, so both spellings of the same flags agree: 4294967292, written
    // unsigned, becomes 0xFFFFFFFC and then -4.
    s.permissions = int32_t(uint32_t(uint64_t(ReadInteger(dict, "P"))));
    s.GetAlgorithmKind(); // refuses revisions outside 2 to 6
    if (s.revision >= 5) {
        ReadString(dict, "UE", 32, 32, s.ue);
        ReadString(dict, "OE", 32, 32, s.oe);
        ReadString(dict, "Perms", 16, 16, s.perms);
    }
    if (const auto* flag = PDFObjectCast<PDFObjectBool>(dict.Get("EncryptMetadata")))
        s.encryptMetadata = flag->GetValue();

    // StdCF is tried first whatever /StmF and /StrF name; only when it yields no method do those
    // two decide, and the first method found wins.
    s.cryptFilterMethod = FilterMethod(dict, "StdCF");
    if (s.cryptFilterMethod.empty()) {
        // A crypt filter under another name: the one the file's streams use.
        for (const char* key : {"StmF", "StrF"})
            if (const PDFObjectName* name = NameOf(dict.Get(key)); name && s.cryptFilterMethod.empty())
                s.cryptFilterMethod = FilterMethod(dict, name->GetValue());
    }
    if (const auto* length = PDFObjectCast<PDFObjectInt>(dict.Get("Length"))) {
        // /Length counts bits and keyLength bytes: 128 gives 16. Negative results become 0 and
        // huge ones INT32_MAX; without the entry the default of CryptSettings stays.
        const int64_t bytes = length->GetIntValue() / 8;
        s.keyLength = bytes < 0 ? 0 : bytes > INT32_MAX ? INT32_MAX : int32_t(bytes);
    }
    if (const auto* version = PDFObjectCast<PDFObjectInt>(dict.Get("V"))) {
        // The revision chooses the algorithm; /V only says which entries
        // the file may have, so an unusual value does not make it unreadable.
        const int64_t v = version->GetIntValue();
        // An out-of-range version becomes 0, which the constructor treats like every version below
        // 4: the crypt filters are ignored and everything counts as encrypted.
        s.version = v < 0 || v > 1000 ? 0 : int32_t(v);
    }
    return s;
}

// Whether the crypt filter a /StmF, /StrF or /EFF entry names encrypts.
bool FilterEncrypts(const PDFObjectDictionary& dict, const PDFObject* entry, bool absentEncrypts)
{
    const PDFObjectName* name = NameOf(entry);
    if (!name)
        return absentEncrypts;
    if (name->GetValue() == "Identity")
        return false;
    // A name that /CF does not define yields an empty method, which differs from "None", so the
    // data counts as encrypted.
    return FilterMethod(dict, name->GetValue()) != "None";
}

// Whether the crypt filter an /EFF entry names asks for its password only
// when an embedded file is opened (/AuthEvent /EFOpen; /DocOpen is the
// default).
bool OpensOnEmbeddedFile(const PDFObjectDictionary& dict, const PDFObject* entry)
{
    const PDFObjectName* name = NameOf(entry);
    const auto* filters = PDFObjectCast<PDFObjectDictionary>(dict.Get("CF"));
    // Each step of the chain may be missing: no /EFF name, no /CF, no such filter or no /AuthEvent
    // all end in false, as the default /DocOpen does.
    const auto* filter = name && filters ? PDFObjectCast<PDFObjectDictionary>(filters->Get(name->GetValue())) : nullptr;
    const PDFObjectName* event = filter ? NameOf(filter->Get("AuthEvent")) : nullptr;
    return event && event->GetValue() == "EFOpen";
}

std::string TypeName(const PDFObjectStream& stream)
{
    const PDFObjectName* type = NameOf(stream.GetEntry("Type"));
    return type ? type->GetValue() : std::string();
}

// Runs one algorithm operation over bytes; `encrypt` picks the direction.
std::string Run(CryptAlgorithm& algorithm, bool encrypt, const uint8_t* data, size_t size, int number, int generation)
{
    // The algorithms take their sizes as int, so anything above INT_MAX is refused before the
    // casts below could change its length.
    if (size > size_t(INT_MAX))
        throw CObjects_Exception(ECE_OperationNotPossible, "Data too large for the security handler");
    uint8_t* out = nullptr;
    int outLength = 0;
    if (encrypt)
        algorithm.Encrypt(data, int(size), &out, &outLength, number, generation);
    else
        algorithm.Decrypt(data, int(size), &out, &outLength, number, generation);
    // The algorithm hands back an array that this function now owns and frees after copying it; a
    // null result becomes an empty string.
    std::unique_ptr<uint8_t[]> owned(out);
    return std::string(reinterpret_cast<const char*>(owned.get()), owned ? size_t(outLength) : 0);
}

void ReplaceStreamData(PDFObjectStream& stream, const std::string& bytes)
{
    auto data = std::make_unique<uint8_t[]>(bytes.size() ? bytes.size() : 1);
    std::copy(bytes.begin(), bytes.end(), data.get());
    stream.SetData(std::move(data), int32_t(bytes.size()));
}

bool HasPassword(const CryptAlgorithm& algorithm)
{
    // Decides for pending settings whether they encrypt at all: one non-empty password of the two
    // is enough, and none means that encryption is to be removed.
    const CryptSettings s = algorithm.GetSettings();
    return !s.userPassword.empty() || !s.ownerPassword.empty();
}

} // namespace

CryptSystem::CryptSystem(const PDFObjectDictionary* encryptDictionary, const PDFObjectArray* idArray)
{
    // The first /ID string is stored before any algorithm is built, as CreateCryptAlgorithm needs
    // it. It is kept for a file without /Encrypt too, because SetSettings may add encryption
    // later.
    if (idArray && idArray->GetCount() > 0)
        if (const std::string* id = StringBytes(idArray->Get(0)))
            documentId_ = *id;
    if (!encryptDictionary)
        return;
    const CryptSettings settings = ReadSettings(*encryptDictionary);
    // Crypt filters exist from /V 4 on; before, everything is encrypted.
    if (settings.version >= 4) {
        const PDFObjectDictionary& d = *encryptDictionary;
        // From version 4 on, a missing /StrF or /StmF means that the data is plain, hence the
        // false.
        filters_.strings = FilterEncrypts(d, d.Get("StrF"), false);
        filters_.streams = FilterEncrypts(d, d.Get("StmF"), false);
        // Without /EFF the embedded files follow the streams: with /StmF naming an encrypting
        // filter and no /EFF, both flags are true.
        filters_.embeddedFiles = d.Get("EFF") ? FilterEncrypts(d, d.Get("EFF"), false) : filters_.streams;
        // Only the embedded files are encrypted, and their filter asks for
        // the password when one is opened: the document itself opens
        // without it.
        opensWithoutKey_ =
            !filters_.strings && !filters_.streams && filters_.embeddedFiles && OpensOnEmbeddedFile(d, d.Get("EFF"));
    }
    loaded_ = CreateCryptAlgorithm(settings, documentId_);
}

CryptSystem::~CryptSystem() = default;

CryptSettings CryptSystem::GetSettings()
{
    std::lock_guard lock(mutex_);
    if (pending_)
        return pending_->GetSettings();
    if (loaded_)
        return loaded_->GetSettings();
    return CryptSettings();
}

void CryptSystem::SetSettings(CryptSettings& settings)
{
    std::lock_guard lock(mutex_);
    // Built and computed in a local variable, so an exception leaves earlier pending settings in
    // place. loaded_ is not touched, since Decrypt still needs it for the data in the file.
    auto algorithm = CreateCryptAlgorithm(settings, documentId_);
    algorithm->ComputeSecurityEntries();
    pending_ = std::move(algorithm);
}

void CryptSystem::CollectWarnings(CryptAlgorithm& algorithm)
{
    for (auto& warning : algorithm.TakeWarnings())
        warnings_.push_back(std::move(warning));
}

bool CryptSystem::AuthenticateUser(const std::u16string& password)
{
    std::lock_guard lock(mutex_);
    if (!loaded_)
        return true;
    const std::u16string remembered = loaded_->GetSettings().userPassword;
    // Tries the user password held in the settings, then the given one as user password, then as
    // owner password, and stops at the first that fits.
    bool ok = loaded_->AuthenticateUser(remembered) || loaded_->AuthenticateUser(password)
        || loaded_->AuthenticateOwnerForKey(password);
    CollectWarnings(*loaded_);
    if (ok)
        keyKnown_ = true;
    // A file that opens without a key returns true even when no password fitted. keyKnown_ then
    // stays as it was, and while it is false Decrypt refuses the embedded files.
    return ok || opensWithoutKey_;
}

bool CryptSystem::AuthenticateOwner(const std::u16string& password)
{
    std::lock_guard lock(mutex_);
    if (!loaded_)
        return true;
    const CryptSettings s = loaded_->GetSettings();
    // The two passwords held in the settings are tried before the given one. The result leaves
    // keyKnown_ alone, so an owner check does not unlock embedded files.
    return loaded_->AuthenticateOwner(s.ownerPassword) || loaded_->AuthenticateOwner(s.userPassword)
        || loaded_->AuthenticateOwner(password);
}

void CryptSystem::Decrypt(PDFObject& object, int objectNumber, int generation)
{
    std::lock_guard lock(mutex_);
    if (PDFObjectString* string = AsString(&object)) {
        // Unlike a stream, a string is not checked for having been decrypted before, so the caller
        // must pass each one only once.
        if (!loaded_ || objectNumber == 0 || !filters_.strings || string->GetBytes().empty())
            return;
        const std::string& bytes = string->GetBytes();
        string->SetBytes(Run(*loaded_, false, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
            objectNumber, generation));
        return;
    }
    auto* stream = PDFObjectCast<PDFObjectStream>(&object);
    if (!stream)
        throw CObjects_Exception(ECE_WrongObjectType, "CryptSystem::Decrypt wrong object type");
    // Only raw bytes read from the file are decrypted, and only once.
    if (stream->GetLoadState() != ESLS_Raw)
        return;
    // All three signs are needed: an offset in the file, data not held in memory, and no separate
    // source path. Streams failing one of them were never encrypted with this file's key.
    const bool fromFile = stream->GetDataOffset() > 0 && !stream->IsMemoryResident() && stream->GetSourcePath().empty();
    const std::string type = TypeName(*stream);
    bool encrypted =
        loaded_ && fromFile && type != "XRef" && (type == "EmbeddedFile" ? filters_.embeddedFiles : filters_.streams);
    if (encrypted && type == "Metadata") {
        const CryptSettings s = loaded_->GetSettings();
        // The metadata flag counts only from revision 4 on: with the flag false, a metadata stream
        // is still decrypted at revision 3 but left as it is at revision 4.
        encrypted = s.encryptMetadata || s.revision < 4;
    }
    // Opened without the password, the file has no key for its embedded
    // files: their data is not read rather than read as ciphertext.
    if (encrypted && opensWithoutKey_ && !keyKnown_)
        throw CObjects_Exception(ECE_StreamDataUnreadable,
            "The embedded file is encrypted: the password that opens it is needed");
    if (encrypted && stream->GetDataLength() > 0) {
        try {
            // The stream's own object number and generation are used here; the arguments of
            // Decrypt serve strings only.
            ReplaceStreamData(*stream,
                Run(*loaded_, false, stream->GetData(), size_t(stream->GetDataLength()), int(stream->GetObjectNumber()),
                    int(stream->GetGeneration())));
        } catch (const std::runtime_error&) {
            platform::IgnoreError("data that cannot be decrypted is read as empty rather than as ciphertext");
            stream->FreeData();
        }
    }
    // Set for streams that were left plain or emptied as well, so that a second call returns at
    // the raw check above.
    stream->SetLoadState(ESLS_Decrypted);
}

CryptAlgorithm* CryptSystem::EncryptingAlgorithm() const
{
    // Pending settings without a password give null even when loaded_ exists, so the save writes
    // plain data. The pointer is not owned by the caller and should be used only while the mutex
    // is held.
    if (pending_)
        return HasPassword(*pending_) ? pending_.get() : nullptr;
    return loaded_.get();
}

void CryptSystem::Encrypt(PDFObject& object, int objectNumber, int generation)
{
    std::lock_guard lock(mutex_);
    // Placeholders are sorted out first: an array would otherwise end in the wrong-object
    // exception below, and a hex string could be encrypted as an ordinary string.
    if (const auto* array = PDFObjectCast<PDFObjectArray>(&object); array && array->IsSignaturePlaceholder())
        return;
    if (const auto* hex = PDFObjectCast<PDFObjectHexString>(&object); hex && hex->IsSignaturePlaceholder())
        return;
    CryptAlgorithm* algorithm = EncryptingAlgorithm();
    if (PDFObjectString* string = AsString(&object)) {
        if (!algorithm || string->GetBytes().empty())
            return;
        const std::string& bytes = string->GetBytes();
        string->SetBytes(Run(*algorithm, true, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
            objectNumber, generation));
        return;
    }
    auto* stream = PDFObjectCast<PDFObjectStream>(&object);
    if (!stream)
        throw CObjects_Exception(ECE_WrongObjectType, "Wrong object for encrypt");
    if (!algorithm)
        return;
    const CryptSettings s = algorithm->GetSettings();
    // The exact opposite of the metadata test in Decrypt. The two must change together, or a
    // metadata stream written plain would be decrypted when the file is read again.
    const bool plainMetadata = !s.encryptMetadata && s.revision >= 4 && TypeName(*stream) == "Metadata";
    if (!plainMetadata && stream->GetDataLength() > 0)
        ReplaceStreamData(*stream,
            Run(*algorithm, true, stream->GetData(), size_t(stream->GetDataLength()), int(stream->GetObjectNumber()),
                int(stream->GetGeneration())));
    // Raw is the state Decrypt looks for. It is set for plain metadata and empty streams too, but
    // not when there is no algorithm, where the method has already returned.
    stream->SetLoadState(ESLS_Raw);
}

std::unique_ptr<PDFObjectDictionary> CryptSystem::BuildEncryptionDictionary(bool& removeEncrypt)
{
    std::lock_guard lock(mutex_);
    removeEncrypt = false;
    const CryptAlgorithm* algorithm = nullptr;
    if (pending_) {
        if (!HasPassword(*pending_)) {
            // Null alone does not tell the two cases apart: here the trailer's /Encrypt has to go,
            // whereas a file that never had one returns null with the flag false.
            removeEncrypt = true;
            return nullptr;
        }
        algorithm = pending_.get();
    } else {
        algorithm = loaded_.get();
    }
    if (!algorithm)
        return nullptr;

    const CryptSettings s = algorithm->GetSettings();
    const int32_t kind = s.GetAlgorithmKind();
    auto dict = std::make_unique<PDFObjectDictionary>();
    dict->Adopt("Filter", new PDFObjectName("Standard"));
    dict->Adopt("U", new PDFObjectLiteral(s.u));
    dict->Adopt("O", new PDFObjectLiteral(s.o));
    dict->Adopt("P", new PDFObjectInt(s.permissions));
    // Bytes back to bits, the reverse of ReadSettings: 16 is written as 128.
    dict->Adopt("Length", new PDFObjectInt(int64_t(s.keyLength) * 8));
    dict->Adopt("R", new PDFObjectInt(s.revision));
    dict->Adopt("EncryptMetadata", new PDFObjectBool(s.encryptMetadata));
    if (kind != CryptAlgorithmKindRC4_40) {
        const char* method = kind == CryptAlgorithmKindRC4_128 ? "V2"
            : kind == CryptAlgorithmKindAES_128                ? "AESV2"
                                                               : "AESV3";
        auto filter = std::make_unique<PDFObjectDictionary>();
        // Inside the crypt filter the length is written in bytes, so a 16-byte key gives 16 here
        // and 128 in the outer dictionary.
        filter->Adopt("Length", new PDFObjectInt(s.keyLength));
        filter->Adopt("AuthEvent", new PDFObjectName("DocOpen"));
        filter->Adopt("CFM", new PDFObjectName(method));
        auto filters = std::make_unique<PDFObjectDictionary>();
        filters->Adopt("StdCF", filter.release());
        dict->Adopt("CF", filters.release());
        // Strings and streams share the one filter, and as no /EFF is written, embedded files
        // follow /StmF when the dictionary is read again.
        dict->Adopt("StmF", new PDFObjectName("StdCF"));
        dict->Adopt("StrF", new PDFObjectName("StdCF"));
    }
    // The comparison relies on the numbering of the kinds: those that need these three entries
    // must be numbered from CryptAlgorithmKindAES_256 upwards.
    if (kind >= CryptAlgorithmKindAES_256) {
        dict->Adopt("UE", new PDFObjectLiteral(s.ue));
        dict->Adopt("OE", new PDFObjectLiteral(s.oe));
        dict->Adopt("Perms", new PDFObjectLiteral(s.perms));
    }
    int64_t version = 5;
    if (kind == CryptAlgorithmKindRC4_40)
        version = 1;
    else if (kind == CryptAlgorithmKindRC4_128)
        version = s.version == 4 ? 4 : 2; // 4 only where crypt filters were read
    else if (kind == CryptAlgorithmKindAES_128)
        version = 4;
    dict->Adopt("V", new PDFObjectInt(version));
    return dict;
}

// Must wait until the save has read all it needs from the old file: from here on Decrypt uses the
// new algorithm, which does not fit the old data.
void CryptSystem::CommitSettings()
{
    std::lock_guard lock(mutex_);
    // Every dictionary a save writes encrypts all strings and streams with
    // one filter, also when it keeps the file's own settings.
    filters_ = FilterUse();
    if (!pending_)
        return;
    if (HasPassword(*pending_)) {
        loaded_ = std::move(pending_);
    } else {
        loaded_.reset();
    }
    pending_.reset();
}

bool CryptSystem::IsEncrypted()
{
    std::lock_guard lock(mutex_);
    // Speaks of the file as loaded or last committed. With settings pending, EncryptsOutput may
    // differ: a plain file with a new password gives false here and true there.
    return loaded_ != nullptr;
}

bool CryptSystem::EncryptsOutput()
{
    std::lock_guard lock(mutex_);
    return EncryptingAlgorithm() != nullptr;
}

std::string CryptSystem::GetFileKey()
{
    std::lock_guard lock(mutex_);
    return loaded_ ? loaded_->GetFileKey() : std::string();
}

std::vector<std::string> CryptSystem::TakeWarnings()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // The swap empties the member, so each warning is handed out once.
    out.swap(warnings_);
    return out;
}

bool CryptSystem::IsSignatureDictionary(const PDFObjectDictionary& dictionary)
{
    return Core::IsSignatureDictionary(dictionary);
}
