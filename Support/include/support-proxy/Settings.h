// The settings proxy: nodes of the "SLSettings" store as objects with typed
// value access. A node is a root handle and a path; making one does not
// touch the store, and nothing is cached: every call goes to the store.
// Failures raise ServiceObjectException.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Settings {

class ISettingsNode;
using NodePtr = std::shared_ptr<ISettingsNode>;

// A snapshot of names, read by index.
class INodesList {
public:
    virtual uint32_t size() const = 0;
    // Raises code 5 "out of range" for an index at or beyond size().
    virtual const std::u16string& name(uint32_t index) const = 0;

protected:
    ~INodesList() = default;
};

class NodesList final : public INodesList {
public:
    // Reads every name of a store enumeration object (which may be null).
    explicit NodesList(ServiceObject* enumeration);
    NodesList(const NodesList&) = delete;
    NodesList& operator=(const NodesList&) = delete;

    uint32_t size() const override;
    const std::u16string& name(uint32_t index) const override;

private:
    std::vector<std::u16string> names_;
};

// The node interface, operations in table order. Owned through shared
// pointers whose deleter knows the concrete class.
class ISettingsNode {
public:
    virtual void SetInt(const std::u16string& name, int32_t value) = 0;
    virtual int32_t GetInt(const std::u16string& name) = 0;
    virtual void SetType2Value(const std::u16string& name, uint32_t value) = 0;
    virtual uint32_t GetType2Value(const std::u16string& name) = 0;
    virtual void SetBool(const std::u16string& name, bool value) = 0;
    virtual bool GetBool(const std::u16string& name) = 0;
    virtual void SetString(const std::u16string& name, const std::u16string& value) = 0;
    virtual std::u16string GetString(const std::u16string& name) = 0;
    virtual void SetType4Value(const std::u16string& name, uint32_t first, uint32_t second) = 0;
    virtual void GetType4Value(const std::u16string& name, uint32_t& first, uint32_t& second) = 0;
    virtual bool IsValueExists(const std::u16string& name) = 0;
    virtual void DeleteValue(const std::u16string& name) = 0;
    virtual void DeleteChildNode(const std::u16string& name) = 0;
    virtual NodePtr GetNode(const std::u16string& name) = 0;
    virtual std::shared_ptr<NodesList> EnumerateChildNodes() = 0;
    virtual std::shared_ptr<NodesList> EnumerateChildValues() = 0;
    virtual bool IsNodeExists() = 0;
    virtual void DeleteNode() = 0;
    virtual void CreateNode() = 0;
    virtual void ClearNode() = 0;
    // A byte value: with a null buffer only its length is reported; else at
    // most `length` bytes are read and `length` becomes the value's length.
    virtual void GetBinary(const std::u16string& name, uint8_t* buffer, uint32_t& length) = 0;
    virtual void SetBinary(const std::u16string& name, const uint8_t* data, uint32_t length) = 0;

    // Not operations of the store: where the node stands.
    virtual const std::u16string& Path() const = 0;
    virtual int32_t RootHandle() const = 0;

protected:
    ~ISettingsNode() = default;
};

// The named child nodes of a root.
class ISettingsRoot : public ISettingsNode {
public:
    virtual NodePtr GetLinksNode() = 0;
    virtual NodePtr GetPluginsSettingsNode() = 0;
    virtual NodePtr GetPreviewersSettingsNode() = 0;
    virtual NodePtr GetAnnotationSettingsNode() = 0;
    virtual NodePtr GetEnterpriseServerNode() = 0;
    virtual NodePtr GetPdfPrinterNode() = 0;
    virtual NodePtr GetStartDialogStateNode() = 0;
    virtual NodePtr GetPreviousSettingsNode() = 0;
    virtual NodePtr GetOptionsNode() = 0;
    virtual NodePtr GetOptimizedSaveSettingsNode() = 0;

protected:
    ~ISettingsRoot() = default;
};

