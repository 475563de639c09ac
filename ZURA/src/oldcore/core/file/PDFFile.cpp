#include "file/PDFFile.h"

#include "base/Core_Exception.h"
#include "platform/IgnoreError.h"
#include "base/Lenient.h"
#include "file/ILoadContext.h"
#include "cos/InputBuffer.h"
#include "streams/FilterChain.h"
#include "cos/PDFObjectParser.h"
#include "file/PDFObjectStore.h"
#include "cos/PDFObject.h"
#include "cos/Token.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>

namespace Core {

namespace {

constexpr int32_t kBlockSize = 4096;
constexpr int64_t kTailSize = 65535;
constexpr char kStartxref[] = "startxref";
constexpr size_t kStartxrefLength = sizeof kStartxref - 1;

// Marks an object number as being resolved for the life of the guard.
class ResolvingGuard {
public:
    ResolvingGuard(std::vector<int32_t>& resolving, int32_t number) : resolving_(resolving)
    {
        resolving_.push_back(number);
    }
    ~ResolvingGuard() { resolving_.pop_back(); }
    ResolvingGuard(const ResolvingGuard&) = delete;
    ResolvingGuard& operator=(const ResolvingGuard&) = delete;

private:
    std::vector<int32_t>& resolving_;
};

} // namespace

PDFFile::PDFFile(FileWriterLock* writerLock)
    : ownWriterLock_(writerLock ? nullptr : std::make_unique<FileWriterLock>()),
      readerLock_(writerLock ? writerLock : ownWriterLock_.get())
{
}

PDFFile::~PDFFile()
{
    store_.reset();
    xref_.reset();
    security_.reset();
    Close();
}

PDFObject* PDFFile::GetNullObject()
{
    return SharedNullObject();
}

int64_t PDFFile::GetFileSize()
{
    int64_t size = 0;
    if (!GetSize(size))
        return 0;
    return size;
}

void PDFFile::LockRead()
{
    readerLock_.LockRead();
}

void PDFFile::UnlockRead()
{
    readerLock_.UnlockRead();
}

// ---------------------------------------------------------------------------
// Load

void PDFFile::Load(const std::u16string& path, ILoadContext* context)
{
    if (context && context->IsCancelled())
        return;
    Close();
    if (!Open(path, true)) {
        // A path that names nothing is told apart from a file that is there
        // but cannot be read (no permission, not a regular file, locked).
        std::string osPath;
        std::error_code error;
        if (Common::ToOsPath(path, osPath) && !std::filesystem::exists(osPath, error) && !error)
            CORE_THROW(CFile_Exception, ECE_FileAccessFailed, "File does not exist");
        CORE_THROW(CFile_Exception, ECE_FileAccessFailed, "File is blocked for reading");
    }
    if (context)
        context->OnXRefLoading();
    LoadStructure();
    if (context && context->IsCancelled())
        return;
    Create_Security_Handler();
    if (context)
        context->OnEncryptionLoading();
}

void PDFFile::LoadStructure()
{
    fileSize_ = GetFileSize();
    store_.reset();
    xref_.reset();
    unreadable_.clear();
    try {
        ReadHeader();
        xref_ = std::make_unique<CPDF_Xref_Table>();
        const int64_t startxref = FindStartXref(fileSize_);
        int64_t offset = startxref + headerOffset_;
        lastXrefOffset_ = offset;
        while (Load_One_Xref(offset)) {
        }
        CreateStore();
    } catch (const CFile_Level_Exception& error) {
        ReportDiagnostic(EDK_Damaged, -1, xrefOffsets_.empty() ? -1 : xrefOffsets_.back(),
            "the cross-reference sections cannot be read (" + DiagnosticMessage(error) + ")");
        store_.reset();
        xref_ = std::make_unique<CPDF_Xref_Table>();
        Load_All_Xrefs_Manually();
        CreateStore();
    }
}

void PDFFile::CreateStore()
{
    // The next new object must not take a number the table already holds,
    // whatever /Size says.
    int64_t next = std::max<int64_t>(xref_->Get_Size(), int64_t(xref_->Largest_Number()) + 1);
    next = std::max<int64_t>(next, 1);
    const auto first = static_cast<int32_t>(std::min<int64_t>(next, std::numeric_limits<int32_t>::max()));
    store_ = std::make_unique<PDFObjectStore>(first, &GetWriterLock());
    store_->ReserveLoaded(xref_->Size_Covering_Entries(), xref_->Get_Entries().size());
}

PDFObjectStore& PDFFile::Store()
{
    if (!store_)
        store_ = std::make_unique<PDFObjectStore>(1, &GetWriterLock());
    return *store_;
}

void PDFFile::ReadHeader()
{
    // Scan the whole file for "%PDF-"; junk may stand before it.
    headerPosition_ = 0;
    FileInputBuffer buffer(this, 0, kBlockSize);
    static constexpr char kHeader[] = "%PDF-";
    for (;;) {
        if (buffer.AtEnd())
            CORE_THROW(CFile_Exception, ECE_UnusableFile, "PDF header id missing");
        const int64_t start = buffer.GetPosition();
        if (buffer.GetChar() != '%')
            continue;
        size_t matched = 1;
        while (matched < 5 && !buffer.AtEnd() && buffer.Peek() == static_cast<uint8_t>(kHeader[matched])) {
            buffer.GetChar();
            ++matched;
        }
        if (matched < 5) {
            // Resume at the mismatching byte (it may itself start a header).
            continue;
        }
        if (start > std::numeric_limits<int32_t>::max())
            CORE_THROW(CFile_Exception, ECE_UnusableFile, "PDF header id missing");
        headerOffset_ = static_cast<int32_t>(start);
        headerPosition_ = headerOffset_;
        break;
    }
    const uint8_t major = buffer.GetChar();
    if (major < '0' || major > '9' || buffer.GetChar() != '.')
        CORE_THROW(CFile_Exception, ECE_UnusableFile, "PDF header id missing");
    int32_t minor = 0;
    if (!CToken::Load_Token_Int32(buffer, minor))
        CORE_THROW(CFile_Exception, ECE_UnusableFile, "PDF header id missing");
    majorVersion_ = static_cast<uint8_t>(major - '0');
    minorVersion_ = static_cast<uint8_t>(minor & 0xFF);
}

int64_t PDFFile::FindStartXref(int64_t fileSize)
{
    // Search backwards block by block; blocks overlap by the keyword's length
    // less one so that a keyword across a block boundary is found. The last
    // occurrence in the file wins.
    std::vector<uint8_t> block(static_cast<size_t>(std::min(fileSize, kTailSize)));
    int64_t end = fileSize;
    int64_t found = -1;
    while (end > 0 && found < 0) {
        const int64_t start = std::max<int64_t>(0, end - kTailSize);
        const int32_t count = static_cast<int32_t>(end - start);
        int32_t read = 0;
        if (!ReadAt(block.data(), count, start, read) || read != count)
            break;
        for (int64_t i = count - static_cast<int64_t>(kStartxrefLength); i >= 0; --i) {
            if (std::memcmp(block.data() + i, kStartxref, kStartxrefLength) == 0) {
                found = start + i;
                break;
            }
        }
        if (start == 0)
            break;
        end = start + static_cast<int64_t>(kStartxrefLength) - 1;
    }
    if (found < 0)
        CORE_THROW(CToken_Exception, ECE_EndOfData, "Buffer is empty");
    FileInputBuffer buffer(this, found + static_cast<int64_t>(kStartxrefLength), kBlockSize);
    int64_t value = 0;
    if (!CToken::Load_Token_Int(buffer, value))
        return 0;
    return value;
}

bool PDFFile::Load_One_Xref(int64_t& offset)
{
    // A section already read ends the chain: /Prev and /XRefStm loops are
    // followed once.
    if (std::find(xrefOffsets_.begin(), xrefOffsets_.end(), offset) != xrefOffsets_.end())
        return false;
    xrefOffsets_.push_back(offset);
    // The table keeps the last /Prev read: a section without one leaves it.
    const int64_t prevBefore = xref_->Get_Prev();
    FileInputBuffer buffer(this, offset, kBlockSize);

    if (CToken::Peek_Token_Kind(buffer, ETK_Keyword, EKW_xref)) {
        CToken::Load_Token(buffer);
        while (CToken::Peek_Token_Kind(buffer, ETK_Int)) {
            int32_t first = 0;
            int32_t count = 0;
            CToken::Load_Token_Int32(buffer, first);
            if (!CToken::Peek_Token_Kind(buffer, ETK_Int))
                CORE_THROW(CToken_Exception, ECE_NoXrefOrTrailer, "No find reference or trailer");
            CToken::Load_Token_Int32(buffer, count);
            xref_->Read_Subsection(buffer, first, count);
        }
        if (!CToken::Peek_Token_Kind(buffer, ETK_Keyword, EKW_trailer))
            CORE_THROW(CToken_Exception, ECE_NoXrefOrTrailer, "No find reference or trailer");
        Load_Trailer(buffer);
        if (int64_t stream = xref_->Get_XRefStm(); stream != 0) {
            // The hybrid file's stream section is read before /Prev is
            // followed; its offset is used as stored. A /XRefStm that names
            // no readable stream costs only the entries it would add.
            const int64_t prev = xref_->Get_Prev();
            try {
                Load_One_Xref(stream);
            } catch (const CFile_Level_Exception& error) {
                ReportDiagnostic(EDK_Damaged, -1, stream,
                    "/XRefStm names no cross-reference stream (" + DiagnosticMessage(error) + "); ignored");
                xref_->Set_Prev(prev);
            }
            xref_->Set_XRefStm(0);
        }
        xref_->Finish_Section();
    } else {
        int32_t number = 0;
        int32_t generation = 0;
        if (!CToken::Load_Token_Int32(buffer, number) || !CToken::Load_Token_Int32(buffer, generation)
            || !CToken::Check_Keyword(buffer, EKW_obj))
            CORE_THROW(CToken_Exception, ECE_UnexpectedToken, "Failed to load xref");
        // No object can be resolved while the sections are read: the parser
        // gets no file, and a /Length given as a reference is measured from
        // the data instead.
        PDFObjectParser parser(buffer, nullptr);
        std::unique_ptr<PDFObject> object =
            parser.Load_Object(static_cast<uint32_t>(number), static_cast<uint16_t>(generation));
        auto* stream = PDFObjectCast<PDFObjectStream>(object.get());
        if (!stream)
            CORE_THROW(CToken_Exception, ECE_UnexpectedToken, "Failed to load xref");
        if (!stream->IsLengthResolved())
            MeasureStreamLength(*stream);
        stream->SetObjectId(static_cast<uint32_t>(number), static_cast<uint16_t>(generation));
        xref_->Read_Xref_Stream(*stream, *this);
    }

    const int64_t prev = xref_->Get_Prev();
    if (prev == 0)
        return false;
    const int64_t next = headerOffset_ + prev;
    if (next == offset || std::find(xrefOffsets_.begin(), xrefOffsets_.end(), next) != xrefOffsets_.end()) {
        if (prev != prevBefore) {
            ReportDiagnostic(EDK_Repaired, -1, offset,
                "/Prev " + std::to_string(prev) + " leads back to a section already read; the chain ends here");
        }
        return false;
    }
    offset = next;
    return true;
}

void PDFFile::Load_Trailer(InputBuffer& buffer)
{
    if (!CToken::Check_Keyword(buffer, EKW_trailer))
        CORE_THROW(CTrailer_Exception, ECE_NoTrailer, "There is no trailer in file");
    std::unique_ptr<PDFObjectDictionary> trailer = ReadTrailerDictionary(buffer);
    xref_->Read_Trailer(*trailer);
}

std::unique_ptr<PDFObjectDictionary> PDFFile::ReadTrailerDictionary(InputBuffer& buffer)
{
    int kind = 0;
    try {
        CToken::Try_Load_Token(buffer, ETK_Any, false, kind);
    } catch (const CToken_Exception&) {
        platform::IgnoreError("no dictionary token: reported as a trailer that is not a dictionary");
        kind = 0;
    }
    if (kind != ETK_Dictionary_Begin)
        CORE_THROW(CTrailer_Exception, ECE_TrailerNotDictionary, "Dictionary");
    const int64_t start = buffer.GetPosition();
    try {
        return std::unique_ptr<PDFObjectDictionary>(Load_Dictionary(buffer, 0, 0));
    } catch (const CToken_Exception& error) {
        // One stray byte must not cost the trailer: read again what can be
        // read. The trailer names no object whose strings are encrypted.
        FileInputBuffer again(this, start, kBlockSize);
        PDFObjectParser parser(again, this);
        parser.SetLenient(true);
        std::unique_ptr<PDFObjectDictionary> trailer = parser.Load_Dictionary(0, 0);
        ReportDiagnostic(EDK_Repaired, -1, start,
            "trailer dictionary damaged (" + DiagnosticMessage(error) + "); read leniently");
        return trailer;
    }
}

// ---------------------------------------------------------------------------
// Object access

PDFObject* PDFFile::LoadObjByRef(const PDFObjectReference& reference)
{
    ReadLockGuard<PDFFile> reader(*this);
    std::lock_guard<std::recursive_mutex> parse(parseLock_);
    if (!store_ || !xref_ || reference.GetNumber() > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return GetNullObject();
    const auto number = static_cast<int32_t>(reference.GetNumber());
    if (auto found = store_->Find(number))
        return found->GetValue() ? found->GetValue().get() : GetNullObject();

    CPDF_Xref_Entry entry;
    bool known = xref_->Get_Entry(number, entry);
    if (!known && !scannedObjectStreams_.empty()) {
        // A repaired file: the object may be held by an object stream the
        // scan found.
        IndexScannedObjectStreams();
        known = xref_->Get_Entry(number, entry);
    }
    if (!known || (entry.kind != 1 && entry.kind != 2))
        return GetNullObject();
    if (std::find(resolving_.begin(), resolving_.end(), number) != resolving_.end()) {
        ++resolvingRefusals_;
        return GetNullObject();
    }
    // Already tried and reported: a damaged object reached by many
    // references is parsed once, not once per reference.
    if (unreadable_.count(number))
        return GetNullObject();
    const uint64_t refusalsBefore = resolvingRefusals_;
    ResolvingGuard guard(resolving_, number);
    std::string failure;
    PDFObject* value = GetNullObject();
    try {
        value = entry.kind == 1 ? ResolveFromFile(number, entry, failure) : ResolveFromObjectStream(number, entry);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // Nothing that goes wrong while reading one object escapes: the
        // caller gets the null object.
        failure = DiagnosticMessage(error);
    }
    // The shared null object stands only for what could not be read (a null
    // written in the file is an object of its own).
    if (value == GetNullObject()) {
        if (failure.empty())
            failure = entry.kind == 2 ? "cannot be read from object stream " + std::to_string(entry.offset)
                                      : "cannot be read";
        ReportDiagnostic(EDK_Damaged, number, entry.kind == 1 ? headerOffset_ + entry.offset : -1,
            failure + "; read as null");
        // A failure that met an object being resolved (a /Length or an
        // object stream leading back) may read another time: only the others
        // are kept.
        if (resolvingRefusals_ == refusalsBefore)
            unreadable_.insert(number);
    }
    return value;
}

PDFObject* PDFFile::ResolveFromFile(int32_t number, const CPDF_Xref_Entry& entry, std::string& failure)
{
    if (PDFObject* value = TryParseAtOffset(number, headerOffset_ + entry.offset, failure))
        return value;
    // Rebuild the table once per file and try again.
    if (!repairAttempted_)
        ReportDiagnostic(EDK_Damaged, number, headerOffset_ + entry.offset, failure + "; the table is rebuilt");
    ReadLeniently<CCore_Exception>({.sink = this,
                                       .what = "the scan that rebuilds the table failed",
                                       .outcome = "what it found is kept"},
        [&] { Load_All_Xrefs_Manually(); });
    CPDF_Xref_Entry retry;
    if (!xref_->Get_Entry(number, retry) || retry.kind != 1)
        return GetNullObject();
    if (PDFObject* value = TryParseAtOffset(number, headerOffset_ + retry.offset, failure))
        return value;
    return GetNullObject();
}

PDFObject* PDFFile::TryParseAtOffset(int32_t number, int64_t offset, std::string& failure)
{
    try {
        return ParseAtOffset(number, offset, false);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const CObjects_Exception& error) {
        // Another object, or none, at the offset: the table is wrong.
        failure = DiagnosticMessage(error);
        return nullptr;
    } catch (const std::exception& error) {
        failure = DiagnosticMessage(error);
    }
    // The object is where the table says but its syntax is damaged: keep
    // what can be read of it.
    try {
        PDFObject* value = ParseAtOffset(number, offset, true);
        ReportDiagnostic(EDK_Repaired, number, offset, failure + "; read leniently");
        return value;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        platform::IgnoreError("the caller reports the first failure and tries the rebuilt table");
        return nullptr;
    }
}

PDFObject* PDFFile::ParseAtOffset(int32_t number, int64_t offset, bool lenient)
{
    ++objectParses_;
    if (offset < 0 || offset >= fileSize_)
        CORE_THROW(CObjects_Exception, ECE_ObjectNumberMismatch, "Reference and object number mismatch");
    FileInputBuffer buffer(this, offset, kBlockSize);
    int32_t found = 0;
    if (!CToken::Load_Token_Int32(buffer, found) || found != number)
        CORE_THROW(CObjects_Exception, ECE_ObjectNumberMismatch, "Reference and object number mismatch");
    std::shared_ptr<PDFObjectIndirect> indirect = LoadIndirectObject(buffer, number, lenient);
    return indirect && indirect->GetValue() ? indirect->GetValue().get() : GetNullObject();
}

PDFObject* PDFFile::ResolveFromObjectStream(int32_t number, const CPDF_Xref_Entry& entry)
{
    if (entry.offset <= 0 || entry.offset > std::numeric_limits<int32_t>::max())
        return GetNullObject();
    // Held for the parse: parsing may decode other streams and push this one
    // out of the cache.
    const auto streamNumber = static_cast<int32_t>(entry.offset);
    const std::shared_ptr<const ObjectStreamCache::Entry> decoded = DecodedObjectStream(streamNumber);
    if (!decoded)
        return GetNullObject();
    PDFObject* value = LoadFromObjectStream(*decoded, number);
    if (value != GetNullObject())
        objectStreams_.ObjectRead(streamNumber);
    return value;
}

std::shared_ptr<const ObjectStreamCache::Entry> PDFFile::DecodedObjectStream(int32_t streamNumber)
{
    auto* stream =
        PDFObjectCast<PDFObjectStream>(LoadObjByRef(PDFObjectReference(static_cast<uint32_t>(streamNumber), 0)));
    const std::shared_ptr<PDFObjectIndirect> indirect = stream ? store_->Find(streamNumber) : nullptr;
    if (!indirect || indirect->GetValue().get() != stream)
        return nullptr;
    if (auto cached = objectStreams_.Find(streamNumber, stream))
        return cached;

    // The decoded bytes move into the cache; the stream object keeps no
    // copy, unless it held its data before (a reader of the stream itself)
    // or has no file to read it again from.
    const bool keepData =
        stream->IsMemoryResident() || stream->GetDataOffset() == 0 || stream->GetLoadState() == ESLS_Decoded;
    struct ReleaseData {
        PDFObjectStream& stream;
        bool keep;
        ~ReleaseData()
        {
            if (!keep)
                stream.FreeData();
        }
    } release{*stream, keepData};

    ObjectStreamCache::Entry fresh;
    fresh.source = indirect->GetValue();
    // A stream that cannot be decoded is entered too: its objects fail at
    // once, without decoding it again for each of them.
    if (Decode_Stream(*stream)) {
        fresh.decoded = true;
        fresh.length = stream->GetDataLength();
        if (keepData) {
            if (fresh.length > 0) {
                fresh.data = std::make_unique<uint8_t[]>(static_cast<size_t>(fresh.length));
                std::memcpy(fresh.data.get(), stream->GetData(), static_cast<size_t>(fresh.length));
            }
        } else {
            fresh.data = stream->TakeData();
        }
        fresh.first = GetIntegerValue(PDFObjectCast<PDFObjectInt>(stream->GetEntry("First")));
        fresh.IndexPairs(GetIntegerValue(PDFObjectCast<PDFObjectInt>(stream->GetEntry("N"))),
            {.sink = this,
                .what = "an object stream's index cannot be read to its end",
                .outcome = "the objects after the damage are not found",
                .object = streamNumber});
    }
    return objectStreams_.Insert(streamNumber, std::move(fresh));
}

PDFObject* PDFFile::LoadFromObjectStream(const ObjectStreamCache::Entry& decoded, int32_t number)
{
    const auto found = decoded.offsets.find(number);
    if (!decoded.decoded || found == decoded.offsets.end() || decoded.first < 0 || found->second < 0)
        return GetNullObject();
    const int64_t position = decoded.first + found->second;
    if (position >= decoded.length)
        return GetNullObject();

    // A buffer over the object's own bytes: it starts where the object does.
    MemoryInputBuffer objectBuffer(decoded.data.get() + position, static_cast<int32_t>(decoded.length - position),
        MemoryInputBuffer::Borrowed{});
    PDFObjectParser parser(objectBuffer, this);
    std::unique_ptr<PDFObject> value = parser.Load_Object(0, 0);
    // A stream cannot live inside an object stream (its data offset would
    // point into the decoded bytes, not into the file).
    if (!value || value->GetType() == EPOT_Stream)
        return GetNullObject();
    auto indirect = store_->EnterLoaded(number, 0, ShareObject(std::move(value)));
    return indirect->GetValue().get();
}

// Changes of the store are made as a reader: the group of readers holds the
// writer lock, so no save replaces the file meanwhile, and the parse lock
// keeps the change apart from objects being read on other threads.
std::shared_ptr<PDFObjectReference> PDFFile::AddObject(std::shared_ptr<PDFObject> object)
{
    ReadLockGuard<PDFFile> reader(*this);
    std::lock_guard<std::recursive_mutex> parse(parseLock_);
    return Store().AddObject(std::move(object));
}

void PDFFile::UpdateObject(int32_t number, std::shared_ptr<PDFObject> object)
{
    ReadLockGuard<PDFFile> reader(*this);
    std::lock_guard<std::recursive_mutex> parse(parseLock_);
    ForgetUnreadable(number);
    Store().UpdateObject(number, std::move(object));
}

void PDFFile::ForgetUnreadable(int32_t number)
{
    unreadable_.erase(number);
    // The objects an object stream holds read from its new value too.
    if (!xref_)
        return;
    for (auto it = unreadable_.begin(); it != unreadable_.end();) {
        CPDF_Xref_Entry entry;
        if (xref_->Get_Entry(*it, entry) && entry.kind == 2 && entry.offset == number)
            it = unreadable_.erase(it);
        else
            ++it;
    }
}

void PDFFile::MarkObjectChanged(int32_t number)
{
    ReadLockGuard<PDFFile> reader(*this);
    std::lock_guard<std::recursive_mutex> parse(parseLock_);
    if (store_)
        store_->MarkObjectChanged(number);
}

bool PDFFile::ObjectExists(const PDFObjectReference& reference)
{
    ReadLockGuard<PDFFile> reader(*this);
    std::lock_guard<std::recursive_mutex> parse(parseLock_);
    if (reference.GetNumber() > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return false;
    const auto number = static_cast<int32_t>(reference.GetNumber());
    return (store_ && store_->Contains(number)) || (xref_ && xref_->Has_Entry(number));
}

bool PDFFile::Get_Xref_Entry(const PDFObjectReference& reference, CPDF_Xref_Entry& entry)
{
    if (!xref_ || reference.GetNumber() > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return false;
    return xref_->Get_Entry(static_cast<int32_t>(reference.GetNumber()), entry);
}

std::vector<int64_t> PDFFile::Get_Xref_Offsets() const
{
    return xrefOffsets_;
}

void PDFFile::SetObjectStreamCacheLimit(size_t bytes)
{
    std::lock_guard<std::recursive_mutex> parse(parseLock_);
    objectStreams_.SetByteLimit(bytes);
}

void PDFFile::Clear_Store()
{
    std::lock_guard<std::recursive_mutex> parse(parseLock_);
    if (store_)
        store_->Clear();
    objectStreams_.Clear();
    unreadable_.clear();
}

const PDFDiagnostics& PDFFile::GetDiagnostics() const
{
    if (diagnosticsReadHook_ && !inDiagnosticsReadHook_) {
        inDiagnosticsReadHook_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{inDiagnosticsReadHook_};
        diagnosticsReadHook_();
    }
    return diagnostics_;
}

void PDFFile::ReportDiagnostic(DiagnosticKind kind, int64_t object, int64_t offset, const std::string& text)
{
    diagnostics_.Add(kind, object, offset, text);
}

// ---------------------------------------------------------------------------
// Stream data

void PDFFile::ResolveStreamLength(PDFObjectStream& stream)
{
    if (stream.IsLengthResolved() || !stream.GetLengthReference())
        return;
    stream.SetResolvedLengthFrom(LoadObjByRef(*stream.GetLengthReference()));
}

bool PDFFile::Read_Stream_Data(PDFObjectStream& stream)
{
    if (stream.GetDataOffset() == 0)
        return false;
    ReadLockGuard<PDFFile> reader(*this);
    std::lock_guard<std::recursive_mutex> parse(parseLock_);
    if (!stream.IsMemoryResident())
        stream.FreeData();
    ResolveStreamLength(stream);
    const int64_t length = stream.GetDeclaredLength();
    const int64_t offset = stream.GetDataOffset();
    if (length <= 0) {
        stream.SetData(std::unique_ptr<uint8_t[]>(), 0);
        stream.SetLoadState(ESLS_Raw);
        return length == 0;
    }
    // /Length is checked against the bytes the file holds before anything
    // is allocated: a length beyond the end is a short read.
    if (offset < 0 || offset >= fileSize_ || length > fileSize_ - offset)
        return false;
    auto data = std::make_unique<uint8_t[]>(static_cast<size_t>(length));
    int32_t read = 0;
    if (!ReadAt(data.get(), static_cast<int32_t>(length), offset, read) || read != length)
        return false;
    stream.SetData(std::move(data), static_cast<int32_t>(length));
    stream.SetLoadState(ESLS_Raw);
    return true;
}

bool PDFFile::Decode_Stream(PDFObjectStream& stream)
{
    ReadLockGuard<PDFFile> reader(*this);
    std::lock_guard<std::recursive_mutex> parse(parseLock_);
    switch (stream.GetLoadState()) {
    case ESLS_NotRead:
        if (!Read_Stream_Data(stream))
            return false;
        [[fallthrough]];
    case ESLS_Raw:
        if (!DecryptStreamData(stream))
            return false;
        [[fallthrough]];
    case ESLS_Decrypted: return DecodeStreamFilters(stream, this, nullptr);
    case ESLS_Decoded: return true;
    default: return false;
    }
}

bool PDFFile::Decrypt_Stream(PDFObjectStream& stream)
{
    ReadLockGuard<PDFFile> reader(*this);
    std::lock_guard<std::recursive_mutex> parse(parseLock_);
    switch (stream.GetLoadState()) {
    case ESLS_Decoded:
    case ESLS_NotRead:
        if (!Read_Stream_Data(stream))
            return false;
        return DecryptStreamData(stream);
    case ESLS_Raw: return DecryptStreamData(stream);
    case ESLS_Decrypted: return true;
    default: return false;
    }
}

PDFObjectStream* PDFFile::Load_Source_Stream(const PDFObjectReference& reference)
{
    auto* stream = PDFObjectCast<PDFObjectStream>(LoadObjByRef(reference));
    if (!stream)
        CORE_THROW(CObjects_Exception, ECE_UnexpectedReference, "Reference");
    Decode_Stream(*stream);
    return stream;
}

PDFObjectStream* PDFFile::Load_Decrypt_Stream(const PDFObjectReference& reference)
{
    auto* stream = PDFObjectCast<PDFObjectStream>(LoadObjByRef(reference));
    if (!stream)
        CORE_THROW(CObjects_Exception, ECE_UnexpectedReference, "Reference");
    Decrypt_Stream(*stream);
    return stream;
}

} // namespace Core
