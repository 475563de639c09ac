/*
 * Reads and writes application and machine settings through the SLSettings service. A node is a
 * root handle plus a path joined with backslashes, and its operations send both to the service.
 * Typed values go through Value, which checks the stored type and then uses the StoredValue
 * specialisation for the requested one. Existence tests, deletion, enumeration and binary data use
 * the node's own service reference instead. An empty reference is raised as error 2 by the
 * operation that needs it.
 */
#include <platform/IgnoreError.h>
#include <support-proxy/Brand.h>
#include <support-proxy/Settings.h>

#include <service-common/EntryCall.h>

#include <atom/atom.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/SettingsSlots.h>

namespace Settings {
namespace {

using namespace slsettings;
using SODetails::CallEntryIfPresent;

constexpr const char* kNodeOperationPrefix = "Settings::SettingsNode<struct Settings::SettingsRoot>::";
constexpr const char16_t* kNotLoaded = u"SLSettings service not loaded";

// File and line name this place for every caller, so function is what tells which operation found
// no service.
[[noreturn]] void ThrowNotLoaded(const std::string& function)
{
    throw ServiceObjectException(2, kNotLoaded, function, __FILE__, __LINE__);
}

// The name is looked up once, when the first node is built, and later nodes reuse the atom.
int32_t SettingsAtom()
{
    static const int32_t atom = [] {
        int32_t value = -1;
        SLGetAtomFromString("SLSettings", &value);
        return value;
    }();
    return atom;
}

} // namespace

// --- NodesList ---

NodesList::NodesList(ServiceObject* enumeration)
{
    if (enumeration == nullptr) {
        return;
    }
    // The names are copied into strings, so the list stays usable after the enumeration is
    // released, which Enumerate does as it returns.
    uint32_t count = 0;
    slsettings::enumeration::GetCount(enumeration, &count);
    for (uint32_t index = 0; index < count; ++index) {
        const char16_t* name = nullptr;
        slsettings::enumeration::GetName(enumeration, index, &name);
        // A null name still takes a place as an empty string, which keeps the list's indexes equal
        // to the service's.
        names_.emplace_back(name != nullptr ? name : u"");
    }
}

uint32_t NodesList::size() const
{
    return static_cast<uint32_t>(names_.size());
}

const std::u16string& NodesList::name(uint32_t index) const
{
    // With three names, indexes 0 to 2 are valid and 3 raises error 5. The returned reference
    // lives only as long as the list.
    if (index >= names_.size()) {
        throw ServiceObjectException(5, u"out of range", "Settings::NodesList::name", __FILE__, __LINE__);
    }
    return names_[index];
}

// --- Value ---

Value::Value() : service_(SP::QueryServiceObject("SLSettings")) {}

ServiceObject* Value::_Value() const
{
    if (!service_) {
        ThrowNotLoaded("Settings::Value::_Value");
    }
    return service_.get();
}

// Keeps a value from being used under another type: an existing text read as an integer raises
// error 3. Name comes before path here, the other way round than in Set and Get, and since both
// are strings a swapped call would still compile.
void Value::CheckValueType(const std::u16string& name, const std::u16string& path, int32_t root,
    int32_t type) const
{
    if (!service_) {
        ThrowNotLoaded("Settings::Value::CheckValueType");
    }
    bool matches = false;
    try {
        int32_t exists = 0;
        slsettings::IsValueExists(service_.get(), root, path.c_str(), name.c_str(), &exists);
        if (exists == 0) {
            return; // a write creates it; a read is answered by the store
        }
        // If the store has no entry that tells types, the call yields no value and matches stays
        // false, so an existing value is then treated as a mismatch.
        int32_t stored = kTypeUnknown;
        matches =
            CallEntryIfPresent<GetValueTypeFn>(service_.get(), kGetValueType, root, path.c_str(), name.c_str(), &stored)
                .has_value()
            && stored == type;
    } catch (const ServiceObjectException&) {
        platform::IgnoreError("the store could not tell: the operation itself will");
        return;
    }
    // Thrown outside the try block, because the handler above would otherwise swallow the mismatch
    // as well.
    if (!matches) {
        throw ServiceObjectException(3, u"Type mismatch", "Settings::Value::CheckValueType", __FILE__, __LINE__);
    }
}

namespace {

// How each value type travels through the store: its type code and the
// write and read over the store's entries.
template <class T>
struct StoredValue;

// A value passed as one argument and read through one out-parameter.
template <class T, int32_t TypeCode, class SetFn, uint32_t SetEntry, class GetFn, uint32_t GetEntry>
struct OneWordValue {
    static constexpr int32_t kType = TypeCode;

