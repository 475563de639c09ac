/*
 * Keeps a dictionary or array value either as a private copy or as a copied reference, and finds
 * the real object when asked. The constructors that take an object choose one of the two forms by
 * its type and throw for other kinds. The getters try the direct copy first and go to the file
 * just for a reference, so the direct form needs no file. MakeIndirect moves a holder from the
 * first form to the second, after which the file owns the object.
 */
#include "cos/PDFObjectWrapper.h"

#include "base/Core_Exception.h"

namespace Core {

namespace {

// The object a holder's reference names, when it is of the holder's kind;
// null for a missing object.
template <class T>
T* ResolveHeld(const PDFObjectReference& reference, IPDFFile* file, const char* function, const char* message)
{
    // A reference without a file gives null, the same answer as for a missing object, so callers
    // can't tell the two apart.
    if (!file)
        return nullptr;
    PDFObject* object = file->LoadObjByRef(reference);
    // This test has to come before the kind check: a null object is treated as missing, and would
    // otherwise raise the wrong-kind error.
    if (!object || object->GetType() == EPOT_Null)
        return nullptr;
    if (object->GetType() != T::kType)
        CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, message);
    return static_cast<T*>(object);
}

} // namespace

PDFObjectWrapper::PDFObjectWrapper(const PDFObjectWrapper& other)
    : reference_(CloneOf(other.reference_)), kind_(other.kind_)
{
}

PDFObjectWrapper& PDFObjectWrapper::operator=(const PDFObjectWrapper& other)
{
    // The base part and the direct copy of a holder are both replaced by clones, so two holders
    // never point at the same object.
    if (this != &other) {
        reference_ = CloneOf(other.reference_);
        kind_ = other.kind_;
    }
    return *this;
}

// --- CPDF_Array ------------------------------------------------------------

CPDF_Array::CPDF_Array(const PDFObject* object, int32_t errorCode, const std::string& errorMessage)
    : PDFObjectWrapper(0)
{
    Init(object, errorCode, errorMessage);
}

// Exactly one of array_ and reference_ is set on return. A reference is not followed here, so one
// that names another kind is found out only in Get_Array.
void CPDF_Array::Init(const PDFObject* object, int32_t errorCode, const std::string& errorMessage)
{
    if (auto* array = PDFObjectCast<PDFObjectArray>(object)) {
        array_.reset(array->Clone());
        return;
    }
    if (auto* reference = PDFObjectCast<PDFObjectReference>(object)) {
        reference_.reset(reference->Clone());
        return;
    }
    CORE_THROW(CDocument_Exception, errorCode, errorMessage);
}

CPDF_Array::CPDF_Array(const CPDF_Array& other) : PDFObjectWrapper(other), array_(CloneOf(other.array_)) {}

CPDF_Array& CPDF_Array::operator=(const CPDF_Array& other)
{
    if (this != &other) {
        PDFObjectWrapper::operator=(other);
        array_ = CloneOf(other.array_);
    }
    return *this;
}

// The result stays owned by the holder or the file and must not be deleted. For a direct array it
// points at the holder's own copy, so it is no longer valid after MakeIndirect or an assignment
// has replaced that ownership.
PDFObjectArray* CPDF_Array::Get_Array(IPDFFile* file) const
{
    if (array_)
        return array_.get();
    if (!reference_)
        return nullptr;
    return ResolveHeld<PDFObjectArray>(*reference_, file, "Core::CPDF_Array::Get_Array", "Reference is not Array");
}

void CPDF_Array::MakeIndirect(IPDFFile& file)
{
    if (!array_)
        return;
    // Releasing array_ hands over the object itself, not a copy, and leaves array_ null. That
    // makes Get_Array use the reference and makes a second call do nothing.
    std::shared_ptr<PDFObjectReference> reference = file.AddObject(std::shared_ptr<PDFObject>(array_.release()));
    reference_.reset(reference->Clone());
}

// --- CPDF_Dictionary -------------------------------------------------------

CPDF_Dictionary::CPDF_Dictionary(const PDFObject* object, int32_t errorCode, const std::string& errorMessage)
    : PDFObjectWrapper(1)
{
    if (auto* dictionary = PDFObjectCast<PDFObjectDictionary>(object)) {
        dictionary_.reset(dictionary->Clone());
        return;
    }
    if (auto* reference = PDFObjectCast<PDFObjectReference>(object)) {
        reference_.reset(reference->Clone());
        return;
    }
    CORE_THROW(CDocument_Exception, errorCode, errorMessage);
}

CPDF_Dictionary::CPDF_Dictionary(uint32_t number, uint16_t generation) : PDFObjectWrapper(1)
{
    // The object need not exist yet; the numbers are only looked up when Get_Dictionary is called.
    reference_ = std::make_unique<PDFObjectReference>(number, generation);
}

CPDF_Dictionary::CPDF_Dictionary(const CPDF_Dictionary& other)
    : PDFObjectWrapper(other), dictionary_(CloneOf(other.dictionary_))
{
}

CPDF_Dictionary& CPDF_Dictionary::operator=(const CPDF_Dictionary& other)
{
    if (this != &other) {
        PDFObjectWrapper::operator=(other);
        dictionary_ = CloneOf(other.dictionary_);
    }
    return *this;
}

PDFObjectDictionary* CPDF_Dictionary::Get_Dictionary(IPDFFile* file) const
{
    if (dictionary_)
        return dictionary_.get();
    if (!reference_)
        return nullptr;
    return ResolveHeld<PDFObjectDictionary>(*reference_, file, "Core::CPDF_Dictionary::Get_Dictionary",
        "Reference is not Dictionary");
}

void CPDF_Dictionary::MakeIndirect(IPDFFile& file)
{
    if (!dictionary_)
        return;
    std::shared_ptr<PDFObjectReference> reference = file.AddObject(std::shared_ptr<PDFObject>(dictionary_.release()));
    reference_.reset(reference->Clone());
}

std::shared_ptr<PDFObject> CPDF_Dictionary::Save() const
{
    // Both branches return a fresh clone, so changing the result leaves the holder as it was.
    if (dictionary_)
        return std::shared_ptr<PDFObject>(dictionary_->Clone());
    if (reference_)
        return std::shared_ptr<PDFObject>(reference_->Clone());
    CORE_THROW(CObjects_Exception, ECE_EmptyHolderSaved, "Can't save dictionary. Wrong format");
}

} // namespace Core
