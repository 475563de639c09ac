// The markup annotation entries of DocgraphHFT: title, popup, opacity,
// rich contents, creation date, subject and the reply they make.
#include "Common/Entries.h"
#include "Common/StringOut.h"
#include "DocgraphHFT/AnnotEntryAccess.h"

#include "annots/MarkupAnnotation.h"
#include "navigation/PDFDate.h"

namespace Docgraph {

// Carries flat calls on an annotation handle over to the core markup annotation behind it. Each
// entry gives OnMarkup its own name, the handle and a lambda; the lambda receives the annotation
// as a Core::MarkupAnnotation and answers with a PD_ code. Setters that take a pointer test it
// before they change anything, so a refused call leaves the annotation as it was. Linked
// annotations, the popup and the answered one, go out as new handles on the same document. The
// entries keep nothing between calls and need no fixed order.
int32_t ZURA_STDCALL PDMarkupAnnotSetTitle(PDAnnot annot, const char16_t* text, uint32_t length)
{
    return OnMarkup("PDMarkupAnnotSetTitle", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        // Null text passes only together with length 0. Any other length would promise characters
        // that Text could not read. The subject and rich contents setters keep the same rule.
        if (text == nullptr && length != 0) {
            return PD_BAD_ARGUMENT;
        }
        markup.SetTitle(Text(text, length));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotGetTitle(PDAnnot annot, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnMarkup("PDMarkupAnnotGetTitle", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        return WriteStringOrTooSmall(markup.GetTitle(), buffer, capacity, count);
    });
}

// A markup whose GetPopup is null still gives PD_OK, with null in *out, because NewAnnotHandle
// turns a null annotation into a null handle. Otherwise each call makes a new record, so two calls
// give two handles on one popup.
int32_t ZURA_STDCALL PDMarkupAnnotGetPopup(PDAnnot annot, PDAnnot* out)
{
    return OnMarkup("PDMarkupAnnotGetPopup", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = NewAnnotHandle(annot->doc.get(), markup.GetPopup());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotSetOpacity(PDAnnot annot, float opacity)
{
    return OnMarkup("PDMarkupAnnotSetOpacity", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        markup.SetOpacity(opacity);
        // Runs after SetOpacity so that the appearance is updated from the new value, not the old
        // one.
        markup.UpdateAppearance();
        markup.Touch();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotGetOpacity(PDAnnot annot, float* out)
{
    return OnMarkup("PDMarkupAnnotGetOpacity", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = markup.GetOpacity();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotSetCreationDate(PDAnnot annot, const PDDateRec* date)
{
    return OnMarkup("PDMarkupAnnotSetCreationDate", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (date == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        markup.SetCreationDate(ReadDate(*date));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotGetCreationDate(PDAnnot annot, PDDateRec* out)
{
    return OnMarkup("PDMarkupAnnotGetCreationDate", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        WriteDate(markup.GetCreationDate(), out);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotSetSubject(PDAnnot annot, const char16_t* text, uint32_t length)
{
    return OnMarkup("PDMarkupAnnotSetSubject", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (text == nullptr && length != 0) {
            return PD_BAD_ARGUMENT;
        }
        markup.SetSubject(Text(text, length));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotGetSubject(PDAnnot annot, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnMarkup("PDMarkupAnnotGetSubject", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        return WriteStringOrTooSmall(markup.GetSubject(), buffer, capacity, count);
    });
}

// Callers must test *out as well as the code: an annotation that answers nothing gives PD_OK and a
// null handle.
int32_t ZURA_STDCALL PDMarkupAnnotGetInReplyTo(PDAnnot annot, PDAnnot* out)
{
    return OnMarkup("PDMarkupAnnotGetInReplyTo", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = NewAnnotHandle(annot->doc.get(), markup.GetInReplyToTarget());
        return PD_OK;
    });
}

// A null target is a valid request and removes the reply link. A target handle without an
// annotation is an error instead, so that it cannot clear the link by accident.
int32_t ZURA_STDCALL PDMarkupAnnotSetInReplyTo(PDAnnot annot, PDAnnot target)
{
    return OnMarkup("PDMarkupAnnotSetInReplyTo", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (target == nullptr) {
            markup.SetInReplyTo(nullptr);
            return PD_OK;
        }
        if (target->annot == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        auto answered = std::dynamic_pointer_cast<Core::MarkupAnnotation>(target->annot);
        // Both tests are needed: the cast proves the class, while IsMarkup asks the annotation
        // itself. The null test comes first because a failed cast leaves nothing to ask.
        if (answered == nullptr || !answered->IsMarkup()) {
            return PD_WRONG_KIND;
        }
        // A reply to itself would make a thread without a start.
        if (answered.get() == &markup) {
            return PD_BAD_ARGUMENT;
        }
        markup.SetInReplyTo(answered);
        return PD_OK;
    });
}

// Maps 0 to "R" and 1 to "Group", the two names PDMarkupAnnotGetReplyType maps back. Another
// number changes nothing. A new type has to be added to both entries.
int32_t ZURA_STDCALL PDMarkupAnnotSetReplyType(PDAnnot annot, int32_t type)
{
    return OnMarkup("PDMarkupAnnotSetReplyType", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (type == 0) {
            markup.SetReplyType(u"R");
        } else if (type == 1) {
            markup.SetReplyType(u"Group");
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotGetReplyType(PDAnnot annot, int32_t* out)
{
    return OnMarkup("PDMarkupAnnotGetReplyType", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::u16string type = markup.GetReplyType();
        if (type == u"R") {
            *out = 0;
        } else if (type == u"Group") {
            *out = 1;
        } else {
            // A stored name other than the two known ones has no number, so *out keeps what the
            // caller had in it.
            return PD_MISSING_PART;
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotSetRichContents(PDAnnot annot, const char16_t* text, uint32_t length)
{
    return OnMarkup("PDMarkupAnnotSetRichContents", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (text == nullptr && length != 0) {
            return PD_BAD_ARGUMENT;
        }
        markup.SetRichContents(Text(text, length));
        return PD_OK;
    });
}

// The count is in char16_t units and is written before the buffer is looked at, so a size query
// and a too small buffer both report the length needed. No terminating zero is written or counted.
int32_t ZURA_STDCALL PDMarkupAnnotGetRichContents(PDAnnot annot, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnMarkup("PDMarkupAnnotGetRichContents", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        const std::u16string& value = markup.GetRichContents();
        if (count == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *count = static_cast<uint32_t>(value.size());
        if (buffer == nullptr || capacity == 0) {
            return PD_OK; // a size query
        }
        // Nothing is copied in part. For a value of 5 units, capacity 4 gives count 5 and
        // PD_BUFFER_TOO_SMALL, while capacity 5 is enough.
        if (capacity < value.size()) {
            return PD_BUFFER_TOO_SMALL;
        }
        std::copy(value.begin(), value.end(), buffer);
        return PD_OK;
    });
}

} // namespace Docgraph
