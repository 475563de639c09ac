// Core::PDFFile: one open PDF file.
//
// Load finds the header and the newest cross-reference section, reads the
// chain of sections and trailers into a CPDF_Xref_Table, and falls back once
// to rebuilding the table by scanning the whole file when the structure
// cannot be read. Objects are parsed lazily: LoadObjByRef parses an object
// the first time it is asked for and keeps it in the object store. A missing
// or unreadable object resolves to one shared null object, never an error.
//
//   Core::PDFFile file;
//   file.Load(u"in.pdf", nullptr);                 // core exception on failure
//   const Core::CPDF_Xref_Table& table = *file.Get_Xref_Table();
//   Core::PDFObjectReference ref(5, 0);
//   Core::PDFObject* value = file.LoadObjByRef(ref);  // owned by the file
//
// Locking: readers call LockRead/UnlockRead (or hold a ReadLockGuard);
// LoadObjByRef takes the reader lock itself.
#pragma once

#include "file/PDF_Xref_Table.h"
#include "file/ObjectStreamCache.h"
#include "base/PDFDiagnostics.h"
#include "base/File.h"
#include "base/FileReaderLock.h"
#include "cos/IPDFFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class ILoadContext;
class ISaveContext;
class CryptSystem;

namespace Core {

class CToken;
class InputBuffer;
class OutputBuffer;
class PDFObject;
class PDFObjectArray;
class PDFObjectDictionary;
class PDFObjectIndirect;
class PDFObjectReference;
class PDFObjectStream;
class PDFObjectStore;
class PDFObjectString;

class PDFFile : public Common::File, public IPDFFile {
public:
    // writerLock: the document's writer lock, held for the readers as a
    // group. Null gives the file a lock of its own.
    explicit PDFFile(FileWriterLock* writerLock = nullptr);
    ~PDFFile() override;

    // Opens and reads the file's structure. Failures are core exceptions:
    // CFile_Exception ECE_FileAccessFailed when the file cannot be opened, the repair scan's
    // errors when neither the structure nor the scan yields a table.
    void Load(const std::u16string& path, ILoadContext* context);

    void LockRead();
    void UnlockRead();
    // The lock a writer takes to keep the readers out (the document's).
    FileWriterLock& GetWriterLock() { return *readerLock_.GetWriterLock(); }

    // --- Object access (never throws parse errors) ---------------------
    // The value of the indirect object; the shared null object when it is
    // missing or unreadable after one repair of the table and one retry.
    PDFObject* LoadObjByRef(const PDFObjectReference& reference) override;
    std::shared_ptr<PDFObjectReference> AddObject(std::shared_ptr<PDFObject> object) override;
    void UpdateObject(int32_t number, std::shared_ptr<PDFObject> object) override;
    void MarkObjectChanged(int32_t number);
    bool ObjectExists(const PDFObjectReference& reference);
    bool Get_Xref_Entry(const PDFObjectReference& reference, CPDF_Xref_Entry& entry);
    std::vector<int64_t> Get_Xref_Offsets() const;
    // Forgets every object read or changed; called with the writer lock held.
    void Clear_Store();
    // After the file on disk was replaced by what the last Save or
    // SaveUpdate wrote (writer lock held): the objects written from the
    // store stay loaded, as they now stand in that file, the data of the
    // written streams pointing at its new place; every other object and the
    // decoded object streams are forgotten. Without such a save behind it,
    // the same as Clear_Store.
    void KeepWrittenObjects();
    // After the document replaced the file on disk: reads come from the
    // file at path from now on (its size bounding them, its header giving
    // the base of its offsets). False when it cannot be opened.
    bool ReopenForReading(const std::u16string& path);

    // The one null object returned for every missing object. Never delete.
    static PDFObject* GetNullObject();

    // --- Stream data -------------------------------------------------------
    bool Read_Stream_Data(PDFObjectStream& stream);
    bool Decrypt_Stream(PDFObjectStream& stream);
    bool Decode_Stream(PDFObjectStream& stream) override;
    PDFObjectStream* Load_Source_Stream(const PDFObjectReference& reference);
    PDFObjectStream* Load_Decrypt_Stream(const PDFObjectReference& reference);
    // Writes the stream's decoded content to a file at `path`, which is
    // replaced only when the whole content was written. False when the data
    // cannot be read or decoded, or the file cannot be written.
    bool Save_Stream_To_File(PDFObjectStream& stream, const std::u16string& path);

