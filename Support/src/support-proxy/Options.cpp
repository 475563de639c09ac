/*
 * Loads and saves the application's options and keeps them in one object per process. The
 * constructor opens the Options node, then RegisterGroup and Register walk the nested groups,
 * giving each value its node and each group a list of load and save functions, before LoadAll
 * reads the values. TypedValue moves single values between a record and its node. Instance obtains
 * the object through AcquireSingletonStorage and rethrows a construction failure to the caller
 * that triggered it. The Settings functions turn floats into text and back, and compute default
 * paths.
 */
#include <support-proxy/Options.h>

#include <platform/IgnoreError.h>
#include <support-proxy/Brand.h>
#include <support-proxy/LoggerClient.h>

#include <service-common/EntryCall.h>
#include "SingletonStorage.h"

#include <atom/atom.h>
#include <service-common/MessageFormat.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Charsetkit.h>

#include <bit>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <type_traits>

// ---------------------------------------------------------------- values

namespace TypedValue {
namespace {

// The reader is picked at compile time from the value's type. A float is kept as text and a Colour
// as an integer, and a type without a branch stops the build at the static_assert.
template <class T>
T ReadStored(Settings::ISettingsNode& node, const std::u16string& key)
{
    if constexpr (std::is_same_v<T, bool>) {
        return node.GetBool(key);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return node.GetInt(key);
    } else if constexpr (std::is_same_v<T, Colour>) {
        return std::bit_cast<Colour>(node.GetInt(key));
    } else if constexpr (std::is_same_v<T, float>) {
        return Settings::ReadFloatValue(node, key);
    } else {
        static_assert(std::is_same_v<T, std::u16string>);
        return node.GetString(key);
    }
}

// Has to mirror ReadStored branch for branch: a value written as one stored type and read as
// another is refused as a type mismatch.
template <class T>
void WriteStored(Settings::ISettingsNode& node, const std::u16string& key, const T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        node.SetBool(key, value);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        node.SetInt(key, value);
    } else if constexpr (std::is_same_v<T, Colour>) {
        // The bits are kept as they are, so a colour with its top bit set is stored as a negative
        // integer and still comes back unchanged.
        node.SetInt(key, std::bit_cast<int32_t>(value));
    } else if constexpr (std::is_same_v<T, float>) {
        Settings::WriteFloatValue(key, value, node);
    } else {
        static_assert(std::is_same_v<T, std::u16string>);
        node.SetString(key, value);
    }
}

// A value whose schema was never built has no node: the settings service is
// as good as absent.
Settings::ISettingsNode& NodeOf(const std::shared_ptr<Settings::ISettingsNode>& node)
{
    if (!node) {
        throw ServiceObjectException(2, u"SLSettings service not loaded", "TypedValue::NodeOf", __FILE__,
            __LINE__);
    }
    return *node;
}

} // namespace

// Holds the record's flag during both the read and the report. Only ServiceObjectException is
// handled here; any other exception reaches the caller.
template <class T>
void Load(Record<T>& record, const char16_t* key)
{
    SpinFlagGuard hold(record.spin);
    try {
        record.value = ReadStored<T>(NodeOf(record.node), key);
    } catch (const ServiceObjectException& error) {
        // The value keeps what it held; the report never quotes a value.
        try {
            LoggerClient::Instance().LogServiceObjectException(error, 1);
        } catch (const std::exception&) {
            platform::IgnoreError("logging never changes how a failure is handled");
        }
    }
}

// Unlike Load, this lets a failure out, so the caller learns that the value was not stored.
template <class T>
void Save(Record<T>& record, const char16_t* key)
{
    SpinFlagGuard hold(record.spin);
    WriteStored<T>(NodeOf(record.node), key, record.value);
}

// The template bodies are in this source only, so a new value type needs its own Load and Save
// lines here as well as branches in ReadStored and WriteStored.
template void Load<bool>(Record<bool>&, const char16_t*);
template void Load<int32_t>(Record<int32_t>&, const char16_t*);
template void Load<Colour>(Record<Colour>&, const char16_t*);
template void Load<float>(Record<float>&, const char16_t*);
template void Load<std::u16string>(Record<std::u16string>&, const char16_t*);
template void Save<bool>(Record<bool>&, const char16_t*);
template void Save<int32_t>(Record<int32_t>&, const char16_t*);
template void Save<Colour>(Record<Colour>&, const char16_t*);
template void Save<float>(Record<float>&, const char16_t*);
template void Save<std::u16string>(Record<std::u16string>&, const char16_t*);

} // namespace TypedValue

