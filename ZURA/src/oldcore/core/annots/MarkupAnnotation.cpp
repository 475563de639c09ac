/*
 * Holds what markup annotations add to the base class: a popup, title, subject, creation date,
 * opacity and reply threads. A thread is linked both ways. Upwards, Top climbs primary_, and
 * title, subject, dates and colour are read and set on the annotation it finds; downwards,
 * AttachReply hangs a reply under the annotation its IRT reference names. SaveWithPopup writes the
 * annotation, then its popup, then the annotation again with the popup's reference. Walks over
 * threads are bounded in depth, and those that follow stored links remember what they visited, so
 * they end even on a loop.
 */
#include "annots/MarkupAnnotation.h"

#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "base/Limits.h"
#include "content/RasterImage.h"
#include "cos/PDFObject.h"
#include "graphics/XObject.h"
#include "navigation/PDFDate.h"

#include <algorithm>
#include <utility>

namespace Core {

namespace {

// One bound for climbing and descending: AttachReply refuses replies that the walks would not
// reach.
constexpr int kMarkupThreadDepth = Limits::kMaxAnnotationThreadDepth;

// Each call makes its own date object, so no two annotations share one through this function.
std::shared_ptr<PDFDate> NewMarkupDateOfNow()
{
    auto date = std::make_shared<PDFDate>();
    date->SetToNow();
    return date;
}

// Both parts count, as a PDF object number can be used again with another generation.
bool SameAnnotationObject(const PDFObjectReference& a, const PDFObjectReference& b)
{
    return a.GetNumber() == b.GetNumber() && a.GetGeneration() == b.GetGeneration();
}

// Sets the key to the text, or removes it when the text is empty.
void PutMarkupText(PDFObjectDictionary& dictionary, std::string_view key, const std::u16string& text)
{
    if (text.empty())
        delete dictionary.Remove(key);
    else
        dictionary.Put(key, PDFObjectLiteral::FromText(text));
}

// Leaves the text untouched when the entry is missing or not a string, so callers may ignore the
// result and keep their default.
bool ReadMarkupText(PDFObject* entry, IPDFFile* file, std::u16string& text)
{
    const PDFObjectString* string = AsString(ResolveObject(entry, file));
    if (!string)
        return false;
    text = string->GetTextString();
    return true;
}

// What a walk over a reply tree found.
struct ReplyTreeWalk {
    // The first annotation, in depth-first order, whose reference the
    // sought IRT names, and its depth below the root.
    MarkupAnnotation* match = nullptr;
    // Only meaningful when match is set. AttachReply adds 1 to it to get the depth of the new
    // reply.
    int matchDepth = 0;
    bool containsSought = false;
    // The depth of the deepest reply (0: no replies).
    int height = 0;
};

// Walks the tree below root depth-first, in reply order, without
// recursing. Replies deeper than the bound are not visited (none are ever
// attached there); an annotation met twice is not walked again.
ReplyTreeWalk WalkReplyTree(MarkupAnnotation* root, const MarkupAnnotation* sought,
    const PDFObjectReference* soughtInReplyTo)
{
    ReplyTreeWalk result;
    std::vector<std::pair<MarkupAnnotation*, int>> pending{{root, 0}};
    std::vector<const MarkupAnnotation*> visited;
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        // Tested when a node is taken off rather than when it is put on, since the same node can
        // be waiting twice.
        if (std::find(visited.begin(), visited.end(), node) != visited.end())
            continue;
        visited.push_back(node);
        result.height = std::max(result.height, depth);
        // The sought annotation is compared by pointer, the IRT target by object number, so an
        // annotation that has no reference yet can still be found.
        if (node == sought)
            result.containsSought = true;
        const PDFObjectReference* reference = node->GetReference();
        if (!result.match && soughtInReplyTo && reference && SameAnnotationObject(*reference, *soughtInReplyTo)) {
            result.match = node;
            result.matchDepth = depth;
        }
        // A node at the bound still counts for the height and the match; only its replies are
        // skipped.
        if (depth >= kMarkupThreadDepth)
            continue;
        const auto& replies = node->GetReplies();
        // Pushed backwards because the last one pushed is taken first: for replies A and B, A and
        // everything below it are visited before B. The first match depends on this order.
        for (auto it = replies.rbegin(); it != replies.rend(); ++it) {
            if (*it)
                pending.emplace_back(it->get(), depth + 1);
        }
    }
    return result;
}

} // namespace