    // --- Parsing from a buffer positioned at the object ----------------
    std::shared_ptr<PDFObjectIndirect> Load_Indirect_Object(InputBuffer& buffer, int32_t number);
    PDFObject* Get_Obj_From_Token(InputBuffer& buffer, std::unique_ptr<CToken> token, int32_t number,
        int32_t generation, const std::string& key);
    PDFObjectDictionary* Load_Dictionary(InputBuffer& buffer, int32_t number, int32_t generation);
    PDFObjectArray* Load_Array(InputBuffer& buffer, int32_t number, int32_t generation);
    PDFObjectStream* Load_Stream_Description(InputBuffer& buffer, PDFObjectDictionary* dictionary);
    void Load_Trailer(InputBuffer& buffer);
    bool Load_One_Xref(int64_t& offset);

    // --- Repair ------------------------------------------------------------
    void Load_All_Xrefs_Manually();
    // After a repair: the number of an object that is a catalog (/Type
    // /Catalog), for a file whose trailers name none; the last one in the
    // file, looking into the object streams the scan found when no object of
    // the file itself is one. 0 when there is none.
    int32_t FindCatalog();

    // --- Saving (PDFFileSaver.cpp) -----------------------------------
    // Save writes a complete new file into an empty target open for
    // writing; SaveUpdate copies the file as loaded into the target and
    // appends an update with the changed objects. Both write a classic
    // cross-reference section; afterwards the table describes the target.
    // Failures are core exceptions (CCore_Exception ECE_SaveCancelled "Abort save thread"
    // when the context cancels, buffer exceptions for failed writes).
    bool Save(Common::File& target, ISaveContext* context);
    bool SaveUpdate(Common::File& target, ISaveContext* context);
    // Writes the objects reachable from start (see PDFFileSaver.h).
    void SaveIndirects(const PDFObjectReference& start, OutputBuffer& out, CPDF_Xref_Table& newTable, bool incremental,
        ISaveContext* context);
    // What a Save or SaveUpdate wrote of the store, for KeepWrittenObjects:
    // the numbers of the objects written as they stand (none holding a
    // signature placeholder, whose bytes are filled in the file afterwards),
    // and each written stream as written (its data offset in the output, its
    // /Length, its filters).
    struct WrittenObjects {
        std::vector<int32_t> numbers;
        std::vector<std::pair<int32_t, std::shared_ptr<PDFObjectStream>>> streams;
    };
    // Gives the trailer an /ID when it has none; answers the security
    // handler that encrypts the output (null: none).
    std::shared_ptr<CryptSystem> Ensure_Document_Id(ISaveContext* context = nullptr);
    // Once the file reads what its last Save or SaveUpdate wrote: the
    // security that output carries becomes the file's own (pending settings
    // become current, a handler made for a new /ID replaces the old one),
    // so that reading and the next save use the keys of the file on disk.
    void CommitSecurity();

    // --- Security ------------------------------------------------------------
    // Builds the security handler from the table's /Encrypt and /ID.
    void Create_Security_Handler();
    // True when the trailer names an encryption dictionary.
    bool IsEncrypted() const;
    // Opens an encrypted file with a password (the empty password first).
    // True for a file that is not encrypted.
    bool Authenticate(const std::u16string& password);
    std::shared_ptr<CryptSystem> GetSecurityHandler() const { return security_; }
    // Decrypts a string of the indirect object (number, generation); strings
    // of number 0 (in object streams, in trailers) are left as read.
    void DecryptString(PDFObjectString& string, uint32_t number, uint16_t generation) override;

    // --- Diagnostics -------------------------------------------------------
    // What the reader survived while this file was open (errors swallowed,
    // repairs made), bounded. The reading hook runs first.
    const PDFDiagnostics& GetDiagnostics() const;
    // Runs before the diagnostics are read (not again while it runs): the
    // document reads some parts only when first asked and reads the rest
    // there, so that the list holds every finding of a whole read.
    void SetDiagnosticsReadHook(std::function<void()> hook) { diagnosticsReadHook_ = std::move(hook); }
    void ReportDiagnostic(DiagnosticKind kind, int64_t object, int64_t offset, const std::string& text) override;

