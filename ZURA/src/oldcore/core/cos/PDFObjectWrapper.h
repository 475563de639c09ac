// Holders for dictionary and array values that a PDF file may give either
// directly or as a reference to an indirect object. The holder resolves the
// reference on demand through the file, can turn a direct value into an
// indirect object, and gives back what its owner writes in its place.
#pragma once

#include "cos/PDFObject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Core {

class PDFObjectWrapper {
public:
    virtual ~PDFObjectWrapper() = default;

    // The reference the holder works through, or null for a direct value.
    const PDFObjectReference* GetReference() const { return reference_.get(); }
    // 0 for the array holder, 1 for the dictionary holder.
    uint8_t GetKind() const { return kind_; }

protected:
    explicit PDFObjectWrapper(uint8_t kind) : kind_(kind) {}
    PDFObjectWrapper(const PDFObjectWrapper& other);
    PDFObjectWrapper& operator=(const PDFObjectWrapper& other);

    std::unique_ptr<PDFObjectReference> reference_;
    uint8_t kind_;
};

class CPDF_Array : public PDFObjectWrapper {
public:
    // An array is kept as a copy, a reference as a copy of the reference;
    // any other object raises CDocument_Exception with errorCode and a
    // message made from errorMessage.
    CPDF_Array(const PDFObject* object, int32_t errorCode, const std::string& errorMessage);
    CPDF_Array(const CPDF_Array& other);
    CPDF_Array& operator=(const CPDF_Array& other);

    // The direct array, or the referenced one (owned by the file); null for
    // a missing object. A reference to another kind raises
    // CObjects_Exception ECE_CannotLoadObject "Reference is not Array".
    PDFObjectArray* Get_Array(IPDFFile* file) const;
    // Hands the direct array to the file as a new indirect object and works
    // through the reference from then on.
    void MakeIndirect(IPDFFile& file);

private:
    void Init(const PDFObject* object, int32_t errorCode, const std::string& errorMessage);

    std::unique_ptr<PDFObjectArray> array_;
};

class CPDF_Dictionary : public PDFObjectWrapper {
public:
    // As CPDF_Array, for dictionaries.
    CPDF_Dictionary(const PDFObject* object, int32_t errorCode, const std::string& errorMessage);
    // Works through a new reference (number, generation).
    CPDF_Dictionary(uint32_t number, uint16_t generation);
    CPDF_Dictionary(const CPDF_Dictionary& other);
    CPDF_Dictionary& operator=(const CPDF_Dictionary& other);

    // As CPDF_Array::Get_Array: "Reference is not Dictionary".
    PDFObjectDictionary* Get_Dictionary(IPDFFile* file) const;
    void MakeIndirect(IPDFFile& file);
    // What the owner writes in the holder's place: a copy of the direct
    // dictionary, else of the reference; with neither, CObjects_Exception ECE_EmptyHolderSaved.
    std::shared_ptr<PDFObject> Save() const;
    // For an owner read from a direct dictionary, which has no reference to
    // stand for it: a copy of that dictionary, with writeFields(copy)
    // applied when the owner changed fields in memory; null when the holder
    // has no direct dictionary.
    template <class WriteFields>
    std::unique_ptr<PDFObject> SaveDirect(bool changed, WriteFields writeFields) const
    {
        if (!dictionary_)
            return nullptr;
        std::unique_ptr<PDFObjectDictionary> out(dictionary_->Clone());
        if (changed)
            writeFields(*out);
        return out;
    }

private:
    std::unique_ptr<PDFObjectDictionary> dictionary_;
};

} // namespace Core