    static void Write(ServiceObject* service, int32_t root, const std::u16string& path, const std::u16string& name,
        T value)
    {
        CallEntryIfPresent<SetFn>(service, SetEntry, root, path.c_str(), name.c_str(), value);
    }

    static T Read(ServiceObject* service, int32_t root, const std::u16string& path, const std::u16string& name)
    {
        // Zero is what the caller gets when the store lacks the entry or leaves the value
        // untouched.
        T value = 0;
        CallEntryIfPresent<GetFn>(service, GetEntry, root, path.c_str(), name.c_str(), &value);
        return value;
    }
};

// The signed and unsigned forms have type codes of their own, so a value written with SetInt is
// refused by GetType2Value although both are 32 bits wide.
template <>
struct StoredValue<int32_t>
    : OneWordValue<int32_t, kTypeInteger, SetIntegerFn, kSetInteger, GetIntegerFn, kGetInteger> {
};

template <>
struct StoredValue<uint32_t> : OneWordValue<uint32_t, kTypeWord, SetWordFn, kSetWord, GetWordFn, kGetWord> {
};

template <>
struct StoredValue<std::u16string> {
    static constexpr int32_t kType = kTypeText;

    static void Write(ServiceObject* service, int32_t root, const std::u16string& path, const std::u16string& name,
        const std::u16string& value)
    {
        // The length counts char16_t units without the terminator, so "abc" is sent as 3, not as a
        // number of bytes.
        slsettings::SetText(service, root, path.c_str(), name.c_str(), value.c_str(),
            static_cast<uint32_t>(value.size()));
    }

    // The length first, then the text.
    static std::u16string Read(ServiceObject* service, int32_t root, const std::u16string& path,
        const std::u16string& name)
    {
        uint32_t length = 0;
        // The null buffer asks for the length alone; the string is then sized to it and the same
        // variable goes into the second call.
        slsettings::GetText(service, root, path.c_str(), name.c_str(), nullptr, &length);
        std::u16string text(length, u'\0');
        slsettings::GetText(service, root, path.c_str(), name.c_str(), text.data(), &length);
        return text;
    }
};

// Both words travel in one call and are stored under one name, so they form a single value with
// its own type code.
template <>
struct StoredValue<TwoWords> {
    static constexpr int32_t kType = kTypeTwoWords;

    static void Write(ServiceObject* service, int32_t root, const std::u16string& path, const std::u16string& name,
        const TwoWords& value)
    {
        slsettings::SetTwoWords(service, root, path.c_str(), name.c_str(), value.first, value.second);
    }

