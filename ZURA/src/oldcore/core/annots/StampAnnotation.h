// Core::StampAnnotation: the rubber stamp, a markup annotation with an icon
// name (/Name, "Draft" when absent) that shows the appearance it was given
// or builds one of its own: a rounded frame in the stamp's colour, a line of
// stamp text fitted into the frame and, optionally, the author (the title)
// in the lower left and the creation date in the lower right corner. Each
// part is a form XObject of its own; the author and date parts sit in
// marked content tagged "StampAuthor" and "StampDate".
//
//   auto stamp = Core::StampAnnotation::CreateNew(repository, streams,
//       rect, u"APPROVED", u"Alice", 0xCC0000);
//   stamp->Save(collector, nullptr);
#pragma once

#include "annots/MarkupAnnotation.h"
#include "fonts/Text_State.h"
#include "graphics/Element_Graphics_State.h"

#include <memory>
#include <string>

namespace Core {

class PredefinedAppStreamsMan;
class TextObject;
class XObjectForm;

class StampAnnotation : public MarkupAnnotation {
public:
    // For loading, and the start of a new stamp: no icon name, the
    // document's default font at size 0 (fitted to the frame), the author
    // and date shown.
    StampAnnotation(Repository* document, PredefinedAppStreamsMan* appearanceStreams);
    ~StampAnnotation() override;

    // A new stamp over the rectangle with its popup, title, colour and icon
    // name, and its appearance built from the stamp text.
    static std::shared_ptr<StampAnnotation> CreateNew(Repository* document, PredefinedAppStreamsMan* appearanceStreams,
        const Math::Rectangle& rect, const std::u16string& stampText, const std::u16string& title, uint32_t rgb,
        const std::u16string& iconName = u"Draft");

    // The markup entries and /Name. False when the markup read fails or
    // /Subtype names another kind. Loading changes nothing: an unchanged
    // stamp is not written again.
    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    // Writes the stamp when it is new or modified (Subtype Stamp, /Name when
    // the icon name is not empty) and its popup; returns null.
    std::unique_ptr<PDFObject> Save(PDFObjectArray* collector, const PDFObjectReference* parent) override;
    // Stores the appearance in the map of the mode (0 normal, 1 rollover,
    // 2 down; others change nothing) under the state, makes it current and
    // takes its fill colour as the stamp's and the popup's colour.
    void SetAppearance(std::shared_ptr<RasterImage> appearance, int32_t mode, const std::string& state) override;
    // The colour of the stamp and its popup, and of what it draws.
    void SetColor(uint32_t rgb) override;
    // Builds the appearance again when the current one is one the stamp
    // built; an appearance read or given is kept.
    void UpdateAppearance() override;

    // Builds the stamp's own appearance, stores it as the normal appearance
    // without a state name and makes it current; marks modified.
    void RebuildAppearance();
    // A new appearance element placing the stamp form [0 0 W H]. A
    // rectangle without area gives an empty form.
    std::shared_ptr<RasterImage> BuildAppearance() const;

    const std::u16string& GetIconName() const { return iconName_; }
    void SetIconName(const std::u16string& name);
    const std::u16string& GetStampText() const { return stampText_; }
    void SetStampText(const std::u16string& text) { stampText_ = text; }
    bool GetShowAuthorAndDate() const { return showAuthorAndDate_; }
    void SetShowAuthorAndDate(bool show) { showAuthorAndDate_ = show; }
    CText_State& GetTextState() { return textState_; }
    CElement_Graphics_State& GetGraphicsState() { return graphicsState_; }
    PredefinedAppStreamsMan* GetAppearanceStreams() const { return appearanceStreams_; }

private:
    std::shared_ptr<XObjectForm> NewForm(const Math::Rectangle& bbox, bool isolated) const;
    std::shared_ptr<XObjectForm> BuildBackground(float width, float height) const;
    // One line of text in the form's box; the placement follows the part.
    enum class TextPart { Stamp, Author, Date };
    void DrawTextPart(XObjectForm& form, const std::u16string& text, TextPart part) const;

    std::u16string stampText_;
    bool showAuthorAndDate_ = true;
    CText_State textState_;
    CElement_Graphics_State graphicsState_;
    PredefinedAppStreamsMan* appearanceStreams_;
    std::u16string iconName_;
    // The current normal appearance is one RebuildAppearance made.
    bool ownAppearance_ = false;
};

} // namespace Core
