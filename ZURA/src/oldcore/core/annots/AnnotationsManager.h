// Core::AnnotationsManager: the annotations of one page. It reads the page's
// /Annots array once, builds one object per entry through a factory keyed by
// /Subtype, wires the reply threads, keeps the objects in four lists by kind
// and, when the page is saved, writes the changed annotations and, when the
// list changed, a rebuilt /Annots array.
//
// Every array element that no model object writes (an unknown or not yet
// modelled subtype, a trap network, an entry that failed to load, a popup
// whose parent is not modelled, a reply no annotation took) is kept as an
// owned clone of the element and written back in its place, so that an
// insert or a remove elsewhere never drops it. A rebuilt array keeps the
// order the entries were read in; new annotations follow. An object listed
// more than once is one annotation, listed once by a rebuilt array; the
// elements past Limits::kMaxPageAnnotations are left out (with a
// diagnostic). A widget goes to its field whatever its /Rect.
//
// No lock of its own: Load, Save and Clear run under the owning page's
// annotations mutex.
#pragma once

#include "annots/AnnotationsSignal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Core {

class Annotation;
class IPDFFile;
class PDFObject;
class PDFObjectArray;
class PDFObjectDictionary;
class PDFObjectReference;
class PopupAnnotation;
class CPDF_Root;
class PredefinedAppStreamsMan;
class RasterImage;
class Repository;

// Which list of the manager an annotation lives in.
enum class AnnotationList { Links, Widgets, Markups, Others };

class AnnotationsManager {
public:
    explicit AnnotationsManager(PredefinedAppStreamsMan* predefinedAppearances = nullptr);
    virtual ~AnnotationsManager();
    AnnotationsManager(const AnnotationsManager&) = delete;
    AnnotationsManager& operator=(const AnnotationsManager&) = delete;

    void SetPredefinedAppearances(PredefinedAppStreamsMan* icons) { predefinedAppearances_ = icons; }
    // The document's catalog: links read their named destinations and
    // actions through it (may be null).
    void SetCatalog(std::shared_ptr<CPDF_Root> catalog) { catalog_ = std::move(catalog); }

    // Builds the object of a /Widget entry from its dictionary and reference
    // (null for a direct dictionary). The document's interactive form fills
    // it, so that a widget is the one its field holds; without it, or when
    // it answers null, the entry is kept as it was read.
    using WidgetFactory = std::function<std::shared_ptr<Annotation>(PDFObjectDictionary* dictionary,
        const PDFObjectReference* reference)>;
    void SetWidgetFactory(WidgetFactory factory) { widgetFactory_ = std::move(factory); }

    // Reads the page's annotations once. annots is the resolved array,
    // annotsValue the page's entry as written (its reference is kept);
    // references resolve through the repository's file. Elements that
    // cannot be read are kept, with a diagnostic in the file's list.
    void Load(PDFObjectArray* annots, PDFObject* annotsValue, Repository* repository);
    // The factory by subtype code; null for the kinds it does not make.
    std::shared_ptr<Annotation> CreateAnnotation(int32_t kind, Repository* repository);
    // What draws an annotation read without a normal appearance of its own
    // (text markup, ink, line, polyline and polygon, square and circle,
    // which other readers draw from their entries): the appearance its kind
    // builds for an annotation the system makes, built once from a second
    // reading of its dictionary, so that the annotation stays as it was
    // read and nothing is written back. Null for other kinds, with an
    // appearance of its own, or when none can be built.
    static std::shared_ptr<RasterImage> AppearanceToDraw(Annotation& annotation);
    // Before the index in the list (-1 or beyond the end appends); a
    // deleted annotation already in the list is revived in its place.
    void InsertAnnotation(const std::shared_ptr<Annotation>& annotation, AnnotationList list, int64_t index);
    // Marks the annotation deleted (it stays in its list); false when the
    // manager does not hold it.
    bool RemoveAnnotation(const std::shared_ptr<Annotation>& annotation);
    // Writes new and modified annotations and, when the list changed, the
    // /Annots array; the reference the page stores as /Annots, or null when
    // the page keeps its entry.
    std::unique_ptr<PDFObjectReference> Save(Repository* repository);
    // Forgets everything; the next access loads again.
    void Clear();