    // --- State -----------------------------------------------------------
    const CPDF_Xref_Table* Get_Xref_Table() const { return xref_.get(); }
    CPDF_Xref_Table* Get_Xref_Table() { return xref_.get(); }
    PDFObjectStore* GetObjectStore() { return store_.get(); }
    uint8_t GetMajorVersion() const { return majorVersion_; }
    uint8_t GetMinorVersion() const { return minorVersion_; }
    // The version the next written file states in its header.
    void SetVersion(uint8_t major, uint8_t minor)
    {
        majorVersion_ = major;
        minorVersion_ = minor;
    }
    bool IsRepaired() const { return repaired_; }
    // How many times an object stream was decoded to read objects from it.
    size_t GetObjectStreamDecodeCount() const { return objectStreams_.GetDecodeCount(); }
    // How many times the bytes of an object were parsed where the table
    // places it in the file (each try counts: strict, lenient, after a
    // repair).
    size_t GetObjectParseCount() const { return objectParses_; }
    // Bytes of decoded object streams kept besides the newest one.
    void SetObjectStreamCacheLimit(size_t bytes);
    int32_t GetHeaderOffset() const { return headerOffset_; }
    int64_t GetLastXrefOffset() const { return lastXrefOffset_; }
    void SetLastXrefOffset(int64_t offset) { lastXrefOffset_ = offset; }
    // Where the sections the table describes lie and how their offsets
    // count. A save sets it for the file it wrote; a copy saved elsewhere
    // puts back that of the file still being read.
    struct SectionState {
        int64_t lastXrefOffset = 0;
        std::vector<int64_t> xrefOffsets;
        int32_t headerOffset = 0;
        int32_t headerPosition = 0;
        bool repaired = false;
    };
    SectionState GetSectionState() const
    {
        return {lastXrefOffset_, xrefOffsets_, headerOffset_, headerPosition_, repaired_};
    }
    void SetSectionState(const SectionState& state)
    {
        // The file reads what it read before: nothing written is kept.
        written_.reset();
        lastXrefOffset_ = state.lastXrefOffset;
        xrefOffsets_ = state.xrefOffsets;
        headerOffset_ = state.headerOffset;
        headerPosition_ = state.headerPosition;
        repaired_ = state.repaired;
    }
    int64_t GetFileSize();

private:
    void LoadStructure();
    void ReadHeader();
    // The sections read at load time can be followed by other readers: the
    // table was not rebuilt by the scan and every section lies where the
    // chain said. An update of a file where this fails carries a complete
    // table of its own (PDFFileSaver.cpp).
    bool SectionChainIsSound();
    // The one body of Save (incremental false) and SaveUpdate (true).
    bool WriteTo(Common::File& target, ISaveContext* context, bool incremental);
    void WriteHeader(Common::File& target, ISaveContext* context);
    int64_t FindStartXref(int64_t fileSize);
    void CreateStore();
    // The store, created empty when the file has none yet.
    PDFObjectStore& Store();
    PDFObject* ResolveFromFile(int32_t number, const CPDF_Xref_Entry& entry, std::string& failure);
    // Strict, then lenient when the object is where the table says; null
    // (failure saying why) when neither reads it.
    PDFObject* TryParseAtOffset(int32_t number, int64_t offset, std::string& failure);
    PDFObject* ParseAtOffset(int32_t number, int64_t offset, bool lenient);
    std::shared_ptr<PDFObjectIndirect> LoadIndirectObject(InputBuffer& buffer, int32_t number, bool lenient);
    // After "trailer": the dictionary, read leniently when it is damaged.
    std::unique_ptr<PDFObjectDictionary> ReadTrailerDictionary(InputBuffer& buffer);
    // Takes /Root, /Info, /Encrypt and /ID of a trailer over the table's.
    void TakeTrailerValues(const PDFObjectDictionary& trailer);
    // The repair scan's look at the object whose header ends at position:
    // notes catalogs, object streams and cross-reference stream trailers;
    // answers where the data of a stream ends when "endstream" follows it
    // there (-1 otherwise).
    int64_t LookIntoScannedObject(int32_t number, int64_t position,
        std::unique_ptr<PDFObjectDictionary>& xrefStreamTrailer);
    // Enters the objects held by the object streams the repair scan found,
    // once, for numbers the table does not know otherwise.
    void IndexScannedObjectStreams();
    PDFObject* ResolveFromObjectStream(int32_t number, const CPDF_Xref_Entry& entry);
    // An object given a new value: it, and the objects it holds when it is
    // an object stream, may read now.
    void ForgetUnreadable(int32_t number);
    std::shared_ptr<const ObjectStreamCache::Entry> DecodedObjectStream(int32_t streamNumber);
    PDFObject* LoadFromObjectStream(const ObjectStreamCache::Entry& decoded, int32_t number);
    bool DecryptStreamData(PDFObjectStream& stream);
    void ResolveStreamLength(PDFObjectStream& stream);
    void MeasureStreamLength(PDFObjectStream& stream);

