// Cos objects: every PDF value the core keeps is a Core::PDFObject of one of
// the kinds below. Each kind writes itself in PDF syntax (Save), makes a deep
// copy of itself (Clone) and compares itself with another object of its kind
// (IsEqual). Arrays, dictionaries and streams own their elements; an
// indirect object shares its value. References are never followed by the
// objects themselves: callers resolve them through the file (IPDFFile).
#pragma once

#include "base/Matrix.h"
#include "base/Rectangle.h"
#include "cos/DictionaryKey.h"
#include "cos/IPDFFile.h"
#include "cos/SmallObjectPool.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Core {

class OutputBuffer;

enum PDFObjectType : int32_t {
    EPOT_Bool = 1,
    EPOT_Int = 2,
    EPOT_Real = 3,
    EPOT_Literal = 4,
    EPOT_Hex_String = 5,
    EPOT_Name = 0x10,
    EPOT_Keyword = 0x20,
    EPOT_Array = 0x40,
    EPOT_Dictionary = 0x80,
    EPOT_Stream = 0x100,
    EPOT_Null = 0x200,
    EPOT_Indirect = 0x400,
    EPOT_Reference = 0x800,
};

class PDFObject {
public:
    virtual ~PDFObject() = default;

    // Objects come from the small-object pool (see SmallObjectPool); the
    // deleting destructor hands back the size of the object's own kind.
    static void* operator new(std::size_t size)
    {
        return SmallObjectPool::kUsedByObjects ? SmallObjectPool::Allocate(size) : ::operator new(size);
    }
    static void operator delete(void* block, std::size_t size) noexcept
    {
        if constexpr (SmallObjectPool::kUsedByObjects)
            SmallObjectPool::Free(block, size);
        else
            ::operator delete(block);
    }
    // Construction in storage of the caller's (the content-stream parser's
    // pools).
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    // Writes the object in PDF syntax. previousEndsWithDelimiter tells
    // whether the bytes written just before ended with a delimiter (kinds
    // that start with a regular character write a space first when not);
    // the result tells the same of this object's own text.
    virtual bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) = 0;
    // A deep copy; the caller owns it.
    [[nodiscard]] virtual PDFObject* Clone() const = 0;
    // Same kind required: another kind raises CObjects_Exception ECE_WrongObjectType.
    virtual bool IsEqual(const PDFObject* other) const = 0;

    PDFObjectType GetType() const { return type_; }
    bool Is(PDFObjectType type) const { return type_ == type; }
    // An integer or a real.
    bool IsNumber() const { return type_ == EPOT_Int || type_ == EPOT_Real; }

protected:
    explicit PDFObject(PDFObjectType type) : type_(type) {}
    PDFObject(const PDFObject&) = default;
    PDFObject& operator=(const PDFObject&) = default;

    // Raises CObjects_Exception ECE_WrongObjectType "Object type isn't <kindName>" unless
    // other has this object's type. Answers whether other is non-null.
    bool CheckSameType(const PDFObject* other, const char* kindName, const char* function) const;

private:
    PDFObjectType type_;
};