// ---------------------------------------------------------------- reals as text

namespace Settings {
namespace {

// Made once and kept. With it strtod_l takes '.' as the decimal point even when the process locale
// uses a comma.
locale_t ClassicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Accepts ASCII digits only, so the casts to char in ParseFloatText lose nothing.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

// Collects the numeric start of the text as ASCII and converts only that: " -1.5e3x" is cut to
// "-1.5e3" and gives -1500.
float ParseFloatText(const std::u16string& text)
{
    // What a stream extraction in the "C" locale reads: leading white space,
    // a sign, digits with at most one '.', an exponent when digits follow it.
    size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r'))) {
        ++at;
    }
    std::string number;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        number.push_back(static_cast<char>(text[at++]));
    }
    bool digits = false;
    while (at < text.size() && IsDigit(text[at])) {
        number.push_back(static_cast<char>(text[at++]));
        digits = true;
    }
    if (at < text.size() && text[at] == u'.') {
        number.push_back('.');
        ++at;
        while (at < text.size() && IsDigit(text[at])) {
            number.push_back(static_cast<char>(text[at++]));
            digits = true;
        }
    }
    // A sign or a point alone is not a number, so "-" and "." give 0, while ".5" and "5." have
    // both set digits and go on.
    if (!digits) {
        return 0.0f;
    }
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        // Looks ahead without moving at, so the 'e' is copied only when a digit follows. "2e+" has
        // none and reads as 2; "2e+1" is copied whole and reads as 20.
        size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-')) {
            ++exponent;
        }
        if (exponent < text.size() && IsDigit(text[exponent])) {
            number.append(text.begin() + static_cast<std::ptrdiff_t>(at),
                text.begin() + static_cast<std::ptrdiff_t>(exponent));
            while (exponent < text.size() && IsDigit(text[exponent])) {
                number.push_back(static_cast<char>(text[exponent++]));
            }
        }
    }
    // A text such as "1e999" is too large even for a double and comes back as infinity, which the
    // test below limits just like "1e39".
    const double value = strtod_l(number.c_str(), nullptr, ClassicLocale());
    // A number beyond float's range reads as the largest float, as a stream
    // extraction gives it.
    if (std::fabs(value) > FLT_MAX) {
        return value < 0 ? -FLT_MAX : FLT_MAX;
    }
    return static_cast<float>(value);
}

// A stream prints six significant digits by default: 0.1f becomes "0.1" and 1234567 becomes
// "1.23457e+06", a form ParseFloatText accepts. The classic locale keeps out decimal commas and
// digit grouping.
std::u16string FormatFloatText(float value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return SODetails::WidenAscii(out.str());
}

float ReadFloatValue(ISettingsNode& node, const std::u16string& key)
{
    return ParseFloatText(node.GetString(key));
}

void WriteFloatValue(const std::u16string& key, float value, ISettingsNode& node)
{
    node.SetString(key, FormatFloatText(value));
}

// ---------------------------------------------------------------- computed defaults

std::u16string JoinPath(const std::u16string& left, const std::u16string& right)
{
    // An empty right side returns left as it is, without a trailing separator.
    if (right.empty()) {
        return left;
    }
    // One separator on either side is enough: "docs" and "app" give "docs/app", and so do "docs/"
    // and "app". After a colon none is added, so "C:" and "app" give "C:app". An empty left gives
    // right alone, not a path from the root.
    const bool separated = left.empty() || left.back() == u'\\' || left.back() == u'/' || left.back() == u':' ||
        right.front() == u'\\' || right.front() == u'/';
    return separated ? left + right : left + u'/' + right;
}