// Makes no popup. InitNew or LoadDictionary must supply one before saving, or SaveMarkupDictionary
// throws.
MarkupAnnotation::MarkupAnnotation(Repository* document, int32_t subtype)
    : Annotation(document, subtype), creationDate_(NewMarkupDateOfNow())
{
}

MarkupAnnotation::~MarkupAnnotation() = default;

bool MarkupAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!Annotation::LoadDictionary(dictionary, reference))
        return false;
    IPDFFile* file = File();

    // A popup that cannot be read is replaced by a new one over the
    // annotation. One naming the annotation itself would be written over
    // the annotation's own object, so it counts as unreadable.
    popup_.reset();
    PDFObject* popupEntry = dictionary->Get("Popup");
    auto* popupReference = PDFObjectCast<PDFObjectReference>(popupEntry);
    const bool namesItself = popupReference && reference_ && SameAnnotationObject(*popupReference, *reference_);
    if (!namesItself) {
        if (auto* popupDictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(popupEntry, file))) {
            auto popup = std::make_shared<PopupAnnotation>(document_);
            // The reference goes along so that the popup can stay tied to its own object; it is
            // null when the popup is a direct dictionary.
            if (popup->LoadDictionary(popupDictionary, popupReference))
                popup_ = std::move(popup);
        }
    }
    if (!popup_)
        popup_ = std::make_shared<PopupAnnotation>(document_, rect_);

    // A missing entry gives the present time, while an entry that is not a string keeps the date
    // already held.
    if (PDFObject* creation = dictionary->Get("CreationDate")) {
        if (const PDFObjectString* text = AsString(ResolveObject(creation, file)))
            creationDate_ = std::make_shared<PDFDate>(text->GetBytes());
    } else {
        creationDate_ = NewMarkupDateOfNow();
    }

    // Cloned because the dictionary owns the original. Only the reference is kept here; the
    // annotation it names is not looked up.
    if (auto* irt = PDFObjectCast<PDFObjectReference>(dictionary->Get("IRT")))
        inReplyTo_.reset(irt->Clone());

    ReadMarkupText(dictionary->Get("Subj"), file, subject_);
    ReadMarkupText(dictionary->Get("T"), file, title_);
    // A rich-text stream is not read.
    ReadMarkupText(dictionary->Get("RC"), file, richContents_);

    // A missing or non-numeric /CA keeps the opacity already held.
    if (PDFObject* opacity = GetNumberObject(dictionary->Get("CA"), file))
        opacity_ = GetNumberValue(opacity);

    if (PDFObjectName* replyType = GetNameObject(dictionary->Get("RT"), file))
        replyType_ = AnsiToWString(replyType->GetValue());
    return true;
}

// Builds the entries common to all markup annotations. A target given by the caller wins over the
// stored inReplyTo_, and with neither of them /IRT is removed.
std::unique_ptr<PDFObjectDictionary> MarkupAnnotation::SaveMarkupDictionary(const PDFObjectReference* inReplyTo)
{
    // Checked first, so that a missing popup stops the save before a dictionary is built.
    if (!popup_) {
        CORE_THROW(CAnnotations_Exception, ECE_MissingPopup, "Missing markup annotation Popup");
    }
    std::unique_ptr<PDFObjectDictionary> dictionary = SaveDictionary();
    if (creationDate_)
        dictionary->Put("CreationDate", std::make_unique<PDFObjectLiteral>(creationDate_->ToString()));
    else
        delete dictionary->Remove("CreationDate");
    PutMarkupText(*dictionary, "T", title_);
    PutMarkupText(*dictionary, "RC", richContents_);
    dictionary->Put("CA", std::make_unique<PDFObjectReal>(opacity_));
    PutMarkupText(*dictionary, "Subj", subject_);
    if (!replyType_.empty())
        dictionary->Put("RT", std::make_unique<PDFObjectName>(WStringToAnsi(replyType_)));
    else
        delete dictionary->Remove("RT");
    // The reply keeps its link to the annotation it answers.
    if (inReplyTo)
        dictionary->Set("IRT", *inReplyTo);
    else if (inReplyTo_)
        dictionary->Set("IRT", *inReplyTo_);
    else
        delete dictionary->Remove("IRT");
    // /Popup is not set here, as the popup's reference may exist only after SaveWithPopup has
    // saved it.
    return dictionary;
}

