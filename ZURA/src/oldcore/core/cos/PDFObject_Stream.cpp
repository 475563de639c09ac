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

template <class T>
std::unique_ptr<T> CloneField(const std::unique_ptr<T>& field)
{
    return field ? std::unique_ptr<T>(field->Clone()) : nullptr;
}

} // namespace

const char* FilterKindName(int32_t kind)
{
    if (kind <= EFK_None || kind >= kFilterKindCount)
        return nullptr;
    return kFilterNames[kind];
}

PDFObjectStream::PDFObjectStream() : PDFObject(kType) {}

PDFObjectStream::PDFObjectStream(const std::string& bytes) : PDFObject(kType)
{
    SetData(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    m_declaredLength = m_dataLength;
    m_loadState = ESLS_Raw;
}

PDFObjectStream::PDFObjectStream(std::unique_ptr<uint8_t[]> data, int32_t length, int32_t filterKind) : PDFObject(kType)
{
    SetData(std::move(data), length);
    m_declaredLength = m_dataLength;
    m_loadState = ESLS_Raw;
    if (filterKind == EFK_None)
        return;
    const char* name = FilterKindName(filterKind);
    m_filterName = std::make_unique<PDFObjectName>(name ? name : "FlateDecode");
}

PDFObjectStream::PDFObjectStream(std::u16string sourcePath) : PDFObject(kType), m_sourcePath(std::move(sourcePath))
{
    m_loadState = ESLS_Raw;
    m_filterName = std::make_unique<PDFObjectName>("FlateDecode");
}

PDFObjectStream::PDFObjectStream(const PDFObjectDictionary& dictionary) : PDFObject(kType)
{
    bool decodeParmsSeen = false;
    for (const auto& [key, value] : dictionary.GetEntries())
        AddDictionaryEntry(key, *value, decodeParmsSeen);
}

PDFObjectStream::~PDFObjectStream() = default;

void PDFObjectStream::AddDictionaryEntry(const std::string& key, const PDFObject& value, bool& decodeParmsSeen)
{
    const PDFObjectType type = value.GetType();
    if (key == "Length") {
        if (type == EPOT_Int) {
            m_declaredLength = static_cast<int32_t>(static_cast<const PDFObjectInt&>(value).GetIntValue());
        } else if (type == EPOT_Reference) {
            m_lengthReference.reset(static_cast<const PDFObjectReference&>(value).Clone());
            m_lengthResolved = false;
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
        if (type != EPOT_Dictionary && type != EPOT_Array && type != EPOT_Reference)
            ThrowWrongFormat("Wrong stream format. Type DecodeParms");
        if (isAbbreviation && decodeParmsSeen)
            return;
        ClearParameters();
        decodeParmsSeen = true;
        if (type == EPOT_Dictionary)
            m_parmsDictionary.reset(static_cast<const PDFObjectDictionary&>(value).Clone());
        else if (type == EPOT_Array)
            m_parmsArray.reset(static_cast<const PDFObjectArray&>(value).Clone());
        else
            m_parmsReference.reset(static_cast<const PDFObjectReference&>(value).Clone());
    } else if (key == "F") {
        if (type != EPOT_Reference)
            ThrowWrongFormat("Wrong stream format. Type F");
        m_fileSpecification.reset(static_cast<const PDFObjectReference&>(value).Clone());
    } else if (key == "FFilter") {
        if (type == EPOT_Name)
            m_fileFilterName.reset(static_cast<const PDFObjectName&>(value).Clone());
        else if (type == EPOT_Array)
            m_fileFilterArray.reset(static_cast<const PDFObjectArray&>(value).Clone());
        else
            ThrowWrongFormat("Wrong stream format. Type FFilter");
    } else if (key == "FDecodeParms") {
        if (type == EPOT_Dictionary)
            m_fileParmsDictionary.reset(static_cast<const PDFObjectDictionary&>(value).Clone());
        else if (type == EPOT_Array)
            m_fileParmsArray.reset(static_cast<const PDFObjectArray&>(value).Clone());
        else
            ThrowWrongFormat("Wrong stream format. Type FDecodeParms");
    } else if (key == "DL") {
        if (type != EPOT_Int)
            ThrowWrongFormat("Wrong stream format. Type DL");
        m_decodedLength = static_cast<int32_t>(static_cast<const PDFObjectInt&>(value).GetIntValue());
    } else {
        DictionaryEntries::Slot(m_entries, key).reset(value.Clone());
    }
}

void PDFObjectStream::SetFilter(const PDFObject* filter)
{
    m_filterName.reset();
    m_filterArray.reset();
    m_filterReference.reset();
    if (auto* name = PDFObjectCast<PDFObjectName>(filter))
        m_filterName.reset(name->Clone());
    else if (auto* array = PDFObjectCast<PDFObjectArray>(filter))
        m_filterArray.reset(array->Clone());
    else if (auto* reference = PDFObjectCast<PDFObjectReference>(filter))
        m_filterReference.reset(reference->Clone());
}

void PDFObjectStream::ClearParameters()
{
    m_parmsDictionary.reset();
    m_parmsArray.reset();
    m_parmsReference.reset();
}

void PDFObjectStream::SetResolvedLength(int32_t length)
{
    m_declaredLength = length;
    m_lengthResolved = true;
}

void PDFObjectStream::SetResolvedLengthFrom(const PDFObject* value)
{
    const auto* integer = PDFObjectCast<PDFObjectInt>(value);
    const int64_t length = integer ? integer->GetIntValue() : 0;
    SetResolvedLength(static_cast<int32_t>(std::clamp<int64_t>(length, 0, std::numeric_limits<int32_t>::max())));
}

void PDFObjectStream::SetData(std::unique_ptr<uint8_t[]> data, int32_t length)
{
    m_data = std::move(data);
    m_dataLength = m_data && length > 0 ? length : 0;
}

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
    m_dataLength = 0;
    return std::move(m_data);
}

void PDFObjectStream::FreeDataAlways()
{
    m_data.reset();
    m_dataLength = 0;
    m_loadState = ESLS_NotRead;
}

void PDFObjectStream::FreeData()
{
    if (!m_memoryResident)
        FreeDataAlways();
}

PDFObject* PDFObjectStream::GetEntry(std::string_view key) const
{
    auto it = DictionaryEntries::Find(m_entries, key);
    return it == m_entries.end() ? nullptr : it->second.get();
}

void PDFObjectStream::SetEntry(std::string_view key, const PDFObject& value)
{
    DictionaryEntries::Slot(m_entries, key).reset(value.Clone());
}

bool PDFObjectStream::RemoveEntry(std::string_view key)
{
    auto it = DictionaryEntries::Find(m_entries, key);
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}

bool PDFObjectStream::RemoveMetadata()
{
    auto it = DictionaryEntries::Find(m_entries, "Metadata");
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}

int32_t PDFObjectStream::GetFilterKind() const
{
    if (!m_filterName)
        return EFK_None;
    for (int32_t kind = 1; kind < kFilterKindCount; ++kind) {
        if (m_filterName->GetValue() == kFilterNames[kind])
            return kind;
    }
    return EFK_None;
}

bool PDFObjectStream::Save(OutputBuffer& out, bool)
{
    out.WriteString("<</Length ");
    if (m_loadState == ESLS_Decoded) {
        // Decoded bytes are written compressed with Flate; the old filters
        // and their parameters no longer describe them and are dropped.
        uint8_t* compressed = nullptr;
        int32_t compressedLength = 0;
        const bool compressedOk = FlateEncode(m_data.get(), m_dataLength, compressed, compressedLength);
        ClearParameters();
        SetFilter(nullptr);
        if (compressedOk) {
            SetData(std::unique_ptr<uint8_t[]>(compressed), compressedLength);
            m_filterName = std::make_unique<PDFObjectName>("FlateDecode");
        }
        // Without compression the decoded bytes are written unfiltered.
        m_declaredLength = m_dataLength;
        out.WriteString(IntegerToString(m_dataLength));
        if (compressedOk)
            out.WriteString("/Filter/FlateDecode");
    } else {
        m_declaredLength = m_dataLength;
        out.WriteString(IntegerToString(m_dataLength));
        WriteDictionaryTail(out);
    }
    for (auto& [key, value] : m_entries) {
        PDFObjectName::Write(out, key);
        value->Save(out, false);
    }
    out.WriteString(">>stream\r\n");
    m_dataOffset = out.GetSize();
    if (m_dataLength > 0)
        out.Write(m_data.get(), m_dataLength);
    out.WriteString("\r\nendstream");
    FreeDataAlways();
    m_memoryResident = false;
    return true;
}

void PDFObjectStream::TakeWrittenForm(const PDFObjectStream& written)
{
    m_dataOffset = written.m_dataOffset;
    // The number the data is encrypted under.
    SetObjectId(written.m_objectNumber, written.m_generation);
    m_lengthReference.reset();
    SetResolvedLength(written.m_declaredLength);
    m_filterName = CloneField(written.m_filterName);
    m_filterArray = CloneField(written.m_filterArray);
    m_filterReference = CloneField(written.m_filterReference);
    m_parmsDictionary = CloneField(written.m_parmsDictionary);
    m_parmsArray = CloneField(written.m_parmsArray);
    m_parmsReference = CloneField(written.m_parmsReference);
    m_fileSpecification = CloneField(written.m_fileSpecification);
    m_fileFilterName = CloneField(written.m_fileFilterName);
    m_fileFilterArray = CloneField(written.m_fileFilterArray);
    m_fileParmsDictionary = CloneField(written.m_fileParmsDictionary);
    m_fileParmsArray = CloneField(written.m_fileParmsArray);
    m_decodedLength = written.m_decodedLength;
    m_sourcePath.clear();
    FreeDataAlways();
    m_memoryResident = false;
}

void PDFObjectStream::WriteDictionaryTail(OutputBuffer& out)
{
    if (m_filterName || m_filterArray || m_filterReference) {
        out.WriteString("/Filter");
        if (m_filterName)
            m_filterName->Save(out, true);
        else if (m_filterArray)
            m_filterArray->Save(out, true);
        else
            m_filterReference->Save(out, false);
    }
    if (m_parmsDictionary || m_parmsArray || m_parmsReference) {
        out.WriteString("/DecodeParms");
        if (m_parmsDictionary)
            m_parmsDictionary->Save(out, true);
        else if (m_parmsArray)
            m_parmsArray->Save(out, true);
        else
            m_parmsReference->Save(out, false);
    }
    if (m_fileSpecification) {
        out.WriteString("/F ");
        m_fileSpecification->Save(out, true);
    }
    if (m_fileFilterName || m_fileFilterArray) {
        out.WriteString("/FFilter ");
        if (m_fileFilterName)
            m_fileFilterName->Save(out, true);
        else
            m_fileFilterArray->Save(out, true);
    }
    if (m_fileParmsDictionary || m_fileParmsArray) {
        out.WriteString("/FDecodeParms ");
        if (m_fileParmsDictionary)
            m_fileParmsDictionary->Save(out, true);
        else
            m_fileParmsArray->Save(out, true);
    }
    if (m_decodedLength != 0) {
        out.WriteString("/DL ");
        out.WriteString(IntegerToString(m_decodedLength));
    }
}

PDFObjectStream* PDFObjectStream::Clone() const
{
    auto clone = std::make_unique<PDFObjectStream>();
    clone->m_dataOffset = m_dataOffset;
    clone->m_objectNumber = m_objectNumber;
    clone->m_generation = m_generation;
    clone->m_declaredLength = m_declaredLength;
    clone->m_lengthReference = CloneField(m_lengthReference);
    clone->m_filterName = CloneField(m_filterName);
    clone->m_filterArray = CloneField(m_filterArray);
    clone->m_filterReference = CloneField(m_filterReference);
    clone->m_parmsDictionary = CloneField(m_parmsDictionary);
    clone->m_parmsArray = CloneField(m_parmsArray);
    clone->m_parmsReference = CloneField(m_parmsReference);
    clone->m_fileSpecification = CloneField(m_fileSpecification);
    clone->m_fileFilterName = CloneField(m_fileFilterName);
    clone->m_fileFilterArray = CloneField(m_fileFilterArray);
    clone->m_fileParmsDictionary = CloneField(m_fileParmsDictionary);
    clone->m_fileParmsArray = CloneField(m_fileParmsArray);
    clone->m_entries.reserve(m_entries.size());
    for (const auto& [key, value] : m_entries)
        clone->m_entries.emplace_back(key, value->Clone());
    clone->m_decodedLength = m_decodedLength;
    clone->m_sourcePath = m_sourcePath;
    if (m_data) {
        clone->SetData(m_data.get(), m_dataLength);
        clone->m_loadState = m_loadState;
    }
    clone->m_memoryResident = m_memoryResident;
    return clone.release();
}

bool PDFObjectStream::IsEqual(const PDFObject* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    if (other->GetType() != EPOT_Stream)
        CORE_THROW(CObjects_Exception, ECE_WrongObjectType, "Object type isn't Stream");
    if (static_cast<const PDFObjectStream*>(other)->m_dataOffset != m_dataOffset)
        CORE_THROW(CObjects_Exception, ECE_WrongObjectValue, "PDFObjectStream");
    return true;
}

std::string PDFObjectStream::GetDecodedData(IPDFFile* file)
{
    if (m_loadState != ESLS_Decoded && (!file || !file->Decode_Stream(*this)))
        throw CObjects_Exception(ECE_StreamDataUnreadable, "Load Stream failed.");
    if (m_dataLength <= 0)
        return {};
    std::string bytes(reinterpret_cast<const char*>(m_data.get()), static_cast<size_t>(m_dataLength));
    FreeData();
    return bytes;
}

} // namespace Core
