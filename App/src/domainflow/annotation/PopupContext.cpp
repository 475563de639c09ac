// The editing state of one markup annotation's popup note: a snapshot of
// what the note editor shows, the staged edits, and their commit.
#include "AnnotService.h"

#include <bl/details/Document.h>
#include <docgraph-proxy/WrapperBase.h>

#include <service-common/ServiceObjectImpl.h>

#include <cstring>
#include <typeinfo>
#include <vector>

namespace domainflow {
namespace {

using SODetails::BasicServiceObjectPtr;

// Marks this module's contexts, right after the record.
constexpr uint32_t kContextTag = 0x4E414F50;
// PDAnnotGetColor's answer for an annotation without a colour entry.
constexpr int32_t kNoColour = 6;

// Gives the failures of collecting one message and the failing call's own code. File and line are
// those of this function, so the code is what tells failures apart.
[[noreturn]] void ThrowCollect(int32_t code)
{
    throw ServiceObjectException(code, u"Collect annotation content is failed.",
        "PopupAnnotationContextImpl::CollectAnnotationContent", __FILE__, __LINE__);
}

// A text of the note read in two steps: its length (the answer must be 9),
// then the text. Empty when the length is 0.
template <class Proc>
std::vector<char16_t> ReadText(Proc* read, PDAnnot annot)
{
    uint32_t length = 0;
    const int32_t sized = read(annot, nullptr, 0, &length);
    if (sized != PD_BUFFER_TOO_SMALL) {
        ThrowCollect(sized);
    }
    if (length == 0) {
        // An empty vector, not a lone terminator, stands for no text; the getters turn it into a
        // null pointer.
        return {};
    }
    // One unit more than the text, for the terminator.
    std::vector<char16_t> text(size_t(length) + 1, u'\0');
    if (const int32_t result = read(annot, text.data(), length, &length); result != 0) {
        ThrowCollect(result);
    }
    // Cuts to what the second read reported, but not past the buffer. With a first length of 5, a
    // second of 4 leaves 4 units and the terminator, and a second of 9 is held to 5 and the
    // terminator.
    text.resize(std::min<size_t>(length, text.size() - 1) + 1);
    text.back() = u'\0';
    return text;
}

// Reads the note once, at construction, and answers the getters from its own fields from then on.
// The setters change those fields, and the annotations are written when CommitChanges is called.
class PopupAnnotationContextImpl {
public:
    uint32_t tag = kContextTag;

    // Reads through params.cursor without a test, so CreatePopupContext checks it first. If
    // Collect throws, construction fails and no half-read context is left.
    explicit PopupAnnotationContextImpl(const BLPDAnnotServiceApi::PopupAnnotationContextParams& params)
        : page_(params.pageIndex),
          document_(BasicServiceObjectPtr::Share(params.document)),
          annot_(ZURA::AnnotWrapper::Share(params.annotation)),
          popup_(ZURA::AnnotWrapper::Share(params.popup)),
          cursor_(*params.cursor)
    {
        Collect();
    }

