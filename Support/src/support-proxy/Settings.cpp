#include <support-proxy/Brand.h>
#include <support-proxy/Settings.h>

#include <service-common/EntryCall.h>

#include <atom/atom.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <settings/SLSettings.h>

namespace Settings {
namespace {

using namespace slsettings;
using SODetails::CallEntryIfPresent;

constexpr const char* kNodeOperationPrefix = "Settings::SettingsNode<struct Settings::SettingsRoot>::";
constexpr const char16_t* kNotLoaded = u"SLSettings service not loaded";

[[noreturn]] void ThrowNotLoaded(const std::string& function)
{
    throw ServiceObjectException(2, kNotLoaded, function, __FILE__, __LINE__);
}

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
    uint32_t count = 0;
    CallEntryIfPresent<EnumerationCountFn>(enumeration, kEnumerationCount, &count);
    for (uint32_t index = 0; index < count; ++index) {
        const char16_t* name = nullptr;
        CallEntryIfPresent<EnumerationNameFn>(enumeration, kEnumerationName, index, &name);
        names_.emplace_back(name != nullptr ? name : u"");
    }
}

uint32_t NodesList::size() const
{
    return static_cast<uint32_t>(names_.size());
}

const std::u16string& NodesList::name(uint32_t index) const
{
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

void Value::CheckValueType(const std::u16string& name, const std::u16string& path, int32_t root,
    int32_t type) const
{
    if (!service_) {
        ThrowNotLoaded("Settings::Value::CheckValueType");
    }
    bool matches = false;
    try {
        int32_t exists = 0;
        CallEntryIfPresent<IsValueExistsFn>(service_.get(), kIsValueExists, root, path.c_str(), name.c_str(), &exists);
        if (exists == 0) {
            return; // a write creates it; a read is answered by the store
        }
        int32_t stored = kTypeUnknown;
        matches =
            CallEntryIfPresent<GetValueTypeFn>(service_.get(), kGetValueType, root, path.c_str(), name.c_str(), &stored)
                .has_value()
            && stored == type;
    } catch (const ServiceObjectException&) {
        return; // the store could not tell: the operation itself will
    }
    if (!matches) {
        throw ServiceObjectException(3, u"Type mismatch", "Settings::Value::CheckValueType", __FILE__, __LINE__);
    }
}

void Value::SetInt(int32_t root, const std::u16string& path, const std::u16string& name, int32_t value) const
{
    CheckValueType(name, path, root, kTypeInteger);
    CallEntryIfPresent<SetIntegerFn>(_Value(), kSetInteger, root, path.c_str(), name.c_str(), value);
}

int32_t Value::GetInt(int32_t root, const std::u16string& path, const std::u16string& name) const
{
    CheckValueType(name, path, root, kTypeInteger);
    int32_t value = 0;
    CallEntryIfPresent<GetIntegerFn>(_Value(), kGetInteger, root, path.c_str(), name.c_str(), &value);
    return value;
}

void Value::SetType2(int32_t root, const std::u16string& path, const std::u16string& name, uint32_t value) const
{
    CheckValueType(name, path, root, kTypeWord);
    CallEntryIfPresent<SetWordFn>(_Value(), kSetWord, root, path.c_str(), name.c_str(), value);
}

uint32_t Value::GetType2(int32_t root, const std::u16string& path, const std::u16string& name) const
{
    CheckValueType(name, path, root, kTypeWord);
    uint32_t value = 0;
    CallEntryIfPresent<GetWordFn>(_Value(), kGetWord, root, path.c_str(), name.c_str(), &value);
    return value;
}

void Value::SetString(int32_t root, const std::u16string& path, const std::u16string& name,
    const std::u16string& value) const
{
    CheckValueType(name, path, root, kTypeText);
    CallEntryIfPresent<SetTextFn>(_Value(), kSetText, root, path.c_str(), name.c_str(), value.c_str(),
        static_cast<uint32_t>(value.size()));
}

std::u16string Value::GetString(int32_t root, const std::u16string& path, const std::u16string& name) const
{
    CheckValueType(name, path, root, kTypeText);
    uint32_t length = 0;
    CallEntryIfPresent<GetTextFn>(_Value(), kGetText, root, path.c_str(), name.c_str(), nullptr, &length);
    std::u16string text(length, u'\0');
    CallEntryIfPresent<GetTextFn>(_Value(), kGetText, root, path.c_str(), name.c_str(), text.data(), &length);
    return text;
}

void Value::SetType4(int32_t root, const std::u16string& path, const std::u16string& name, uint32_t first,
    uint32_t second) const
{
    CheckValueType(name, path, root, kTypeTwoWords);
    CallEntryIfPresent<SetTwoWordsFn>(_Value(), kSetTwoWords, root, path.c_str(), name.c_str(), first, second);
}

void Value::GetType4(int32_t root, const std::u16string& path, const std::u16string& name, uint32_t& first,
    uint32_t& second) const
{
    CheckValueType(name, path, root, kTypeTwoWords);
    first = 0;
    second = 0;
    CallEntryIfPresent<GetTwoWordsFn>(_Value(), kGetTwoWords, root, path.c_str(), name.c_str(), &first, &second);
}

// --- SettingsNode<SettingsRoot> ---

SettingsNode<SettingsRoot>::SettingsNode(int32_t root, std::u16string path)
    : value_(std::make_shared<Value>()), path_(std::move(path)), root_(root)
{
    // The Value's lookup by name comes first, then the node's own by atom.
    service_ = SP::GetServiceObject(SettingsAtom());
}

ServiceObject* SettingsNode<SettingsRoot>::Service(const char* operation) const
{
    if (!service_) {
        ThrowNotLoaded(std::string(kNodeOperationPrefix) + operation);
    }
    return service_.get();
}

void SettingsNode<SettingsRoot>::SetInt(const std::u16string& name, int32_t value)
{
    value_->SetInt(root_, path_, name, value);
}

int32_t SettingsNode<SettingsRoot>::GetInt(const std::u16string& name)
{
    return value_->GetInt(root_, path_, name);
}

void SettingsNode<SettingsRoot>::SetType2Value(const std::u16string& name, uint32_t value)
{
    value_->SetType2(root_, path_, name, value);
}

uint32_t SettingsNode<SettingsRoot>::GetType2Value(const std::u16string& name)
{
    return value_->GetType2(root_, path_, name);
}

void SettingsNode<SettingsRoot>::SetBool(const std::u16string& name, bool value)
{
    value_->SetInt(root_, path_, name, value ? 1 : 0);
}

bool SettingsNode<SettingsRoot>::GetBool(const std::u16string& name)
{
    return value_->GetInt(root_, path_, name) != 0;
}

void SettingsNode<SettingsRoot>::SetString(const std::u16string& name, const std::u16string& value)
{
    value_->SetString(root_, path_, name, value);
}

std::u16string SettingsNode<SettingsRoot>::GetString(const std::u16string& name)
{
    return value_->GetString(root_, path_, name);
}

void SettingsNode<SettingsRoot>::SetType4Value(const std::u16string& name, uint32_t first, uint32_t second)
{
    value_->SetType4(root_, path_, name, first, second);
}

void SettingsNode<SettingsRoot>::GetType4Value(const std::u16string& name, uint32_t& first, uint32_t& second)
{
    value_->GetType4(root_, path_, name, first, second);
}

bool SettingsNode<SettingsRoot>::IsValueExists(const std::u16string& name)
{
    int32_t exists = 0;
    CallEntryIfPresent<IsValueExistsFn>(Service("IsValueExists"), kIsValueExists, root_, path_.c_str(), name.c_str(),
        &exists);
    return exists != 0;
}

void SettingsNode<SettingsRoot>::DeleteValue(const std::u16string& name)
{
    CallEntryIfPresent<DeleteValueFn>(Service("DeleteValue"), kDeleteValue, root_, path_.c_str(), name.c_str());
}

void SettingsNode<SettingsRoot>::DeleteChildNode(const std::u16string& name)
{
    ServiceObject* service = Service("DeleteChildNode");
    if (name.empty()) {
        return;
    }
    if (name.find(u'\\') != std::u16string::npos) {
        throw ServiceObjectException(3, u"Bad param", std::string(kNodeOperationPrefix) + "DeleteChildNode",
            __FILE__, __LINE__);
    }
    const std::u16string child = path_ + u'\\' + name;
    CallEntryIfPresent<NodeFn>(service, kDeleteNode, root_, child.c_str());
}

NodePtr SettingsNode<SettingsRoot>::GetNode(const std::u16string& name)
{
    return std::make_shared<Node>(root_, path_ + u'\\' + name);
}

std::shared_ptr<NodesList> SettingsNode<SettingsRoot>::Enumerate(uint32_t entry, const char* operation)
{
    SODetails::BasicServiceObjectPtr enumeration;
    CallEntryIfPresent<EnumerateFn>(Service(operation), entry, root_, path_.c_str(), enumeration.Receive());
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

bool SettingsNode<SettingsRoot>::IsNodeExists()
{
    int32_t exists = 0;
    CallEntryIfPresent<IsNodeExistsFn>(Service("IsNodeExists"), kIsNodeExists, root_, path_.c_str(), &exists);
    return exists != 0;
}

void SettingsNode<SettingsRoot>::DeleteNode()
{
    CallEntryIfPresent<NodeFn>(Service("DeleteNode"), kDeleteNode, root_, path_.c_str());
}

void SettingsNode<SettingsRoot>::CreateNode()
{
    ServiceObject* service = Service("CreateNode");
    if (!IsNodeExists()) {
        CallEntryIfPresent<NodeFn>(service, kCreateNode, root_, path_.c_str());
    }
}

void SettingsNode<SettingsRoot>::ClearNode()
{
    CallEntryIfPresent<NodeFn>(Service("ClearNode"), kClearNode, root_, path_.c_str());
}

// --- SettingsRoot: the named children ---

NodePtr SettingsRoot::GetLinksNode() { return GetNode(u"Links"); }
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
    return std::make_shared<Node>(kApplicationRootHandle, BrandProxy::DefaultSettingsRelativePath());
}

std::shared_ptr<ISettingsRoot> OpenMachineRoot()
{
    return std::make_shared<Node>(kMachineRootHandle, BrandProxy::DefaultSettingsRelativePath());
}

} // namespace Settings
