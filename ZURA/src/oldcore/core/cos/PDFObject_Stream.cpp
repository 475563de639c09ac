/*
 * Holds a PDF stream: its data bytes, the dictionary entries with a meaning for the stream in
 * fields of their own, and the remaining entries in entries_. loadState_ tells how to read the
 * bytes: raw ones are still encoded as the filter fields say, decoded ones are plain, and in the
 * not-read state none are held. Save writes the bytes in memory, records where they went and then
 * lets them go; TakeWrittenForm carries that result over to another stream object. GetDecodedData
 * has the file decode the stream when its bytes are not yet plain.
 */
#include "base/Core_Exception.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "filters/Flate_Filter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Core {

namespace {

// The position is the filter kind, so the order must match the EFK_ values, and kFilterKindCount
// must change along with the table. Slot 0 stands for no filter and holds no string, which is why
// searches start at 1.
constexpr const char* kFilterNames[] = {
    nullptr,
    "ASCIIHexDecode",
    "ASCII85Decode",
    "LZWDecode",
    "FlateDecode",
    "RunLengthDecode",
    "CCITTFaxDecode",
    "JBIG2Decode",
    "DCTDecode",
    "JPXDecode",
};
constexpr int32_t kFilterKindCount = 10;

[[noreturn]] void ThrowWrongFormat(const char* message)
{
    CORE_THROW(CObjects_Exception, ECE_BadStreamDictionary, message);
}

// An unset field stays unset in the copy, so which of the alternative fields is in use carries
// over too.
template <class T>
std::unique_ptr<T> CloneField(const std::unique_ptr<T>& field)
{
    return field ? std::unique_ptr<T>(field->Clone()) : nullptr;
}

} // namespace

const char* FilterKindName(int32_t kind)
{
    // Rejects kinds outside the table before indexing; the null result is also what tells the
    // constructor below that a kind has no name.
    if (kind <= EFK_None || kind >= kFilterKindCount)
        return nullptr;
    return kFilterNames[kind];
}

PDFObjectStream::PDFObjectStream() : PDFObject(kType) {}

