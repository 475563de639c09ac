// Rebuilding the cross-reference table by scanning the whole file: every
// object header "N G obj" becomes an entry at the offset of N, and every
// "trailer" dictionary is read. An object ends at its "endobj"; one that
// lost it ends where the next header or trailer begins, so that one damaged
// object never costs the objects after it. Dictionaries are looked into on
// the way: a stream whose /Length ends at "endstream" is skipped whole (its
// data cannot fake a header), object streams are noted so that the objects
// they hold can be found, and so are the catalog and the dictionaries of
// cross-reference streams, for a file whose trailers name no catalog.
#include "file/PDFFile.h"

#include "platform/IgnoreError.h"
#include "base/Limits.h"
#include "base/Core_Exception.h"
#include "cos/InputBuffer.h"
#include "cos/PDFObjectParser.h"
#include "cos/Token.h"
#include "file/PDFObjectStore.h"
#include "cos/PDFObject.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace Core {

namespace {

constexpr int32_t kScanBlock = 4096;
// Dictionaries are usually small: a smaller block for looking into them.
constexpr int32_t kLookBlock = 1024;

bool IsDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// Reads "N G obj" at the cursor. Tokenizer errors count as no header.
bool ReadObjectHeader(InputBuffer& buffer, int64_t& number, int64_t& generation)
{
    try {
        return CToken::Load_Token_Int(buffer, number) && CToken::Load_Token_Int(buffer, generation)
            && CToken::Check_Keyword(buffer, EKW_obj);
    } catch (const CCore_Exception&) {
        platform::IgnoreError("the scan goes on past bytes that are no object header");
        return false;
    }
}

// The last bytes the search for an object's end has read.
class RecentBytes {
public:
    void Push(uint8_t c) { bytes_[count_++ % kSize] = c; }
    // The byte `distance` places before the last one (0: the last).
    int At(uint64_t distance) const
    {
        return distance < std::min<uint64_t>(count_, kSize) ? bytes_[(count_ - 1 - distance) % kSize] : -1;
    }
    bool EndsWith(const char* word) const
    {
        const uint64_t length = std::strlen(word);
        for (uint64_t i = 0; i < length; ++i) {
            if (At(length - 1 - i) != static_cast<uint8_t>(word[i]))
                return false;
        }
        return true;
    }
    // How many bytes before the last `skip` ones form "N G " (digits, white
    // space, digits, optional white space) after a delimiter or the start;
    // 0 when they do not.
    uint64_t HeaderLength(uint64_t skip) const
    {
        uint64_t i = skip;
        auto run = [&](bool (*test)(uint8_t), uint64_t most) {
            uint64_t n = 0;
            while (n < most && At(i) >= 0 && test(static_cast<uint8_t>(At(i)))) {
                ++i;
                ++n;
            }
            return n;
        };
        run(CToken::Is_White, 4);
        if (run(IsDigit, 5) == 0 || run(CToken::Is_White, 4) == 0 || run(IsDigit, 10) == 0)
            return 0;
        if (At(i) >= 0 && !CToken::Is_White(static_cast<uint8_t>(At(i)))
            && !CToken::Is_Delimiter(static_cast<uint8_t>(At(i))))
            return 0;
        return i - skip;
    }

private:
    static constexpr uint64_t kSize = 64;
    uint8_t bytes_[kSize] = {};
    uint64_t count_ = 0;
};

enum class ObjectEnd { Endobj, Next, DataEnd };

// Reads on to the end of an object: its "endobj", or (when that was lost)
// the next object header or a "trailer" at the start of a line, whose
// position goes to next.
ObjectEnd FindObjectEnd(InputBuffer& buffer, int64_t& next)
{
    RecentBytes recent;
    for (;;) {
        const uint8_t c = buffer.Peek();
        if (buffer.AtEnd())
            return ObjectEnd::DataEnd;
        buffer.GetChar();
        recent.Push(c);
        if (c == 'r' && recent.EndsWith("trailer") && (recent.At(7) == '\r' || recent.At(7) == '\n')) {
            next = buffer.GetPosition() - 7;
            return ObjectEnd::Next;
        }
        if (c != 'j' || !recent.EndsWith("obj"))
            continue;
        if (recent.EndsWith("endobj"))
            return ObjectEnd::Endobj;
        const uint8_t after = buffer.Peek();
        if (!buffer.AtEnd() && !CToken::Is_White(after) && !CToken::Is_Delimiter(after))
            continue;
        if (const uint64_t header = recent.HeaderLength(3)) {
            next = buffer.GetPosition() - 3 - static_cast<int64_t>(header);
            return ObjectEnd::Next;
        }
    }
}

// The /Type name of a dictionary or a stream; empty for anything else.
std::string TypeOf(const PDFObject* value)
{
    const PDFObject* type = nullptr;
    if (const auto* dictionary = PDFObjectCast<PDFObjectDictionary>(value))
        type = dictionary->Get("Type");
    else if (const auto* stream = PDFObjectCast<PDFObjectStream>(value))
        type = stream->GetEntry("Type");
    const auto* name = PDFObjectCast<PDFObjectName>(type);
    return name ? name->GetValue() : std::string();
}

// The (object number, offset) pairs at the start of decoded object stream
// data; every pair read consumes bytes, so /N is bounded by the data.
std::vector<std::pair<int64_t, int64_t>> ReadObjectStreamPairs(const std::string& data, int64_t count)
{
    std::vector<std::pair<int64_t, int64_t>> pairs;
    MemoryInputBuffer buffer(data.data(), static_cast<int32_t>(data.size()));
    for (int64_t i = 0; i < count && !buffer.AtEnd(); ++i) {
        int64_t number = 0;
        int64_t offset = 0;
        try {
            if (!CToken::Load_Token_Int(buffer, number) || !CToken::Load_Token_Int(buffer, offset))
                break;
        } catch (const CCore_Exception&) {
            platform::IgnoreError("the pairs end where the data cannot be read");
            break;
        }
        pairs.emplace_back(number, offset);
    }
    return pairs;
}

// Moves a scanning buffer forward to an absolute position.
void MoveTo(std::unique_ptr<FileInputBuffer>& buffer, Common::File* file, int64_t position)
{
    const int64_t blockStart = buffer->GetPosition() - buffer->GetOffset();
    if (position >= blockStart && position < blockStart + buffer->GetLength())
        buffer->SetOffset(position - blockStart);
    else
        buffer = std::make_unique<FileInputBuffer>(file, position, kScanBlock);
}

} // namespace

