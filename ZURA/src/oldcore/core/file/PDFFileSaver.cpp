// Writing a loaded PDF file: a complete new file or an incremental update,
// both with a classic cross-reference section.
#include "file/PDFFileSaver.h"

#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "platform/IgnoreError.h"
#include "file/ISaveContext.h"
#include "cos/InputBuffer.h"
#include "cos/OutputBuffer.h"
#include "cos/Token.h"
#include "file/PDFFile.h"
#include "cos/PDFObject.h"
#include "file/PDFObjectStore.h"
#include "file/PDF_Xref_Table.h"
#include "crypt/CryptAlgorithmFactory.h"
#include "crypt/CryptAlgorithmRC4.h"
#include "security/CryptSystem.h"
#include "crypt/RandomBytes.h"
#include "filters/Flate_Filter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include "file/NumberMap.h"
#include <vector>

namespace Core {

namespace {

constexpr int32_t kSaveBlockSize = 65536;

void CheckCancelled(ISaveContext* context)
{
    if (context && context->IsCancelled())
        CORE_THROW(CCore_Exception, ECE_SaveCancelled, "Abort save thread");
}

// A random (version 4) UUID's 16 bytes, or the fixed bytes a test's save
// context asks for.
std::string NewUuidBytes(ISaveContext* context)
{
    if (std::string fixed = context ? context->FixedIdBytes() : std::string(); !fixed.empty())
        return fixed;
    std::string bytes = RandomBytes(16);
    bytes[6] = static_cast<char>((static_cast<uint8_t>(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((static_cast<uint8_t>(bytes[8]) & 0x3F) | 0x80);
    return bytes;
}

// The content of a file named by a stream made in memory, compressed with
// Flate; false when the file cannot be read or compressed.
bool ReadSourceFileCompressed(const std::u16string& path, PDFObjectStream& stream)
{
    Common::File source;
    int64_t size = 0;
    if (!source.Open(path) || !source.GetSize(size) || size < 0 || size > INT32_MAX)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    int32_t read = 0;
    if (size > 0 && (!source.ReadAt(bytes.data(), static_cast<int32_t>(size), 0, read) || read != size))
        return false;
    uint8_t* compressed = nullptr;
    int32_t length = 0;
    if (!FlateEncode(bytes.data(), static_cast<int32_t>(size), compressed, length))
        return false;
    stream.SetData(std::unique_ptr<uint8_t[]>(compressed), length);
    PDFObjectName flate("FlateDecode");
    stream.SetFilter(&flate);
    stream.SetLoadState(ESLS_Decrypted);
    return true;
}

// A stream over the Flate compression of the stream's (decoded) data with
// its other entries: the old filters, their parameters and the external-file
// keys no longer describe the bytes. Null when compression fails (the stream
// then writes its decoded bytes itself).
std::unique_ptr<PDFObjectStream> RecompressWithFlate(PDFObjectStream& stream)
{
    uint8_t* compressed = nullptr;
    int32_t length = 0;
    if (!FlateEncode(stream.GetData(), stream.GetDataLength(), compressed, length))
        return nullptr;
    auto fresh = std::make_unique<PDFObjectStream>(std::unique_ptr<uint8_t[]>(compressed), length, EFK_Flate);
    for (const auto& [key, value] : stream.GetEntries())
        fresh->SetEntry(key, *value);
    fresh->SetObjectId(stream.GetObjectNumber(), stream.GetGeneration());
    fresh->SetLoadState(ESLS_Decrypted);
    return fresh;
}

// One walk over the objects reachable from the trailer's entries.
class ObjectWriter {
public:
    // written: where the objects written from the store are recorded (null:
    // nowhere).
    ObjectWriter(PDFFile& file, OutputBuffer& out, CPDF_Xref_Table& table, bool incremental, ISaveContext* context,
        CryptSystem* security, PDFFile::WrittenObjects* written = nullptr)
        : file_(file),
          out_(out),
          table_(table),
          incremental_(incremental),
          context_(context),
          security_(security),
          encrypting_(security && security->EncryptsOutput()),
          written_(written)
    {
    }

    void Walk(const PDFObjectReference& start)
    {
        if (const CPDF_Xref_Table* current = file_.Get_Xref_Table())
            visited_.Reserve(current->Size_Covering_Entries(), current->Get_Entries().size());
        stack_.emplace_back(start.GetNumber(), start.GetGeneration());
        while (!stack_.empty()) {
            CheckCancelled(context_);
            const PDFObjectReference reference(stack_.back().first, stack_.back().second);
            stack_.pop_back();
            const int32_t number = static_cast<int32_t>(reference.GetNumber());
            if (!visited_.Insert(number, 1))
                continue;
            PDFObject* value = file_.LoadObjByRef(reference);
            if (!value || value == PDFFile::GetNullObject())
                continue;
            // An unchanged object of an update is only searched for references.
            writing_ = !incremental_ || file_.GetObjectStore()->GetChanged().count(number) != 0;
            // Only streams and strings to encrypt change on the way out; any
            // other object is written as stored, without a copy (which would
            // cost more than the writing): the store keeps it alive.
            const bool changes = value->GetType() == EPOT_Stream || (encrypting_ && writing_);
            std::shared_ptr<PDFObject> clone = changes
                ? std::shared_ptr<PDFObject>(value->Clone())
                : std::shared_ptr<PDFObject>(std::shared_ptr<PDFObject>(), value);
            placeholder_ = false;
            if (auto* stream = PDFObjectCast<PDFObjectStream>(clone.get())) {
                if (auto fresh = PrepareStream(*stream, reference))
                    clone = std::move(fresh);
            } else {
                Prepare(*clone, reference, nullptr);
            }
            if (!writing_)
                continue;
            table_.Set_Entry(number, CPDF_Xref_Entry{out_.GetSize(), reference.GetGeneration(), 1});
            PDFObjectIndirect(reference.GetNumber(), reference.GetGeneration(), clone).Save(out_, true);
            Record(number, clone);
            if (context_)
                context_->OnProgressStep();
        }
    }

private:
    // Streams are always written from a copy (owned by clone): the copy
    // holds where the data went.
    void Record(int32_t number, const std::shared_ptr<PDFObject>& clone)
    {
        if (!written_ || placeholder_)
            return;
        written_->numbers.push_back(number);
        if (clone->GetType() == EPOT_Stream)
            written_->streams.emplace_back(number, std::static_pointer_cast<PDFObjectStream>(clone));
    }

    void Push(const PDFObject* object)
    {
        if (const auto* reference = PDFObjectCast<PDFObjectReference>(object))
            stack_.emplace_back(reference->GetNumber(), reference->GetGeneration());
    }

    // parent: the dictionary holding the object, for the signature check.
    void Prepare(PDFObject& object, const PDFObjectReference& reference, const PDFObjectDictionary* parent,
        std::string_view key = {})
    {
        const int number = static_cast<int>(reference.GetNumber());
        const int generation = reference.GetGeneration();
        if (auto* string = AsString(&object)) {
            if (string->GetType() == EPOT_Hex_String
                && static_cast<PDFObjectHexString*>(string)->IsSignaturePlaceholder())
                placeholder_ = true;
            // A signature's /Contents is never encrypted.
            if (key == "Contents" && parent && CryptSystem::IsSignatureDictionary(*parent))
                return;
            if (security_ && writing_)
                security_->Encrypt(*string, number, generation);
            return;
        }
        if (auto* array = PDFObjectCast<PDFObjectArray>(&object)) {
            placeholder_ = placeholder_ || array->IsSignaturePlaceholder();
            for (size_t i = 0; i < array->GetCount(); ++i)
                Prepare(*array->Get(i), reference, nullptr);
            return;
        }
        if (auto* dictionary = PDFObjectCast<PDFObjectDictionary>(&object)) {
            for (const auto& [entryKey, value] : dictionary->GetEntries())
                Prepare(*value, reference, dictionary, entryKey);
            return;
        }
        Push(&object);
    }

    // Answers a replacement when the data was compressed anew.
    std::unique_ptr<PDFObjectStream> PrepareStream(PDFObjectStream& stream, const PDFObjectReference& reference)
    {
        stream.SetObjectId(reference.GetNumber(), reference.GetGeneration());
        std::unique_ptr<PDFObjectStream> fresh;
        if (writing_)
            fresh = PrepareStreamData(stream, reference);
        PDFObjectStream& written = fresh ? *fresh : stream;
        for (const auto& [key, value] : written.GetEntries())
            Prepare(*written.GetEntry(key), reference, nullptr, key);
        Push(stream.GetFileSpecification());
        if (fresh)
            return fresh;
        Push(stream.GetLengthReference());
        Push(stream.GetFilterReference());
        Push(stream.GetDecodeParmsReference());
        PrepareConst(stream.GetFilterArray());
        PrepareConst(stream.GetDecodeParmsDictionary());
        PrepareConst(stream.GetDecodeParmsArray());
        PrepareConst(stream.GetFileFilterArray());
        PrepareConst(stream.GetFileDecodeParmsDictionary());
        PrepareConst(stream.GetFileDecodeParmsArray());
        return nullptr;
    }

    std::unique_ptr<PDFObjectStream> PrepareStreamData(PDFObjectStream& stream, const PDFObjectReference& reference)
    {
        if (stream.GetDataOffset() != 0) {
            // A stream of the file is written from its bytes in the file.
            if (!file_.Read_Stream_Data(stream))
                stream.SetData(std::unique_ptr<uint8_t[]>(), 0);
            else
                file_.Decrypt_Stream(stream);
        } else if (!stream.GetSourcePath().empty() && !stream.GetData()) {
            if (!ReadSourceFileCompressed(stream.GetSourcePath(), stream))
                stream.SetData(std::unique_ptr<uint8_t[]>(), 0);
        }
        // Data held decoded is compressed anew. Raw bytes made in memory that
        // name a filter are already encoded and are written as they are.
        std::unique_ptr<PDFObjectStream> fresh;
        const int32_t state = stream.GetLoadState();
        const bool plainMemoryData = state == ESLS_Raw && stream.GetDataOffset() == 0 && !stream.GetFilterName()
            && !stream.GetFilterArray() && !stream.GetFilterReference();
        if (state == ESLS_Decoded || plainMemoryData)
            fresh = RecompressWithFlate(stream);
        PDFObjectStream& written = fresh ? *fresh : stream;
        if (written.GetLoadState() == ESLS_Raw && written.GetDataOffset() == 0)
            written.SetLoadState(ESLS_Decrypted);
        if (security_ && written.GetLoadState() == ESLS_Decrypted)
            security_->Encrypt(written, static_cast<int>(reference.GetNumber()), reference.GetGeneration());
        return fresh;
    }

    // Filter parameters hold names, numbers and references, never strings
    // to encrypt: only the references are followed.
    void PrepareConst(const PDFObject* object)
    {
        if (!object)
            return;
        if (const auto* array = PDFObjectCast<PDFObjectArray>(object)) {
            for (size_t i = 0; i < array->GetCount(); ++i)
                PrepareConst(array->Get(i));
            return;
        }
        if (const auto* dictionary = PDFObjectCast<PDFObjectDictionary>(object)) {
            for (const auto& [key, value] : dictionary->GetEntries())
                PrepareConst(value.get());
            return;
        }
        Push(object);
    }

    PDFFile& file_;
    OutputBuffer& out_;
    CPDF_Xref_Table& table_;
    bool incremental_;
    ISaveContext* context_;
    CryptSystem* security_;
    bool encrypting_;
    bool writing_ = true;
    // The object being written holds a signature placeholder.
    bool placeholder_ = false;
    PDFFile::WrittenObjects* written_;
    NumberMap<uint8_t> visited_;
    // The references still to follow: (number, generation).
    std::vector<std::pair<uint32_t, uint16_t>> stack_;
};

// The security handler writes its encryption dictionary (when the output
// is encrypted) into the new table. Answers the trailer's new /Encrypt
// value (null: none).
std::unique_ptr<PDFObject> WriteSecurity(PDFFile& file, CryptSystem* security, OutputBuffer& out,
    CPDF_Xref_Table& table)
{
    const PDFObject* encrypt = file.Get_Xref_Table()->Get_Encrypt();
    if (security) {
        WriteEncryptionDictionary(*security, out, file, table);
        encrypt = table.Get_Encrypt();
    }
    return encrypt ? std::unique_ptr<PDFObject>(encrypt->Clone()) : nullptr;
}

void WalkTrailer(PDFFile& file, ObjectWriter& writer, ISaveContext* context)
{
    const CPDF_Xref_Table& current = *file.Get_Xref_Table();
    if (const auto* root = PDFObjectCast<PDFObjectReference>(current.Get_Root()))
        writer.Walk(*root);
    CheckCancelled(context);
    if (const auto* info = PDFObjectCast<PDFObjectReference>(current.Get_Info()))
        writer.Walk(*info);
}

void FillTrailer(PDFFile& file, CPDF_Xref_Table& table, const PDFObject* encrypt, int64_t prev)
{
    const CPDF_Xref_Table& current = *file.Get_Xref_Table();
    table.Set_Prev(prev);
    // A complete file counts the objects it holds; an update must also
    // cover every number of the sections before it.
    const int32_t written = table.Size_Covering_Entries();
    table.Set_Size(prev ? std::max(file.GetObjectStore()->GetNextObjectNumber(), written) : written);
    table.Set_Root(current.Get_Root());
    table.Set_Encrypt(encrypt);
    table.Set_Info(current.Get_Info());
    table.Set_ID(current.Get_ID());
}

// The offsets of a section count from the header, as readers count them
// when bytes stand before "%PDF-": the new table's entries were recorded
// from the start of the target.
void CountFromHeader(CPDF_Xref_Table& table, int64_t headerPosition)
{
    if (headerPosition == 0)
        return;
    std::vector<std::pair<int32_t, CPDF_Xref_Entry>> moved;
    for (const auto& [number, entry] : table.Get_Entries()) {
        if (entry.kind == 1)
            moved.emplace_back(number, CPDF_Xref_Entry{entry.offset - headerPosition, entry.generation, entry.kind});
    }
    for (const auto& [number, entry] : moved)
        table.Set_Entry(number, entry);
}

void WriteStartXref(OutputBuffer& out, int64_t offset)
{
    out.WriteString("\r\nstartxref\r\n");
    out.WriteString(IntegerToString(offset));
    out.WriteString("\r\n%%EOF");
}

// A file without a catalog cannot be read back: saving it would report
// success for an unusable file.
void RequireRoot(const PDFFile& file)
{
    if (!PDFObjectCast<PDFObjectReference>(file.Get_Xref_Table()->Get_Root()))
        CORE_THROW(CCore_Exception, ECE_NoCatalogToSave, "The file has no catalog to save");
}

// An update cannot change how the file is encrypted: the objects before it
// stay as they are, under the old key (or plain), and the new trailer would
// make readers decrypt them with the new one.
void RequireSameSecurity(PDFFile& file)
{
    const std::shared_ptr<CryptSystem> security = file.GetSecurityHandler();
    if (!security)
        return;
    bool removeEncrypt = false;
    const std::unique_ptr<PDFObjectDictionary> written = security->BuildEncryptionDictionary(removeEncrypt);
    bool same = !removeEncrypt && (written != nullptr) == file.IsEncrypted();
    if (same && written) {
        const PDFObject* encrypt = file.Get_Xref_Table()->Get_Encrypt();
        if (const auto* reference = PDFObjectCast<PDFObjectReference>(encrypt))
            encrypt = file.LoadObjByRef(*reference);
        const auto* loaded = PDFObjectCast<PDFObjectDictionary>(encrypt);
        for (const char* key : {"O", "U", "P", "R"}) {
            const PDFObject* a = loaded ? loaded->Get(key) : nullptr;
            const PDFObject* b = written->Get(key);
            if (!a || !b) {
                same = false;
            } else if (AsString(a) || AsString(b)) {
                same = same && AsString(a) && AsString(b) && AsString(a)->GetBytes() == AsString(b)->GetBytes();
            } else {
                same = same && a->GetType() == b->GetType() && a->IsEqual(b);
            }
        }
    }
    if (!same)
        CORE_THROW(CCore_Exception, ECE_FileAccessFailed,
            "Changed security settings need a complete save, not an update");
}

int32_t CountUsed(const PDFFile& file)
{
    return file.Get_Xref_Table() ? file.Get_Xref_Table()->Count_Used() : 0;
}

// A handler over new settings, their entries computed for the new /ID.
std::shared_ptr<CryptSystem> MakeOutputSecurity(CryptSettings& settings, const PDFObjectArray& id)
{
    auto output = std::make_shared<CryptSystem>(nullptr, &id);
    output->SetSettings(settings);
    return output;
}

// The file's own settings under a new /ID when the owner password is not
// known: /O depends only on the passwords and stays, so the owner password
// keeps working; the file key and /U are derived again from the user
// password that opened the file. Null when that password cannot be
// confirmed against the file's entries.
std::shared_ptr<CryptSystem> KeepOwnerEntry(const PDFObjectDictionary& encrypt, const CryptSettings& settings,
    const PDFObjectArray& id)
{
    const auto* first = AsString(id.Get(0));
    if (!first)
        return nullptr;
    std::shared_ptr<CryptAlgorithm> before = CreateCryptAlgorithm(settings, std::string());
    if (!before->AuthenticateUser(settings.userPassword))
        return nullptr;
    std::shared_ptr<CryptAlgorithm> after = CreateCryptAlgorithm(settings, first->GetBytes());
    auto* derivation = dynamic_cast<CryptAlgorithmRC4BitCount40*>(after.get());
    if (!derivation)
        return nullptr;
    const std::string password = derivation->PasswordToBytes(settings.userPassword);
    const std::string key = derivation->ComputeFileKey(password, settings.o);
    std::unique_ptr<PDFObjectDictionary> written(encrypt.Clone());
    written->Adopt("U", new PDFObjectLiteral(derivation->ComputeU(password, key)));
    auto output = std::make_shared<CryptSystem>(written.get(), &id);
    if (!output->AuthenticateUser(settings.userPassword))
        return nullptr;
    return output;
}

} // namespace

std::shared_ptr<CryptSystem> PDFFile::Ensure_Document_Id(ISaveContext* context)
{
    if (!xref_)
        return security_;
    if (const auto* id = PDFObjectCast<PDFObjectArray>(xref_->Get_ID()); id && id->GetCount() > 0 && id->Get(0))
        return security_;

    auto id = std::make_unique<PDFObjectArray>();
    // An update leaves the objects before it encrypted with the key derived
    // without /ID, that is with an empty first element: the update keeps
    // that first element so the one key still opens the whole file.
    const bool keepKey = savingUpdate_ && IsEncrypted();
    id->Adopt(new PDFObjectHexString(keepKey ? std::string() : NewUuidBytes(context)));
    id->Adopt(new PDFObjectHexString(NewUuidBytes(context)));
    if (keepKey) {
        xref_->Set_ID(id.get());
        return security_;
    }
    xref_->Set_ID(id.get());
    if (!security_)
        return nullptr;

    // The loaded handler keeps the key that decrypts what is still read
    // from the file; only the output is encrypted under the new /ID.
    bool removeEncrypt = false;
    if (!security_->BuildEncryptionDictionary(removeEncrypt))
        return security_; // nothing is encrypted on output
    CryptSettings settings = security_->GetSettings();
    // Revisions 5 and 6 derive nothing from /ID.
    if (settings.revision >= 5)
        return security_;
    // New settings with both passwords: every entry is computed anew.
    if (!settings.ownerPassword.empty())
        return MakeOutputSecurity(settings, *id);
    PDFObject* encrypt = const_cast<PDFObject*>(xref_->Get_Encrypt());
    if (auto* reference = PDFObjectCast<PDFObjectReference>(encrypt))
        encrypt = LoadObjByRef(*reference);
    std::shared_ptr<CryptSystem> output;
    if (const auto* dictionary = PDFObjectCast<PDFObjectDictionary>(encrypt))
        output = KeepOwnerEntry(*dictionary, settings, *id);
    if (!output)
        CORE_THROW(CCore_Exception, ECE_WriteFailed,
            "An encrypted file without /ID can only be saved encrypted when its password is known");
    return output;
}

void PDFFile::SaveIndirects(const PDFObjectReference& start, OutputBuffer& out, CPDF_Xref_Table& newTable,
    bool incremental, ISaveContext* context)
{
    ObjectWriter writer(*this, out, newTable, incremental, context, security_.get());
    writer.Walk(start);
}

bool PDFFile::SectionChainIsSound()
{
    if (repaired_ || xrefOffsets_.empty() || lastXrefOffset_ <= 0)
        return false;
    // Each section the chain named starts where it was said to: "xref" or
    // the object header of a cross-reference stream.
    for (const int64_t offset : xrefOffsets_) {
        if (offset <= 0 || offset >= fileSize_)
            return false;
        try {
            FileInputBuffer buffer(this, offset, 64);
            if (CToken::Peek_Token_Kind(buffer, ETK_Keyword, EKW_xref))
                continue;
            int32_t number = 0;
            int32_t generation = 0;
            if (!CToken::Load_Token_Int32(buffer, number) || !CToken::Load_Token_Int32(buffer, generation)
                || !CToken::Check_Keyword(buffer, EKW_obj))
                return false;
        } catch (const CCore_Exception&) {
            platform::IgnoreError("an offset without a readable section means the file cannot be appended to");
            return false;
        }
    }
    return true;
}

bool PDFFile::Save(Common::File& target, ISaveContext* context)
{
    return WriteTo(target, context, false);
}

bool PDFFile::SaveUpdate(Common::File& target, ISaveContext* context)
{
    return WriteTo(target, context, true);
}

void PDFFile::WriteHeader(Common::File& target, ISaveContext* context)
{
    CFile_Output_Buffer out(&target, kSaveBlockSize);
    if (context)
        context->OnHeaderSaving();
    out.WriteString("%PDF-");
    out.WriteString(IntegerToString(majorVersion_));
    out.WriteChar('.');
    out.WriteString(IntegerToString(minorVersion_));
    out.WriteString("\n%\xE2\xE3\xCF\xD3\n");
    out.FlushPending();
    if (context)
        context->OnHeaderSaved();
}

bool PDFFile::WriteTo(Common::File& target, ISaveContext* context, bool incremental)
{
    written_.reset();
    if (!xref_)
        return false;
    RequireRoot(*this);
    // A full save writes a new file from its header on: its one section
    // lists every object. An update copies the file as loaded and appends a
    // section with the changed objects and a /Prev to the sections before.
    // Other readers follow the file's own chain of sections, so when the
    // load had to rebuild the table, or the chain does not lead where it
    // says, an update listing only the changed objects leaves them without
    // the rest (or without /Root): such an update writes every object it can
    // reach and a complete section with no /Prev, which stands on its own.
    bool complete = true;
    int64_t headerPosition = 0;
    int64_t copied = 0;
    if (incremental) {
        RequireSameSecurity(*this);
        complete = !SectionChainIsSound();
        headerPosition = headerPosition_;
        if (!target.CopyContentFrom(*this) || !target.GetSize(copied))
            CORE_THROW(CFile_Exception, ECE_UnusableFile, "Cannot copy the file into the target");
    } else {
        WriteHeader(target, context);
    }

    std::shared_ptr<CryptSystem> security;
    {
        // An update keeps the key of an encrypted file when it creates the /ID.
        struct SavingUpdate {
            bool& flag;
            ~SavingUpdate() { flag = false; }
        } savingUpdate{savingUpdate_};
        savingUpdate_ = incremental;
        security = Ensure_Document_Id(context);
    }
    if (context)
        context->OnObjectsSaving(CountUsed(*this));

    std::unique_ptr<CPDF_Xref_Table> table;
    std::unique_ptr<PDFObject> encrypt;
    int64_t xrefOffset = 0;
    // False when reading the objects showed entries of the table wrong (the
    // table was rebuilt on the way): what was written leans on that table.
    auto write = [&]() -> bool {
        table = std::make_unique<CPDF_Xref_Table>();
        // A complete section is sized once for the objects of the file
        // rather than grown while they are written.
        if (complete)
            table->Reserve_Entries(xref_->Size_Covering_Entries(), xref_->Get_Entries().size());
        written_ = std::make_unique<WrittenObjects>();
        CFile_Output_Buffer out(&target, kSaveBlockSize);
        if (incremental)
            out.WriteChar('\n');
        ObjectWriter writer(*this, out, *table, !complete, context, security.get(), written_.get());
        WalkTrailer(*this, writer, context);
        if (!complete && repaired_) {
            out.TakeString(); // dropped, not written
            return false;
        }
        encrypt = WriteSecurity(*this, security.get(), out, *table);
        if (context) {
            context->OnObjectsSaved();
            context->OnObjectsSavedEnd();
        }
        CountFromHeader(*table, headerPosition);
        FillTrailer(*this, *table, encrypt.get(), complete ? 0 : lastXrefOffset_ - headerPosition);
        xrefOffset = out.GetSize();
        table->Write_Xref(out, context);
        WriteStartXref(out, xrefOffset - headerPosition);
        out.FlushPending();
        return true;
    };
    if (!write()) {
        if (!target.SeekTo(copied) || !target.SetEndOfFile())
            CORE_THROW(CBuffer_Exception, ECE_WriteFailed, "Flush buffer. Cannot write to the file");
        complete = true;
        write();
    }

    lastXrefOffset_ = xrefOffset;
    if (complete) {
        // The new section describes the whole file as written, counted from
        // its header like every section a later load reads; a full save's
        // output starts with its header and needs no repair.
        xref_ = std::move(table);
        xrefOffsets_.assign(1, xrefOffset);
        headerOffset_ = static_cast<int32_t>(headerPosition);
        headerPosition_ = static_cast<int32_t>(headerPosition);
        repaired_ = false;
    } else {
        xrefOffsets_.push_back(xrefOffset);
        xref_->Merge(*table);
    }
    if (!encrypt)
        xref_->Set_Encrypt(nullptr);
    writtenSecurity_ = std::move(security);
    if (context)
        context->OnWriteEnd();
    return true;
}

void SavePDFFileTo(PDFFile& file, const std::u16string& targetPath, SaveMode mode, ISaveContext* context)
{
    namespace fs = std::filesystem;
    std::string osTarget;
    if (!Common::ToOsPath(targetPath, osTarget))
        CORE_THROW(CFile_Exception, ECE_FileAccessFailed, "The target path names no file");
    const fs::path target(osTarget);
    std::string folder = target.parent_path().native();
    if (folder.empty())
        folder = ".";
    const std::string temporary = Common::MakeUniqueOsFileName("tmp", folder);

    struct RemoveOnFailure {
        std::string path;
        bool keep = false;
        ~RemoveOnFailure()
        {
            if (!keep)
                std::remove(path.c_str());
        }
    } guard{temporary};

    {
        Common::File output;
        if (!output.CreateOsPath(temporary))
            CORE_THROW(CFile_Exception, ECE_FileAccessFailed, "Cannot create the temporary file");
        const bool written = mode == SaveMode::Full ? file.Save(output, context) : file.SaveUpdate(output, context);
        if (!written)
            CORE_THROW(CFile_Exception, ECE_FileAccessFailed, "The file has no structure to save");
        output.Close();
    }
    // Readers are kept out while the file on disk and the store change.
    WriteLockGuard writer(file.GetWriterLock());
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error)
        CORE_THROW(CFile_Exception, ECE_FileAccessFailed, "Cannot replace the target file");
    guard.keep = true;
    // The table now describes the target: the file reads it from here on,
    // with the keys it was written with.
    file.KeepWrittenObjects();
    file.CommitSecurity();
    if (!file.ReopenForReading(targetPath))
        CORE_THROW(CFile_Exception, ECE_FileAccessFailed, "Cannot reopen the saved file");
}

void WriteEncryptionDictionary(CryptSystem& security, OutputBuffer& out, IPDFFile& file, CPDF_Xref_Table& xref)
{
    bool removeEncrypt = false;
    std::unique_ptr<PDFObjectDictionary> built = security.BuildEncryptionDictionary(removeEncrypt);
    if (!built) {
        if (removeEncrypt)
            xref.Set_Encrypt(nullptr);
        return;
    }
    xref.Set_Encrypt(nullptr);
    std::shared_ptr<PDFObject> dict(built.release());
    const std::shared_ptr<PDFObjectReference> reference = file.AddObject(dict);
    xref.Set_Encrypt(reference.get());
    xref.Set_Entry(int32_t(reference->GetNumber()), CPDF_Xref_Entry{out.GetSize(), reference->GetGeneration(), 1});
    PDFObjectIndirect(reference->GetNumber(), reference->GetGeneration(), dict).Save(out, true);
}

} // namespace Core
