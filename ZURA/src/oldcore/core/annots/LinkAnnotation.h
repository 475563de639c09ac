// Core::LinkAnnotation: a rectangle on a page that runs an action (/A, with
// its /Next chain) or jumps to a destination (/Dest: an explicit array, a
// name of the catalog's /Dests dictionary, or a string of the Names tree's
// /Dests). It also keeps /PA, /QuadPoints, the highlighting mode /H and a
// border style, and draws its own appearance: a border in the link's colour
// and style, regenerated after every load and every change of what it shows.
//
// An action or destination that is not changed is written back as it was
// read: an indirect /A keeps its object, a direct one stays direct, and a
// named destination stays a name.
//
//   auto link = Core::LinkAnnotation::CreateNew(repository, catalog, rect,
//       Core::LinkAnnotation::MakeUriAction(catalog, "https://example.org"));
//   link->Save(collector, nullptr);
#pragma once

#include "annots/Annotation.h"
#include "base/Tetragon.h"

#include <memory>
#include <string>
#include <vector>

namespace Core {

class CPDF_Destination;
class CPDF_Dictionary;
class CPDF_Root;
class PDFActionTree;
class XObjectForm;
struct BorderStyle;

class LinkAnnotation : public Annotation {
public:
    // The /H codes.
    enum HighlightMode : int32_t {
        kHighlightNone = 0,
        kHighlightInvert = 1,
        kHighlightOutline = 2,
        kHighlightPush = 3
    };

    // The catalog (not owned, may be null) gives the named destinations and
    // is the loading context of actions. A new link is black, with mode N
    // and a solid border style of width 1.
    LinkAnnotation(Repository* document, CPDF_Root* catalog);
    ~LinkAnnotation() override;

    // A new link over the rectangle running the action (may be null), with
    // its appearance built.
    static std::shared_ptr<LinkAnnotation> CreateNew(Repository* document, CPDF_Root* catalog,
        const Math::Rectangle& rect, std::shared_ptr<PDFActionTree> action, int32_t highlightMode = kHighlightNone);
    // An action tree holding one URI action.
    static std::shared_ptr<PDFActionTree> MakeUriAction(CPDF_Root* catalog, const std::string& uri);

    // Calls RebuildAppearance.
    void UpdateAppearance() override;
    // The common entries, then /A or (without /A) /Dest, /H, /PA,
    // /QuadPoints and /BS; rebuilds the appearance. A named destination that
    // the catalog holds with a /D of the wrong kind raises CDocument_Exception
    // ECE_BadLinkEntry; errors of the action and destination readers pass.
    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    // Writes the link when it is new or modified, appends its reference to
    // the collector and answers a clone of it (null when nothing was ever
    // written).
    std::unique_ptr<PDFObject> Save(PDFObjectArray* collector, const PDFObjectReference* parent) override;
    // The border style's width, else the /Border width.
    float GetBorderWidth() const override;

    std::shared_ptr<PDFActionTree> GetActionTree() const { return actionTree_; }
    // Stores the action (a non-empty one replaces the destination), stamps
    // M, marks modified; rebuilds the appearance when asked.
    void SetAction(std::shared_ptr<PDFActionTree> action, bool rebuild);
    std::shared_ptr<CPDF_Destination> GetDest() const { return destination_; }
    // Stores the destination (a set one replaces the action), stamps M,
    // marks modified, rebuilds the appearance.
    void SetDest(std::shared_ptr<CPDF_Destination> destination);
    std::shared_ptr<BorderStyle> GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(std::shared_ptr<BorderStyle> borderStyle, bool rebuild);
    const std::vector<Math::Tetragon>& GetQuadPoints() const { return quadPoints_; }
    // Replaces the whole list, stamps M, marks modified, rebuilds.
    void SetQuadPoints(std::vector<Math::Tetragon> quadPoints);
    int32_t GetHighlightMode() const { return highlightMode_; }
    // Marks modified; the next save writes /H.
    void SetHighlightMode(int32_t mode);
    std::shared_ptr<CPDF_Dictionary> GetPADictionary() const { return paDictionary_; }

    // Generates the normal appearance of the current state anew and makes it
    // the current appearance. Neither marks modified nor stamps M.
    void RebuildAppearance();

protected:
    // A new appearance element placing a form [0 0 W H] with the border.
    // The current element's form is reused (its content replaced) when the
    // link made it and it is not written yet; a form read from or written to
    // the file keeps what the file holds, so a new one is made instead.
    virtual std::shared_ptr<RasterImage> GenerateAppearance(const std::shared_ptr<RasterImage>& current);

private:
    void DrawBorder(XObjectForm& form) const;

    CPDF_Root* catalog_;
    std::shared_ptr<PDFActionTree> actionTree_;
    std::shared_ptr<CPDF_Destination> destination_;
    std::shared_ptr<CPDF_Dictionary> paDictionary_;
    std::vector<Math::Tetragon> quadPoints_;
    std::shared_ptr<BorderStyle> borderStyle_;
    int32_t highlightMode_ = kHighlightNone;
    // Whether /A and /Dest were changed since they were read or written;
    // unchanged ones are left as the stored dictionary holds them.
    bool actionChanged_ = false;
    bool destChanged_ = false;
    bool highlightChanged_ = false;
};

} // namespace Core
