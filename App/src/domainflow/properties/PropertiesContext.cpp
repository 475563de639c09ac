/*
 * Stores property objects in named groups and groups in a context, both kept in the order they
 * were added. A caller has the context make a group, fills it, and then adds it to the context
 * itself, because making a group does not store it. A null argument comes back as a status, while
 * an index or name that is not found is raised as an exception carrying a formatted message.
 * Objects are handed out as a detached copy of the stored pointer, so the container keeps its
 * reference and the caller owns another.
 */
#include "PropertiesContext.h"

#include <bl/details/Controllers.h>

#include <service-common/MessageFormat.h>
#include <service-common/ServiceObjectImpl.h>

#include <deque>
#include <string>

namespace domainflow {
namespace {

using SODetails::BasicServiceObjectPtr;

// Names are compared over at most this many characters, as names are hashed.
constexpr size_t kNameLimit = 8192;

// Copies up to the terminator or 8192 characters, whichever comes first, so names that differ only
// beyond that point compare equal. `name` must not be null; the callers test it first.
std::u16string BoundedName(const char16_t* name)
{
    size_t length = 0;
    // The limit is tested before the character is read, so name[8192] is never touched.
    while (length < kNameLimit && name[length] != u'\0') {
        ++length;
    }
    return std::u16string(name, length);
}

std::u16string Decimal(uint32_t value)
{
    return SODetails::DecimalText(value);
}

// Properties can be added but not removed or reordered, so an index keeps naming the same property
// for the group's lifetime.
class BLPropertiesGroupImpl {
public:
    explicit BLPropertiesGroupImpl(std::u16string name) : name_(std::move(name)) {}

    // Lends the group's own buffer: the caller must not free it, and it lasts as long as the
    // group, since name_ is not changed after construction.
    int32_t GetName(const char16_t** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = name_.c_str();
        return SO_OK;
    }
    int32_t AddProperty(ServiceObject* property)
    {
        if (property == nullptr) {
            return SO_BAD_PARAMETER;
        }
        properties_.push_back(BasicServiceObjectPtr::Share(property));
        return SO_OK;
    }
    int32_t GetPropertiesCount(uint32_t* count)
    {
        if (count == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *count = static_cast<uint32_t>(properties_.size());
        return SO_OK;
    }
    int32_t GetProperty(uint32_t index, ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // With two properties the valid indexes are 0 and 1; index 2 raises and leaves *out as it
        // was.
        if (index >= properties_.size()) {
            throw ServiceObjectException(SO_NOT_FOUND,
                SODetails::FormatPositional(u"There are no property at %2% index in %1% properties group",
                    {name_, Decimal(index)}),
                "BLPropertiesGroupImpl::GetProperty", __FILE__, __LINE__);
        }
        *out = BasicServiceObjectPtr(properties_[index]).Detach();
        return SO_OK;
    }

private:
    std::u16string name_;
    std::deque<BasicServiceObjectPtr> properties_;
};

using GroupObject = SODetails::ServiceObjectCppTheConcrete<BLPropertiesGroupApi::Interface<BLPropertiesGroupImpl>,
    BLPropertiesGroupImpl>;
// Stops the build if the generated table and the declared interface disagree on the number of
// entries.
static_assert(GroupObject::Interface::tableSize == BLPropertiesGroupApi::kTableSize);

class BLPropertiesContextImpl {
public:
    // Names are not compared here, so two groups may share one; FindGroup then returns the one
    // added first.
    int32_t AddGroup(ServiceObject* group)
    {
        if (group == nullptr) {
            return SO_BAD_PARAMETER;
        }
        groups_.push_back(BasicServiceObjectPtr::Share(group));
        return SO_OK;
    }
    int32_t GetGroupsCount(uint32_t* count)
    {
        if (count == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *count = static_cast<uint32_t>(groups_.size());
        return SO_OK;
    }
    int32_t GetGroup(uint32_t index, ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (index >= groups_.size()) {
            throw ServiceObjectException(SO_NOT_FOUND,
                SODetails::FormatPositional(u"There are no group at %1% index in properties context", {Decimal(index)}),
                "BLPropertiesContextImpl::GetGroup", __FILE__, __LINE__);
        }
        *out = BasicServiceObjectPtr(groups_[index]).Detach();
        return SO_OK;
    }
    // Asks each group its name through its own entry: a group need not be
    // one of this module's.
    int32_t FindGroup(const char16_t* name, ServiceObject** out)
    {
        if (name == nullptr || out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // Cut to the same limit as the groups' names, so an overlong name still finds the group
        // that CreateGroup made from it.
        const std::u16string wanted = BoundedName(name);
        for (const BasicServiceObjectPtr& group : groups_) {
            // This second reference keeps the group alive during its GetName call and is the one
            // handed over on a match.
            BasicServiceObjectPtr held = group;
            const char16_t* own = nullptr;
            // `own` starts as null, so a group that sets no name is passed over instead of
            // compared.
            BLPropertiesGroupApi::GetName(held.get(), &own);
            if (own != nullptr && BoundedName(own) == wanted) {
                *out = held.Detach();
                return SO_OK;
            }
        }
        throw ServiceObjectException(SO_NOT_FOUND,
            SODetails::FormatPositional(u"There are no %1% group in properties context", {wanted}),
            "BLPropertiesContextImpl::FindGroup", __FILE__, __LINE__);
    }
    // The new group is not put into groups_; FindGroup and GetGroup can return it only after the
    // caller passes it to AddGroup.
    int32_t CreateGroup(const char16_t* name, ServiceObject** out)
    {
        if (name == nullptr || out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = GroupObject::Create(BoundedName(name)).Detach();
        return SO_OK;
    }

private:
    std::deque<BasicServiceObjectPtr> groups_;
};

using ContextObject = SODetails::ServiceObjectCppTheConcrete<BLPropertiesContextApi::Interface<BLPropertiesContextImpl>,
    BLPropertiesContextImpl>;
static_assert(ContextObject::Interface::tableSize == BLPropertiesContextApi::kTableSize);

} // namespace

BasicServiceObjectPtr CreatePropertiesContext()
{
    return ContextObject::Create();
}

} // namespace domainflow
