#include "cos/PDFObjectWrapper.h"

#include "base/Core_Exception.h"

namespace Core {

namespace {

// The object a holder's reference names, when it is of the holder's kind;
// null for a missing object.
template <class T>
T* ResolveHeld(const PDFObjectReference& reference, IPDFFile* file, const char* function, const char* message)
{
    if (!file)
        return nullptr;
    PDFObject* object = file->LoadObjByRef(reference);
    if (!object || object->GetType() == EPOT_Null)
        return nullptr;
    if (object->GetType() != T::kType)
        CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, message);
    return static_cast<T*>(object);
}

} // namespace

PDFObjectWrapper::PDFObjectWrapper(const PDFObjectWrapper& other)
    : m_reference(CloneOf(other.m_reference)), m_kind(other.m_kind)
{
}

PDFObjectWrapper& PDFObjectWrapper::operator=(const PDFObjectWrapper& other)
{
    if (this != &other) {
        m_reference = CloneOf(other.m_reference);
        m_kind = other.m_kind;
    }
    return *this;
}

// --- CPDF_Array ------------------------------------------------------------

CPDF_Array::CPDF_Array(const PDFObject* object, int32_t errorCode, const std::string& errorMessage)
    : PDFObjectWrapper(0)
{
    Init(object, errorCode, errorMessage);
}

void CPDF_Array::Init(const PDFObject* object, int32_t errorCode, const std::string& errorMessage)
{
    if (auto* array = PDFObjectCast<PDFObjectArray>(object)) {
        m_array.reset(array->Clone());
        return;
    }
    if (auto* reference = PDFObjectCast<PDFObjectReference>(object)) {
        m_reference.reset(reference->Clone());
        return;
    }
    CORE_THROW(CDocument_Exception, errorCode, errorMessage);
}

CPDF_Array::CPDF_Array(const CPDF_Array& other) : PDFObjectWrapper(other), m_array(CloneOf(other.m_array)) {}

CPDF_Array& CPDF_Array::operator=(const CPDF_Array& other)
{
    if (this != &other) {
        PDFObjectWrapper::operator=(other);
        m_array = CloneOf(other.m_array);
    }
    return *this;
}

PDFObjectArray* CPDF_Array::Get_Array(IPDFFile* file) const
{
    if (m_array)
        return m_array.get();
    if (!m_reference)
        return nullptr;
    return ResolveHeld<PDFObjectArray>(*m_reference, file, "Core::CPDF_Array::Get_Array", "Reference is not Array");
}

void CPDF_Array::MakeIndirect(IPDFFile& file)
{
    if (!m_array)
        return;
    std::shared_ptr<PDFObjectReference> reference = file.AddObject(std::shared_ptr<PDFObject>(m_array.release()));
    m_reference.reset(reference->Clone());
}

// --- CPDF_Dictionary -------------------------------------------------------

CPDF_Dictionary::CPDF_Dictionary(const PDFObject* object, int32_t errorCode, const std::string& errorMessage)
    : PDFObjectWrapper(1)
{
    if (auto* dictionary = PDFObjectCast<PDFObjectDictionary>(object)) {
        m_dictionary.reset(dictionary->Clone());
        return;
    }
    if (auto* reference = PDFObjectCast<PDFObjectReference>(object)) {
        m_reference.reset(reference->Clone());
        return;
    }
    CORE_THROW(CDocument_Exception, errorCode, errorMessage);
}

CPDF_Dictionary::CPDF_Dictionary(uint32_t number, uint16_t generation) : PDFObjectWrapper(1)
{
    m_reference = std::make_unique<PDFObjectReference>(number, generation);
}

CPDF_Dictionary::CPDF_Dictionary(const CPDF_Dictionary& other)
    : PDFObjectWrapper(other), m_dictionary(CloneOf(other.m_dictionary))
{
}

CPDF_Dictionary& CPDF_Dictionary::operator=(const CPDF_Dictionary& other)
{
    if (this != &other) {
        PDFObjectWrapper::operator=(other);
        m_dictionary = CloneOf(other.m_dictionary);
    }
    return *this;
}

PDFObjectDictionary* CPDF_Dictionary::Get_Dictionary(IPDFFile* file) const
{
    if (m_dictionary)
        return m_dictionary.get();
    if (!m_reference)
        return nullptr;
    return ResolveHeld<PDFObjectDictionary>(*m_reference, file, "Core::CPDF_Dictionary::Get_Dictionary",
        "Reference is not Dictionary");
}

void CPDF_Dictionary::MakeIndirect(IPDFFile& file)
{
    if (!m_dictionary)
        return;
    std::shared_ptr<PDFObjectReference> reference = file.AddObject(std::shared_ptr<PDFObject>(m_dictionary.release()));
    m_reference.reset(reference->Clone());
}

std::shared_ptr<PDFObject> CPDF_Dictionary::Save() const
{
    if (m_dictionary)
        return std::shared_ptr<PDFObject>(m_dictionary->Clone());
    if (m_reference)
        return std::shared_ptr<PDFObject>(m_reference->Clone());
    CORE_THROW(CObjects_Exception, ECE_EmptyHolderSaved, "Can't save dictionary. Wrong format");
}

} // namespace Core