// Joins the folder reported by the KnownFolders service with the product name. When the entry is
// absent or hands back null, folder stays empty and the product name alone is the result.
std::u16string MakeDefaultPath()
{
    using GetFolderFn = int32_t(SL_STDCALL*)(ServiceObject* self, int32_t code, const char16_t** folder);
    constexpr uint32_t kGetFolderEntry = 4;
    constexpr int32_t kDocumentsFolder = 5;

    // Looked up on the first call and reused; it stays -1 if the lookup sets nothing.
    static const int32_t atom = [] {
        int32_t value = -1;
        SLGetAtomFromString("KnownFolders", &value);
        return value;
    }();
    std::u16string folder;
    {
        // The text is copied into folder while this reference is still held; the block's end then
        // gives the reference back.
        SODetails::BasicServiceObjectPtr knownFolders = SP::GetServiceObject(atom);
        const char16_t* text = u"";
        if (SODetails::CallEntryIfPresent<GetFolderFn>(knownFolders.get(), kGetFolderEntry, kDocumentsFolder, &text)
                .has_value()
            && text != nullptr) {
            folder = text;
        }
    }
    static const std::u16string product = BrandProxy::Raw::GetProductName();
    return JoinPath(folder, product);
}

// Any failure gives an empty string, so callers have to expect a missing path rather than an
// exception.
std::u16string MakeDefaultPrinterConfigsPath()
{
    try {
        return JoinPath(JoinPath(KnownFoldersProxy::GetAppDataFolder(), u"printer"), u"printer.json");
    } catch (...) {
        platform::IgnoreError("without an application data folder there is no default path");
        return {};
    }
}

// True only if the Options node, its General child and the value exist and the value reads as
// true. A value stored with another type makes GetBool raise, which ends in false as well.
bool ReadMachineAllowAutomaticUpdates()
{
    constexpr const char16_t* kKey = u"Allow Automatic Updates";
    try {
        const NodePtr options = OpenMachineRoot()->GetOptionsNode();
        if (!options->IsNodeExists()) {
            return false;
        }
        const NodePtr general = options->GetNode(u"General");
        if (general->IsNodeExists() && general->IsValueExists(kKey)) {
            return general->GetBool(kKey);
        }
    } catch (const ServiceObjectException&) {
        platform::IgnoreError("options that cannot be read do not allow automatic updates");
    }
    return false;
}

} // namespace Settings

// ---------------------------------------------------------------- the object

namespace {

using Options::OptionsGroup;

// This module's copy of the storage's address.
std::atomic<void*> g_cachedStorage{nullptr};

// Clears this module's cached address only; the options object is deleted by
// OptionsCallbacks::Destroy.
struct CacheReaper {
    ~CacheReaper() { __TypeSettingOptions::ForgetInstance(); }
} g_cacheReaper;

// The failure of a construction, handed from the create callback (which runs
// inside atom and lets nothing out) to the Instance call that triggered it,
// on the same thread. The slot is a plain pointer: a thread-local object with
// a destructor would keep every module that reads the options loaded until
// its thread ends, so that the provider could never unload it and its
// statics would be destroyed at exit, after the modules they use.
thread_local std::exception_ptr* t_constructionFailure = nullptr;

// Takes the failure out of the slot.
std::exception_ptr TakeConstructionFailure()
{
    // Emptying the slot first makes sure a failure is reported once. The heap copy is freed on
    // return, while the returned exception_ptr keeps the exception itself alive.
    std::unique_ptr<std::exception_ptr> failure(std::exchange(t_constructionFailure, nullptr));
    return failure ? *failure : std::exception_ptr();
}

// Gives Load the untyped signature that a group's entries use. Nothing checks the cast at run
// time, so record must point to a Record of exactly this T, as Register arranges.
template <class T>
void LoadValue(void* record, const char16_t* key)
{
    TypedValue::Load(*static_cast<TypedValue::Record<T>*>(record), key);
}

template <class T>
void SaveValue(void* record, const char16_t* key)
{
    TypedValue::Save(*static_cast<TypedValue::Record<T>*>(record), key);
}

// The key is unused: the parameter is there so that nested groups and single values can share one
// entry list.
void LoadGroup(void* group, const char16_t*)
{
    static_cast<const OptionsGroup*>(group)->LoadAll();
}

void SaveGroup(void* group, const char16_t*)
{
    static_cast<const OptionsGroup*>(group)->SaveAll();
}

template <class Member>
void Register(OptionsGroup& group, Member& member);

// Opens the group's node under its parent's, adds the group to the parent's
// members and registers its own members in order.
template <class Group>
void RegisterGroup(OptionsGroup& parent, Group& group)
{
    // Must come before the members are registered, because Register copies group.node into the
    // values and nested groups open their nodes from it. For the same reason parent.node has to be
    // set already.
    group.node = parent.node->GetNode(Group::kName);
    // Converted to OptionsGroup* before it becomes void*, since LoadGroup and SaveGroup cast back
    // to that type and the base need not sit at the group's own address.
    parent.entries.push_back({static_cast<OptionsGroup*>(&group), nullptr, &LoadGroup, &SaveGroup});
    group.ForEachMember([&group](auto& member) { Register(group, member); });
}

template <class Member>
void Register(OptionsGroup& group, Member& member)
{
    if constexpr (std::is_base_of_v<OptionsGroup, Member>) {
        RegisterGroup(group, member);
    } else {
        using Value = decltype(member.value);
        // The base reference makes the stored address that of the Record, which is what LoadValue
        // and SaveValue cast back to.
        TypedValue::Record<Value>& record = member;
        record.node = group.node;
        // The entry keeps the record's address, so the options object must not be moved or copied
        // once it has been registered.
        group.entries.push_back({&record, Member::kKey, &LoadValue<Value>, &SaveValue<Value>});
    }
}

} // namespace