void MarkupAnnotation::SaveWithPopup(PDFObjectArray* collector, const PDFObjectReference* inReplyTo,
    const std::function<void(PDFObjectDictionary&)>& addEntries)
{
    // A popup without an object forces a rewrite of an otherwise unchanged annotation, because
    // /Popup has to name the object about to be made.
    const bool popupUnwritten = popup_ && !popup_->GetReference();
    if (!reference_ || modified_ || popupUnwritten) {
        std::shared_ptr<PDFObjectDictionary> dictionary(SaveMarkupDictionary(inReplyTo).release());
        // Runs after the common entries, so a caller can add its own keys or replace common ones.
        addEntries(*dictionary);
        if (!popup_)
            delete dictionary->Remove("Popup");
        // Written first, so that the popup has a parent to name.
        WriteObject(dictionary);
        if (popup_) {
            dictionary->Put("Popup", popup_->Save(collector, reference_.get()));
            // The same dictionary is written a second time, now complete with /Popup.
            WriteObject(dictionary);
        }
    } else if (popup_) {
        // The popup may have changed by itself, and it has to reach the collector even when
        // nothing is written. The returned clone is not needed and is dropped.
        popup_->Save(collector, reference_.get());
    }
    // The popup has already added itself, so it stands before its annotation in the collector.
    if (collector && reference_)
        collector->Add(*reference_);
    // Cleared only after all writes: an exception on the way leaves the annotation marked for the
    // next save.
    modified_ = false;
}

// Climbs from reply to primary: for C answering B answering A the result is A. If A is deleted the
// climb stops below it, and B speaks for the thread.
const MarkupAnnotation* MarkupAnnotation::Top() const
{
    const MarkupAnnotation* current = this;
    std::vector<const MarkupAnnotation*> visited{this};
    for (int depth = 0; depth < kMarkupThreadDepth; ++depth) {
        const MarkupAnnotation* next = current->primary_.get();
        if (!next || next->IsDeleted())
            break;
        // Ends the climb on a loop; the last annotation not yet seen is then the result.
        if (std::find(visited.begin(), visited.end(), next) != visited.end())
            break;
        visited.push_back(next);
        current = next;
    }
    return current;
}

MarkupAnnotation* MarkupAnnotation::Top()
{
    // The const version does the climbing. Casting back is valid because this object is not const
    // and primary_ points to non-const annotations.
    return const_cast<MarkupAnnotation*>(std::as_const(*this).Top());
}

std::shared_ptr<PopupAnnotation> MarkupAnnotation::GetPopup() const
{
    // A reply answers with the popup of its thread's top; SaveWithPopup, in contrast, writes the
    // annotation's own popup_.
    return Top()->popup_;
}

std::shared_ptr<PDFDate> MarkupAnnotation::GetCreationDate() const
{
    return Top()->creationDate_;
}

std::shared_ptr<PDFDate> MarkupAnnotation::GetModificationDate() const
{
    return Top()->modificationDate_;
}

std::shared_ptr<Color> MarkupAnnotation::GetColor() const
{
    return Top()->color_;
}

std::u16string MarkupAnnotation::GetTitle() const
{
    return Top()->title_;
}

std::u16string MarkupAnnotation::GetSubject() const
{
    return Top()->subject_;
}

void MarkupAnnotation::SetModificationDate(const PDFDate& date)
{
    // The qualified name calls the base version on the top directly; the override would only start
    // another climb.
    Top()->Annotation::SetModificationDate(date);
}

void MarkupAnnotation::SetColor(uint32_t rgb)
{
    Top()->ApplyColor(rgb);
}

// Works on this annotation without climbing, and passes the colour on so that the popup matches
// it.
void MarkupAnnotation::ApplyColor(uint32_t rgb)
{
    Annotation::SetColor(rgb);
    if (popup_)
        popup_->SetColor(rgb);
}