void PDFFile::Load_All_Xrefs_Manually()
{
    if (repaired_ || repairAttempted_)
        return;
    // One scan per file, even when it fails: every later failed lookup would
    // otherwise pay for another full scan.
    repairAttempted_ = true;
    // Objects that failed with the old table may read with the new one.
    unreadable_.clear();
    if (!xref_)
        xref_ = std::make_unique<CPDF_Xref_Table>();
    // A table that is already in use keeps its trailer values; a fresh one
    // takes them from the last trailer in the file, the newest in an
    // incrementally updated file.
    const bool freshTable = xref_->Get_Entries().empty() && !xref_->Get_Root();
    headerOffset_ = 0;
    if (fileSize_ == 0)
        fileSize_ = GetFileSize();
    scannedObjectStreams_.clear();
    scannedCatalog_ = 0;
    std::unique_ptr<PDFObjectDictionary> xrefStreamTrailer;
    bool trailerSeen = false;
    int32_t found = 0;

    auto buffer = std::make_unique<FileInputBuffer>(this, 0, kScanBlock);
    while (!buffer->AtEnd()) {
        const uint8_t c = buffer->Peek();
        if (CToken::Is_White(c)) {
            buffer->GetChar();
            continue;
        }
        // Only a digit starts an object header and only "t" a trailer.
        if (!IsDigit(c) && c != 't') {
            buffer->GetChar();
            continue;
        }
        const int64_t start = buffer->GetPosition();
        InputMark header(*buffer);
        int64_t number = 0;
        int64_t generation = 0;
        if (c != 't' && ReadObjectHeader(*buffer, number, generation)) {
            header.Drop();
            const bool usable = number > 0 && number <= Limits::kMaxObjectNumber;
            if (!usable)
                ReportDiagnostic(EDK_Damaged, -1, start,
                    "object number " + std::to_string(number) + " is out of range; ignored");
            const int64_t dataEnd = usable
                ? LookIntoScannedObject(static_cast<int32_t>(number), buffer->GetPosition(), xrefStreamTrailer)
                : -1;
            if (dataEnd > buffer->GetPosition())
                MoveTo(buffer, this, dataEnd);
            int64_t next = 0;
            const ObjectEnd end = FindObjectEnd(*buffer, next);
            if (end == ObjectEnd::DataEnd)
                break;
            if (end == ObjectEnd::Next) {
                if (usable)
                    ReportDiagnostic(EDK_Repaired, number, start,
                        "object has no \"endobj\"; it ends where the next begins");
                buffer = std::make_unique<FileInputBuffer>(this, next, kScanBlock);
            }
            if (!usable)
                continue;
            ++found;
            const auto key = static_cast<int32_t>(number);
            // An object a newer section deleted stays deleted.
            if (xref_->Is_Free(key))
                continue;
            CPDF_Xref_Entry entry;
            if (!xref_->Get_Entry(key, entry)) {
                entry.offset = start;
                entry.generation = static_cast<uint16_t>(generation & 0xFFFF);
                entry.kind = 1;
                xref_->Set_Entry(key, entry);
            } else if (entry.kind == 1) {
                // The last occurrence gives the offset; the first generation
                // seen stays.
                entry.offset = start;
                xref_->Set_Entry(key, entry);
            }
            continue;
        }
        header.Restore();
        InputMark keyword(*buffer);
        if (c == 't' && CToken::Check_Keyword(*buffer, EKW_trailer)) {
            keyword.Drop();
            const int64_t at = buffer->GetPosition();
            std::unique_ptr<PDFObjectDictionary> trailer;
            try {
                trailer = ReadTrailerDictionary(*buffer);
            } catch (const CTrailer_Exception&) {
                throw;
            } catch (const CCore_Exception& error) {
                ReportDiagnostic(EDK_Damaged, -1, at,
                    "trailer cannot be read (" + DiagnosticMessage(error) + "); ignored");
                continue;
            }
            trailerSeen = trailerSeen || trailer->Get("Root") != nullptr;
            xref_->Read_Trailer(*trailer);
            if (freshTable)
                TakeTrailerValues(*trailer);
            continue;
        }
        keyword.Restore();
        buffer->GetChar();
    }

    if (xref_->Get_Entries().empty())
        CORE_THROW(CFile_Exception, ECE_UnusableFile, "File structure is illegal.");

    // No classic trailer names the catalog: the newest cross-reference
    // stream's dictionary may.
    if (freshTable && !trailerSeen && xrefStreamTrailer)
        TakeTrailerValues(*xrefStreamTrailer);
    // No stream section follows a scan, and the size covers every number
    // found so that new objects never reuse one.
    xref_->Set_XRefStm(0);
    const int32_t covering = xref_->Size_Covering_Entries();
    if (freshTable || xref_->Get_Size() < covering)
        xref_->Set_Size(covering);
    if (store_ && store_->GetNextObjectNumber() < covering)
        store_->SetNextObjectNumber(covering);
    repaired_ = true;
    ReportDiagnostic(EDK_Repaired, -1, -1,
        "cross-reference table rebuilt by scanning the file (" + std::to_string(found) + " objects found)");
}