    bool IsLoaded() const { return loaded_; }
    void SetLoaded(bool loaded) { loaded_ = loaded; }
    bool IsModified() const { return modified_; }
    // The list changed or an annotation (popups and replies included) is
    // modified: clearing now would lose edits.
    bool HasUnsavedChanges() const;

    const std::vector<std::shared_ptr<Annotation>>& GetLinks() const { return links_; }
    const std::vector<std::shared_ptr<Annotation>>& GetWidgets() const { return widgets_; }
    const std::vector<std::shared_ptr<Annotation>>& GetMarkups() const { return markups_; }
    const std::vector<std::shared_ptr<Annotation>>& GetOthers() const { return others_; }
    const std::vector<std::shared_ptr<Annotation>>& GetList(AnnotationList list) const;
    // The page-wide index runs over links, widgets, markups and others.
    size_t GetCount() const;
    std::shared_ptr<Annotation> GetAt(size_t index) const;

    // The page's annotations in /Annots order, as a save writes the array:
    // each model object (a popup just before its parent, replies at their
    // place) and each kept entry, deleted ones left out, then the new
    // annotations in list order. A kept entry gives its element (an owned
    // clone) and, when a plain annotation was read from it, that annotation;
    // a model object gives kept null.
    void ForEachInArrayOrder(
        const std::function<void(const std::shared_ptr<Annotation>& annotation, const PDFObject* kept)>& visit) const;
    // The annotation's index in the /Annots array as it was loaded (a popup
    // found by its object number); -1 for one the array did not list, or a
    // deleted one.
    int64_t LoadedIndexOf(const Annotation& annotation) const;
    // Drops a kept entry (as ForEachInArrayOrder gave it) from the array
    // the next save writes; false when the manager keeps no such entry.
    bool RemoveKept(const PDFObject* kept);

    // Fired by the callers that insert or remove links or markups.
    AnnotationsSignal linksChanged;
    AnnotationsSignal markupsChanged;

private:
    // One element of the loaded /Annots array, in load order: the model
    // object that writes it, or the clone kept in its place (a plain
    // annotation read from a kept element has both), or both empty for an
    // element that the object of another entry writes (a popup).
    struct Entry {
        std::shared_ptr<Annotation> annotation;
        std::unique_ptr<PDFObject> kept;
        // The markup's own popup as it was read (a group member shows its
        // primary's): written just before the markup.
        std::shared_ptr<PopupAnnotation> popup;
        // A model object read from a direct dictionary: the element is
        // written as it was read until the object is modified, then the
        // object writes itself as a new object in its place.
        bool direct = false;
        // The popup is listed before the markup; not when another markup
        // names the same popup (its element is kept in its place then).
        bool listsPopup = true;
        // The element's index in the loaded array and, for an indirect
        // element, its object number (0 for a direct one).
        size_t position = 0;
        uint32_t number = 0;
    };
    // The model object writes the entry (else its kept element is written).
    static bool ObjectWrites(const Entry& entry);

    bool HoldsInLists(const Annotation* annotation) const;
    void SaveUnchangedList();
    std::unique_ptr<PDFObjectArray> BuildArray();
    // The popup a markup writes before itself: the one read with it, else
    // its own (only a markup that follows no primary shows its own).
    std::shared_ptr<PopupAnnotation> PopupOf(const Entry* entry, const std::shared_ptr<Annotation>& annotation) const;

    // Makes a widget through the factory; false when none was made.
    bool LoadWidget(Entry& entry, PDFObjectDictionary* dictionary, const PDFObjectReference* reference, IPDFFile* file);

    PredefinedAppStreamsMan* predefinedAppearances_;
    std::shared_ptr<CPDF_Root> catalog_;
    WidgetFactory widgetFactory_;
    std::unique_ptr<PDFObjectReference> annotsReference_;
    bool modified_ = false;
    bool loaded_ = false;
    std::vector<std::shared_ptr<Annotation>> links_;
    std::vector<std::shared_ptr<Annotation>> widgets_;
    std::vector<std::shared_ptr<Annotation>> markups_;
    std::vector<std::shared_ptr<Annotation>> others_;
    std::vector<Entry> entries_;
    // The loaded array's popup elements that their markups write, by object
    // number: their index in that array.
    std::unordered_map<uint32_t, size_t> popupPositions_;
};

} // namespace Core
