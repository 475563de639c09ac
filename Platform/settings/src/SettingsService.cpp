// The "SLSettings" service over the module's one settings store.
#include "SettingsStore.h"

#include <services/ServiceSupport.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

#include <vector>

namespace settings_service {
namespace {

using settings_store::SettingsStore;

// The store is built on the first call and shared by all service objects of this module; C++
// builds it just once even if threads race through that call. One instance matters because the
// mutex that serialises access is a member of the store, and two stores would not lock each other
// out.
SettingsStore& Store()
{
    static SettingsStore store;
    return store;
}

// Owns a list of names that does not change after construction, so the count and the indexes below
// it stay valid while the store changes.
class EnumerationImpl {
public:
    explicit EnumerationImpl(std::vector<std::u16string> names) : names_(std::move(names)) {}

    int32_t GetCount(uint32_t* count)
    {
        if (count == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *count = static_cast<uint32_t>(names_.size());
        return SO_OK;
    }
    // The pointer handed out points into names_, so it is valid only while this object lives; a
    // caller that needs the name longer must copy it.
    int32_t GetName(uint32_t index, const char16_t** name)
    {
        if (name == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // With three names, index 2 gives the last one and 3 throws; an empty list refuses every
        // index.
        if (index >= names_.size()) {
            throw ServiceObjectException(slsettings::kStatusIndexOutOfRange, u"out of range",
                "SLSettingsEnumeration::GetName", __FILE__, __LINE__);
        }
        *name = names_[index].c_str();
        return SO_OK;
    }

private:
    std::vector<std::u16string> names_;
};

using EnumerationObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"SLSettingsEnumeration", SOImpl::Method<"GetCount", &EnumerationImpl::GetCount>,
        SOImpl::Method<"GetName", &EnumerationImpl::GetName>>,
    EnumerationImpl>;

// Takes pointers of different types in one call and stops at the first null.
template <class... Pointers>
bool AnyNull(Pointers... pointers)
{
    return ((pointers == nullptr) || ...);
}

// The value type of a store getter or setter of one value.
template <class Fn>
struct StoreValue;
// A getter's value type is its return type: GetInteger gives int32_t, GetWord gives uint32_t.
template <class T>
struct StoreValue<T (SettingsStore::*)(int32_t, std::u16string_view, std::u16string_view)> {
    using Type = T;
};
// A setter's value type is its last parameter. SetTwoWords takes two values, matches neither form
// and so cannot be used with SetValue.
template <class T>
struct StoreValue<void (SettingsStore::*)(int32_t, std::u16string_view, std::u16string_view, T)> {
    using Type = T;
};
template <auto Fn>
using StoreValueOf = typename StoreValue<decltype(Fn)>::Type;

// Holds no state: the methods check their pointers and pass the call to the shared store.
// Exceptions of the store are not caught here, and because results are assigned after the store
// returns, the caller's outputs are then untouched.
class SLSettingsImpl {
public:
    // The name of a child node counts as no value, so it gives 0.
    int32_t IsValueExists(int32_t root, const char16_t* path, const char16_t* name, int32_t* exists)
    {
        if (AnyNull(path, name, exists)) {
            return SO_BAD_PARAMETER;
        }
        *exists = Store().ValueExists(root, path, name) ? 1 : 0;
        return SO_OK;
    }
    // For a path of the product's name alone, this tells whether its settings file exists.
    int32_t IsNodeExists(int32_t root, const char16_t* path, int32_t* exists)
    {
        if (AnyNull(path, exists)) {
            return SO_BAD_PARAMETER;
        }
        *exists = Store().NodeExists(root, path) ? 1 : 0;
        return SO_OK;
    }
    // The entries of the one-value types (Integer, Word): the store's getter
    // or setter for the type, behind the same argument checks.
    template <auto Get>
    int32_t GetValue(int32_t root, const char16_t* path, const char16_t* name, StoreValueOf<Get>* value)
    {
        if (AnyNull(path, name, value)) {
            return SO_BAD_PARAMETER;
        }
        *value = (Store().*Get)(root, path, name);
        return SO_OK;
    }
    template <auto Set>
    int32_t SetValue(int32_t root, const char16_t* path, const char16_t* name, StoreValueOf<Set> value)
    {
        if (AnyNull(path, name)) {
            return SO_BAD_PARAMETER;
        }
        (Store().*Set)(root, path, name, value);
        return SO_OK;
    }
    // Fills the entries at positions 6 and 7, counted from 0, of the method list below, so that
    // the methods after them keep their places.
    int32_t Reserved() { platform_services::ThrowEntryNotSupported("SLSettings::Reserved"); }
    // With a null buffer: the text's length. Otherwise *length is the
    // buffer's capacity; the units are copied without a terminator.
    int32_t GetText(int32_t root, const char16_t* path, const char16_t* name, char16_t* buffer, uint32_t* length)
    {
        if (AnyNull(path, name, length)) {
            return SO_BAD_PARAMETER;
        }
        const std::u16string text = Store().GetText(root, path, name);
        // *length carries the capacity in and the text's length out, so the capacity must be saved
        // before the next line overwrites it.
        const uint32_t capacity = *length;
        *length = static_cast<uint32_t>(text.size());
        if (buffer == nullptr) {
            return SO_OK;
        }
        // *length already holds the needed size when this throws: a text of 5 units with a
        // capacity of 4 fails and leaves 5 there, while a capacity of 5 is enough.
        if (capacity < text.size()) {
            throw ServiceObjectException(slsettings::kStatusBufferTooSmall, u"The buffer is too small.",
                "SLSettings::GetText", __FILE__, __LINE__);
        }
        text.copy(buffer, text.size());
        return SO_OK;
    }
    int32_t SetText(int32_t root, const char16_t* path, const char16_t* name, const char16_t* text, uint32_t length)
    {
        // A null text is accepted only with length 0 and then stores an empty text.
        if (AnyNull(path, name) || (text == nullptr && length != 0)) {
            return SO_BAD_PARAMETER;
        }
        // The explicit length means that the caller's text needs no terminator and may contain
        // zero units.
        Store().SetText(root, path, name, std::u16string_view(text != nullptr ? text : u"", length));
        return SO_OK;
    }
    int32_t GetTwoWords(int32_t root, const char16_t* path, const char16_t* name, uint32_t* first, uint32_t* second)
    {
        if (AnyNull(path, name, first, second)) {
            return SO_BAD_PARAMETER;
        }
        // Both words come from one locked read of the store, so they belong to the same stored
        // value.
        std::tie(*first, *second) = Store().GetTwoWords(root, path, name);
        return SO_OK;
    }
    int32_t SetTwoWords(int32_t root, const char16_t* path, const char16_t* name, uint32_t first, uint32_t second)
    {
        if (AnyNull(path, name)) {
            return SO_BAD_PARAMETER;
        }
        Store().SetTwoWords(root, path, name, first, second);
        return SO_OK;
    }
    // The type is worked out from the stored JSON, so a stored true reports the same type as an
    // integer. A missing value raises an exception.
    int32_t GetValueType(int32_t root, const char16_t* path, const char16_t* name, int32_t* type)
    {
        if (AnyNull(path, name, type)) {
            return SO_BAD_PARAMETER;
        }
        *type = Store().TypeOfValue(root, path, name);
        return SO_OK;
    }
    // EnumerateNodes and EnumerateValues: a snapshot of the store's names.
    template <auto Names>
    int32_t Enumerate(int32_t root, const char16_t* path, ServiceObject** enumeration)
    {
        // A node that does not exist gives an enumeration of no names, not an error. Detach gives
        // up the local ownership, so the object outlives this call and the caller becomes
        // responsible for it.
        if (AnyNull(path, enumeration)) {
            return SO_BAD_PARAMETER;
        }
        *enumeration = EnumerationObject::Create((Store().*Names)(root, path)).Detach();
        return SO_OK;
    }
    // CreateNode, DeleteNode and ClearNode: the store's operation on the node.
    template <auto Operation>
    int32_t OnNode(int32_t root, const char16_t* path)
    {
        // What a missing node means depends on the operation: ClearNode raises an exception,
        // DeleteNode changes nothing, CreateNode makes it.
        if (AnyNull(path)) {
            return SO_BAD_PARAMETER;
        }
        (Store().*Operation)(root, path);
        return SO_OK;
    }
    // A missing value, or a name that belongs to a node, also ends in SO_OK, so success does not
    // prove that something was removed.
    int32_t DeleteValue(int32_t root, const char16_t* path, const char16_t* name)
    {
        if (AnyNull(path, name)) {
            return SO_BAD_PARAMETER;
        }
        Store().DeleteValue(root, path, name);
        return SO_OK;
    }
};

using SLSettingsObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"SLSettings", SOImpl::Method<"IsValueExists", &SLSettingsImpl::IsValueExists>,
        SOImpl::Method<"IsNodeExists", &SLSettingsImpl::IsNodeExists>,
        SOImpl::Method<"GetInteger", &SLSettingsImpl::GetValue<&SettingsStore::GetInteger>>,
        SOImpl::Method<"SetInteger", &SLSettingsImpl::SetValue<&SettingsStore::SetInteger>>,
        SOImpl::Method<"GetWord", &SLSettingsImpl::GetValue<&SettingsStore::GetWord>>,
        SOImpl::Method<"SetWord", &SLSettingsImpl::SetValue<&SettingsStore::SetWord>>,
        SOImpl::Method<"Reserved6", &SLSettingsImpl::Reserved>, SOImpl::Method<"Reserved7", &SLSettingsImpl::Reserved>,
        SOImpl::Method<"GetText", &SLSettingsImpl::GetText>, SOImpl::Method<"SetText", &SLSettingsImpl::SetText>,
        SOImpl::Method<"GetTwoWords", &SLSettingsImpl::GetTwoWords>,
        SOImpl::Method<"SetTwoWords", &SLSettingsImpl::SetTwoWords>,
        SOImpl::Method<"GetValueType", &SLSettingsImpl::GetValueType>,
        SOImpl::Method<"EnumerateNodes", &SLSettingsImpl::Enumerate<&SettingsStore::ChildNodes>>,
        SOImpl::Method<"EnumerateValues", &SLSettingsImpl::Enumerate<&SettingsStore::ChildValues>>,
        SOImpl::Method<"CreateNode", &SLSettingsImpl::OnNode<&SettingsStore::CreateNode>>,
        SOImpl::Method<"DeleteNode", &SLSettingsImpl::OnNode<&SettingsStore::DeleteNode>>,
        SOImpl::Method<"ClearNode", &SLSettingsImpl::OnNode<&SettingsStore::ClearNode>>,
        SOImpl::Method<"DeleteValue", &SLSettingsImpl::DeleteValue>>,
    SLSettingsImpl>;

} // namespace
} // namespace settings_service

SO_REGISTER_SERVICE("SLSettings", settings_service::SLSettingsObject);