void PDFFile::TakeTrailerValues(const PDFObjectDictionary& trailer)
{
    if (const PDFObject* root = trailer.Get("Root"))
        xref_->Set_Root(root);
    if (const PDFObject* info = trailer.Get("Info"))
        xref_->Set_Info(info);
    if (const PDFObject* encrypt = trailer.Get("Encrypt"))
        xref_->Set_Encrypt(encrypt);
    if (const auto* id = PDFObjectCast<PDFObjectArray>(trailer.Get("ID")))
        xref_->Set_ID(id);
}

int64_t PDFFile::LookIntoScannedObject(int32_t number, int64_t position,
    std::unique_ptr<PDFObjectDictionary>& xrefStreamTrailer)
{
    FileInputBuffer look(this, position, kLookBlock);
    while (!look.AtEnd() && CToken::Is_White(look.Peek()))
        look.GetChar();
    // Only dictionaries matter here; a large array is not worth reading.
    if (look.Peek() != '<')
        return -1;
    std::unique_ptr<PDFObject> value;
    try {
        // No file: nothing is resolved or decrypted while the table is
        // being rebuilt.
        PDFObjectParser parser(look, nullptr);
        parser.SetLenient(true);
        value = parser.Load_Object(static_cast<uint32_t>(number), 0);
    } catch (const CCore_Exception&) {
        platform::IgnoreError("an object the scan cannot read has no type to note");
        return -1;
    }
    const std::string type = TypeOf(value.get());
    if (type == "Catalog")
        scannedCatalog_ = number;
    const auto* stream = PDFObjectCast<PDFObjectStream>(value.get());
    if (!stream)
        return -1;
    if (type == "ObjStm")
        scannedObjectStreams_.push_back(number);
    if (type == "XRef") {
        xrefStreamTrailer = std::make_unique<PDFObjectDictionary>();
        for (const char* key : {"Root", "Info", "Encrypt", "ID"}) {
            if (const PDFObject* entry = stream->GetEntry(key))
                xrefStreamTrailer->Set(key, *entry);
        }
    }
    if (!stream->IsLengthResolved() || stream->GetDeclaredLength() < 0)
        return -1;
    // Skip the data only when the keyword really follows it.
    const int64_t end = stream->GetDataOffset() + stream->GetDeclaredLength();
    uint8_t tail[80];
    int32_t read = 0;
    if (!ReadAt(tail, static_cast<int32_t>(sizeof tail), end, read) || read <= 0)
        return -1;
    int32_t i = 0;
    while (i < read && CToken::Is_White(tail[i]))
        ++i;
    static constexpr char kEndstream[] = "endstream";
    if (read - i < static_cast<int32_t>(sizeof kEndstream - 1)
        || std::memcmp(tail + i, kEndstream, sizeof kEndstream - 1) != 0)
        return -1;
    return end;
}

