// Core::WidgetAnnotation: the annotation that shows a form field on a page.
// To the annotation base it adds the link to its field, the highlight mode
// /H, the appearance characteristics /MK, the action /A, the ten additional
// actions of /AA, the border style /BS and the default appearance /DA with
// the graphics and text states it stands for. It draws its appearance form
// (rotation, background, border, bevels) and writes the default appearance
// back from the states (WidgetAnnotation_Appearance.cpp).
//
// A rewrite starts from a clone of the dictionary that was read, so the
// entries a merged field keeps in it (/T, /FT, /V ...) and entries this
// model does not know survive; the field writes its own entries after the
// widget.
//
//   auto widget = field->CreateWidget(dictionary, reference, catalog);
//   widget->SetRotation(90);
//   widget->Save(nullptr, nullptr);
#pragma once

#include "annots/Annotation.h"
#include "base/Matrix.h"
#include "fonts/Text_State.h"
#include "forms/CommandInterface.h"
#include "graphics/Element_Graphics_State.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Core {

class Color;
class CPDF_Root;
class FontResource;
class FormField;
class PageElementSequence;
class PageRepository;
class PDFActionTree;
class XObject;
class VectorImage;
class XObjectForm;
struct BorderStyle;

class WidgetAnnotation : public Annotation, public virtual CommandInterface {
public:
    // /H codes.
    enum HighlightMode : int32_t {
        kHighlightNone = 0,
        kHighlightInvert = 1,
        kHighlightOutline = 2,
        kHighlightPush = 3,
        kHighlightToggle = 4
    };

    // The /MK /IF record.
    struct IconFit {
        int32_t scaleWhen = 'N';
        int32_t scaleType = 'P';
        float alignX = 0.5f;
        float alignY = 0.5f;
        bool fitBounds = false;
    };

    // The /AA triggers, in the order they are read and written.
    static constexpr int kTriggerCount = 10;
    static constexpr std::array<const char*, kTriggerCount> kTriggerKeys = {
        "E", "X", "D", "U", "Fo", "Bl", "PO", "PC", "PV", "PI"};

    WidgetAnnotation(Repository* document, CPDF_Root* catalog);
    ~WidgetAnnotation() override;

    // Clears the current appearance, marks modified, regenerates.
    void UpdateAppearance() override;
    // The common entries, then the widget's own. A /Rect given by
    // reference is followed and a missing one reads as an empty rectangle:
    // the widget stays part of its field either way.
    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    std::unique_ptr<PDFObject> Save(PDFObjectArray* collector, const PDFObjectReference* parent) override;
    void SetRect(const Math::Rectangle& rect) override;
    bool IsMarkup() const override { return false; }

    // Builds the normal appearance of the current state; the base draws
    // the background and border into it.
    virtual void GenerateAppearance();
    // Takes the field's value into the widget's text; the base does nothing.
    virtual void LoadTextFromField() {}
    // A new appearance element over a form with the rotation's BBox and
    // Matrix, DR as its resources' source, the background and border drawn.
    // The given element's form is reused (its content replaced) only when
    // this widget made it and it is not in the file yet.
    virtual std::shared_ptr<RasterImage> CreateAppearanceForm(const std::shared_ptr<RasterImage>& element);
    virtual void DrawBackgroundAndBorder(XObjectForm& form);
    // The two bands of a round beveled or inset border, one unit wide just
    // inside a border of width d, in a box given as left, top, right,
    // bottom: the upper half in `upper`, the lower half in `lower`, each a
    // ring of four cubic quarters, appended to the form's content.
    static void DrawRoundBevel(float d, XObjectForm& form, const Math::Rectangle& box,
        const CElement_Graphics_State& state, const std::shared_ptr<Color>& upper, const std::shared_ptr<Color>& lower);

    void SetField(const std::shared_ptr<FormField>& field) { field_ = field; }
    std::shared_ptr<FormField> GetField() const { return field_.lock(); }

    int32_t GetHighlightMode() const { return highlightMode_; }
    void SetHighlightMode(int32_t mode);
    int32_t GetRotation() const { return rotation_; }
    void SetRotation(int32_t degrees);
    void SetBorderWidth(float width);
    float GetEffectiveBorderWidth() const;
    void SetBorderColor(std::shared_ptr<Color> color);
    std::shared_ptr<Color> GetBorderColor() const { return borderColor_; }
    void SetBackgroundColor(std::shared_ptr<Color> color);
    std::shared_ptr<Color> GetBackgroundColor() const { return backgroundColor_; }
    std::shared_ptr<BorderStyle> GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(std::shared_ptr<BorderStyle> style);
    int32_t GetBorderStyleKind() const;
    bool HasBorder() const { return hasBorder_; }
    void SetTextFont(std::shared_ptr<FontResource> font);
    std::shared_ptr<FontResource> GetTextFont() const { return textState_.font.font; }
    void SetTextColor(uint32_t rgb);
    // The DA font size: on a change, rebuilds the appearance and marks the
    // widget modified.
    void SetTextSize(float size)
    {
        if (size == textState_.font.size)
            return;
        textState_.font.size = size;
        textAppearanceLoaded_ = true;
        GenerateAppearance();
        modified_ = true;
    }
    std::shared_ptr<XObject> GetIcon(int32_t kind) const;
    void SetIcon(int32_t kind, std::shared_ptr<XObject> icon);
    std::shared_ptr<PDFActionTree> GetAction() const { return action_; }
    void SetAction(std::shared_ptr<PDFActionTree> action);
    std::shared_ptr<PDFActionTree> GetTriggerAction(int trigger) const { return additionalActions_[trigger]; }
    void SetTriggerAction(int trigger, std::shared_ptr<PDFActionTree> action);
    const std::u16string& GetNormalCaption() const { return normalCaption_; }
    const IconFit& GetIconFit() const { return iconFit_; }
    int32_t GetCaptionPosition() const { return captionPosition_; }
    // /MK /IF and /TP: on a change, the widget regenerates its appearance.
    void SetIconFit(const IconFit& fit)
    {
        if (fit.scaleWhen == iconFit_.scaleWhen && fit.scaleType == iconFit_.scaleType && fit.alignX == iconFit_.alignX
            && fit.alignY == iconFit_.alignY && fit.fitBounds == iconFit_.fitBounds)
            return;
        iconFit_ = fit;
        UpdateAppearance();
    }
    void SetCaptionPosition(int32_t position)
    {
        if (position == captionPosition_)
            return;
        captionPosition_ = position;
        UpdateAppearance();
    }
    const std::string& GetOwnDefaultAppearance() const { return defaultAppearance_; }
    void DropCurrentAppearance();
    // Shows the appearance of the state (AS) and marks modified.
    void SelectState(const std::string& state);