    // This getter and the two annotation getters detach a fresh wrapper, so the caller owns the
    // reference it receives.
    int32_t GetDocument(ServiceObject** out) { return Out(out, BasicServiceObjectPtr(document_).Detach()); }
    int32_t GetPageIndex(uint32_t* out) { return Out(out, page_); }
    int32_t GetAnnotation(PDAnnot* out) { return Out(out, ZURA::AnnotWrapper::Share(annot_.Get()).Detach()); }
    int32_t GetAssociatedPopupAnnotation(PDAnnot* out)
    {
        return Out(out, ZURA::AnnotWrapper::Share(popup_.Get()).Detach());
    }
    int32_t Compare(ServiceObject* other, uint8_t* out);
    int32_t SetReadOnly(int32_t readOnly)
    {
        // The low byte alone counts: 0x100 reads as false and 0x101 as true.
        readOnly_ = (readOnly & 0xFF) != 0;
        return SO_OK;
    }
    int32_t IsReadOnly(uint8_t* out) { return Out(out, uint8_t(readOnly_ ? 1 : 0)); }
    int32_t GetCursorPosition(SL::PointI* out) { return Out(out, cursor_); }
    int32_t GetOpacity(float* out) { return Out(out, opacity_); }
    int32_t GetColor(int32_t* out) { return Out(out, colour_); }
    int32_t GetRect(SLRectF* out) { return Out(out, rect_); }
    int32_t GetCreationDate(PDDateRec* out) { return Out(out, created_); }
    int32_t GetTitle(const char16_t** out)
    {
        // The type is spelled out because data() gives char16_t* here, which would clash with the
        // type deduced from out.
        return Out<const char16_t*>(out, title_.empty() ? nullptr : title_.data());
    }
    // The pointer leads into this object's buffer, so a later SetContent can invalidate it.
    int32_t GetContent(const char16_t** out)
    {
        return Out<const char16_t*>(out, contents_.empty() ? nullptr : contents_.data());
    }
    // The cursor is not part of what a commit writes, so moving it does not count as a pending
    // change.
    int32_t SetCursorPosition(SL::PointI point)
    {
        cursor_ = point;
        return SO_OK;
    }
    int32_t SetRect(SLRectF rect)
    {
        rect_ = rect;
        pending_ = true;
        return SO_OK;
    }
    int32_t SetContent(const char16_t* text, uint32_t length)
    {
        // Empty text is refused, so the contents cannot be cleared through this call.
        if (text == nullptr || length == 0) {
            return SO_BAD_PARAMETER;
        }
        contents_.assign(text, text + length);
        // The length passed in leaves out the terminator: 3 characters are stored as 4 units, and
        // Length gives 3 again.
        contents_.push_back(u'\0');
        pending_ = true;
        return SO_OK;
    }
    int32_t HasPendingChanges(uint8_t* out) { return Out(out, uint8_t(pending_ ? 1 : 0)); }
    // Writes the popup's rectangle, then the note's title and contents, and stops at the first
    // failure with the earlier writes in place. The pending mark stays set, so calling it again
    // writes the same values again, which the change command's redo relies on.
    int32_t CommitChanges()
    {
        if (!pending_) {
            return SO_SUCCESS_1;
        }
        if (const int32_t result = ZP_DOCGRAPH(PDAnnotSetRect)(popup_.Get(), &rect_); result != 0) {
            return result;
        }
        if (const int32_t result = ZP_DOCGRAPH(PDMarkupAnnotSetTitle)(annot_.Get(), Text(title_), Length(title_));
            result != 0) {
            return result;
        }
        return ZP_DOCGRAPH(PDAnnotSetContents)(annot_.Get(), Text(contents_), Length(contents_));
    }

private:
    template <class T>
    static int32_t Out(T* out, T value)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = value;
        return SO_OK;
    }
    static const char16_t* Text(const std::vector<char16_t>& text) { return text.empty() ? nullptr : text.data(); }
    // Relies on the rule that a stored text is either empty or ends with a terminator; without one
    // the last character would be lost.
    static uint32_t Length(const std::vector<char16_t>& text)
    {
        return text.empty() ? 0 : static_cast<uint32_t>(text.size() - 1);
    }

    // Opacity, creation date, texts and the popup's rectangle must all be readable, or the context
    // is not created. Only a missing colour is let through.
    void Collect()
    {
        PDAnnot annot = annot_.Get();
        if (const int32_t result = ZP_DOCGRAPH(PDMarkupAnnotGetOpacity)(annot, &opacity_); result != 0) {
            ThrowCollect(result);
        }
        if (const int32_t result = ZP_DOCGRAPH(PDMarkupAnnotGetCreationDate)(annot, &created_); result != 0) {
            ThrowCollect(result);
        }
        // A note without a colour is shown in the editor's own colour.
        uint32_t colour = 0;
        const int32_t coloured = ZP_DOCGRAPH(PDAnnotGetColor)(annot, &colour);
        if (coloured != 0 && coloured != kNoColour) {
            ThrowCollect(coloured);
        }
        colour_ = coloured == 0 ? static_cast<int32_t>(colour) : 0;
        // The rectangle is the popup's, not the note's own, and CommitChanges writes it back to
        // the popup.
        if (const int32_t result = ZP_DOCGRAPH(PDAnnotGetRect)(popup_.Get(), &rect_); result != 0) {
            ThrowCollect(result);
        }
        title_ = ReadText(ZP_DOCGRAPH(PDMarkupAnnotGetTitle), annot);
        contents_ = ReadText(ZP_DOCGRAPH(PDAnnotGetContents), annot);
    }