// Set on this annotation itself, not on the top of the thread, and without a new modification
// date. SetOpacity does the same.
void MarkupAnnotation::SetRichContents(const std::u16string& text)
{
    richContents_ = text;
    modified_ = true;
}

void MarkupAnnotation::SetOpacity(float opacity)
{
    opacity_ = opacity;
    modified_ = true;
}

// Goes to the top, as GetCreationDate reads from there, but does not stamp the modification date.
void MarkupAnnotation::SetCreationDate(const PDFDate& date)
{
    MarkupAnnotation* top = Top();
    top->creationDate_ = std::make_shared<PDFDate>(date);
    top->modified_ = true;
}

void MarkupAnnotation::SetContents(const std::u16string& contents)
{
    // The text lands on the top of the thread, so calling this on a reply marks the top as
    // modified, not the reply.
    MarkupAnnotation* top = Top();
    top->StoreContents(contents);
    top->StampModificationDate();
    top->modified_ = true;
}

void MarkupAnnotation::SetSubject(const std::u16string& subject)
{
    MarkupAnnotation* top = Top();
    top->subject_ = subject;
    top->StampModificationDate();
    top->modified_ = true;
}

void MarkupAnnotation::SetTitle(const std::u16string& title)
{
    MarkupAnnotation* top = Top();
    top->title_ = title;
    top->StampModificationDate();
    top->modified_ = true;
}

bool MarkupAnnotation::SetPrimary(std::shared_ptr<MarkupAnnotation> primary)
{
    if (!primary) {
        // Detaching clears only the upward link; inReplyTo_ and inReplyToTarget_ stay as they are.
        primary_.reset();
        return true;
    }
    // The chain above the new primary must end, within the bound, without
    // coming back here; deleted annotations count, as they may come back.
    const MarkupAnnotation* current = primary.get();
    for (int depth = 0; current; ++depth) {
        // A chain of exactly kMarkupThreadDepth annotations above this one passes, which is as
        // many steps as Top takes; one more is refused. The bound also ends the loop if the chain
        // above is itself circular.
        if (current == this || depth >= kMarkupThreadDepth)
            return false;
        current = current->primary_.get();
    }
    // Copied before the move in the next statement, which leaves the parameter empty.
    inReplyToTarget_ = primary;
    primary_ = std::move(primary);
    return true;
}

void MarkupAnnotation::SetInReplyTo(const std::shared_ptr<MarkupAnnotation>& target)
{
    inReplyToTarget_ = target;
    if (!target) {
        inReplyTo_.reset();
        return;
    }
    // A target that was never written has no object yet; reserving one gives /IRT something to
    // name before the target itself is saved.
    target->ReserveReference();
    inReplyTo_.reset(target->GetReference()->Clone());
}

void MarkupAnnotation::SetReplyType(const std::u16string& replyType)
{
    replyType_ = replyType;
    modified_ = true;
}

// Answers false, changing nothing, when the reply's target is not in this tree. Replies must
// therefore be attached after the annotation they answer. Only replies_ is changed; the upward
// link is the task of SetPrimary.
bool MarkupAnnotation::AttachReply(const std::shared_ptr<MarkupAnnotation>& reply)
{
    if (!reply || reply.get() == this || !reply->inReplyTo_)
        return false;
    // One walk answers both questions: whether the reply is already in the tree, and which
    // annotation it belongs under.
    const ReplyTreeWalk here = WalkReplyTree(this, reply.get(), reply->inReplyTo_.get());
    if (here.containsSought || !here.match)
        return false;
    // Taking a reply that holds this annotation below it would close a
    // loop; one whose replies would end below the bound is refused too.
    const ReplyTreeWalk below = WalkReplyTree(reply.get(), this, nullptr);
    // The sum is the depth of the deepest annotation after attaching: a match at depth 2 and a
    // reply with 3 levels below it give 2 + 1 + 3 = 6.
    if (below.containsSought || here.matchDepth + 1 + below.height > kMarkupThreadDepth)
        return false;
    // Hung under the annotation it answers, which may lie far below this one; the list keeps the
    // order of attaching.
    here.match->replies_.push_back(reply);
    return true;
}