    uint8_t majorVersion_ = 0;
    uint8_t minorVersion_ = 0;
    std::unique_ptr<CPDF_Xref_Table> xref_;
    bool repaired_ = false;
    bool repairAttempted_ = false;
    int64_t lastXrefOffset_ = 0;
    std::unique_ptr<PDFObjectStore> store_;
    // Added to every offset read from the file; 0 once a scan rebuilt the
    // table with offsets from the start of the file.
    int32_t headerOffset_ = 0;
    // Where "%PDF-" stands: the offsets of a written update count from
    // here, as other readers count them, whether or not a scan ran.
    int32_t headerPosition_ = 0;
    std::vector<int64_t> xrefOffsets_;
    std::shared_ptr<CryptSystem> security_;
    PDFDiagnostics diagnostics_;
    std::function<void()> diagnosticsReadHook_;
    mutable bool inDiagnosticsReadHook_ = false;
    // Set while an incremental update creates the /ID.
    bool savingUpdate_ = false;
    // The handler that encrypted the last written output, until committed.
    std::shared_ptr<CryptSystem> writtenSecurity_;
    // What the last Save or SaveUpdate wrote of the store.
    std::unique_ptr<WrittenObjects> written_;

    std::unique_ptr<FileWriterLock> ownWriterLock_;
    FileReaderLock readerLock_;
    // Serialises parsing from the file and the store's maps; re-entrant so
    // that a parse may resolve a /Length reference or an object stream.
    std::recursive_mutex parseLock_;
    // Objects whose parse is under way: a request for one of them again (a
    // stream whose /Length refers to itself, an object stream inside itself)
    // resolves to null instead of recursing for ever.
    // They nest (an object stream, the /Length of a stream), rarely deeper
    // than a few: the innermost is last.
    std::vector<int32_t> resolving_;
    // Requests refused because the object was already being resolved: a
    // lookup that saw one may have failed only for that.
    uint64_t resolvingRefusals_ = 0;
    // Objects of this file that could not be read (after the repair and the
    // retry): later lookups answer null at once instead of parsing them
    // again. Forgotten for an object given a new value, and altogether when
    // the table or the file read changes. Under the parse lock.
    std::unordered_set<int32_t> unreadable_;
    size_t objectParses_ = 0;
    // Decoded object streams, under the parse lock.
    ObjectStreamCache objectStreams_;
    // What the repair scan found: object streams not yet looked into, the
    // last catalog among the file's own objects, and catalogs among the
    // objects of object streams.
    std::vector<int32_t> scannedObjectStreams_;
    int32_t scannedCatalog_ = 0;
    std::vector<int32_t> catalogCandidates_;
    // File size at load time; bounds every length read from the file.
    int64_t fileSize_ = 0;
};

// Decodes the data of a stream whose only filter is FlateDecode straight from
// the PDF file into the file at `outputPath` (/DecodeParms and encryption are
// not applied). The bytes go to a temporary file beside the target, which
// replaces the target only when the decode succeeded, so a failure leaves an
// existing file untouched. False for any other filter chain.
bool DecodeFlateStreamToFile(const PDFObjectStream& stream, PDFFile& file, const std::u16string& outputPath);

} // namespace Core