    uint32_t page_;
    BasicServiceObjectPtr document_;
    ZURA::AnnotWrapper annot_;
    ZURA::AnnotWrapper popup_;
    SL::PointI cursor_;
    float opacity_ = 1.0f;
    PDDateRec created_{};
    int32_t colour_ = 0;
    SLRectF rect_{};
    std::vector<char16_t> title_;
    bool readOnly_ = false;
    std::vector<char16_t> contents_;
    // Set by SetRect and SetContent.
    bool pending_ = false;
};

using ContextObject =
    SODetails::ServiceObjectCppTheConcrete<PopupAnnotationContextApi::Interface<PopupAnnotationContextImpl>,
        PopupAnnotationContextImpl>;
// Stops the build if the interface's table no longer has the size that callers expect.
static_assert(ContextObject::Interface::tableSize == PopupAnnotationContextApi::kTableSize);

// This module's context behind a record, or null for any other object: its
// fields are read only when the interface, the class and the tag agree.
PopupAnnotationContextImpl* ContextOf(ServiceObject* object)
{
    // Hashed once, on the first call, from the concrete class's type name.
    static const uint32_t typeId = SODetails::HashName(typeid(ContextObject).name());
    if (object == nullptr || object->interfaceName == nullptr
        || std::strcmp(object->interfaceName, ContextObject::Interface::name) != 0
        || object->tableSize != ContextObject::Interface::tableSize || SODetails::ConcreteTypeId(object) != typeId) {
        return nullptr;
    }
    // The implementation is reached only after the tests above, since for another class this
    // address would hold unrelated data.
    PopupAnnotationContextImpl* context = &ContextObject::ImplOf(object);
    return context->tag == kContextTag ? context : nullptr;
}

// Two different handles can stand for one annotation, so unequal pointers are passed on to the
// table's own comparison. Two nulls count as equal, one null does not.
bool SameAnnot(PDAnnot a, PDAnnot b)
{
    if (a == b) {
        return true;
    }
    if (a == nullptr || b == nullptr) {
        return false;
    }
    // HFTHandleEqual of the annotation group.
    return ZURA::EntryAt<HFTHandleEqualProc>(ZURA::ProxyTables::Docgraph(), ZURA::Slot::PDAnnotEqual)(a, b) != 0;
}

// Says whether both contexts edit the same note: same document object, same annotation and same
// popup. Staged edits play no part. An object of another kind is not an error and gives 0 with
// SO_OK.
int32_t PopupAnnotationContextImpl::Compare(ServiceObject* other, uint8_t* out)
{
    if (other == nullptr || out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    const PopupAnnotationContextImpl* that = ContextOf(other);
    *out = that != nullptr && that->document_.get() == document_.get() && SameAnnot(that->annot_.Get(), annot_.Get())
            && SameAnnot(that->popup_.Get(), popup_.Get())
        ? 1
        : 0;
    return SO_OK;
}

} // namespace

BasicServiceObjectPtr CreatePopupContext(const BLPDAnnotServiceApi::PopupAnnotationContextParams& params)
{
    // The constructor depends on these four; the page index is taken as it comes.
    if (params.document == nullptr || params.cursor == nullptr || params.annotation == nullptr
        || params.popup == nullptr) {
        throw ServiceObjectException(SO_BAD_PARAMETER, u"Bad param", "CreatePopupAnnotationContext", __FILE__,
            __LINE__);
    }
    return ContextObject::Create(params);
}

} // namespace domainflow