void PDFFile::IndexScannedObjectStreams()
{
    if (scannedObjectStreams_.empty())
        return;
    // Once: the list is taken before the streams are read.
    const std::vector<int32_t> streams = std::move(scannedObjectStreams_);
    scannedObjectStreams_.clear();
    int added = 0;
    for (const int32_t streamNumber : streams) {
        CPDF_Xref_Entry entry;
        if (!xref_->Get_Entry(streamNumber, entry) || entry.kind != 1)
            continue;
        auto* stream =
            PDFObjectCast<PDFObjectStream>(LoadObjByRef(PDFObjectReference(static_cast<uint32_t>(streamNumber),
                entry.generation)));
        if (!stream || !Decode_Stream(*stream))
            continue;
        const std::string data(reinterpret_cast<const char*>(stream->GetData()),
            static_cast<size_t>(stream->GetDataLength()));
        if (!stream->IsMemoryResident())
            stream->FreeData();
        const int64_t count = GetIntegerValue(stream->GetEntry("N"));
        const int64_t first = GetIntegerValue(stream->GetEntry("First"));
        std::vector<std::pair<int64_t, int64_t>> held = ReadObjectStreamPairs(data, count);
        std::vector<int64_t> starts;
        for (const auto& pair : held)
            starts.push_back(pair.second);
        std::sort(starts.begin(), starts.end());
        for (size_t index = 0; index < held.size(); ++index) {
            const auto [number, offset] = held[index];
            if (number <= 0 || number > Limits::kMaxObjectNumber || number == streamNumber)
                continue;
            CPDF_Xref_Entry known;
            // Objects found in the file itself keep their entries; among
            // object streams the later one in the file wins.
            if (xref_->Get_Entry(static_cast<int32_t>(number), known) && known.kind != 2)
                continue;
            CPDF_Xref_Entry inside;
            inside.kind = 2;
            inside.offset = streamNumber;
            inside.generation = static_cast<uint16_t>(index);
            xref_->Set_Entry(static_cast<int32_t>(number), inside);
            ++added;
            // An object whose bytes name /Catalog is a candidate, checked
            // when a catalog is looked for.
            const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
            const int64_t begin = first + offset;
            const int64_t end = next == starts.end() ? static_cast<int64_t>(data.size()) : first + *next;
            if (begin >= 0 && begin < end && end <= static_cast<int64_t>(data.size())
                && std::string_view(data)
                        .substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin))
                        .find("/Catalog")
                    != std::string_view::npos)
                catalogCandidates_.push_back(static_cast<int32_t>(number));
        }
    }
    if (added > 0) {
        ReportDiagnostic(EDK_Repaired, -1, -1,
            std::to_string(added) + " objects found in object streams after the scan");
        const int32_t covering = xref_->Size_Covering_Entries();
        if (xref_->Get_Size() < covering)
            xref_->Set_Size(covering);
        if (store_ && store_->GetNextObjectNumber() < covering)
            store_->SetNextObjectNumber(covering);
    }
}

int32_t PDFFile::FindCatalog()
{
    ReadLockGuard<PDFFile> reader(*this);
    std::lock_guard<std::recursive_mutex> parse(parseLock_);
    if (!xref_)
        return 0;
    auto isCatalog = [this](int32_t number) {
        CPDF_Xref_Entry entry;
        if (number <= 0 || !xref_->Get_Entry(number, entry))
            return false;
        const uint16_t generation = entry.kind == 1 ? entry.generation : 0;
        return TypeOf(LoadObjByRef(PDFObjectReference(static_cast<uint32_t>(number), generation))) == "Catalog";
    };
    if (isCatalog(scannedCatalog_))
        return scannedCatalog_;
    // The catalog may sit in an object stream.
    IndexScannedObjectStreams();
    for (auto it = catalogCandidates_.rbegin(); it != catalogCandidates_.rend(); ++it) {
        if (isCatalog(*it))
            return *it;
    }
    return 0;
}

} // namespace Core