// The shared storage holds only a pointer to the options object, which Create allocates and
// Destroy deletes. A null pointer in it means that construction failed or that Destroy has run.
struct OptionsCallbacks {
    static void SL_STDCALL Create(void* data)
    {
        if (data == nullptr) {
            return;
        }
        auto* slot = static_cast<__TypeSettingOptions**>(data);
        try {
            *slot = new __TypeSettingOptions();
        } catch (...) {
            *slot = nullptr;
            // A failure still in the slot from an earlier construction on this thread is deleted
            // as the new one takes its place.
            delete std::exchange(t_constructionFailure, new std::exception_ptr(std::current_exception()));
        }
    }
    // The storage is cleared when the program ends, before the provider
    // unloads the modules whose settings service the values hold.
    static void SL_STDCALL Destroy(void* data)
    {
        __TypeSettingOptions::ForgetInstance();
        if (data != nullptr) {
            // The pointer in the storage becomes null before the destructor runs, so a second
            // Destroy deletes nothing.
            delete std::exchange(*static_cast<__TypeSettingOptions**>(data), nullptr);
        }
    }
};

__TypeSettingOptions::__TypeSettingOptions()
    : OptionsGroup(Settings::OpenApplicationRoot()->GetNode(u"Options"))
{
    // Registration has to come first, because LoadAll works from the entries it creates.
    ForEachMember([this](auto& group) { RegisterGroup(*this, group); });
    LoadAll();
}

// Returns the object or throws. The caller that triggered a failing construction gets the original
// exception, while one that finds storage with a null pointer and no failure of its own gets error
// 2.
__TypeSettingOptions& __TypeSettingOptions::Instance()
{
    void* storage = nullptr;
    try {
        storage = SupportProxy::AcquireSingletonStorage(kStaticDataId, sizeof(void*), &OptionsCallbacks::Create,
            &OptionsCallbacks::Destroy, g_cachedStorage);
    } catch (...) {
        // Called only to empty the slot: a failure left there would be rethrown by a later
        // Instance call on this thread that had nothing to do with it.
        TakeConstructionFailure();
        throw;
    }
    if (std::exception_ptr failure = TakeConstructionFailure()) {
        std::rethrow_exception(failure);
    }
    if (storage == nullptr) {
        throw std::runtime_error(SupportProxy::kSingletonFailedText);
    }
    auto* object = *static_cast<__TypeSettingOptions* const*>(storage);
    if (object == nullptr) {
        throw ServiceObjectException(2,
            SODetails::FormatPositional(u"Fail to get %1% singleton instance!", {Charsetkit::AcpToWide("Options")}),
            "__TypeSettingOptions::Instance", __FILE__, __LINE__);
    }
    return *object;
}

void __TypeSettingOptions::ForgetInstance() noexcept
{
    g_cachedStorage.exchange(nullptr, std::memory_order_acq_rel);
}