PDFObjectStream::PDFObjectStream(const std::string& bytes) : PDFObject(kType)
{
    // The bytes are copied and no filter is named, so they count as raw data that needs no
    // decoding.
    SetData(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    declaredLength_ = dataLength_;
    loadState_ = ESLS_Raw;
}

PDFObjectStream::PDFObjectStream(std::unique_ptr<uint8_t[]> data, int32_t length, int32_t filterKind) : PDFObject(kType)
{
    // Takes the buffer over without copying. The bytes must already be encoded with the filter
    // named by filterKind, since nothing is compressed here.
    SetData(std::move(data), length);
    declaredLength_ = dataLength_;
    loadState_ = ESLS_Raw;
    if (filterKind == EFK_None)
        return;
    const char* name = FilterKindName(filterKind);
    // A kind without a table entry is labelled FlateDecode: with filterKind 12, FilterKindName
    // returns null and the fallback name is used.
    filterName_ = std::make_unique<PDFObjectName>(name ? name : "FlateDecode");
}

PDFObjectStream::PDFObjectStream(std::u16string sourcePath) : PDFObject(kType), sourcePath_(std::move(sourcePath))
{
    // Only the path is stored; no bytes are read here, so dataLength_ is not set from the source.
    loadState_ = ESLS_Raw;
    filterName_ = std::make_unique<PDFObjectName>("FlateDecode");
}

PDFObjectStream::PDFObjectStream(const PDFObjectDictionary& dictionary) : PDFObject(kType)
{
    // Lives across the whole loop because the choice between /DecodeParms and /DP depends on what
    // came earlier in the dictionary.
    bool decodeParmsSeen = false;
    for (const auto& [key, value] : dictionary.GetEntries())
        AddDictionaryEntry(key, *value, decodeParmsSeen);
}

PDFObjectStream::~PDFObjectStream() = default;

// Sorts one entry into its field, or into entries_ when the key has none. The value is cloned, so
// the source dictionary may go away afterwards. A wrong type for a key with a field of its own
// throws, which ends the construction.
void PDFObjectStream::AddDictionaryEntry(const std::string& key, const PDFObject& value, bool& decodeParmsSeen)
{
    const PDFObjectType type = value.GetType();
    if (key == "Length") {
        if (type == EPOT_Int) {
            declaredLength_ = static_cast<int32_t>(static_cast<const PDFObjectInt&>(value).GetIntValue());
        } else if (type == EPOT_Reference) {
            // The length is unknown until the reference has been looked up; clearing
            // lengthResolved_ marks that, and SetResolvedLength sets it again.
            lengthReference_.reset(static_cast<const PDFObjectReference&>(value).Clone());
            lengthResolved_ = false;
        } else {
            ThrowWrongFormat(" Wrong stream format. Type Length");
        }
    } else if (key == "Filter") {
        if (type != EPOT_Name && type != EPOT_Array && type != EPOT_Reference)
            ThrowWrongFormat("Wrong stream format. Type Filter");
        SetFilter(&value);
    } else if (key == "DecodeParms" || key == "DP") {
        // /DecodeParms wins over the abbreviation: it replaces what /DP set,
        // while /DP is taken only when nothing is there yet.
        const bool isAbbreviation = key == "DP";
        // The type is checked before the precedence, so a /DP of the wrong type throws even when
        // /DecodeParms has already been taken.
        if (type != EPOT_Dictionary && type != EPOT_Array && type != EPOT_Reference)
            ThrowWrongFormat("Wrong stream format. Type DecodeParms");
        // With /DecodeParms first, a later /DP stops here. With /DP first, /DecodeParms goes on
        // and replaces it. Of two /DP entries the first one stays.
        if (isAbbreviation && decodeParmsSeen)
            return;
        // The earlier value may be of another type and so sit in another field. Without clearing
        // all three, an old dictionary would still be written in place of a new array.
        ClearParameters();
        decodeParmsSeen = true;
        if (type == EPOT_Dictionary)
            parmsDictionary_.reset(static_cast<const PDFObjectDictionary&>(value).Clone());
        else if (type == EPOT_Array)
            parmsArray_.reset(static_cast<const PDFObjectArray&>(value).Clone());
        else
            parmsReference_.reset(static_cast<const PDFObjectReference&>(value).Clone());
    } else if (key == "F") {
        if (type != EPOT_Reference)
            ThrowWrongFormat("Wrong stream format. Type F");
        fileSpecification_.reset(static_cast<const PDFObjectReference&>(value).Clone());
    } else if (key == "FFilter") {
        if (type == EPOT_Name)
            fileFilterName_.reset(static_cast<const PDFObjectName&>(value).Clone());
        else if (type == EPOT_Array)
            fileFilterArray_.reset(static_cast<const PDFObjectArray&>(value).Clone());
        else
            ThrowWrongFormat("Wrong stream format. Type FFilter");
    } else if (key == "FDecodeParms") {
        if (type == EPOT_Dictionary)
            fileParmsDictionary_.reset(static_cast<const PDFObjectDictionary&>(value).Clone());
        else if (type == EPOT_Array)
            fileParmsArray_.reset(static_cast<const PDFObjectArray&>(value).Clone());
        else
            ThrowWrongFormat("Wrong stream format. Type FDecodeParms");
    } else if (key == "DL") {
        if (type != EPOT_Int)
            ThrowWrongFormat("Wrong stream format. Type DL");
        decodedLength_ = static_cast<int32_t>(static_cast<const PDFObjectInt&>(value).GetIntValue());
    } else {
        // A repeated key replaces the earlier value, so the last one counts.
        DictionaryEntries::Slot(entries_, key).reset(value.Clone());
    }
}

// At most one of the three filter fields is set afterwards; null or another kind leaves the stream
// without a filter. The argument must not be one of this stream's own filter objects, as those are
// freed before the clone is made. The parameters are left alone, so a caller that changes the
// filter has to deal with them itself.
void PDFObjectStream::SetFilter(const PDFObject* filter)
{
    filterName_.reset();
    filterArray_.reset();
    filterReference_.reset();
    if (auto* name = PDFObjectCast<PDFObjectName>(filter))
        filterName_.reset(name->Clone());
    else if (auto* array = PDFObjectCast<PDFObjectArray>(filter))
        filterArray_.reset(array->Clone());
    else if (auto* reference = PDFObjectCast<PDFObjectReference>(filter))
        filterReference_.reset(reference->Clone());
}

void PDFObjectStream::ClearParameters()
{
    parmsDictionary_.reset();
    parmsArray_.reset();
    parmsReference_.reset();
}

void PDFObjectStream::SetResolvedLength(int32_t length)
{
    declaredLength_ = length;
    lengthResolved_ = true;
}

void PDFObjectStream::SetResolvedLengthFrom(const PDFObject* value)
{
    const auto* integer = PDFObjectCast<PDFObjectInt>(value);
    const int64_t length = integer ? integer->GetIntValue() : 0;
    // Clamped so that the cast cannot wrap: -5 becomes 0 and 3000000000 becomes 2147483647. A
    // value that is no integer, or null, counts as length 0 and as resolved.
    SetResolvedLength(static_cast<int32_t>(std::clamp<int64_t>(length, 0, std::numeric_limits<int32_t>::max())));
}

void PDFObjectStream::SetData(std::unique_ptr<uint8_t[]> data, int32_t length)
{
    data_ = std::move(data);
    // Keeps the rule that a positive dataLength_ means data_ is set, which Save and GetDecodedData
    // rely on when they read the buffer.
    dataLength_ = data_ && length > 0 ? length : 0;
}

// Copies the bytes, so the caller keeps its buffer. Null or a length of zero or less clears the
// data.
void PDFObjectStream::SetData(const uint8_t* data, int32_t length)
{
    if (!data || length <= 0) {
        SetData(std::unique_ptr<uint8_t[]>(), 0);
        return;
    }
    auto copy = std::make_unique<uint8_t[]>(static_cast<size_t>(length));
    std::memcpy(copy.get(), data, static_cast<size_t>(length));
    SetData(std::move(copy), length);
}

std::unique_ptr<uint8_t[]> PDFObjectStream::TakeData()
{
    // The length is cleared with the pointer so the two stay in step. loadState_ is not touched
    // and no longer says that bytes are present.
    dataLength_ = 0;
    return std::move(data_);
}

// Drops the bytes even from a memory-resident stream. The state goes back to not read, so
// GetDecodedData will ask the file again instead of taking the missing bytes for an empty stream.
void PDFObjectStream::FreeDataAlways()
{
    data_.reset();
    dataLength_ = 0;
    loadState_ = ESLS_NotRead;
}

// Does nothing for a memory-resident stream, whose bytes and load state stay as they are.
void PDFObjectStream::FreeData()
{
    if (!memoryResident_)
        FreeDataAlways();
}

// Searches only the entries without a field of their own: a /Filter or /Length read from a
// dictionary is not found here. The stream keeps ownership of the result.
PDFObject* PDFObjectStream::GetEntry(std::string_view key) const
{
    auto it = DictionaryEntries::Find(entries_, key);
    return it == entries_.end() ? nullptr : it->second.get();
}

// Meant for keys without a field of their own. A /Length set here would land in entries_ and be
// written in addition to the one Save writes.
void PDFObjectStream::SetEntry(std::string_view key, const PDFObject& value)
{
    DictionaryEntries::Slot(entries_, key).reset(value.Clone());
}

// The value is destroyed with its entry, so a pointer obtained earlier from GetEntry is no longer
// valid.
bool PDFObjectStream::RemoveEntry(std::string_view key)
{
    auto it = DictionaryEntries::Find(entries_, key);
    if (it == entries_.end())
        return false;
    entries_.erase(it);
    return true;
}

bool PDFObjectStream::RemoveMetadata()
{
    auto it = DictionaryEntries::Find(entries_, "Metadata");
    if (it == entries_.end())
        return false;
    entries_.erase(it);
    return true;
}

// Looks only at a filter given as a direct name: /FlateDecode gives 4. A filter array, a reference
// or an unknown name gives EFK_None as well, so that result does not prove the data is unfiltered.
int32_t PDFObjectStream::GetFilterKind() const
{
    if (!filterName_)
        return EFK_None;
    for (int32_t kind = 1; kind < kFilterKindCount; ++kind) {
        if (filterName_->GetValue() == kFilterNames[kind])
            return kind;
    }
    return EFK_None;
}

// Writes what is in memory and loads nothing, so the bytes must be there beforehand. /Length is
// written as a plain number even if it was read as a reference. The call changes the stream:
// lengths, offset and possibly the filter are updated, and the bytes are gone afterwards.
bool PDFObjectStream::Save(OutputBuffer& out, bool)
{
    out.WriteString("<</Length ");
    if (loadState_ == ESLS_Decoded) {
        // Decoded bytes are written compressed with Flate; the old filters
        // and their parameters no longer describe them and are dropped.
        uint8_t* compressed = nullptr;
        int32_t compressedLength = 0;
        const bool compressedOk = FlateEncode(data_.get(), dataLength_, compressed, compressedLength);
        ClearParameters();
        SetFilter(nullptr);
        if (compressedOk) {
            // The stream takes over the buffer and frees it with delete[], so FlateEncode must
            // hand out memory from new[]. The decoded bytes are released here, and dataLength_ is
            // the compressed size from now on.
            SetData(std::unique_ptr<uint8_t[]>(compressed), compressedLength);
            filterName_ = std::make_unique<PDFObjectName>("FlateDecode");
        }
        // Without compression the decoded bytes are written unfiltered.
        declaredLength_ = dataLength_;
        out.WriteString(IntegerToString(dataLength_));
        if (compressedOk)
            out.WriteString("/Filter/FlateDecode");
    } else {
        declaredLength_ = dataLength_;
        out.WriteString(IntegerToString(dataLength_));
        // Raw bytes go out unchanged, so the filters and parameters that describe them must be
        // written with them.
        WriteDictionaryTail(out);
    }
    for (auto& [key, value] : entries_) {
        PDFObjectName::Write(out, key);
        value->Save(out, false);
    }
    out.WriteString(">>stream\r\n");
    // Must be read right after the stream keyword's line end, so that it marks the first data
    // byte. Three unfiltered bytes with no other entries, written to an empty buffer, start at 21:
    // 10 characters up to the length, one digit and 10 for the closing part.
    dataOffset_ = out.GetSize();
    if (dataLength_ > 0)
        out.Write(data_.get(), dataLength_);
    // The line break before the keyword is not part of the data and is not counted in /Length.
    out.WriteString("\r\nendstream");
    FreeDataAlways();
    memoryResident_ = false;
    return true;
}

// Makes this stream describe the data as the written one left it, so the other must already have
// been saved. The entries in entries_ are not taken over.
void PDFObjectStream::TakeWrittenForm(const PDFObjectStream& written)
{
    dataOffset_ = written.dataOffset_;
    // The number the data is encrypted under.
    SetObjectId(written.objectNumber_, written.generation_);
    // Save wrote the length as a number, so the old reference no longer applies and the known
    // value counts as resolved.
    lengthReference_.reset();
    SetResolvedLength(written.declaredLength_);
    filterName_ = CloneField(written.filterName_);
    filterArray_ = CloneField(written.filterArray_);
    filterReference_ = CloneField(written.filterReference_);
    parmsDictionary_ = CloneField(written.parmsDictionary_);
    parmsArray_ = CloneField(written.parmsArray_);
    parmsReference_ = CloneField(written.parmsReference_);
    fileSpecification_ = CloneField(written.fileSpecification_);
    fileFilterName_ = CloneField(written.fileFilterName_);
    fileFilterArray_ = CloneField(written.fileFilterArray_);
    fileParmsDictionary_ = CloneField(written.fileParmsDictionary_);
    fileParmsArray_ = CloneField(written.fileParmsArray_);
    decodedLength_ = written.decodedLength_;
    sourcePath_.clear();
    // The bytes held here may be in another encoding than the filter fields just copied, so they
    // are dropped rather than kept under the wrong description.
    FreeDataAlways();
    memoryResident_ = false;
}

// Writes the fields AddDictionaryEntry filled, without /Length, which Save has already written.
// Where a key has several possible fields, only the first one set is written. Parameters read
// under /DP come out as /DecodeParms.
void PDFObjectStream::WriteDictionaryTail(OutputBuffer& out)
{
    if (filterName_ || filterArray_ || filterReference_) {
        out.WriteString("/Filter");
        if (filterName_)
            filterName_->Save(out, true);
        else if (filterArray_)
            filterArray_->Save(out, true);
        else
            filterReference_->Save(out, false);
    }
    if (parmsDictionary_ || parmsArray_ || parmsReference_) {
        out.WriteString("/DecodeParms");
        if (parmsDictionary_)
            parmsDictionary_->Save(out, true);
        else if (parmsArray_)
            parmsArray_->Save(out, true);
        else
            parmsReference_->Save(out, false);
    }
    if (fileSpecification_) {
        out.WriteString("/F ");
        fileSpecification_->Save(out, true);
    }
    if (fileFilterName_ || fileFilterArray_) {
        out.WriteString("/FFilter ");
        if (fileFilterName_)
            fileFilterName_->Save(out, true);
        else
            fileFilterArray_->Save(out, true);
    }
    if (fileParmsDictionary_ || fileParmsArray_) {
        out.WriteString("/FDecodeParms ");
        if (fileParmsDictionary_)
            fileParmsDictionary_->Save(out, true);
        else
            fileParmsArray_->Save(out, true);
    }
    // Zero stands for no entry, so a /DL of 0 that was read is not written back.
    if (decodedLength_ != 0) {
        out.WriteString("/DL ");
        out.WriteString(IntegerToString(decodedLength_));
    }
}

// A deep copy, bytes included; the caller owns the result. It is held in a unique_ptr until
// complete, so an exception on the way frees the partial clone.
PDFObjectStream* PDFObjectStream::Clone() const
{
    auto clone = std::make_unique<PDFObjectStream>();
    clone->dataOffset_ = dataOffset_;
    clone->objectNumber_ = objectNumber_;
    clone->generation_ = generation_;
    clone->declaredLength_ = declaredLength_;
    clone->lengthReference_ = CloneField(lengthReference_);
    clone->filterName_ = CloneField(filterName_);
    clone->filterArray_ = CloneField(filterArray_);
    clone->filterReference_ = CloneField(filterReference_);
    clone->parmsDictionary_ = CloneField(parmsDictionary_);
    clone->parmsArray_ = CloneField(parmsArray_);
    clone->parmsReference_ = CloneField(parmsReference_);
    clone->fileSpecification_ = CloneField(fileSpecification_);
    clone->fileFilterName_ = CloneField(fileFilterName_);
    clone->fileFilterArray_ = CloneField(fileFilterArray_);
    clone->fileParmsDictionary_ = CloneField(fileParmsDictionary_);
    clone->fileParmsArray_ = CloneField(fileParmsArray_);
    clone->entries_.reserve(entries_.size());
    for (const auto& [key, value] : entries_)
        clone->entries_.emplace_back(key, value->Clone());
    clone->decodedLength_ = decodedLength_;
    clone->sourcePath_ = sourcePath_;
    // The load state is copied only along with bytes. Otherwise the clone would claim raw or
    // decoded data it doesn't hold.
    if (data_) {
        clone->SetData(data_.get(), dataLength_);
        clone->loadState_ = loadState_;
    }
    clone->memoryResident_ = memoryResident_;
    return clone.release();
}

// Compares the data offset alone, not the entries or the bytes. Only null gives false; another
// type or another offset throws, so callers must be ready for an exception.
bool PDFObjectStream::IsEqual(const PDFObject* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    if (other->GetType() != EPOT_Stream)
        CORE_THROW(CObjects_Exception, ECE_WrongObjectType, "Object type isn't Stream");
    if (static_cast<const PDFObjectStream*>(other)->dataOffset_ != dataOffset_)
        CORE_THROW(CObjects_Exception, ECE_WrongObjectValue, "PDFObjectStream");
    return true;
}

std::string PDFObjectStream::GetDecodedData(IPDFFile* file)
{
    // A null file is enough only while decoded bytes are in memory. Otherwise the file must decode
    // them into this stream, and a failure throws instead of returning an empty string.
    if (loadState_ != ESLS_Decoded && (!file || !file->Decode_Stream(*this)))
        throw CObjects_Exception(ECE_StreamDataUnreadable, "Load Stream failed.");
    if (dataLength_ <= 0)
        return {};
    std::string bytes(reinterpret_cast<const char*>(data_.get()), static_cast<size_t>(dataLength_));
    // The text is copied out first, as this may free the buffer. A stream that is not memory
    // resident then has to be decoded again on the next call.
    FreeData();
    return bytes;
}

} // namespace Core