struct SettingsRoot : ISettingsRoot {
    NodePtr GetLinksNode() override;
    NodePtr GetPluginsSettingsNode() override;
    NodePtr GetPreviewersSettingsNode() override;
    NodePtr GetAnnotationSettingsNode() override;
    NodePtr GetEnterpriseServerNode() override;
    NodePtr GetPdfPrinterNode() override;
    NodePtr GetStartDialogStateNode() override;
    NodePtr GetPreviousSettingsNode() override;
    NodePtr GetOptionsNode() override;
    NodePtr GetOptimizedSaveSettingsNode() override;

protected:
    ~SettingsRoot() = default;
};

// A value stored as two words.
struct TwoWords {
    uint32_t first = 0;
    uint32_t second = 0;
};

// The typed-value client of the store behind every node.
class Value {
public:
    // Asks for "SLSettings" by name; the provider's failure is raised.
    Value();

    // Passes when the value does not exist or is stored with `type`; raises
    // code 3 "Type mismatch" otherwise, code 2 without a service.
    void CheckValueType(const std::u16string& name, const std::u16string& path, int32_t root, int32_t type) const;

    // Writes and reads one value of the store. T picks the stored type and
    // the store's entries: int32_t (integers, booleans), uint32_t (words),
    // std::u16string (texts), TwoWords. Each first checks the stored type
    // (CheckValueType).
    template <class T>
    void Set(int32_t root, const std::u16string& path, const std::u16string& name, const T& value) const;
    template <class T>
    T Get(int32_t root, const std::u16string& path, const std::u16string& name) const;

private:
    // The service; raises code 2 "SLSettings service not loaded" without one.
    ServiceObject* _Value() const;

    SODetails::BasicServiceObjectPtr service_;
};

template <class Base>
class SettingsNode;

// The one concrete node class.
template <>
class SettingsNode<SettingsRoot> final : public SettingsRoot {
public:
    // Makes the node's Value (a lookup by name) and then takes the node's own
    // "SLSettings" by atom; a failed lookup is raised.
    SettingsNode(int32_t root, std::u16string path);
    ~SettingsNode() = default;
    SettingsNode(const SettingsNode&) = delete;
    SettingsNode& operator=(const SettingsNode&) = delete;

    void SetInt(const std::u16string& name, int32_t value) override;
    int32_t GetInt(const std::u16string& name) override;
    void SetType2Value(const std::u16string& name, uint32_t value) override;
    uint32_t GetType2Value(const std::u16string& name) override;
    void SetBool(const std::u16string& name, bool value) override;
    bool GetBool(const std::u16string& name) override;
    void SetString(const std::u16string& name, const std::u16string& value) override;
    std::u16string GetString(const std::u16string& name) override;
    void SetType4Value(const std::u16string& name, uint32_t first, uint32_t second) override;
    void GetType4Value(const std::u16string& name, uint32_t& first, uint32_t& second) override;
    bool IsValueExists(const std::u16string& name) override;
    void DeleteValue(const std::u16string& name) override;
    void DeleteChildNode(const std::u16string& name) override;
    NodePtr GetNode(const std::u16string& name) override;
    std::shared_ptr<NodesList> EnumerateChildNodes() override;
    std::shared_ptr<NodesList> EnumerateChildValues() override;
    bool IsNodeExists() override;
    void DeleteNode() override;
    void CreateNode() override;
    void ClearNode() override;
    void GetBinary(const std::u16string& name, uint8_t* buffer, uint32_t& length) override;
    void SetBinary(const std::u16string& name, const uint8_t* data, uint32_t length) override;

    const std::u16string& Path() const override { return path_; }
    int32_t RootHandle() const override { return root_; }

private:
    // The node's service; raises code 2 naming the operation without one.
    ServiceObject* Service(const char* operation) const;
    std::shared_ptr<NodesList> Enumerate(uint32_t entry, const char* operation);

    SODetails::BasicServiceObjectPtr service_;
    std::shared_ptr<Value> value_;
    std::u16string path_;
    int32_t root_;
};

using Node = SettingsNode<SettingsRoot>;

// Root handles: 1 the user's settings, 0 the machine-wide defaults.
constexpr int32_t kApplicationRootHandle = 1;
constexpr int32_t kMachineRootHandle = 0;

// The roots, each at the product's default settings relative path.
std::shared_ptr<ISettingsRoot> OpenApplicationRoot();
std::shared_ptr<ISettingsRoot> OpenMachineRoot();

} // namespace Settings