// Casts to a kind after its tag was checked; null for another kind.
template <class T>
T* PDFObjectCast(PDFObject* object)
{
    return object && object->GetType() == T::kType ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* PDFObjectCast(const PDFObject* object)
{
    return object && object->GetType() == T::kType ? static_cast<const T*>(object) : nullptr;
}

class PDFObjectBool : public PDFObject {
public:
    static constexpr PDFObjectType kType = EPOT_Bool;
    explicit PDFObjectBool(bool value) : PDFObject(kType), value_(value) {}

    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override;
    [[nodiscard]] PDFObjectBool* Clone() const override { return new PDFObjectBool(*this); }
    bool IsEqual(const PDFObject* other) const override;

    bool GetValue() const { return value_; }
    void SetValue(bool value) { value_ = value; }

private:
    bool value_;
};

class PDFObjectInt : public PDFObject {
public:
    static constexpr PDFObjectType kType = EPOT_Int;
    explicit PDFObjectInt(int64_t value) : PDFObject(kType), value_(value) {}

    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override;
    [[nodiscard]] PDFObjectInt* Clone() const override { return new PDFObjectInt(*this); }
    bool IsEqual(const PDFObject* other) const override;

    int64_t GetIntValue() const { return value_; }
    // The nearest float.
    float GetRealValue() const { return static_cast<float>(value_); }
    void SetValue(int64_t value) { value_ = value; }

private:
    int64_t value_;
};

class PDFObjectReal : public PDFObject {
public:
    static constexpr PDFObjectType kType = EPOT_Real;
    explicit PDFObjectReal(float value) : PDFObject(kType), value_(value) {}

    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override;
    [[nodiscard]] PDFObjectReal* Clone() const override { return new PDFObjectReal(*this); }
    bool IsEqual(const PDFObject* other) const override;

    // Truncated toward zero; values beyond the 64-bit range give its nearest
    // end, NaN gives 0.
    int64_t GetIntValue() const;
    float GetRealValue() const { return value_; }
    void SetValue(float value) { value_ = value; }

private:
    float value_;
};

// The value of an integer or a real as a float / as an integer; 0 for any
// other kind.
float GetNumberValue(const PDFObject* object);
int64_t GetIntegerValue(const PDFObject* object);

// Base of the two string kinds: the bytes as they stand in the file (escapes
// resolved, decrypted).
class PDFObjectString : public PDFObject {
public:
    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override = 0;
    [[nodiscard]] PDFObjectString* Clone() const override = 0;
    bool IsEqual(const PDFObject* other) const override;

    const std::string& GetBytes() const { return bytes_; }
    std::vector<uint8_t> GetData() const { return {bytes_.begin(), bytes_.end()}; }
    void SetBytes(std::string bytes) { bytes_ = std::move(bytes); }

    // The string read as a text string: UTF-16 with a byte-order mark, else
    // PDFDocEncoding.
    std::u16string GetTextString() const;
    // Stores a text: PDFDocEncoding when every character has a byte that
    // reads back as that character, else UTF-16BE with a byte-order mark.
    void SetTextString(const std::u16string& text);

    static bool IsStringType(PDFObjectType type) { return type == EPOT_Literal || type == EPOT_Hex_String; }

protected:
    PDFObjectString(PDFObjectType type, std::string bytes) : PDFObject(type), bytes_(std::move(bytes)) {}

private:
    std::string bytes_;
};

// Shares an object: the shared_ptr's record comes from the small-object
// pool like the object itself.
template <class T>
std::shared_ptr<T> ShareObject(std::unique_ptr<T> object)
{
    return std::shared_ptr<T>(object.release(), std::default_delete<T>(), SmallObjectAllocator<T>());
}
// make_shared with the record and the object in one block of the pool.
template <class T, class... Args>
std::shared_ptr<T> MakeSharedObject(Args&&... args)
{
    return std::allocate_shared<T>(SmallObjectAllocator<T>(), std::forward<Args>(args)...);
}

// A deep copy of the object, of its own kind; null for null.
template <class T>
std::unique_ptr<T> CloneOf(const T* object)
{
    return std::unique_ptr<T>(object ? object->Clone() : nullptr);
}
template <class T>
std::unique_ptr<T> CloneOf(const std::unique_ptr<T>& object)
{
    return CloneOf(object.get());
}

// Casts to either string kind.
inline const PDFObjectString* AsString(const PDFObject* object)
{
    return object && PDFObjectString::IsStringType(object->GetType()) ? static_cast<const PDFObjectString*>(object)
                                                                      : nullptr;
}
inline PDFObjectString* AsString(PDFObject* object)
{
    return object && PDFObjectString::IsStringType(object->GetType()) ? static_cast<PDFObjectString*>(object) : nullptr;
}

class PDFObjectLiteral : public PDFObjectString {
public:
    static constexpr PDFObjectType kType = EPOT_Literal;
    // The bytes before the NUL; a null pointer gives an empty string.
    explicit PDFObjectLiteral(const char* text);
    explicit PDFObjectLiteral(const std::u16string& text);
    explicit PDFObjectLiteral(std::string bytes) : PDFObjectString(kType, std::move(bytes)) {}

    // A text string: PDFDocEncoding where it holds the text, else UTF-16BE.
    static std::unique_ptr<PDFObjectLiteral> FromText(const std::u16string& text)
    {
        auto literal = std::make_unique<PDFObjectLiteral>(std::string());
        literal->SetTextString(text);
        return literal;
    }

    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override;
    [[nodiscard]] PDFObjectLiteral* Clone() const override { return new PDFObjectLiteral(*this); }
};

class PDFObjectHexString : public PDFObjectString {
public:
    static constexpr PDFObjectType kType = EPOT_Hex_String;
    // A null pointer or length 0 gives an empty string.
    PDFObjectHexString(const uint8_t* data, size_t length);
    explicit PDFObjectHexString(std::string bytes) : PDFObjectString(kType, std::move(bytes)) {}

    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override;
    [[nodiscard]] PDFObjectHexString* Clone() const override { return new PDFObjectHexString(*this); }
    virtual bool IsSignaturePlaceholder() const { return false; }
};

// Either string kind from the bytes and its tag (EPOT_Literal or
// EPOT_Hex_String), as the parser builds them.
std::unique_ptr<PDFObjectString> MakeStringObject(std::string bytes, PDFObjectType type);

// Where a signature placeholder was last written in the file.
struct SignaturePosition {
    int64_t offset = 0;
};

// /Contents of a signature dictionary before signing: records the output
// offset at which it is written. Clones share the position record.
class PDFObjectHexSignature : public PDFObjectHexString {
public:
    explicit PDFObjectHexSignature(std::string bytes);

    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override;
    [[nodiscard]] PDFObjectHexSignature* Clone() const override { return new PDFObjectHexSignature(*this); }
    bool IsSignaturePlaceholder() const override { return true; }
    const std::shared_ptr<SignaturePosition>& GetPosition() const { return position_; }

private:
    std::shared_ptr<SignaturePosition> position_;
};

// Names repeat across a file (/Type, /Page, /Font ...): the texts are shared
// from one table for the whole process, up to a bound on how many distinct
// texts it holds; a name beyond that keeps a text of its own.
class PDFObjectName : public PDFObject {
public:
    static constexpr PDFObjectType kType = EPOT_Name;
    // The name without "/", #xx sequences already decoded.
    explicit PDFObjectName(const char* name) : PDFObjectName(std::string_view(name ? name : "")) {}
    explicit PDFObjectName(const std::string& name) : PDFObjectName(std::string_view(name)) {}
    explicit PDFObjectName(std::string_view name);
    PDFObjectName(const PDFObjectName& other);
    PDFObjectName& operator=(const PDFObjectName&) = delete;
    ~PDFObjectName() override;

    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override;
    [[nodiscard]] PDFObjectName* Clone() const override { return new PDFObjectName(*this); }
    bool IsEqual(const PDFObject* other) const override;

    const std::string& GetValue() const { return *value_; }

    // Writes "/" and the name, bytes outside the regular characters as #xx.
    static void Write(OutputBuffer& out, std::string_view name);

private:
    bool owned_ = false; // value_ is this name's own, not the table's
    const std::string* value_;
};

// A keyword the tokenizer returned as a value (its keyword number). Not
// writable: Save raises CCore_Exception ECE_OperationNotPossible.
class PDFObjectKeyword : public PDFObject {
public:
    static constexpr PDFObjectType kType = EPOT_Keyword;
    explicit PDFObjectKeyword(int32_t number) : PDFObject(kType), number_(number) {}

    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override;
    [[nodiscard]] PDFObjectKeyword* Clone() const override { return new PDFObjectKeyword(*this); }
    bool IsEqual(const PDFObject* other) const override;

    int32_t GetValue() const { return number_; }

private:
    int32_t number_;
};

class PDFObjectNull : public PDFObject {
public:
    static constexpr PDFObjectType kType = EPOT_Null;
    PDFObjectNull() : PDFObject(kType) {}

    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override;
    [[nodiscard]] PDFObjectNull* Clone() const override { return new PDFObjectNull; }
    bool IsEqual(const PDFObject* other) const override;
};

class PDFObjectReference : public PDFObject {
public:
    static constexpr PDFObjectType kType = EPOT_Reference;
    PDFObjectReference(uint32_t number, uint16_t generation)
        : PDFObject(kType), number_(number), generation_(generation)
    {
    }

    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override;
    [[nodiscard]] PDFObjectReference* Clone() const override { return new PDFObjectReference(*this); }
    // Another kind raises CObjects_Exception ECE_WrongObjectType like every other kind.
    bool IsEqual(const PDFObject* other) const override;

    uint32_t GetNumber() const { return number_; }
    uint16_t GetGeneration() const { return generation_; }

private:
    uint32_t number_;
    uint16_t generation_;
};

// Orders references by generation, then by object number (both unsigned).
struct PDFObjectReferenceLess {
    bool operator()(const PDFObjectReference& a, const PDFObjectReference& b) const;
    bool operator()(const std::shared_ptr<PDFObjectReference>& a, const std::shared_ptr<PDFObjectReference>& b) const
    {
        return (*this)(*a, *b);
    }
};

class PDFObjectArray : public PDFObject {
public:
    static constexpr PDFObjectType kType = EPOT_Array;
    PDFObjectArray() : PDFObject(kType) {}
    // Four reals: x1, y1, x2, y2.
    explicit PDFObjectArray(const Math::Rectangle& rectangle);
    PDFObjectArray(const PDFObjectArray& other);
    // An array of the values as reals.
    static std::unique_ptr<PDFObjectArray> OfReals(std::span<const float> values);
    PDFObjectArray& operator=(const PDFObjectArray&) = delete;

    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override;
    [[nodiscard]] PDFObjectArray* Clone() const override { return new PDFObjectArray(*this); }
    bool IsEqual(const PDFObject* other) const override;
    virtual bool IsSignaturePlaceholder() const { return false; }

    size_t GetCount() const { return elements_.size(); }
    // Null for an index out of range.
    PDFObject* Get(size_t index) const { return index < elements_.size() ? elements_[index].get() : nullptr; }
    // Appends a Clone; the caller keeps its object.
    void Add(const PDFObject& object);
    // Appends the object itself; the array takes ownership. Null is ignored.
    void Adopt(PDFObject* object);
    void Adopt(std::unique_ptr<PDFObject> object) { Adopt(object.release()); }
    // Removes and deletes the element at index; false when out of range.
    bool Remove(size_t index);
    // Appends the elements (null ones are left out), taking them over; the
    // vector is left empty for reuse.
    void AdoptAll(std::vector<std::unique_ptr<PDFObject>>& elements);

    // Every element (the first maxCount) as a float, references resolved
    // through the file; any element that is not a number raises
    // CObjects_Exception ECE_WrongObjectType "Bad object type.".
    std::vector<float> GetNumbers(IPDFFile* file, size_t maxCount = SIZE_MAX) const;
    // Exactly six numbers a b c d e f, else CObjects_Exception
    // ECE_WrongObjectValue "Array not matrix".
    Math::Matrix GetMatrix(IPDFFile* file) const;
    // The normalised rectangle of the first four numbers (missing ones are 0).
    Math::Rectangle GetRectangle(IPDFFile* file) const;

protected:
    // Elements owned by someone else (the content-stream parser's pool) are
    // let go instead of deleted.
    void ReleaseElements();

private:
    // Small ones (most) take their memory from the small-object pool.
    std::vector<std::unique_ptr<PDFObject>, SmallObjectAllocator<std::unique_ptr<PDFObject>>> elements_;
};

// /ByteRange of a signature dictionary before signing: records the output
// offset at which it is written. Clones share the position record.
class PDFObjectArraySignature : public PDFObjectArray {
public:
    PDFObjectArraySignature();

    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override;
    [[nodiscard]] PDFObjectArraySignature* Clone() const override { return new PDFObjectArraySignature(*this); }
    bool IsSignaturePlaceholder() const override { return true; }
    const std::shared_ptr<SignaturePosition>& GetPosition() const { return position_; }

private:
    std::shared_ptr<SignaturePosition> position_;
};

// The entries of a dictionary or a stream: keys without "/", each once,
// kept in ascending byte order (the order they are written in).
// Small ones (most) take their memory from the small-object pool.
using PDFDictionaryEntries = std::vector<std::pair<DictionaryKey, std::unique_ptr<PDFObject>>,
    SmallObjectAllocator<std::pair<DictionaryKey, std::unique_ptr<PDFObject>>>>;
namespace DictionaryEntries {
// The entry under the key, or the end.
PDFDictionaryEntries::const_iterator Find(const PDFDictionaryEntries& entries, std::string_view key);
PDFDictionaryEntries::iterator Find(PDFDictionaryEntries& entries, std::string_view key);
// The value slot of the key, made (empty) in its place when missing.
std::unique_ptr<PDFObject>& Slot(PDFDictionaryEntries& entries, std::string_view key);
// Orders entries gathered in reading order; of a key given twice the last
// value stays. Null values are dropped.
void SortReadEntries(PDFDictionaryEntries& entries);
} // namespace DictionaryEntries

class PDFObjectDictionary : public PDFObject {
public:
    static constexpr PDFObjectType kType = EPOT_Dictionary;
    // Keys without "/", ordered by byte comparison.
    using Entries = PDFDictionaryEntries;

    PDFObjectDictionary() : PDFObject(kType) {}
    PDFObjectDictionary(const PDFObjectDictionary& other);
    PDFObjectDictionary& operator=(const PDFObjectDictionary&) = delete;

    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override;
    [[nodiscard]] PDFObjectDictionary* Clone() const override { return new PDFObjectDictionary(*this); }
    bool IsEqual(const PDFObject* other) const override;

    // The value or null; references are not followed.
    PDFObject* Get(std::string_view key) const;
    // Stores a Clone, deleting the value it replaces.
    void Set(std::string_view key, const PDFObject& value);
    // Stores the object itself; ownership passes to the dictionary. A null
    // pointer or a null object is not stored (and the key stays as it was).
    // What the dictionary does not keep, a refused null object or a value
    // replaced, it deletes; the pool-friendly kind deletes nothing.
    virtual void Adopt(std::string_view key, PDFObject* value);
    void Adopt(std::string_view key, std::unique_ptr<PDFObject> value) { Adopt(key, value.release()); }
    // Stores the object itself (a null object too), deleting the value it
    // replaces. A null pointer is ignored.
    void Put(std::string_view key, std::unique_ptr<PDFObject> value);
    // Takes the value out; the caller owns it. Null when absent.
    [[nodiscard]] PDFObject* Remove(std::string_view key);
    // Replaces every entry by entries in reading order (see
    // DictionaryEntries::SortReadEntries), as the parser gathers them.
    void AdoptReadEntries(Entries entries);

    size_t GetCount() const { return entries_.size(); }
    const Entries& GetEntries() const { return entries_; }

    // The name under /Subtype, a reference resolved. Missing:
    // CObjects_Exception ECE_MissingEntry "Dictionary have not entry:
    // Subtype"; not a name: ECE_WrongObjectType "Bad object type.".
    std::string GetSubtype(IPDFFile* file) const;
    // The dictionary under the key, a reference resolved. Missing:
    // CObjects_Exception ECE_MissingEntry "Dictionary have not entry: <key>";
    // not a dictionary: ECE_WrongObjectType "Bad object type.".
    PDFObjectDictionary* GetRequiredDictionary(std::string_view key, IPDFFile* file) const;

protected:
    // Entries owned by someone else are let go instead of deleted.
    void ReleaseEntries();
    // Stores the value, deleting the one it replaces when deleteReplaced.
    void Store(std::string_view key, PDFObject* value, bool deleteReplaced);

private:
    Entries entries_;
};

// An indirect object: its number and generation and a shared value.
class PDFObjectIndirect : public PDFObject {
public:
    static constexpr PDFObjectType kType = EPOT_Indirect;
    PDFObjectIndirect(uint32_t number, uint16_t generation, std::shared_ptr<PDFObject> value)
        : PDFObject(kType), reference_(number, generation), value_(std::move(value))
    {
    }

    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override;
    // Raises CCore_Exception ECE_OperationNotPossible "Indirect objects can not be cloned".
    [[nodiscard]] PDFObjectIndirect* Clone() const override;
    bool IsEqual(const PDFObject* other) const override;

    const PDFObjectReference& GetReference() const { return reference_; }
    uint32_t GetNumber() const { return reference_.GetNumber(); }
    uint16_t GetGeneration() const { return reference_.GetGeneration(); }
    const std::shared_ptr<PDFObject>& GetValue() const { return value_; }
    void SetValue(std::shared_ptr<PDFObject> value) { value_ = std::move(value); }

private:
    PDFObjectReference reference_;
    std::shared_ptr<PDFObject> value_;
};

// Filter kinds shared by streams and the filter chain.
enum FilterKind : int32_t {
    EFK_None = 0,
    EFK_ASCIIHex = 1,
    EFK_ASCII85 = 2,
    EFK_LZW = 3,
    EFK_Flate = 4,
    EFK_RunLength = 5,
    EFK_CCITTFax = 6,
    EFK_JBIG2 = 7,
    EFK_DCT = 8,
    EFK_JPX = 9,
};
// The /Filter name of a kind ("FlateDecode" ...); null for EFK_None and for
// numbers outside the table.
const char* FilterKindName(int32_t kind);

// How far a stream's bytes have come.
enum StreamLoadState : int32_t {
    ESLS_NotRead = 0,   // no data in memory
    ESLS_Raw = 1,       // raw bytes, possibly encrypted
    ESLS_Decrypted = 2, // decrypted, still encoded
    ESLS_Decoded = 3,   // the filter chain ran
};

// A stream: its dictionary and its bytes. The entries that govern the bytes
// (/Length, /Filter, /DecodeParms or /DP, /F, /FFilter, /FDecodeParms, /DL)
// live in typed fields; every other entry in an ordered map. The loader, the
// security handler and the filter chain move the bytes through the load
// states; Save writes the stream back.
class PDFObjectStream : public PDFObject {
public:
    static constexpr PDFObjectType kType = EPOT_Stream;

    PDFObjectStream();
    // A copy of the bytes, load state 1.
    explicit PDFObjectStream(const std::string& bytes);
    // Sorts the dictionary's entries into the fields; a governing entry of a
    // wrong kind raises CObjects_Exception ECE_BadStreamDictionary. The dictionary is not kept.
    explicit PDFObjectStream(const PDFObjectDictionary& dictionary);
    // Adopts the bytes, load state 1, /Filter named after the kind (kind 0:
    // none; a kind outside the table: FlateDecode).
    PDFObjectStream(std::unique_ptr<uint8_t[]> data, int32_t length, int32_t filterKind);
    // A stream whose data is the content of a file; /Filter FlateDecode.
    explicit PDFObjectStream(std::u16string sourcePath);
    ~PDFObjectStream() override;
    PDFObjectStream(const PDFObjectStream&) = delete;
    PDFObjectStream& operator=(const PDFObjectStream&) = delete;

    // Writes dictionary, "stream", the data and "endstream"; decoded data is
    // compressed with Flate first. The data offset becomes the offset of the
    // first data byte in the output, and the data is freed.
    bool Save(OutputBuffer& out, bool previousEndsWithDelimiter) override;
    [[nodiscard]] PDFObjectStream* Clone() const override;
    // Streams are equal when their data offsets are; different offsets raise
    // CObjects_Exception ECE_WrongObjectValue "PDFObjectStream".
    bool IsEqual(const PDFObject* other) const override;

    // Entries outside the governing ones.
    PDFObject* GetEntry(std::string_view key) const;
    void SetEntry(std::string_view key, const PDFObject& value);
    // Drops an entry outside the governing ones; false when there is none.
    bool RemoveEntry(std::string_view key);
    bool RemoveMetadata();
    const PDFObjectDictionary::Entries& GetEntries() const { return entries_; }

    // The kind of a single /Filter name; 0 for an array, a reference, none
    // or an unknown name.
    int32_t GetFilterKind() const;

    // Decodes through the file and returns a copy of the decoded bytes;
    // the data is freed afterwards unless memory-resident. A failed decode
    // raises CObjects_Exception ECE_StreamDataUnreadable "Load Stream failed.".
    std::string GetDecodedData(IPDFFile* file);
    // Frees the data (state 0) unless memory-resident.
    void FreeData();

    // --- Fields the loader, the security handler, the filter chain and the
    // saver read and set.
    int64_t GetDataOffset() const { return dataOffset_; }
    void SetDataOffset(int64_t offset) { dataOffset_ = offset; }
    uint32_t GetObjectNumber() const { return objectNumber_; }
    uint16_t GetGeneration() const { return generation_; }
    void SetObjectId(uint32_t number, uint16_t generation)
    {
        objectNumber_ = number;
        generation_ = generation;
    }

    // /Length: resolved unless it was a reference not yet resolved.
    bool IsLengthResolved() const { return lengthResolved_; }
    const PDFObjectReference* GetLengthReference() const { return lengthReference_.get(); }
    int32_t GetDeclaredLength() const { return declaredLength_; }
    // Records the resolved /Length.
    void SetResolvedLength(int32_t length);
    // Records the object a /Length reference names: an integer, held to
    // 0 .. 2^31 - 1; anything else gives 0.
    void SetResolvedLengthFrom(const PDFObject* value);

    const PDFObjectName* GetFilterName() const { return filterName_.get(); }
    const PDFObjectArray* GetFilterArray() const { return filterArray_.get(); }
    const PDFObjectReference* GetFilterReference() const { return filterReference_.get(); }
    // Replaces /Filter by a name, an array or a reference (others: no filter).
    void SetFilter(const PDFObject* filter);
    const PDFObjectDictionary* GetDecodeParmsDictionary() const { return parmsDictionary_.get(); }
    const PDFObjectArray* GetDecodeParmsArray() const { return parmsArray_.get(); }
    const PDFObjectReference* GetDecodeParmsReference() const { return parmsReference_.get(); }
    const PDFObjectReference* GetFileSpecification() const { return fileSpecification_.get(); }
    const PDFObjectName* GetFileFilterName() const { return fileFilterName_.get(); }
    const PDFObjectArray* GetFileFilterArray() const { return fileFilterArray_.get(); }
    const PDFObjectDictionary* GetFileDecodeParmsDictionary() const { return fileParmsDictionary_.get(); }
    const PDFObjectArray* GetFileDecodeParmsArray() const { return fileParmsArray_.get(); }
    int32_t GetDecodedLength() const { return decodedLength_; }
    const std::u16string& GetSourcePath() const { return sourcePath_; }

    // The bytes in their current load state (null when none).
    const uint8_t* GetData() const { return data_.get(); }
    uint8_t* GetMutableData() { return data_.get(); }
    int32_t GetDataLength() const { return dataLength_; }
    // Replaces the bytes (the old ones are freed); a negative length counts as 0.
    void SetData(std::unique_ptr<uint8_t[]> data, int32_t length);
    void SetData(const uint8_t* data, int32_t length);
    // Hands the bytes to the caller; the stream is left without data.
    std::unique_ptr<uint8_t[]> TakeData();
    int32_t GetLoadState() const { return loadState_; }
    void SetLoadState(int32_t state) { loadState_ = state; }
    // After the stream was written through a copy (written) into the file
    // it is read from next: takes the copy's data offset, /Length and
    // filter entries, as a read of that file would give them, and frees the
    // data held (the file holds it now).
    void TakeWrittenForm(const PDFObjectStream& written);
    // Memory-resident data has no file to be read again from: it is never
    // freed by FreeData or GetDecodedData.
    bool IsMemoryResident() const { return memoryResident_; }
    void SetMemoryResident(bool resident) { memoryResident_ = resident; }

private:
    void AddDictionaryEntry(const std::string& key, const PDFObject& value, bool& decodeParmsSeen);
    void ClearParameters();
    void FreeDataAlways();
    void WriteDictionaryTail(OutputBuffer& out);

    bool lengthResolved_ = true;
    int64_t dataOffset_ = 0;
    uint32_t objectNumber_ = 0;
    uint16_t generation_ = 0;
    std::unique_ptr<PDFObjectReference> lengthReference_;
    std::unique_ptr<PDFObjectName> filterName_;
    std::unique_ptr<PDFObjectArray> filterArray_;
    std::unique_ptr<PDFObjectReference> filterReference_;
    std::unique_ptr<PDFObjectDictionary> parmsDictionary_;
    std::unique_ptr<PDFObjectArray> parmsArray_;
    std::unique_ptr<PDFObjectReference> parmsReference_;
    std::unique_ptr<PDFObjectReference> fileSpecification_;
    std::unique_ptr<PDFObjectName> fileFilterName_;
    std::unique_ptr<PDFObjectArray> fileFilterArray_;
    std::unique_ptr<PDFObjectDictionary> fileParmsDictionary_;
    std::unique_ptr<PDFObjectArray> fileParmsArray_;
    int32_t decodedLength_ = 0;
    PDFObjectDictionary::Entries entries_;
    std::u16string sourcePath_;
    std::unique_ptr<uint8_t[]> data_;
    int32_t dataLength_ = 0;
    int32_t loadState_ = ESLS_NotRead;
    bool memoryResident_ = false;
    int32_t declaredLength_ = 0;
};

// Lookups that resolve a reference through the file first. Each raises
// CObjects_Exception ECE_WrongObjectType "Bad object type." when the result is not of the kind
// asked for (GetPDFObject: only for a null pointer).
namespace PDFObjectLoad {
PDFObject* GetPDFObject(PDFObject* object, IPDFFile* file);
PDFObject* GetPDFObjectNumber(PDFObject* object, IPDFFile* file);
PDFObjectName* GetPDFObjectName(PDFObject* object, IPDFFile* file);
PDFObjectArray* GetPDFObjectArray(PDFObject* object, IPDFFile* file);
// The strict number readers of shadings: an integer (its low 32 bits) or a
// real only. A null object or any other kind, an integer given for a real
// included, raises CObjects_Exception ECE_CannotLoadObject "Error while loading shading".
int32_t GetPDFObjectInt(PDFObject* object, IPDFFile* file);
float GetPDFObjectReal(PDFObject* object, IPDFFile* file);
} // namespace PDFObjectLoad

// The typed lookups of the readers that keep their defaults for entries of
// the wrong kind: each resolves a reference once (a reference to a reference
// is not followed) and answers the object when it is of the kind asked for,
// else null; a wrong kind or a missing object raises and reports nothing
// (errors of the file reading the object pass). The result stays owned by
// its container or the file. Kinds are not converted: an integer is no
// boolean, a name no string.
PDFObjectDictionary* GetDictionaryObject(PDFObject* object, IPDFFile* file);
PDFObjectArray* GetArrayObject(PDFObject* object, IPDFFile* file);
// An integer or a real; read it with GetNumberValue or GetIntegerValue.
PDFObject* GetNumberObject(PDFObject* object, IPDFFile* file);
PDFObjectBool* GetBooleanObject(PDFObject* object, IPDFFile* file);
PDFObjectName* GetNameObject(PDFObject* object, IPDFFile* file);

// A dictionary whose /Contents is a signature's: /Type /Sig or
// /DocTimeStamp, or one with /ByteRange. Only that /Contents is read and
// written without encryption.
bool IsSignatureDictionary(const PDFObjectDictionary& dictionary);

} // namespace Core

namespace ContentStream {

// The content-stream parser's containers: their elements belong to the
// parser's object pool, so destroying the container does not delete them,
// and Adopt never deletes a value it replaces or refuses.
class PDFObjectArray_PoolFriendly : public Core::PDFObjectArray {
public:
    using Core::PDFObjectArray::PDFObjectArray;
    ~PDFObjectArray_PoolFriendly() override { ReleaseElements(); }
};

class PDFObjectDictionary_PoolFriendly : public Core::PDFObjectDictionary {
public:
    using Core::PDFObjectDictionary::PDFObjectDictionary;
    ~PDFObjectDictionary_PoolFriendly() override { ReleaseEntries(); }
    void Adopt(std::string_view key, Core::PDFObject* value) override;
};

} // namespace ContentStream
