// Core::Annotation: the base of every annotation object of the document
// model. It holds the entries all annotation dictionaries share (Rect,
// Contents, NM, M, F, C, AS, AP, Border, OC), reads them from a dictionary,
// writes them into a new one, keeps the appearance streams by mode and
// state and chooses the one that is drawn. A plain Annotation stands for a
// subtype this model does not build: it is read and kept and never writes
// itself (its page keeps the stored entry instead).
//
// A rewrite starts from a clone of the dictionary that was read and
// overwrites only the keys the model holds, so entries the model does not
// know (for example /IT, /Measure, a caret's /RD) survive.
//
//   auto note = std::make_shared<Core::TextAnnotation>(repository, icons);
//   if (note->LoadDictionary(dictionary, reference)) ...
#pragma once

#include "annots/AppearanceDictionary.h"
#include "base/Rectangle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

class Color;
class IPDFFile;
class OCMembership;
class PDFDate;
class PDFObject;
class PDFObjectArray;
class PDFObjectDictionary;
class PDFObjectReference;
class RasterImage;
class Repository;

// Subtype codes of the annotation objects; the factory of the page's
// annotation manager takes the same numbers.
enum AnnotationSubtype : int32_t {
    kAnnotText = 0,
    kAnnotTextMarkup = 1, // Highlight, Underline, Squiggly, StrikeOut
    kAnnotLink = 2,
    kAnnotPopup = 3,
    kAnnotWidget = 4,
    kAnnotStamp = 5,
    kAnnotInk = 6,
    kAnnotLine = 7,
    kAnnotPolyLine = 8, // PolyLine and Polygon (and the block arrow)
    kAnnotPolygon = 9,  // accepted by polygon accessors; no object carries it
    kAnnotSquare = 10,
    kAnnotCircle = 11,
    kAnnotTrapNet = 12,
    kAnnotCaret = 13,
    kAnnotRedact = 14,
    kAnnotOther = 15,
};

// Appearance modes.
enum AppearanceMode : int32_t { kAppearanceNormal = 0, kAppearanceRollover = 1, kAppearanceDown = 2 };

// The /Border entry: [horizontalRadius verticalRadius width dash].
struct BorderProps {
    float width = 1.0f;
    float horizontalRadius = 0.0f;
    float verticalRadius = 0.0f;
    std::vector<float> dash;
};

class Annotation {
public:
    // The repository is the document's (not owned); it gives the file that
    // references resolve through and that new objects are written to.
    Annotation(Repository* document, int32_t subtype);
    virtual ~Annotation();
    Annotation(const Annotation&) = delete;
    Annotation& operator=(const Annotation&) = delete;

    // Rebuilds a generated appearance; nothing for kinds that draw none.
    virtual void UpdateAppearance();
    // Installs an appearance (kinds that take one from outside).
    virtual void SetAppearance(std::shared_ptr<RasterImage> appearance, int32_t mode, const std::string& state);
    // Reads the common entries from the resolved dictionary reached through
    // the reference (null for a direct dictionary). False when /Rect is not
    // an array given directly; nothing more is read then.
    virtual bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference);
    // A new dictionary with the common entries: a clone of the stored one
    // with the model's keys set or removed.
    virtual std::unique_ptr<PDFObjectDictionary> SaveDictionary();
    // Writes the annotation when it is new or modified. The collector is the
    // /Annots array being rebuilt (null when the page keeps its array): a
    // saved annotation appends a clone of its reference. The parent is the
    // reference of the annotation owning this one (a popup's), or null.
    // The base writes nothing and returns null.
    virtual std::unique_ptr<PDFObject> Save(PDFObjectArray* collector, const PDFObjectReference* parent);
    virtual std::shared_ptr<RasterImage> GetAppearance() const { return currentAppearance_; }
    virtual int32_t GetAppearanceMode() const { return appearanceMode_; }
    virtual void SetAppearanceMode(int32_t mode);
    virtual std::shared_ptr<PDFDate> GetModificationDate() const { return modificationDate_; }
    virtual float GetBorderWidth() const;
    // Stores the normalised rectangle, stamps M with now, marks modified.
    virtual void SetRect(const Math::Rectangle& rect);
    // Copies the date into the M date, marks modified.
    virtual void SetModificationDate(const PDFDate& date);
    // A DeviceRGB colour from 0xRRGGBB.
    virtual void SetColor(uint32_t rgb);
    virtual bool IsMarkup() const { return false; }

    void SetColorObject(std::shared_ptr<Color> color);
    // The colour drawn (a group member follows its primary).
    virtual std::shared_ptr<Color> GetColor() const { return color_; }
    std::shared_ptr<BorderProps> GetBorder() const { return border_; }
    void SetBorder(std::shared_ptr<BorderProps> border);
    std::string GetAppearanceState() const { return appearanceState_; }
    bool HasAppearance(int32_t mode, const std::string& state) const;

    int32_t GetSubtype() const { return subtype_; }
    Repository* GetDocument() const { return document_; }
    // The indirect reference the annotation was read through or written as;
    // null for a new annotation or one read from a direct dictionary.
    const PDFObjectReference* GetReference() const { return reference_.get(); }
    void SetReference(const PDFObjectReference* reference);
    const Math::Rectangle& GetRect() const { return rect_; }
    const std::u16string& GetContents() const { return contents_; }
    const std::u16string& GetName() const { return name_; }
    void SetName(const std::u16string& name);
    int32_t GetFlags() const { return flags_; }
    void SetFlags(int32_t flags);
    AppearanceDictionary& GetAppearanceDictionary() { return appearance_; }
    const AppearanceDictionary& GetAppearanceDictionary() const { return appearance_; }
    std::shared_ptr<OCMembership> GetOptionalContent() const { return optionalContent_; }
    // The membership (shared) or none; sets the modified mark so the next
    // save writes /OC, M stays.
    void SetOptionalContent(std::shared_ptr<OCMembership> membership);
    // Gives a new annotation its object number now, before it is written,
    // so that others can refer to it; it is marked modified, since the
    // number holds only a placeholder until the annotation is saved.
    void ReserveReference();
    // The dictionary as it was read or last written (null for a new
    // annotation not written yet).
    const PDFObjectDictionary* GetStoredDictionary() const { return stored_.get(); }

    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    bool IsDeleted() const { return deleted_; }
    void SetDeleted(bool deleted) { deleted_ = deleted; }
    // For editors outside the model: M set to now and the modified mark set;
    // the appearance state and the contents stored as they are.
    void Touch()
    {
        StampModificationDate();
        modified_ = true;
    }
    void SetAppearanceState(const std::string& state) { appearanceState_ = state; }
    // The appearance built to draw an annotation read without one (see
    // AnnotationsManager::AppearanceToDraw); never written with it.
    const std::shared_ptr<RasterImage>& GetAppearanceToDraw() const { return appearanceToDraw_; }
    bool AppearanceToDrawBuilt() const { return appearanceToDrawBuilt_; }
    void SetAppearanceToDraw(std::shared_ptr<RasterImage> appearance)
    {
        appearanceToDraw_ = std::move(appearance);
        appearanceToDrawBuilt_ = true;
    }
    void SetContentsText(const std::u16string& contents) { contents_ = contents; }