    static TwoWords Read(ServiceObject* service, int32_t root, const std::u16string& path, const std::u16string& name)
    {
        TwoWords value;
        slsettings::GetTwoWords(service, root, path.c_str(), name.c_str(), &value.first, &value.second);
        return value;
    }
};

} // namespace

// T selects the type code and the way of writing together. The check comes first, so a mismatch
// raises before the store is changed.
template <class T>
void Value::Set(int32_t root, const std::u16string& path, const std::u16string& name, const T& value) const
{
    CheckValueType(name, path, root, StoredValue<T>::kType);
    StoredValue<T>::Write(_Value(), root, path, name, value);
}

// A value that does not exist passes the check, so what comes back for it is decided by the store
// and by the starting value in Read.
template <class T>
T Value::Get(int32_t root, const std::u16string& path, const std::u16string& name) const
{
    CheckValueType(name, path, root, StoredValue<T>::kType);
    return StoredValue<T>::Read(_Value(), root, path, name);
}

// The bodies of Set and Get are in this source only, so a new type needs its lines here in
// addition to a StoredValue specialisation.
template void Value::Set<int32_t>(int32_t, const std::u16string&, const std::u16string&, const int32_t&) const;
template void Value::Set<uint32_t>(int32_t, const std::u16string&, const std::u16string&, const uint32_t&) const;
template void Value::Set<std::u16string>(int32_t, const std::u16string&, const std::u16string&,
    const std::u16string&) const;
template void Value::Set<TwoWords>(int32_t, const std::u16string&, const std::u16string&, const TwoWords&) const;
template int32_t Value::Get<int32_t>(int32_t, const std::u16string&, const std::u16string&) const;
template uint32_t Value::Get<uint32_t>(int32_t, const std::u16string&, const std::u16string&) const;
template std::u16string Value::Get<std::u16string>(int32_t, const std::u16string&, const std::u16string&) const;
template TwoWords Value::Get<TwoWords>(int32_t, const std::u16string&, const std::u16string&) const;

// --- SettingsNode<SettingsRoot> ---

SettingsNode<SettingsRoot>::SettingsNode(int32_t root, std::u16string path)
    : value_(std::make_shared<Value>()), path_(std::move(path)), root_(root)
{
    // The Value's lookup by name comes first, then the node's own by atom.
    service_ = SP::GetServiceObject(SettingsAtom());
}

// The operation's name is appended to the node prefix, so the error names the method that was
// called and not this helper.
ServiceObject* SettingsNode<SettingsRoot>::Service(const char* operation) const
{
    if (!service_) {
        ThrowNotLoaded(std::string(kNodeOperationPrefix) + operation);
    }
    return service_.get();
}

void SettingsNode<SettingsRoot>::SetInt(const std::u16string& name, int32_t value)
{
    value_->Set<int32_t>(root_, path_, name, value);
}

int32_t SettingsNode<SettingsRoot>::GetInt(const std::u16string& name)
{
    return value_->Get<int32_t>(root_, path_, name);
}

void SettingsNode<SettingsRoot>::SetType2Value(const std::u16string& name, uint32_t value)
{
    value_->Set<uint32_t>(root_, path_, name, value);
}

uint32_t SettingsNode<SettingsRoot>::GetType2Value(const std::u16string& name)
{
    return value_->Get<uint32_t>(root_, path_, name);
}

// A bool is kept as the integer 1 or 0, so GetInt can read it too, and GetBool takes any non-zero
// integer as true.
void SettingsNode<SettingsRoot>::SetBool(const std::u16string& name, bool value)
{
    value_->Set<int32_t>(root_, path_, name, value ? 1 : 0);
}

bool SettingsNode<SettingsRoot>::GetBool(const std::u16string& name)
{
    return value_->Get<int32_t>(root_, path_, name) != 0;
}

void SettingsNode<SettingsRoot>::SetString(const std::u16string& name, const std::u16string& value)
{
    value_->Set(root_, path_, name, value);
}

std::u16string SettingsNode<SettingsRoot>::GetString(const std::u16string& name)
{
    return value_->Get<std::u16string>(root_, path_, name);
}

void SettingsNode<SettingsRoot>::SetType4Value(const std::u16string& name, uint32_t first, uint32_t second)
{
    value_->Set(root_, path_, name, TwoWords{first, second});
}

void SettingsNode<SettingsRoot>::GetType4Value(const std::u16string& name, uint32_t& first, uint32_t& second)
{
    // Zero when the read raises or the store has no such entry.
    first = 0;
    second = 0;
    const TwoWords value = value_->Get<TwoWords>(root_, path_, name);
    first = value.first;
    second = value.second;
}

bool SettingsNode<SettingsRoot>::IsValueExists(const std::u16string& name)
{
    // Starts at 0, so a store that sets nothing is taken to mean that the value is absent.
    int32_t exists = 0;
    slsettings::IsValueExists(Service("IsValueExists"), root_, path_.c_str(), name.c_str(), &exists);
    return exists != 0;
}

void SettingsNode<SettingsRoot>::DeleteValue(const std::u16string& name)
{
    slsettings::DeleteValue(Service("DeleteValue"), root_, path_.c_str(), name.c_str());
}

void SettingsNode<SettingsRoot>::DeleteChildNode(const std::u16string& name)
{
    // Fetched before the name is looked at, so a missing service is raised even when the name is
    // empty.
    ServiceObject* service = Service("DeleteChildNode");
    // An empty name would build this node's own path with a trailing backslash, so nothing is sent
    // to the store.
    if (name.empty()) {
        return;
    }
    // Only direct children can be deleted here. On node "A" the name "B" deletes "A\B", while
    // "B\C" would reach a grandchild and raises error 3.
    if (name.find(u'\\') != std::u16string::npos) {
        throw ServiceObjectException(3, u"Bad param", std::string(kNodeOperationPrefix) + "DeleteChildNode",
            __FILE__, __LINE__);
    }
    const std::u16string child = path_ + u'\\' + name;
    slsettings::DeleteNode(service, root_, child.c_str());
}

// Extends the path without asking the store, so a node object says nothing about whether the node
// exists; test that with IsNodeExists. Unlike DeleteChildNode, it accepts a name that contains
// backslashes.
NodePtr SettingsNode<SettingsRoot>::GetNode(const std::u16string& name)
{
    return std::make_shared<Node>(root_, path_ + u'\\' + name);
}

// Child nodes and child values are listed through entries of the same signature, so entry alone
// decides which of them is returned. If the store lacks the entry, enumeration stays null and the
// list is empty.
std::shared_ptr<NodesList> SettingsNode<SettingsRoot>::Enumerate(uint32_t entry, const char* operation)
{
    SODetails::BasicServiceObjectPtr enumeration;
    CallEntryIfPresent<EnumerateNodesFn>(Service(operation), entry, root_, path_.c_str(), enumeration.Receive());
    return std::make_shared<NodesList>(enumeration.get());
}

std::shared_ptr<NodesList> SettingsNode<SettingsRoot>::EnumerateChildNodes()
{
    return Enumerate(kEnumerateNodes, "EnumerateChildNodes");
}

std::shared_ptr<NodesList> SettingsNode<SettingsRoot>::EnumerateChildValues()
{
    return Enumerate(kEnumerateValues, "EnumerateChildValues");
}

void SettingsNode<SettingsRoot>::GetBinary(const std::u16string& name, uint8_t* buffer, uint32_t& length)
{
    // Without a buffer the capacity must be zero, whatever the caller left in length. The service
    // gets the address of length and can write the size back through it.
    if (buffer == nullptr) {
        length = 0;
    }
    slsettings::GetBinary(Service("GetBinary"), root_, path_.c_str(), name.c_str(), buffer, &length);
}

void SettingsNode<SettingsRoot>::SetBinary(const std::u16string& name, const uint8_t* data, uint32_t length)
{
    slsettings::SetBinary(Service("SetBinary"), root_, path_.c_str(), name.c_str(), data, length);
}

bool SettingsNode<SettingsRoot>::IsNodeExists()
{
    int32_t exists = 0;
    slsettings::IsNodeExists(Service("IsNodeExists"), root_, path_.c_str(), &exists);
    return exists != 0;
}

// Only the store changes: this object keeps its path, so CreateNode can be called on it
// afterwards.
void SettingsNode<SettingsRoot>::DeleteNode()
{
    slsettings::DeleteNode(Service("DeleteNode"), root_, path_.c_str());
}

void SettingsNode<SettingsRoot>::CreateNode()
{
    // Taken before IsNodeExists, so that a missing service is reported under CreateNode. A node
    // that already exists is left as it is.
    ServiceObject* service = Service("CreateNode");
    if (!IsNodeExists()) {
        slsettings::CreateNode(service, root_, path_.c_str());
    }
}

void SettingsNode<SettingsRoot>::ClearNode()
{
    slsettings::ClearNode(Service("ClearNode"), root_, path_.c_str());
}

// --- SettingsRoot: the named children ---

NodePtr SettingsRoot::GetLinksNode() { return GetNode(u"Links"); }
// These names are part of the stored paths, so changing one would make the method open a different
// node and miss the settings saved under the old name.
NodePtr SettingsRoot::GetPluginsSettingsNode() { return GetNode(u"Plugins Settings"); }
NodePtr SettingsRoot::GetPreviewersSettingsNode() { return GetNode(u"Previewers Settings"); }
NodePtr SettingsRoot::GetAnnotationSettingsNode() { return GetNode(u"Annotation Settings"); }
NodePtr SettingsRoot::GetEnterpriseServerNode() { return GetNode(u"EnterpriseServer"); }
NodePtr SettingsRoot::GetPdfPrinterNode() { return GetNode(u"PDF Printer"); }
NodePtr SettingsRoot::GetStartDialogStateNode() { return GetNode(u"Start Dialog State"); }
NodePtr SettingsRoot::GetPreviousSettingsNode() { return GetNode(u"Previous settings"); }
NodePtr SettingsRoot::GetOptionsNode() { return GetNode(u"Options"); }
NodePtr SettingsRoot::GetOptimizedSaveSettingsNode() { return GetNode(u"Optimized save settings"); }

// --- Roots ---

std::shared_ptr<ISettingsRoot> OpenApplicationRoot()
{
    // Uses the same relative path as OpenMachineRoot; the root handle alone separates the
    // application's settings from the machine's.
    return std::make_shared<Node>(kApplicationRootHandle, BrandProxy::DefaultSettingsRelativePath());
}

std::shared_ptr<ISettingsRoot> OpenMachineRoot()
{
    return std::make_shared<Node>(kMachineRootHandle, BrandProxy::DefaultSettingsRelativePath());
}

} // namespace Settings
