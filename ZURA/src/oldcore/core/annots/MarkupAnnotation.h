// Core::MarkupAnnotation: the base of the annotations that carry a user's
// markup (notes, text markup, stamps, ink, shapes, lines, carets,
// redactions). It adds the markup entries (CreationDate, Subj, T, RC, CA,
// RT, IRT, Popup), owns the annotation's popup, and links reply threads:
// plain replies hang below the annotation they answer (`replies`), and the
// members of a group (RT /Group) follow their primary for title, subject,
// dates, colour and popup while the primary is live (set and not deleted).
//
// Threads never loop: an annotation is never its own primary or reply,
// links that would close a cycle are refused, and every walk is bounded.
//
// Core::PopupAnnotation: the popup window every markup annotation owns; it
// is written together with its parent, never listed by itself.
#pragma once

#include "annots/Annotation.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Core {

class PopupAnnotation;

class MarkupAnnotation : public Annotation {
public:
    MarkupAnnotation(Repository* document, int32_t subtype);
    ~MarkupAnnotation() override;

    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    std::shared_ptr<PDFDate> GetModificationDate() const override;
    void SetModificationDate(const PDFDate& date) override;
    void SetColor(uint32_t rgb) override;
    bool IsMarkup() const override { return true; }
    // The common and markup entries. Throws CAnnotations_Exception
    // ECE_MissingPopup ("Missing markup annotation Popup") without a popup.
    // IRT is the given object when there is one, else the stored IRT.
    virtual std::unique_ptr<PDFObjectDictionary> SaveMarkupDictionary(const PDFObjectReference* inReplyTo);

    // Follow a live primary.
    std::shared_ptr<PopupAnnotation> GetPopup() const;
    std::shared_ptr<PDFDate> GetCreationDate() const;
    std::shared_ptr<Color> GetColor() const override;
    std::u16string GetTitle() const;
    std::u16string GetSubject() const;

    // This annotation's own values.
    std::u16string GetReplyType() const { return replyType_; }
    std::shared_ptr<MarkupAnnotation> GetPrimary() const { return primary_; }
    std::shared_ptr<PDFObjectReference> GetInReplyTo() const { return inReplyTo_; }
    // The annotation IRT names, when the model holds it: linked when the
    // page's replies are threaded and by SetInReplyTo; null otherwise.
    std::shared_ptr<MarkupAnnotation> GetInReplyToTarget() const { return inReplyToTarget_.lock(); }
    // IRT names the target from now on (a target not written yet gets its
    // number reserved); null clears IRT. Neither M nor the modified mark
    // changes.
    void SetInReplyTo(const std::shared_ptr<MarkupAnnotation>& target);
    // RT as written ("R" or "Group"; empty removes it); sets the modified mark.
    void SetReplyType(const std::u16string& replyType);
    const std::vector<std::shared_ptr<MarkupAnnotation>>& GetReplies() const { return replies_; }
    const std::u16string& GetRichContents() const { return richContents_; }
    void SetRichContents(const std::u16string& text);
    float GetOpacity() const { return opacity_; }
    void SetOpacity(float opacity);

    // Change the top of the group.
    void SetCreationDate(const PDFDate& date);
    void SetContents(const std::u16string& contents);
    void SetSubject(const std::u16string& subject);
    void SetTitle(const std::u16string& title);

    // Stores the link; a link to itself or one that would close a cycle of
    // primaries is refused (false).
    bool SetPrimary(std::shared_ptr<MarkupAnnotation> primary);
    // Takes the reply when its IRT names this annotation, else offers it to
    // the replies below; an annotation without a reference takes none
    // directly. Never takes itself or an annotation already in the tree.
    bool AttachReply(const std::shared_ptr<MarkupAnnotation>& reply);
    // This, its popup or any reply below is modified.
    bool IsModifiedTree() const;
    // A new default popup to the right of and below the rectangle.
    void InitNew();
    // Marked modified when the stateless normal appearance holds an XObject.
    void MarkModifiedIfHasAppearance();

protected:
    void SetPopup(std::shared_ptr<PopupAnnotation> popup) { popup_ = std::move(popup); }
    std::shared_ptr<PopupAnnotation> OwnPopup() const { return popup_; }
    // The subclasses' Save. When the annotation is new or modified, or its
    // popup is not written yet (so that /Popup can name it), writes the
    // markup dictionary with the entries addEntries puts in, then the popup
    // with this annotation as its parent, and stores the popup's reference
    // under /Popup; otherwise saves the popup only. The collector gets the
    // popup's reference, then this annotation's. Clears `modified`.
    void SaveWithPopup(PDFObjectArray* collector, const PDFObjectReference* inReplyTo,
        const std::function<void(PDFObjectDictionary&)>& addEntries);

private:
    // The top-most live primary, or this annotation; the walk stops at
    // the depth bound and where it would come back.
    const MarkupAnnotation* Top() const;
    MarkupAnnotation* Top();
    // The own colour and the popup's, without following the primary.
    void ApplyColor(uint32_t rgb);

    std::shared_ptr<PDFDate> creationDate_;
    std::shared_ptr<PDFObjectReference> inReplyTo_;
    // Weak: a target that holds this annotation as its reply would
    // otherwise keep itself alive.
    std::weak_ptr<MarkupAnnotation> inReplyToTarget_;
    std::u16string subject_;
    std::u16string title_;
    std::u16string richContents_;
    float opacity_ = 1.0f;
    std::u16string replyType_;
    std::shared_ptr<PopupAnnotation> popup_;
    std::vector<std::shared_ptr<MarkupAnnotation>> replies_;
    std::shared_ptr<MarkupAnnotation> primary_;
};

class PopupAnnotation : public Annotation {
public:
    // An empty popup, for loading.
    explicit PopupAnnotation(Repository* document);
    // A new popup over the rectangle: M set to now, modified.
    PopupAnnotation(Repository* document, const Math::Rectangle& rect);
    ~PopupAnnotation() override;

    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    // Writes the popup when new or modified, with /Parent; appends its
    // reference to the collector; returns a clone of its reference.
    std::unique_ptr<PDFObject> Save(PDFObjectArray* collector, const PDFObjectReference* parent) override;

    bool IsOpen() const { return open_; }
    void SetOpen(bool open);

private:
    bool open_ = false;
};

} // namespace Core