protected:
    // How LoadDictionary takes /Rect: most kinds need an array given in
    // place; a widget is part of its field whatever its /Rect, so it follows
    // a reference and reads a missing or damaged one as an empty rectangle.
    enum class RectReading { DirectArray, Lenient };
    // The common reading with the given /Rect rule.
    bool LoadCommonEntries(PDFObjectDictionary* dictionary, const PDFObjectReference* reference, RectReading rule);
    // Whether the stored dictionary keeps the entry: a kind that writes an
    // entry from its own model, and whose entry can be large, leaves it out
    // rather than hold it twice.
    virtual bool StoresEntry(std::string_view key) const { return true; }
    // A copy of the dictionary read, with the entries StoresEntry keeps.
    std::unique_ptr<PDFObjectDictionary> StoredCopy(const PDFObjectDictionary& dictionary) const;
    // Sets the M date to the current local time, in place.
    void StampModificationDate();
    // Stores the contents text (no date stamp, no flag).
    void StoreContents(const std::u16string& contents) { contents_ = contents; }
    // Adds the dictionary as a new object (storing its reference) or
    // replaces the object the reference names. The file shares the
    // dictionary, so entries put into it afterwards are written too.
    void WriteObject(const std::shared_ptr<PDFObjectDictionary>& dictionary);
    // The document's file, or null without a document.
    IPDFFile* File() const;
    // Sets the current appearance from the mode and state.
    void SelectCurrentAppearance();
    void SetCurrentAppearance(std::shared_ptr<RasterImage> appearance) { currentAppearance_ = std::move(appearance); }

    std::unique_ptr<PDFObjectReference> reference_;
    Repository* document_;
    int32_t subtype_;
    bool modified_ = false;
    bool deleted_ = false;
    Math::Rectangle rect_{0, 0, 0, 0};
    std::u16string contents_;
    std::u16string name_;
    std::shared_ptr<PDFDate> modificationDate_;
    int32_t flags_ = 4;
    AppearanceDictionary appearance_;
    std::string appearanceState_;
    std::shared_ptr<BorderProps> border_;
    std::shared_ptr<Color> color_;
    std::shared_ptr<OCMembership> optionalContent_;
    std::shared_ptr<RasterImage> currentAppearance_;
    int32_t appearanceMode_ = kAppearanceNormal;
    std::unique_ptr<PDFObjectDictionary> stored_;
    std::shared_ptr<RasterImage> appearanceToDraw_;
    bool appearanceToDrawBuilt_ = false;
};

// The default colour of the shape annotations: DeviceRGB 0.301 0.509 0.721.
std::shared_ptr<Color> MakeDefaultShapeColor();

} // namespace Core