    // The mapping of the appearance form's space onto the page rectangle.
    Math::Matrix GetAppearanceToPageMatrix() const;
    // The form's BBox and Matrix for the rotation, as Math values.
    Math::Rectangle GetAppearanceBBox() const;
    Math::Matrix GetAppearanceMatrix() const;

    // The default appearance: parses the DA in force (the widget's, the
    // field's, the form's) against the resources into the two states.
    void LoadTextAppearance(const std::shared_ptr<PageRepository>& resources);
    void ParseDefaultAppearance(const std::string& appearance, const std::shared_ptr<PageRepository>& resources);
    // The DA bytes the two states stand for; the font is named as DR lists
    // it, so the name a DA gives is always in the form's /DR.
    std::string BuildDefaultAppearance(const std::shared_ptr<PageRepository>& resources);
    const CElement_Graphics_State& GetTextGraphicsState() const { return textGraphicsState_; }
    const CText_State& GetTextState() const { return textState_; }
    bool IsTextAppearanceLoaded() const { return textAppearanceLoaded_; }

protected:
    // The last step of a widget class's load: generates an appearance when
    // there is none, else parses DA against the stored appearance's
    // resources.
    void FinishLoading();
    // Writes the DA back from the states when this widget drew the current
    // appearance.
    void StoreDefaultAppearance();
    // The form of the current appearance when it holds one.
    std::shared_ptr<XObjectForm> CurrentForm() const;
    // The default resources of the field's form, or null.
    std::shared_ptr<PageRepository> FormResources() const;
    void RecomputeHasBorder();
    // The states a widget draws its text with: the default appearance's
    // (parsed against the form's resources first when it was not yet),
    // upright at the origin and unclipped; a DA that names no font the
    // resources hold gives the document's default font, so that the text
    // is drawn rather than not at all.
    void GetDrawingStates(XObjectForm& form, CElement_Graphics_State& graphics, CText_State& text);
    // How far the text keeps from the widget's edge: the border width plus
    // 1, plus 1 more for a beveled or inset border style.
    float GetContentInset() const;
    // The background and border path of the appearance's box W x H: its
    // colours and painting operator, and as its line width the border width
    // limited to half the box (0 without a border), which is returned.
    float PrepareFrame(VectorImage& frame, float W, float H);
    // The bottom line of an underlined border at width d, appended to the
    // content; the frame then only fills.
    void DrawUnderline(PageElementSequence& content, VectorImage& frame, float W, float d);
    // The rotation matrix of the angle (degrees), and the bounding box of a
    // rectangle mapped by a matrix.
    static Math::Matrix RotationMatrix(int32_t degrees);
    static Math::Rectangle MappedBox(const Math::Matrix& matrix, const Math::Rectangle& rect);

    int32_t highlightMode_ = kHighlightInvert;
    int32_t rotation_ = 0;
    bool hasBorder_ = true;
    std::shared_ptr<Color> borderColor_;
    std::shared_ptr<Color> backgroundColor_;
    std::u16string normalCaption_;
    std::u16string rolloverCaption_;
    std::u16string downCaption_;
    std::shared_ptr<XObject> normalIcon_;
    std::shared_ptr<XObject> rolloverIcon_;
    std::shared_ptr<XObject> downIcon_;
    IconFit iconFit_;
    int32_t captionPosition_ = 0;
    std::shared_ptr<PDFActionTree> action_;
    std::array<std::shared_ptr<PDFActionTree>, kTriggerCount> additionalActions_;
    std::shared_ptr<BorderStyle> borderStyle_;
    std::weak_ptr<FormField> field_;
    CPDF_Root* catalog_;
    bool textAppearanceLoaded_ = false;
    std::string defaultAppearance_;
    CElement_Graphics_State textGraphicsState_;
    CText_State textState_;
    // The current appearance's form was drawn here (not read from the
    // file): only then is DA rewritten from the states on save.
    bool appearanceGenerated_ = false;

private:
    bool LoadAppearanceCharacteristics(PDFObject* value);
    void LoadIconFit(PDFObject* value);
    void LoadAdditionalActions(PDFObject* value);
    std::unique_ptr<PDFObjectDictionary> SaveAppearanceCharacteristics();
    std::unique_ptr<PDFObjectDictionary> SaveIconFit() const;
    std::unique_ptr<PDFObjectDictionary> SaveAdditionalActions() const;
};

} // namespace Core
