/*
 * Reads action dictionaries into objects of their kind and writes them back as a chain of new
 * indirect objects. PDFActionTree::Load follows /Next from the first dictionary and has
 * PDFAction::Create build an object for what it reaches, linked in reading order directly under
 * the tree's root. Saving walks that list from its end, because the reference for an action's
 * /Next must exist before the action is written. An action read from a file keeps its source
 * dictionary, and BuildDictionary starts from those entries, so an override calls the base first
 * and then puts its own entries on top.
 */
#include "navigation/PDFAction.h"

#include "base/Lenient.h"
#include "base/Limits.h"
#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "navigation/PDFActionKinds.h"
#include "navigation/PDF_Destination.h"
#include "cos/PDFObject.h"
#include "navigation/PDF_Root.h"

#include <cstring>

namespace Core {

namespace {

// Indexed by PDFAction::Kind, so the order must match the enum. Slot 0 is null for None, which is
// why Create starts its search at GoTo. A kind added at the end also needs the GoTo3DView bound
// moved in KindName and Create.
const char* const kKindNames[] = {nullptr, "GoTo", "GoToR", "GoToE", "Launch", "Thread", "URI", "Sound", "Movie",
    "Hide", "Named", "ResetForm", "SubmitForm", "ImportData", "JavaScript", "SetOCGState", "Rendition", "Trans",
    "GoTo3DView"};

// Named kinds without a class, such as Thread or Movie, fall to the default and keep their number
// in a PDFActionStub. A constructor may throw when an entry it needs is missing; Create handles
// that.
std::shared_ptr<PDFAction> Construct(CPDF_Root* catalog, const CPDF_Dictionary& source, int32_t kind)
{
    switch (kind) {
    case PDFAction::GoTo: return std::make_shared<PDFActionGoTo>(catalog, source);
    case PDFAction::GoToR: return std::make_shared<PDFActionGoToR>(catalog, source);
    case PDFAction::GoToE: return std::make_shared<PDFActionGoToE>(catalog, source);
    case PDFAction::Launch: return std::make_shared<PDFActionLaunch>(catalog, source);
    case PDFAction::URI: return std::make_shared<PDFActionURI>(catalog, source);
    case PDFAction::Hide: return std::make_shared<PDFActionHide>(catalog, source);
    case PDFAction::Named: return std::make_shared<PDFActionNamed>(catalog, source);
    case PDFAction::ResetForm: return std::make_shared<PDFActionResetForm>(catalog, source);
    case PDFAction::SubmitForm: return std::make_shared<PDFActionSubmitForm>(catalog, source);
    case PDFAction::ImportData: return std::make_shared<PDFActionImportData>(catalog, source);
    case PDFAction::JavaScript: return std::make_shared<PDFActionJavaScript>(catalog, source);
    case PDFAction::None: return std::make_shared<PDFAction>(catalog, &source, PDFAction::None);
    default: return std::make_shared<PDFActionStub>(catalog, &source, kind);
    }
}

} // namespace

// Copies the wrapper because callers such as PDFActionTree::LoadNode pass a temporary that is gone
// once the action is built. The catalog is held as a plain pointer and must outlive the action's
// use of it.
PDFAction::PDFAction(CPDF_Root* catalog, const CPDF_Dictionary* source, int32_t kind)
    : kind_(kind), source_(source ? std::make_unique<CPDF_Dictionary>(*source) : nullptr), catalog_(catalog)
{
}

PDFAction::~PDFAction() = default;

const char* PDFAction::KindName(int32_t kind)
{
    return kind > 0 && kind <= GoTo3DView ? kKindNames[kind] : nullptr;
}

IPDFFile* PDFAction::File() const
{
    return catalog_ ? catalog_->GetFile() : nullptr;
}

PDFObjectDictionary* PDFAction::Source() const
{
    return source_ ? source_->Get_Dictionary(File()) : nullptr;
}

PDFObject* PDFAction::RequiredEntry(const char* key, const char* function, const char* message) const
{
    PDFObjectDictionary* dictionary = Source();
    PDFObject* entry = dictionary ? dictionary->Get(key) : nullptr;
    if (!entry)
        CORE_THROW(COutline_Hierarchy_Exception, ECE_BadAction, message);
    return entry;
}

std::shared_ptr<PDFAction> PDFAction::Create(CPDF_Root* catalog, const CPDF_Dictionary& source)
{
    IPDFFile* file = catalog ? catalog->GetFile() : nullptr;
    PDFObjectDictionary* dictionary = source.Get_Dictionary(file);
    // Stays None when /S is missing, is not a name or is not in the table. Such an action still
    // carries its dictionary.
    int32_t kind = None;
    auto* s = dictionary ? PDFObjectCast<PDFObjectName>(dictionary->Get("S")) : nullptr;
    for (int32_t k = GoTo; s && k <= GoTo3DView; ++k) {
        if (s->GetValue() == kKindNames[k])
            kind = k;
    }
    try {
        return Construct(catalog, source, kind);
    } catch (const PDFActionException& error) {
        // Reached, for example, when a GoTo action has no /D or its destination is not found. The
        // action of kind None returned below still gets source, so a save writes its original
        // entries back, /S included.
        RecordSkippedError({.sink = file,
                               .what = "an action cannot be read",
                               .outcome = "it is kept as an action of no kind"},
            error);
        return std::make_shared<PDFAction>(catalog, &source, None);
    } catch (const COutline_Hierarchy_Exception& error) {
        RecordSkippedError({.sink = file,
                               .what = "an action's destination cannot be read",
                               .outcome = "it goes to no destination"},
            error);
        return std::make_shared<PDFActionGoTo>(catalog, std::make_shared<CPDF_Destination>());
    }
}

std::unique_ptr<PDFObjectDictionary> PDFAction::BuildDictionary(std::unique_ptr<PDFObject> next)
{
    auto dictionary = std::make_unique<PDFObjectDictionary>();
    // Entries no class models (and the whole dictionary of the kinds that
    // only name themselves) go back as they were read.
    if (PDFObjectDictionary* source = Source()) {
        // /Next is left out because the caller passes the new one. If it were copied, the last
        // action of a rewritten chain, which gets a null next, would still point at the old
        // objects.
        for (const auto& [key, value] : source->GetEntries()) {
            if (key != "Next" && value)
                dictionary->Set(key, *value);
        }
    }
    dictionary->Put("Type", std::make_unique<PDFObjectName>("Action"));
    if (next)
        dictionary->Put("Next", std::move(next));
    return dictionary;
}

// Adds nothing to the base: /S arrives with the entries carried over from the source dictionary.
std::unique_ptr<PDFObjectDictionary> PDFActionStub::BuildDictionary(std::unique_ptr<PDFObject> next)
{
    return PDFAction::BuildDictionary(std::move(next));
}

// Needs a catalog with a file, since the new object is added there. The caller gets a clone of the
// reference, which it owns and can place in another action's /Next.
std::unique_ptr<PDFObjectReference> PDFAction::Save(std::unique_ptr<PDFObject> next)
{
    std::shared_ptr<PDFObject> dictionary(BuildDictionary(std::move(next)));
    std::shared_ptr<PDFObjectReference> reference = File()->AddObject(dictionary);
    return std::unique_ptr<PDFObjectReference>(reference->Clone());
}

std::shared_ptr<PDFActionTree> PDFActionTree::Load(CPDF_Root* catalog, const CPDF_Dictionary& source)
{
    auto tree = std::make_shared<PDFActionTree>(catalog);
    tree->LoadNode(source);
    return tree;
}

// Nesting under /Next is flattened: whatever the depth, a node is added to the root, and depth
// serves only the limit check.
void PDFActionTree::LoadNode(const CPDF_Dictionary& source, int depth)
{
    IPDFFile* file = catalog_ ? catalog_->GetFile() : nullptr;
    PDFObjectDictionary* dictionary = source.Get_Dictionary(file);
    if (!dictionary)
        return;
    // The first action has depth 0 and an action exactly at the limit is still loaded. Elements of
    // one /Next array share a depth, so a long array does not use up the limit.
    if (depth > Limits::kMaxActionNextDepth) {
        ReadLeniently({.sink = file,
                          .what = "/Next actions nest deeper than a chain may",
                          .outcome = "the chain is cut there"},
            [] { CORE_THROW(CDocument_Exception, ECE_BadAction, "Wrong Next Action"); });
        return;
    }
    // A /Next that leads back into the chain would load for ever: the branch
    // stops at the action already loaded, and the rest of the tree stays. The
    // place is kept as a repeat node, so that running the chain can report it.
    if (const PDFObjectReference* reference = source.GetReference()) {
        // The insert fails when the object number is already in the set. Directly written
        // dictionaries have no number and skip this test, but a loop has to pass through a
        // reference and is caught there. The set serves the whole tree: for /Next [5 0 R 5 0 R]
        // the second element becomes a repeat node.
        if (!visited_.insert(reference->GetNumber()).second) {
            ReadLeniently({.sink = file,
                              .what = "a /Next action leads back into its chain",
                              .outcome = "that branch of the chain stops there",
                              .object = reference->GetNumber()},
                [] { CORE_THROW(CDocument_Exception, ECE_BadAction, "Wrong Next Action"); });
            AddNode(tree_.GetRoot(), std::make_shared<PDFActionRepeat>(catalog_));
            return;
        }
    }
    // Added before /Next is followed, which fixes the running order: if A has /Next [B C] and B
    // has /Next D, the list becomes A, B, D, C.
    AddNode(tree_.GetRoot(), PDFAction::Create(catalog_, source));
    PDFObject* next = ResolveObject(dictionary->Get("Next"), file);
    if (!next)
        return;
    if (next->Is(EPOT_Dictionary)) {
        // Wrap what is stored so that a reference keeps its identity.
        LoadNode(CPDF_Dictionary(dictionary->Get("Next"), ECE_BadAction, "Wrong Next Action"), depth + 1);
        return;
    }
    // A /Next that is neither a dictionary nor an array ends the branch quietly; the action
    // holding it is already in the tree.
    auto* array = PDFObjectCast<PDFObjectArray>(next);
    if (!array)
        return;
    for (size_t i = 0; i < array->GetCount(); ++i)
        LoadNode(CPDF_Dictionary(array->Get(i), ECE_BadAction, "Wrong Next Action"), depth + 1);
}

PDFActionTree::Node* PDFActionTree::AddNode(Node& parent, std::shared_ptr<PDFAction> action)
{
    auto* node = new Node(std::move(action));
    node->LinkUnder(&parent, parent.lastChild);
    return node;
}

std::unique_ptr<PDFObject> PDFActionTree::Save() const
{
    // Goes from last to first so that each saved reference becomes the /Next of the action before
    // it. For A, B, C, C is written with no /Next, B with C's reference and A with B's, and A's
    // reference is returned. Repeat nodes are passed over, so the written chain has no loop.
    std::unique_ptr<PDFObject> next;
    for (const Node* node = tree_.GetRoot().lastChild; node; node = node->previous) {
        if (node->value && !node->value->IsRepeat())
            next = node->value->Save(std::move(next));
    }
    return next;
}

} // namespace Core
