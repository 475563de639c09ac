// The widget entries of AcroFormHFT: the link of a widget to its field, its
// appearance characteristics (highlight mode, border style, rotation,
// colours, default appearance), its six trigger actions, the entries of text
// and signature widgets and the widget creators. A setter stores the value
// and lets the widget redraw its appearance only when the value changed.
#include "Common/AnnotRecord.h"
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "AcroFormHFT/FieldRecords.h"
#include "AcroFormHFT/EditableTextEntries.h"
#include "AcroFormHFT/FormEntryAccess.h"
#include "Common/NavigationRecords.h"
#include "Common/PDDocRec.h"
#include "Common/StringOut.h"
#include "AcroFormHFT/WidgetEntries.h"

#include "annots/BorderStyle.h"
#include "forms/AcroForm.h"
#include "forms/FormField.h"
#include "forms/SignatureWidgetAnnotation.h"
#include "forms/TextWidgetAnnotation.h"
#include "forms/WidgetAnnotation.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/XObject.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <algorithm>

namespace Docgraph {

// Reads and changes form widgets through annotation handles, and creates text and signature
// widgets. A call first passes a gate such as OnWidget or OnTextWidget, which turns the handle
// into a typed widget or answers with an error code; the small lambda behind it then does the work
// on that widget. Readers also check the out pointer, and objects go out as newly made handles
// bound to the widget's document. WidgetOfHandle, PackedColor, MakeWidget and FirstActionHandle
// stand outside the unnamed namespace because other sources can share them. Text calls that depend
// on lines need a laid-out text first.
std::shared_ptr<Core::WidgetAnnotation> WidgetOfHandle(PDAnnot annot)
{
    if (annot == nullptr || annot->annot == nullptr || annot->annot->GetSubtype() != Core::kAnnotWidget) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<Core::WidgetAnnotation>(annot->annot);
}

// Packs a colour as 0xAARRGGBB with the alpha always 0xFF. A null colour, or one without a colour
// space, gives opaque black, so a caller that must tell "no colour" from black has to test for
// null itself.
uint32_t PackedColor(const std::shared_ptr<Core::Color>& color)
{
    if (color == nullptr || color->GetColorSpace() == nullptr) {
        return 0xFF000000u;
    }
    // The mask drops whatever ToRgb returns above the low 24 bits before the alpha is set:
    // 0x00336699 becomes 0xFF336699.
    return 0xFF000000u | (color->GetColorSpace()->ToRgb(color->GetComponents()) & 0xFFFFFFu);
}

// The shared path of the widget creators: it checks the arguments, requires default resources,
// lets the factory build the widget, links it to the field and gives it a font. The factory alone
// decides the class; nothing here compares that class with the kind of the field.
int32_t MakeWidget(const char* entry, PDDoc doc, AFPDField field, const AFRectRec* rect, PDAnnot* out,
    const WidgetFactory& make)
{
    return Guarded(entry, [&]() -> int32_t {
        if (doc == nullptr || field == nullptr || field->field == nullptr || rect == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // A missing form is folded into the missing-resources case below, so it answers
        // PD_NOT_SUPPORTED and not PD_MISSING_PART.
        std::shared_ptr<Core::AcroForm> form = FormOf(doc);
        // Without /DR a new widget has no resources to name its font in:
        // nothing is made.
        const std::shared_ptr<Core::PageRepository> resources = form != nullptr ? form->GetDefaultResources() : nullptr;
        if (resources == nullptr || resources->GetResources() == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        // The corners may come in any order. A rectangle from (200, 80) to (100, 50) becomes the
        // box 100, 50, 200, 80, with the smaller coordinates first.
        const Math::Rectangle box(std::min(rect->x0, rect->x1), std::min(rect->y0, rect->y1),
            std::max(rect->x0, rect->x1), std::max(rect->y0, rect->y1));
        std::shared_ptr<Core::WidgetAnnotation> widget = make(*doc->GetRepository(), doc->GetRoot(), box);
        // The checks that can refuse the call all come before this line, so a refused call leaves
        // the field without a new widget.
        field->field->AddWidget(widget);
        // The font comes from the repository of the form's default resources. When it has no
        // default system font the widget is still made and returned, just without a font set here.
        if (std::shared_ptr<Core::FontResource> font = resources->GetRepository().GetDefaultSystemFont()) {
            widget->SetTextFont(std::move(font));
        }
        *out = NewAnnotHandle(doc, widget);
        return PD_OK;
    });
}

// The root of an action tree is only a holder; the first real action is its first child. A null
// tree or one without children gives a null handle.
PDAction FirstActionHandle(_PDDocRec* doc, const std::shared_ptr<Core::PDFActionTree>& tree)
{
    Core::PDFActionTree::Node* first = tree != nullptr ? tree->GetTree().GetRoot().firstChild : nullptr;
    return first != nullptr ? NewActionHandle(doc, tree, first) : nullptr;
}

namespace {

// As OnWidget for an out pointer: 3 when it is null.
template <class Out, class Body>
int32_t ReadWidget(const char* entry, PDAnnot annot, Out* out, Body&& body)
{
    return OnWidget(entry, annot, [&](Core::WidgetAnnotation& widget) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        return body(widget, *out);
    });
}

// Demands both the text widget class and a field of kind text; a text widget that has no field yet
// is refused with PD_WRONG_KIND.
template <class Body>
int32_t OnTextWidget(const char* entry, PDAnnot annot, Body&& body)
{
    return OnWidgetKind<Core::TextWidgetAnnotation>(entry, annot, Core::kFieldText, body);
}

// Goes through ReadLaidOut and not ReadWidgetKind, because the values read this way, such as line
// counts and line starts, depend on how the text is broken into lines.
template <class Out, class Body>
int32_t ReadTextWidget(const char* entry, PDAnnot annot, Out* out, Body&& body)
{
    return ReadLaidOut<Core::TextWidgetAnnotation>(entry, annot, Core::kFieldText, out, body);
}

// The six trigger actions E, X, D, U, Fo and Bl are the first entries of the
// widget's additional actions.
enum Trigger { kEnter = 0, kExit = 1, kDown = 2, kUp = 3, kFocus = 4, kBlur = 5 };

// A null action is valid and passes a null tree for the trigger. Otherwise the whole tree behind
// the handle is stored, whichever of its actions the handle points at.
int32_t SetTrigger(const char* entry, PDAnnot annot, PDAction action, int trigger)
{
    return OnWidget(entry, annot, [&](Core::WidgetAnnotation& widget) {
        widget.SetTriggerAction(trigger, action != nullptr ? action->tree : nullptr);
        return PD_OK;
    });
}

// The handle stands for the first action of the stored tree, so it need not match the one that was
// given to SetTrigger. A trigger without an action gives a null handle and PD_OK.
int32_t GetTrigger(const char* entry, PDAnnot annot, PDAction* out, int trigger)
{
    return ReadWidget(entry, annot, out, [&](Core::WidgetAnnotation& widget, PDAction& action) {
        action = FirstActionHandle(annot->doc.get(), widget.GetTriggerAction(trigger));
        return PD_OK;
    });
}

} // namespace

// Sets the link from the widget's side with SetField, whereas MakeWidget starts from the field
// with AddWidget. A null field is refused, so this entry cannot be used to detach a widget.
int32_t ZURA_STDCALL AFWidgetSetField(PDAnnot widget, AFPDField field)
{
    return OnWidget("AFWidgetSetField", widget, [&](Core::WidgetAnnotation& core) -> int32_t {
        if (field == nullptr || field->field == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        core.SetField(field->field);
        return PD_OK;
    });
}

// A widget without a field is not an error: the result is PD_OK with a null handle.
int32_t ZURA_STDCALL AFWidgetGetField(PDAnnot widget, AFPDField* out)
{
    return ReadWidget("AFWidgetGetField", widget, out, [&](Core::WidgetAnnotation& core, AFPDField& field) {
        field = NewFieldHandle(widget->doc.get(), core.GetField());
        return PD_OK;
    });
}

// The mode is handed on as given; this entry does no range check of its own.
int32_t ZURA_STDCALL AFWidgetSetHighlightMode(PDAnnot widget, int32_t mode)
{
    return OnWidget("AFWidgetSetHighlightMode", widget, [&](Core::WidgetAnnotation& core) {
        core.SetHighlightMode(mode);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFWidgetGetHighlightMode(PDAnnot widget, int32_t* out)
{
    return ReadWidget("AFWidgetGetHighlightMode", widget, out, [](Core::WidgetAnnotation& core, int32_t& mode) {
        mode = core.GetHighlightMode();
        return PD_OK;
    });
}

// Builds a complete new border style on each call and replaces the old one, so nothing of the
// previous width, style or dashes carries over.
int32_t ZURA_STDCALL AFWidgetSetBorderStyle(PDAnnot widget, const AFBorderStyleRec* style)
{
    return OnWidget("AFWidgetSetBorderStyle", widget, [&](Core::WidgetAnnotation& core) -> int32_t {
        if (style == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        auto made = std::make_shared<Core::BorderStyle>();
        // A negative width means "not given" and leaves the default of a new BorderStyle, not the
        // width the widget had before. Zero is a real width and is stored.
        if (style->width >= 0) {
            made->width = style->width;
        }
        made->style = style->style;
        // The caller's dash count is cut to the size of the fixed array in the record; without the
        // limit a larger count would read past its end.
        const uint32_t count = std::min<uint32_t>(style->dashCount, std::size(style->dashes));
        made->dash.assign(style->dashes, style->dashes + count);
        core.SetBorderStyle(std::move(made));
        return PD_OK;
    });
}

// Looks for a border style first and falls back to the older border entry. With neither, the
// record stays all zero and the call still succeeds.
int32_t ZURA_STDCALL AFWidgetGetBorderStyle(PDAnnot widget, AFBorderStyleRec* out)
{
    return ReadWidget("AFWidgetGetBorderStyle", widget, out, [](Core::WidgetAnnotation& core, AFBorderStyleRec& rec) {
        // Clearing the record first ensures that no values from the caller's memory remain in the
        // dash slots or in fields that are not filled below.
        rec = AFBorderStyleRec{};
        const std::vector<float>* dash = nullptr;
        if (const std::shared_ptr<Core::BorderStyle> style = core.GetBorderStyle()) {
            rec.width = style->width;
            rec.style = style->style;
            dash = &style->dash;
        } else if (const std::shared_ptr<Core::BorderProps> border = core.GetBorder()) {
            rec.width = border->width;
            // The plain border has no style of its own, so it is derived: a dash array of 3, 2
            // reads as Dashed, an empty one as Solid.
            rec.style = border->dash.empty() ? Core::BorderStyle::Solid : Core::BorderStyle::Dashed;
            dash = &border->dash;
        }
        if (dash != nullptr) {
            // Dashes beyond the record's capacity are dropped without an error, and dashCount
            // reports the number copied, not the number the widget holds.
            rec.dashCount = static_cast<uint32_t>(std::min(dash->size(), std::size(rec.dashes)));
            std::copy_n(dash->begin(), rec.dashCount, rec.dashes);
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFWidgetSetRotation(PDAnnot widget, int32_t degrees)
{
    return OnWidget("AFWidgetSetRotation", widget, [&](Core::WidgetAnnotation& core) {
        core.SetRotation(degrees);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFWidgetGetRotation(PDAnnot widget, int32_t* out)
{
    return ReadWidget("AFWidgetGetRotation", widget, out, [](Core::WidgetAnnotation& core, int32_t& degrees) {
        degrees = core.GetRotation();
        return PD_OK;
    });
}

// Zero has no special meaning here, unlike in the background setter, so this entry offers no way
// to remove the border colour.
int32_t ZURA_STDCALL AFWidgetSetBorderColor(PDAnnot widget, uint32_t color)
{
    return OnWidget("AFWidgetSetBorderColor", widget, [&](Core::WidgetAnnotation& core) {
        core.SetBorderColor(Core::Color::FromRgbValue(color));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFWidgetGetBorderColor(PDAnnot widget, uint32_t* out)
{
    return ReadWidget("AFWidgetGetBorderColor", widget, out, [](Core::WidgetAnnotation& core, uint32_t& color) {
        const std::shared_ptr<Core::Color> border = core.GetBorderColor();
        // A missing border colour is reported as PD_NOT_SUPPORTED, with the out value left
        // untouched, because PackedColor would turn it into black.
        if (border == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        color = PackedColor(border);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFWidgetSetBackgroundColor(PDAnnot widget, uint32_t color)
{
    return OnWidget("AFWidgetSetBackgroundColor", widget, [&](Core::WidgetAnnotation& core) {
        // Zero removes the background. To paint black, pass a non-zero value such as 0xFF000000,
        // which differs from zero by its alpha byte alone.
        core.SetBackgroundColor(color == 0 ? nullptr : Core::Color::FromRgbValue(color));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFWidgetGetBackgroundColor(PDAnnot widget, uint32_t* out)
{
    return ReadWidget("AFWidgetGetBackgroundColor", widget, out, [](Core::WidgetAnnotation& core, uint32_t& color) {
        const std::shared_ptr<Core::Color> background = core.GetBackgroundColor();
        // No background reads as opaque white, the same value a white background gives;
        // AFWidgetHasBackgroundColor tells the two apart.
        color = background != nullptr ? PackedColor(background) : 0xFFFFFFFFu;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFWidgetHasBackgroundColor(PDAnnot widget, PDBool* out)
{
    return ReadWidget("AFWidgetHasBackgroundColor", widget, out, [](Core::WidgetAnnotation& core, PDBool& has) {
        has = core.GetBackgroundColor() != nullptr ? 1 : 0;
        return PD_OK;
    });
}

// The three parts are treated differently: a missing font leaves the current one in place, while
// size and colour are set on each call. To change only one of them, read the appearance first and
// write back the others.
int32_t ZURA_STDCALL AFWidgetSetTextAppearance(PDAnnot widget, const AFTextAppearanceRec* appearance)
{
    return OnWidget("AFWidgetSetTextAppearance", widget, [&](Core::WidgetAnnotation& core) -> int32_t {
        if (appearance == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (appearance->font != nullptr && appearance->font->font != nullptr) {
            core.SetTextFont(appearance->font->font);
        }
        core.SetTextSize(appearance->size);
        core.SetTextColor(appearance->color);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFWidgetGetTextAppearance(PDAnnot widget, AFTextAppearanceRec* out)
{
    return ReadWidget("AFWidgetGetTextAppearance", widget, out,
        [](Core::WidgetAnnotation& core, AFTextAppearanceRec& rec) {
            const std::shared_ptr<Core::FontResource> font = core.GetTextFont();
            // Each call makes a new font record for a widget with a font, so two reads return two
            // different handles on the same font.
            rec.font = font != nullptr ? new _PDEFontRec(font) : nullptr;
            rec.size = core.GetTextState().font.size;
            const std::shared_ptr<Core::Color>& color = core.GetTextGraphicsState().fillColor;
            // Without a fill colour the text reads as opaque black, matching what PackedColor
            // gives for a null colour.
            rec.color = color != nullptr ? PackedColor(color) : 0xFF000000u;
            return PD_OK;
        });
}

// This and the following trigger entries differ only in the slot they pass. The slot numbers
// follow the order E, X, D, U, Fo, Bl, so kUp is 3 and selects U; renumbering the enum would
// attach actions to the wrong events.
int32_t ZURA_STDCALL AFWidgetSetEnterAction(PDAnnot widget, PDAction action)
{
    return SetTrigger("AFWidgetSetEnterAction", widget, action, kEnter);
}

int32_t ZURA_STDCALL AFWidgetGetEnterAction(PDAnnot widget, PDAction* out)
{
    return GetTrigger("AFWidgetGetEnterAction", widget, out, kEnter);
}

int32_t ZURA_STDCALL AFWidgetSetExitAction(PDAnnot widget, PDAction action)
{
    return SetTrigger("AFWidgetSetExitAction", widget, action, kExit);
}

int32_t ZURA_STDCALL AFWidgetGetExitAction(PDAnnot widget, PDAction* out)
{
    return GetTrigger("AFWidgetGetExitAction", widget, out, kExit);
}

int32_t ZURA_STDCALL AFWidgetSetDownAction(PDAnnot widget, PDAction action)
{
    return SetTrigger("AFWidgetSetDownAction", widget, action, kDown);
}

int32_t ZURA_STDCALL AFWidgetGetDownAction(PDAnnot widget, PDAction* out)
{
    return GetTrigger("AFWidgetGetDownAction", widget, out, kDown);
}

int32_t ZURA_STDCALL AFWidgetSetUpAction(PDAnnot widget, PDAction action)
{
    return SetTrigger("AFWidgetSetUpAction", widget, action, kUp);
}

int32_t ZURA_STDCALL AFWidgetGetUpAction(PDAnnot widget, PDAction* out)
{
    return GetTrigger("AFWidgetGetUpAction", widget, out, kUp);
}

int32_t ZURA_STDCALL AFWidgetSetFocusAction(PDAnnot widget, PDAction action)
{
    return SetTrigger("AFWidgetSetFocusAction", widget, action, kFocus);
}

int32_t ZURA_STDCALL AFWidgetGetFocusAction(PDAnnot widget, PDAction* out)
{
    return GetTrigger("AFWidgetGetFocusAction", widget, out, kFocus);
}

int32_t ZURA_STDCALL AFWidgetSetBlurAction(PDAnnot widget, PDAction action)
{
    return SetTrigger("AFWidgetSetBlurAction", widget, action, kBlur);
}

int32_t ZURA_STDCALL AFWidgetGetBlurAction(PDAnnot widget, PDAction* out)
{
    return GetTrigger("AFWidgetGetBlurAction", widget, out, kBlur);
}

int32_t ZURA_STDCALL AFCreateTextWidget(PDDoc doc, AFPDField field, const AFRectRec* rect, PDAnnot* out)
{
    return MakeWidget("AFCreateTextWidget", doc, field, rect, out,
        [](Core::Repository& repository, Core::CPDF_Root* root, const Math::Rectangle& box) {
            return std::make_shared<Core::TextWidgetAnnotation>(&repository, root, box);
        });
}

// Scrolls by line number, counted from 0. A line past the end is ignored and still answers PD_OK:
// with 5 lines, 4 is accepted and 5 changes nothing.
int32_t ZURA_STDCALL AFTextWidgetSetTopLine(PDAnnot widget, uint32_t line)
{
    return OnTextWidget("AFTextWidgetSetTopLine", widget, [&](Core::TextWidgetAnnotation& text) {
        // The layout has to come before the comparison, since the line count is a product of it.
        LayOutFirst(text);
        if (line < text.GetLineCount()) {
            text.SetTopLine(line);
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFTextWidgetGetTopLine(PDAnnot widget, int32_t* out)
{
    return ReadTextWidget("AFTextWidgetGetTopLine", widget, out, [](Core::TextWidgetAnnotation& text, int32_t& line) {
        line = static_cast<int32_t>(text.GetTopLine());
        return PD_OK;
    });
}

// Like the other text editing entries below, this adds only the widget class and field kind; the
// shared templates do the work, so a change of behaviour there reaches every class they are used
// with.
int32_t ZURA_STDCALL AFTextWidgetReplaceText(PDAnnot widget, uint32_t start, uint32_t end, const char16_t* text,
    uint32_t length)
{
    return ReplaceEditText<Core::TextWidgetAnnotation>("AFTextWidgetReplaceText", widget, Core::kFieldText, start, end,
        text, length);
}

int32_t ZURA_STDCALL AFTextWidgetGetCharIndexAtPoint(PDAnnot widget, const PDPointRec* point, int32_t* out)
{
    return GetEditCharIndexAtPoint<Core::TextWidgetAnnotation>("AFTextWidgetGetCharIndexAtPoint", widget,
        Core::kFieldText, point, out);
}

int32_t ZURA_STDCALL AFTextWidgetSetText(PDAnnot widget, const char16_t* text, uint32_t length)
{
    return SetEditText<Core::TextWidgetAnnotation>("AFTextWidgetSetText", widget, Core::kFieldText, text, length);
}

int32_t ZURA_STDCALL AFTextWidgetGetText(PDAnnot widget, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return GetEditText<Core::TextWidgetAnnotation>("AFTextWidgetGetText", widget, Core::kFieldText, buffer, capacity,
        count);
}

int32_t ZURA_STDCALL AFTextWidgetGetCharQuad(PDAnnot widget, uint32_t index, PDQuadRec* out)
{
    return GetEditCharQuad<Core::TextWidgetAnnotation>("AFTextWidgetGetCharQuad", widget, Core::kFieldText, index, out);
}

int32_t ZURA_STDCALL AFTextWidgetGetVisibleLineCount(PDAnnot widget, int32_t* out)
{
    return ReadTextWidget("AFTextWidgetGetVisibleLineCount", widget, out,
        [](Core::TextWidgetAnnotation& text, int32_t& count) {
            count = static_cast<int32_t>(text.GetVisibleLineCount());
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFTextWidgetGetLineCount(PDAnnot widget, int32_t* out)
{
    return ReadTextWidget("AFTextWidgetGetLineCount", widget, out,
        [](Core::TextWidgetAnnotation& text, int32_t& count) {
            count = static_cast<int32_t>(text.GetLineCount());
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFTextWidgetGetLineHeight(PDAnnot widget, float* out)
{
    return ReadTextWidget("AFTextWidgetGetLineHeight", widget, out,
        [](Core::TextWidgetAnnotation& text, float& height) {
            height = text.GetLineHeight();
            return PD_OK;
        });
}

// A negative line asks for the end of the text: for "Hello" the result is 5, one past the last
// character. Other values go to the widget as line numbers, without a check against the line count
// here.
int32_t ZURA_STDCALL AFTextWidgetGetLineStart(PDAnnot widget, int32_t line, int32_t* out)
{
    return ReadTextWidget("AFTextWidgetGetLineStart", widget, out,
        [&](Core::TextWidgetAnnotation& text, int32_t& start) {
            start = line < 0 ? static_cast<int32_t>(text.GetText().size())
                             : static_cast<int32_t>(text.GetLineStart(static_cast<uint32_t>(line)));
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFTextWidgetGetLineOfChar(PDAnnot widget, uint32_t index, int32_t* out)
{
    return ReadTextWidget("AFTextWidgetGetLineOfChar", widget, out,
        [&](Core::TextWidgetAnnotation& text, int32_t& line) {
            line = static_cast<int32_t>(text.GetLineOfChar(index));
            return PD_OK;
        });
}

// The appearance is rebuilt on each call, even when the limit is the same as before.
int32_t ZURA_STDCALL AFTextWidgetSetMaxLen(PDAnnot widget, uint32_t maxLen)
{
    return OnTextWidget("AFTextWidgetSetMaxLen", widget, [&](Core::TextWidgetAnnotation& text) {
        text.SetMaxLen(maxLen);
        text.BuildAppearance();
        return PD_OK;
    });
}

// Uses ReadWidgetKind and not ReadTextWidget, since the limit is a stored number that does not
// depend on the layout.
int32_t ZURA_STDCALL AFTextWidgetGetMaxLen(PDAnnot widget, int32_t* out)
{
    return ReadWidgetKind<Core::TextWidgetAnnotation>("AFTextWidgetGetMaxLen", widget, Core::kFieldText, out,
        [](Core::TextWidgetAnnotation& text, int32_t& maxLen) {
            maxLen = static_cast<int32_t>(text.GetMaxLen());
            return PD_OK;
        });
}

// Differs from AFCreateTextWidget only in the class the factory builds, so the same needs apply: a
// form with default resources, and a field to attach to.
int32_t ZURA_STDCALL AFCreateSignatureWidget(PDDoc doc, AFPDField field, const AFRectRec* rect, PDAnnot* out)
{
    return MakeWidget("AFCreateSignatureWidget", doc, field, rect, out,
        [](Core::Repository& repository, Core::CPDF_Root* root, const Math::Rectangle& box) {
            return std::make_shared<Core::SignatureWidgetAnnotation>(&repository, root, box);
        });
}

// Sets the icon and the text switch in one call and then draws once, so the new appearance
// reflects both.
int32_t ZURA_STDCALL AFSignatureWidgetSetIcon(PDAnnot widget, PDEXObject icon, int32_t showText)
{
    return OnWidgetKind<Core::SignatureWidgetAnnotation>("AFSignatureWidgetSetIcon", widget, Core::kFieldSignature,
        [&](Core::SignatureWidgetAnnotation& signature) {
            // A null icon keeps the one already set; this allows changing the text switch alone,
            // but gives no way to clear the icon.
            if (icon != nullptr && icon->xobject != nullptr) {
                signature.SetIcon(0, icon->xobject);
            }
            signature.SetShowText(showText != 0);
            signature.GenerateAppearance();
            return PD_OK;
        });
}

} // namespace Docgraph
