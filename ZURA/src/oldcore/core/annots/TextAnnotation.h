// Core::TextAnnotation: the note (a sticky note), a markup annotation shown
// as an icon of at most 20 x 20 with its popup; without an appearance of its
// own it shows the document's predefined note icons.
// Core::CaretAnnotation: a markup annotation that reads and writes the
// markup entries only (its /RD and /Sy survive a rewrite untouched).
// Core::TrapNetAnnotation: read and held, never written by itself; its page
// keeps its stored /Annots entry.
#pragma once

#include "annots/MarkupAnnotation.h"

namespace Core {

class PredefinedAppStreamsMan;

class TextAnnotation : public MarkupAnnotation {
public:
    // For loading.
    TextAnnotation(Repository* document, PredefinedAppStreamsMan* icons);
    // A new note: its popup to the right and below, the contents, name,
    // dates and title, the colour 0x68C7FF (also the popup's) and the icons.
    TextAnnotation(const Math::Rectangle& rect, const std::u16string& contents, const std::u16string& name,
        const PDFDate& modificationDate, const std::u16string& title, Repository* document,
        PredefinedAppStreamsMan* icons);
    ~TextAnnotation() override;

    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    // Throws CAnnotations_Exception ECE_MissingPopup ("Missing text
    // annotation Popup") without a popup, before writing anything.
    std::unique_ptr<PDFObject> Save(PDFObjectArray* collector, const PDFObjectReference* parent) override;

    bool IsOpen() const { return open_; }
    void SetOpen(bool open);

private:
    // The predefined icons: pressed as the down appearance, the note icon as
    // the normal and current one, both without a state name.
    void InstallIcons();

    bool open_ = false;
    PredefinedAppStreamsMan* icons_;
};

class CaretAnnotation : public MarkupAnnotation {
public:
    explicit CaretAnnotation(Repository* document);
    ~CaretAnnotation() override;

    std::unique_ptr<PDFObject> Save(PDFObjectArray* collector, const PDFObjectReference* parent) override;
};

class TrapNetAnnotation : public Annotation {
public:
    explicit TrapNetAnnotation(Repository* document);
    ~TrapNetAnnotation() override;
};

} // namespace Core
