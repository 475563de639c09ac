// Marked content through the content tables: a group's tag, its properties
// (kept as a holder the client owns: one PDF object, a dictionary when the
// holder was made here), its optional-content membership, and new groups
// made from a tag and properties.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/NavigationRecords.h"

#include "content/MarkedContent.h"
#include "cos/PDFObject.h"

#include <atom/atom.h>

#include <memory>
#include <string>

namespace Docgraph {

namespace {

// Reads and edits marked-content groups and the property holders that go with them. Tags, keys and
// name values cross the interface as atoms: AtomText turns an atom into text on the way in, and
// SLGetAtomFromString does the reverse on the way out. A holder comes from PDEPropertiesCreate, or
// from PDEMarkedContentGetPropertyValue as a clone, and ends with PDEPropertiesDestroy. The group
// entries test the handle and its element before calling AsGroupWithProperties, which follows both
// and gives null for anything but a BDC element.
Core::BDCElement* AsGroupWithProperties(PDEElement element)
{
    return element->element->GetType() == Core::PageElementType::BDC
        ? static_cast<Core::BDCElement*>(element->element.get())
        : nullptr;
}

// NewHolder stores the pointer as a Core::PDFObject, so the cast must name that same type. The
// holder stays the owner; callers here only borrow the object.
Core::PDFObject* HeldObject(const PDEProperties* holder)
{
    return holder != nullptr ? static_cast<Core::PDFObject*>(holder->object) : nullptr;
}

// The atom's text; the atom service's code when it has none.
int32_t AtomText(int32_t atom, std::string& text)
{
    const char* value = nullptr;
    if (const int32_t result = SLGetStringFromAtom(atom, &value); result != 0) {
        return result;
    }
    // The service can report success and still leave the text null; assigning that to a
    // std::string would be undefined.
    if (value == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    text = value;
    return PD_OK;
}

// Passes ownership from the unique_ptr to the holder. The record is allocated before release()
// runs, so if that allocation throws, the unique_ptr still frees the object.
PDEProperties* NewHolder(std::unique_ptr<Core::PDFObject> object)
{
    return new PDEProperties{object.release()};
}

} // namespace

int32_t ZURA_STDCALL PDEMarkedContentGetTag(PDEElement element, int32_t* out)
{
    return Guarded("PDEMarkedContentGetTag", [&]() -> int32_t {
        if (element == nullptr || out == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        const Core::BDCElement* group = AsGroupWithProperties(element);
        if (group == nullptr) {
            return PD_WRONG_KIND;
        }
        // A group read from "/OC /name BDC" keeps only its membership; its
        // tag is the one it is written with.
        const std::string tag = group->GetTag().empty() && group->GetMembership() ? "OC" : group->GetTag();
        return SLGetAtomFromString(tag.c_str(), out);
    });
}

// The holder gets a clone, so editing it does not change the group;
// PDEMarkedContentSetPropertyValue is the way back. A group without inline properties gives null
// and PD_OK.
int32_t ZURA_STDCALL PDEMarkedContentGetPropertyValue(PDEElement element, PDEProperties** out)
{
    return Guarded("PDEMarkedContentGetPropertyValue", [&]() -> int32_t {
        if (element == nullptr || out == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        const Core::BDCElement* group = AsGroupWithProperties(element);
        if (group == nullptr) {
            return PD_WRONG_KIND;
        }
        const auto& properties = group->GetProperties().inlineProperties;
        *out = properties ? NewHolder(std::unique_ptr<Core::PDFObject>(properties->Clone())) : nullptr;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEMarkedContentGetOCMD(PDEElement element, PDOCMD* out)
{
    return Guarded("PDEMarkedContentGetOCMD", [&]() -> int32_t {
        if (element == nullptr || out == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        const Core::PageElementType type = element->element->GetType();
        // BMC is accepted although it can carry no membership: it gets PD_OK and a null handle,
        // while an element that is no group gets PD_WRONG_KIND.
        if (type != Core::PageElementType::BDC && type != Core::PageElementType::BMC) {
            return PD_WRONG_KIND;
        }
        *out = nullptr;
        if (const Core::BDCElement* group = AsGroupWithProperties(element); group && group->GetMembership()) {
            *out = new _PDOCMDRec(group->GetMembership());
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEMarkedContentGetNameProperty(PDEProperties* holder, int32_t key, int32_t* out)
{
    return Guarded("PDEMarkedContentGetNameProperty", [&]() -> int32_t {
        auto* dictionary = Core::PDFObjectCast<Core::PDFObjectDictionary>(HeldObject(holder));
        if (dictionary == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::string name;
        if (const int32_t result = AtomText(key, name); result != PD_OK) {
            return result;
        }
        const Core::PDFObject* value = dictionary->Get(name);
        // A missing key is a normal answer, -1 with PD_OK. A key whose value is not a name, such
        // as a number, gives PD_WRONG_KIND below.
        if (value == nullptr) {
            *out = -1;
            return PD_OK;
        }
        const auto* text = Core::PDFObjectCast<Core::PDFObjectName>(value);
        if (text == nullptr) {
            return PD_WRONG_KIND;
        }
        return SLGetAtomFromString(text->GetValue().c_str(), out);
    });
}

// Returns null for a null holder, an atom without text or an exception; only the exception is
// logged. A tag of -1 skips the lookup and makes a group with an empty tag.
PDEElement ZURA_STDCALL PDEMarkedContentCreate(int32_t tag, PDEProperties* holder)
{
    try {
        if (holder == nullptr) {
            return nullptr;
        }
        std::string text;
        if (tag != -1 && AtomText(tag, text) != PD_OK) {
            return nullptr;
        }
        return MakeElement(std::make_shared<Core::BDCElement>(text, HeldObject(holder)));
    } catch (...) {
        LogCaughtFailure("PDEMarkedContentCreate");
        return nullptr;
    }
}

int32_t ZURA_STDCALL PDEMarkedContentSetTag(PDEElement element, int32_t tag)
{
    return Guarded("PDEMarkedContentSetTag", [&]() -> int32_t {
        if (element == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        Core::BDCElement* group = AsGroupWithProperties(element);
        if (group == nullptr) {
            return PD_WRONG_KIND;
        }
        std::string text;
        // -1 stands for no tag and leaves `text` empty. If the group has a membership,
        // PDEMarkedContentGetTag then reports "OC" for it.
        if (tag != -1) {
            if (const int32_t result = AtomText(tag, text); result != PD_OK) {
                return result;
            }
        }
        group->SetTag(std::move(text));
        return PD_OK;
    });
}

// Unlike PDEMarkedContentCreate, this accepts a null holder and then passes the group a null
// object.
int32_t ZURA_STDCALL PDEMarkedContentSetPropertyValue(PDEElement element, PDEProperties* holder)
{
    return Guarded("PDEMarkedContentSetPropertyValue", [&]() -> int32_t {
        if (element == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        Core::BDCElement* group = AsGroupWithProperties(element);
        if (group == nullptr) {
            return PD_WRONG_KIND;
        }
        group->SetInlineProperties(HeldObject(holder));
        return PD_OK;
    });
}

// The new holder starts with an empty dictionary, ready for PDEPropertiesSetName; the client must
// end it with PDEPropertiesDestroy.
int32_t ZURA_STDCALL PDEPropertiesCreate(PDEProperties** out)
{
    return Guarded("PDEPropertiesCreate", [&]() -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = NewHolder(std::make_unique<Core::PDFObjectDictionary>());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEPropertiesDestroy(PDEProperties* holder)
{
    return Guarded("PDEPropertiesDestroy", [&]() -> int32_t {
        if (holder == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // The object goes first, since its pointer is kept in the holder. A holder with no object
        // is fine, as deleting null does nothing.
        delete HeldObject(holder);
        delete holder;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEPropertiesSetName(PDEProperties* holder, int32_t key, int32_t value)
{
    return Guarded("PDEPropertiesSetName", [&]() -> int32_t {
        // Only a dictionary can take a key. A holder cloned from a group may hold another kind of
        // object and is then refused with PD_BAD_ARGUMENT.
        auto* dictionary = Core::PDFObjectCast<Core::PDFObjectDictionary>(HeldObject(holder));
        if (dictionary == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::string keyText, valueText;
        if (const int32_t result = AtomText(key, keyText); result != PD_OK) {
            return result;
        }
        // Both atoms are resolved before Put, so a bad value atom leaves the dictionary unchanged.
        if (const int32_t result = AtomText(value, valueText); result != PD_OK) {
            return result;
        }
        dictionary->Put(keyText, std::make_unique<Core::PDFObjectName>(valueText));
        return PD_OK;
    });
}

} // namespace Docgraph