// Walks the thread with the same stack, bound and visited list as WalkReplyTree, but stops at the
// first change found.
bool MarkupAnnotation::IsModifiedTree() const
{
    std::vector<std::pair<const MarkupAnnotation*, int>> pending{{this, 0}};
    std::vector<const MarkupAnnotation*> visited;
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (std::find(visited.begin(), visited.end(), node) != visited.end())
            continue;
        visited.push_back(node);
        if (node->IsModified())
            return true;
        if (std::shared_ptr<PopupAnnotation> popup = node->GetPopup(); popup && popup->IsModified())
            return true;
        if (depth >= kMarkupThreadDepth)
            continue;
        for (auto it = node->replies_.rbegin(); it != node->replies_.rend(); ++it) {
            if (*it)
                pending.emplace_back(it->get(), depth + 1);
        }
    }
    return false;
}

// Needs rect_ to be set already, and the popup does not follow later moves. For a rectangle from
// (100, 500) to (200, 520) the popup spans (250, 330) to (430, 450), always 180 by 120.
void MarkupAnnotation::InitNew()
{
    // Beside the annotation: 50 to 230 units right of its right edge, 50
    // to 170 units below its lower edge.
    const Math::Rectangle rect(rect_.x2 + 50, rect_.y1 - 170, rect_.x2 + 230, rect_.y1 - 50);
    popup_ = std::make_shared<PopupAnnotation>(document_, rect);
}

// Only ever sets the flag; an annotation without a normal appearance object keeps the state it
// had.
void MarkupAnnotation::MarkModifiedIfHasAppearance()
{
    std::shared_ptr<RasterImage> normal = appearance_.GetNormal();
    if (normal && normal->GetXObject())
        modified_ = true;
}

PopupAnnotation::PopupAnnotation(Repository* document) : Annotation(document, kAnnotPopup) {}

PopupAnnotation::PopupAnnotation(Repository* document, const Math::Rectangle& rect) : Annotation(document, kAnnotPopup)
{
    // Puts the corners in order, whichever way they were given: (200, 50, 10, 90) becomes (10, 50,
    // 200, 90).
    rect_ = Math::Rectangle(std::min(rect.x1, rect.x2), std::min(rect.y1, rect.y2), std::max(rect.x1, rect.x2),
        std::max(rect.y1, rect.y2));
    modified_ = true;
}

PopupAnnotation::~PopupAnnotation() = default;

bool PopupAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!Annotation::LoadDictionary(dictionary, reference))
        return false;
    // A missing or non-boolean /Open keeps the value already held.
    if (PDFObjectBool* open = GetBooleanObject(dictionary->Get("Open"), File()))
        open_ = open->GetValue();
    return true;
}

std::unique_ptr<PDFObject> PopupAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference* parent)
{
    // A popup whose stored /Parent names another object than its owner
    // (one read from a direct dictionary and now written) is rewritten too.
    const PDFObjectDictionary* stored = GetStoredDictionary();
    const auto* storedParent = stored ? PDFObjectCast<PDFObjectReference>(stored->Get("Parent")) : nullptr;
    // With no parent given there is nothing to compare, and the stored /Parent alone does not
    // cause a rewrite.
    const bool parentChanged = parent && (!storedParent || !SameAnnotationObject(*storedParent, *parent));
    if (!reference_ || modified_ || parentChanged) {
        std::shared_ptr<PDFObjectDictionary> dictionary(SaveDictionary().release());
        dictionary->Put("Subtype", std::make_unique<PDFObjectName>("Popup"));
        dictionary->Put("Open", std::make_unique<PDFObjectBool>(open_));
        if (parent)
            dictionary->Set("Parent", *parent);
        WriteObject(dictionary);
    }
    modified_ = false;
    // A popup without a reference has just gone through WriteObject, so there is one to add here
    // even on a first save.
    if (collector)
        collector->Add(*reference_);
    // The caller owns the clone; SaveWithPopup stores it as the annotation's /Popup entry.
    return std::unique_ptr<PDFObject>(reference_->Clone());
}

void PopupAnnotation::SetOpen(bool open)
{
    open_ = open;
    modified_ = true;
}

} // namespace Core
