// The "SLSettings" service over the module's one settings store.
#include "SettingsStore.h"

#include <services/ServiceSupport.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/SettingsSlots.h>

#include <algorithm>
#include <vector>

namespace settings_service {
namespace {

using settings_store::SettingsStore;

// Built on the first call, which C++ makes thread-safe, and kept until the process ends. Since
// each service object goes through this one instance, none has a store of its own, and the store's
// destructor runs only at normal process exit.
SettingsStore& Store()
{
    static SettingsStore store;
    return store;
}

// Owns its list of names and never changes it after construction, so later writes to the store
// neither shift an index nor invalidate a pointer that GetName gave out.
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
    // The pointer is lent, not copied out: it points into names_ and is valid only as long as this
    // enumeration object lives.
    int32_t GetName(uint32_t index, const char16_t** name)
    {
        if (name == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // The index is unsigned, so one comparison is enough. With two names, 0 and 1 pass and 2
        // throws; with an empty list each index throws, and *name stays untouched.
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

using EnumerationObject =
    SODetails::ServiceObjectCppTheConcrete<slsettings::enumeration::Interface<EnumerationImpl>, EnumerationImpl>;
// Ties the generated method table to the size declared in slsettings. A method added on one side
// alone stops the build here.
static_assert(EnumerationObject::Interface::tableSize == slsettings::enumeration::kTableSize);

// A fold over ||, so the pointers may be of different types and the check stops at the first null
// one.
template <class... Pointers>
bool AnyNull(Pointers... pointers)
{
    return ((pointers == nullptr) || ...);
}

// The value type of a store getter or setter of one value.
template <class Fn>
struct StoreValue;
// Matches a getter and takes its return type. The primary template has no definition, so a member
// function of another shape, a const one included, fails to compile instead of getting a wrong
// type.
template <class T>
struct StoreValue<T (SettingsStore::*)(int32_t, std::u16string_view, std::u16string_view)> {
    using Type = T;
};
// Matches a setter, recognised by its void return and fourth parameter, and takes that parameter's
// type.
template <class T>
struct StoreValue<void (SettingsStore::*)(int32_t, std::u16string_view, std::u16string_view, T)> {
    using Type = T;
};
template <auto Fn>
using StoreValueOf = typename StoreValue<decltype(Fn)>::Type;

// The reads of a variable length: *length becomes the value's length in
// units; a non-null buffer of *length units receives the units.
template <class Units, class Unit>
int32_t CopyOut(const Units& value, Unit* buffer, uint32_t* length, const char* function)
{
    // *length is both input and output, so the capacity has to be saved before the next line
    // overwrites it. For a value of 6 units and a capacity of 4, *length becomes 6 and the call
    // then throws.
    const uint32_t capacity = *length;
    *length = static_cast<uint32_t>(value.size());
    // A size query: whatever capacity the caller passed is ignored here.
    if (buffer == nullptr) {
        return SO_OK;
    }
    // Throws before a single unit is copied, with the needed length already in *length. Each call
    // reads the store afresh, so a value that grew after the size query ends here too, and the
    // caller has to retry with the new length.
    if (capacity < value.size()) {
        throw ServiceObjectException(slsettings::kStatusBufferTooSmall, u"The buffer is too small.", function, __FILE__,
            __LINE__);
    }
    std::copy(value.begin(), value.end(), buffer);
    return SO_OK;
}

// Keeps no state of its own. A method first checks its pointers and returns SO_BAD_PARAMETER
// without touching the store, then forwards to Store(). Failures of the store itself, such as a
// missing value, are exceptions that pass through uncaught, so SO_OK is returned only after the
// store's call has finished.
class SLSettingsImpl {
public:
    int32_t IsValueExists(int32_t root, const char16_t* path, const char16_t* name, int32_t* exists)
    {
        if (AnyNull(path, name, exists)) {
            return SO_BAD_PARAMETER;
        }
        *exists = Store().ValueExists(root, path, name) ? 1 : 0;
        // An absent value is an answer, 0 with SO_OK, not a failure. An unreadable settings file
        // still throws.
        return SO_OK;
    }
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
        // Reached only when the getter returned. If it throws, for a missing value or one of
        // another type, *value keeps what it held.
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
    // With a null buffer: the value's length in bytes. Otherwise *length is
    // the buffer's capacity.
    int32_t GetBinary(int32_t root, const char16_t* path, const char16_t* name, uint8_t* buffer, uint32_t* length)
    {
        if (AnyNull(path, name, length)) {
            return SO_BAD_PARAMETER;
        }
        return CopyOut(Store().GetBinary(root, path, name), buffer, length, "SLSettings::GetBinary");
    }
    int32_t SetBinary(int32_t root, const char16_t* path, const char16_t* name, const uint8_t* bytes, uint32_t length)
    {
        // Null bytes are accepted only with length 0, which stores an empty block.
        if (AnyNull(path, name) || (bytes == nullptr && length != 0)) {
            return SO_BAD_PARAMETER;
        }
        Store().SetBinary(root, path, name, bytes, length);
        return SO_OK;
    }
    // With a null buffer: the text's length. Otherwise *length is the
    // buffer's capacity; the units are copied without a terminator.
    int32_t GetText(int32_t root, const char16_t* path, const char16_t* name, char16_t* buffer, uint32_t* length)
    {
        if (AnyNull(path, name, length)) {
            return SO_BAD_PARAMETER;
        }
        return CopyOut(Store().GetText(root, path, name), buffer, length, "SLSettings::GetText");
    }
    int32_t SetText(int32_t root, const char16_t* path, const char16_t* name, const char16_t* text, uint32_t length)
    {
        if (AnyNull(path, name) || (text == nullptr && length != 0)) {
            return SO_BAD_PARAMETER;
        }
        // The view takes its extent from length, so the text needs no terminator and a zero unit
        // inside it does not cut it short here. Null text, possible only with length 0, becomes an
        // empty literal.
        Store().SetText(root, path, name, std::u16string_view(text != nullptr ? text : u"", length));
        return SO_OK;
    }
    int32_t GetTwoWords(int32_t root, const char16_t* path, const char16_t* name, uint32_t* first, uint32_t* second)
    {
        if (AnyNull(path, name, first, second)) {
            return SO_BAD_PARAMETER;
        }
        // The store's call finishes before either output is assigned, so an exception leaves both
        // as they were.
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
    // A value in a form the store does not know yields kTypeUnknown, while a missing value throws
    // kStatusNotFound.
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
        // The list is copied into an object of its own, and Detach releases the raw pointer from
        // the temporary that Create returns, so the enumeration outlives this call.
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
        if (AnyNull(path)) {
            return SO_BAD_PARAMETER;
        }
        (Store().*Operation)(root, path);
        return SO_OK;
    }
    int32_t GetInteger(int32_t root, const char16_t* path, const char16_t* name, int32_t* value)
    {
        return GetValue<&SettingsStore::GetInteger>(root, path, name, value);
    }
    int32_t SetInteger(int32_t root, const char16_t* path, const char16_t* name, int32_t value)
    {
        return SetValue<&SettingsStore::SetInteger>(root, path, name, value);
    }
    int32_t GetWord(int32_t root, const char16_t* path, const char16_t* name, uint32_t* value)
    {
        return GetValue<&SettingsStore::GetWord>(root, path, name, value);
    }
    // Words and integers have different forms in the file: 5 set here is stored as [5], while
    // SetInteger stores a plain 5.
    int32_t SetWord(int32_t root, const char16_t* path, const char16_t* name, uint32_t value)
    {
        return SetValue<&SettingsStore::SetWord>(root, path, name, value);
    }
    int32_t EnumerateNodes(int32_t root, const char16_t* path, ServiceObject** enumeration)
    {
        return Enumerate<&SettingsStore::ChildNodes>(root, path, enumeration);
    }
    int32_t EnumerateValues(int32_t root, const char16_t* path, ServiceObject** enumeration)
    {
        return Enumerate<&SettingsStore::ChildValues>(root, path, enumeration);
    }
    int32_t CreateNode(int32_t root, const char16_t* path) { return OnNode<&SettingsStore::CreateNode>(root, path); }
    // Deleting a missing node changes nothing. Deleting a product's top node removes its whole
    // settings file.
    int32_t DeleteNode(int32_t root, const char16_t* path) { return OnNode<&SettingsStore::DeleteNode>(root, path); }
    // Empties the node of values and child nodes but keeps the node itself. Unlike DeleteNode, it
    // throws kStatusNotFound when the node is missing.
    int32_t ClearNode(int32_t root, const char16_t* path) { return OnNode<&SettingsStore::ClearNode>(root, path); }
    int32_t DeleteValue(int32_t root, const char16_t* path, const char16_t* name)
    {
        if (AnyNull(path, name)) {
            return SO_BAD_PARAMETER;
        }
        // Deleting an absent value is no failure, so SO_OK does not say that something was
        // removed.
        Store().DeleteValue(root, path, name);
        return SO_OK;
    }
};

using SLSettingsObject = SODetails::ServiceObjectCppTheConcrete<slsettings::Interface<SLSettingsImpl>, SLSettingsImpl>;
// The same guard as for the enumeration, here for the service's own table.
static_assert(SLSettingsObject::Interface::tableSize == slsettings::kTableSize);

} // namespace
} // namespace settings_service

// Stands outside the namespaces, so the alias is qualified with settings_service; names in its
// unnamed namespace are still found that way within this source file.
SO_REGISTER_SERVICE("SLSettings", settings_service::SLSettingsObject);
