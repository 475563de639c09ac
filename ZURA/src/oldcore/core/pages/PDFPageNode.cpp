#include "pages/PDFPageNode.h"

#include "base/Limits.h"
#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "base/PDFDiagnostics.h"

#include <exception>
#include <limits>
#include <string>
#include <vector>

namespace Core {

PDFPageNode::PDFPageNode(IPDFFile* file, const PDFObjectReference& reference, const PDFObjectDictionary& dictionary,
    PDFPageNode* parent, TreeBuild build)
    : PDFPageTreeElement(Node, reference, parent), file_(file)
{
    if (parent)
        Inherit(*parent);
    for (const auto& [key, value] : dictionary.GetEntries())
        LoadEntry(key, value.get());
    // The root builds the tree (all of it now, or as far as it is asked
    // later); a node below it is given its children by that build.
    if (parent)
        return;
    if (build == TreeBuild::InSteps)
        StartWalk();
    else
        BuildTree();
}

PDFPageNode::~PDFPageNode() = default;

void PDFPageNode::Report(DiagnosticKind kind, const PDFObjectReference& object, const std::string& text) const
{
    if (file_)
        file_->ReportDiagnostic(kind, object.GetNumber(), -1, text);
}

// The state of the depth-first build, kept between steps while the tree is
// built as far as its readers need.
struct PDFPageNode::Walk {
    struct Level {
        PDFPageNode* node;
        PDFObjectArray* kids;
        size_t next;
    };
    std::set<uint32_t> nodes;
    std::vector<Level> levels;
    std::string firstCut;
    size_t pages = 0;
    // What a failed step threw: every later step throws it again, so that
    // the tree does not go on past the failure.
    std::exception_ptr failure;
};

void PDFPageNode::BuildTree()
{
    StartWalk();
    BuildUntil(std::numeric_limits<size_t>::max(), nullptr);
}

void PDFPageNode::StartWalk()
{
    walk_ = std::make_unique<Walk>();
    walk_->nodes.insert(reference_.GetNumber());
    walk_->levels.push_back({this, KidsArray(), 0});
}

void PDFPageNode::BuildUntil(size_t pages, std::vector<PDFPage*>* made)
{
    if (!walk_)
        return;
    if (walk_->failure)
        std::rethrow_exception(walk_->failure);
    try {
        if (WalkUntil(pages, made))
            FinishWalk();
    } catch (...) {
        walk_->failure = std::current_exception();
        throw;
    }
}

bool PDFPageNode::WalkUntil(size_t pages, std::vector<PDFPage*>* made)
{
    // Depth first in /Kids order, with a stack of its own instead of
    // recursion. Every node is entered once: a kid that names a node met
    // before (a /Kids loop, or a node listed by two parents) is left out, so
    // no page is taken twice through it. The walk pauses right after the
    // page that makes `pages`; resumed, it goes on exactly as one walk would.
    Walk& walk = *walk_;
    while (!walk.levels.empty()) {
        if (walk.pages >= pages)
            return false;
        Walk::Level& level = walk.levels.back();
        if (!level.kids || level.next >= level.kids->GetCount()) {
            walk.levels.pop_back();
            continue;
        }
        PDFPageNode* parent = level.node;
        std::unique_ptr<PDFPageTreeElement> child = CreateKid(level.kids->Get(level.next++), parent);
        if (!child)
            continue;
        if (child->GetKind() == Node) {
            const PDFObjectReference& reference = child->GetReference();
            const char* cut = nullptr;
            if (!walk.nodes.insert(reference.GetNumber()).second)
                cut = "Page tree node is reached twice (a /Kids loop)";
            else if (walk.levels.size() >= Limits::kMaxPageTreeDepth)
                cut = "Page tree nested too deeply";
            if (cut) {
                // The parent is written anew on save, without the kid.
                parent->MarkModifiedUpwards();
                Report(EDK_Repaired, reference, std::string(cut) + "; the node is left out");
                if (walk.firstCut.empty())
                    walk.firstCut = cut;
                continue;
            }
        }
        auto* node = child->GetKind() == Node ? static_cast<PDFPageNode*>(child.get()) : nullptr;
        PDFPageTreeElement* added = child.get();
        parent->children_.push_back(std::move(child));
        if (node) {
            walk.levels.push_back({node, node->KidsArray(), 0});
        } else {
            ++walk.pages;
            if (made)
                made->push_back(static_cast<PDFPage*>(added));
        }
    }
    return true;
}

namespace {

// A node's /Count as a page count; -1 when it is none.
int64_t CountEntryOf(const PDFObjectDictionary& node, IPDFFile* file)
{
    PDFObject* count = ResolveObject(node.Get("Count"), file);
    if (!count || !count->IsNumber())
        return -1;
    const int64_t value = GetIntegerValue(count);
    return value >= 0 && value <= std::numeric_limits<int32_t>::max() ? value : -1;
}

} // namespace

int32_t PDFPageNode::DeclaredCount() const
{
    struct Level {
        PDFObjectArray* kids;
        int64_t count;
        size_t depth;
    };
    if (count_ < 0)
        return -1;
    // Every node once, as the build takes them; the depth counted as it
    // counts it.
    std::set<uint32_t> nodes{reference_.GetNumber()};
    std::vector<Level> levels{{KidsArray(), count_, 1}};
    while (!levels.empty()) {
        const Level level = levels.back();
        levels.pop_back();
        const size_t size = level.kids ? level.kids->GetCount() : 0;
        const bool pagesOnly = level.count == static_cast<int64_t>(size);
        int64_t pages = 0;
        for (size_t i = 0; i < size; ++i) {
            auto* reference = PDFObjectCast<PDFObjectReference>(level.kids->Get(i));
            if (!reference)
                return -1;
            if (pagesOnly) {
                ++pages;
                continue;
            }
            auto* kid = PDFObjectCast<PDFObjectDictionary>(ResolveObject(reference, file_));
            const int32_t kind = kid ? KindOf(file_, *kid) : -1;
            if (kind == Page) {
                ++pages;
                continue;
            }
            if (kind != Node || level.depth >= Limits::kMaxPageTreeDepth
                || !nodes.insert(reference->GetNumber()).second)
                return -1;
            const int64_t count = CountEntryOf(*kid, file_);
            PDFObject* kids = kid->Get("Kids");
            auto* array = kids ? PDFObjectCast<PDFObjectArray>(ResolveObject(kids, file_)) : nullptr;
            if (count < 0 || (kids && !array))
                return -1;
            levels.push_back({array, count, level.depth + 1});
            pages += count;
        }
        if (pages != level.count)
            return -1;
    }
    return count_;
}

void PDFPageNode::FinishWalk()
{
    const std::string& firstCut = walk_->firstCut;
    // A tree that was nothing but a loop (or too deep to reach a page) is
    // no page tree.
    const int32_t pages = CountPages();
    if (!firstCut.empty() && pages == 0)
        CORE_THROW(CPages_Tree_Exception, ECE_BadPageTreeNode, firstCut.c_str());
    if (count_ != pages) {
        modified_ = true;
        Report(EDK_Repaired, reference_,
            "/Count " + std::to_string(count_) + " of the page tree's root; it holds " + std::to_string(pages)
                + " pages");
    }
    walk_.reset();
}

std::unique_ptr<PDFPageTreeElement> PDFPageNode::CreateKid(PDFObject* kid, PDFPageNode* parent)
{
    auto* direct = PDFObjectCast<PDFObjectDictionary>(kid);
    if (!direct)
        return Create(file_, kid, parent);
    // A page (or node) written straight into /Kids: it becomes an object of
    // its own, and the parent's /Kids is written anew with it on save.
    if (!file_ || KindOf(file_, *direct) < 0)
        return nullptr;
    auto copy = std::shared_ptr<PDFObjectDictionary>(direct->Clone());
    copy->Set("Parent", parent->GetReference());
    std::shared_ptr<PDFObjectReference> reference = file_->AddObject(copy);
    std::unique_ptr<PDFPageTreeElement> element = Create(file_, reference.get(), parent);
    if (element) {
        Report(EDK_Repaired, *reference, "a page tree kid written directly in /Kids becomes this object");
        parent->MarkModifiedUpwards();
    }
    return element;
}

PDFObjectArray* PDFPageNode::KidsArray() const
{
    return kids_ ? kids_->Get_Array(file_) : nullptr;
}

void PDFPageNode::Inherit(const PDFPageNode& parent)
{
    if (const CPDF_Dictionary* resources = parent.GetResources()) {
        std::shared_ptr<PDFObject> saved = resources->Save();
        resources_ = std::make_unique<CPDF_Dictionary>(saved.get(), ECE_WrongObjectType, "Pages tree node");
    }
    if (!IsEmptyBox(parent.mediaBox_))
        SetCoordinates(mediaBox_, parent.mediaBox_);
    if (!IsEmptyBox(parent.cropBox_))
        SetCoordinates(cropBox_, parent.cropBox_);
    rotate_ = parent.rotate_;
}

void PDFPageNode::LoadEntry(const std::string& key, PDFObject* value)
{
    if (key == "Parent") {
        if (auto* reference = PDFObjectCast<PDFObjectReference>(value))
            parentReference_.reset(reference->Clone());
        return;
    }
    if (key == "Kids")
        return LoadKids(value);
    if (key == "Count")
        return LoadCount(value);
    if (key == "Resources") {
        resources_ = std::make_unique<CPDF_Dictionary>(value, ECE_BadPage, "Inheritable Resources");
        return;
    }
    if (key == "MediaBox")
        return SetCoordinates(mediaBox_, LoadBox(value, "Core::PDFPageNode::LoadMediaBox", "Inheritable MediaBox"));
    if (key == "CropBox")
        return SetCoordinates(cropBox_, LoadBox(value, "Core::PDFPageNode::LoadCropBox", "Inheritable CropBox"));
    if (key == "Rotate")
        return LoadRotate(value);
    otherEntries_[key] = std::shared_ptr<PDFObject>(value->Clone());
}

void PDFPageNode::LoadKids(PDFObject* value)
{
    kids_ = std::make_unique<CPDF_Array>(value, ECE_BadPageTreeNode, "Kids");
}

void PDFPageNode::LoadCount(PDFObject* value)
{
    PDFObject* number = ResolveObject(value, file_);
    if (!number || !number->IsNumber())
        CORE_THROW(CPages_Tree_Exception, ECE_BadPageTreeNode, "Count");
    count_ = static_cast<int32_t>(GetIntegerValue(number));
}

Math::Rectangle PDFPageNode::LoadBox(PDFObject* value, const char* function, const char* message)
{
    auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(value, file_));
    if (!array)
        CORE_THROW(CPages_Tree_Exception, ECE_BadPageTreeNode, message);
    return array->GetRectangle(file_);
}

void PDFPageNode::LoadRotate(PDFObject* value)
{
    PDFObject* number = ResolveObject(value, file_);
    if (!number || !number->IsNumber())
        CORE_THROW(CPages_Tree_Exception, ECE_BadPageTreeNode, "Inheritable Rotate");
    // Kept as read (pages normalise what they inherit), reduced modulo 360
    // only so that an absurd value cannot overflow the 32-bit field.
    const int64_t rotate = GetIntegerValue(number);
    rotate_ = static_cast<int32_t>(rotate % 360);
}

int32_t PDFPageNode::CountPages() const
{
    int32_t count = 0;
    for (const auto& child : children_) {
        if (child->GetKind() == Page)
            ++count;
        else
            count += static_cast<const PDFPageNode&>(*child).CountPages();
    }
    return count;
}

Math::Rectangle PDFPageNode::GetMediaBox() const
{
    return IsEmptyBox(mediaBox_) ? DefaultMediaBox() : PresentBox(mediaBox_);
}

Math::Rectangle PDFPageNode::GetCropBox() const
{
    return IsEmptyBox(cropBox_) ? GetMediaBox() : PresentBox(cropBox_);
}

int32_t PDFPageNode::IndexOf(const PDFPageTreeElement* element) const
{
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == element)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void PDFPageNode::MarkModifiedUpwards()
{
    for (PDFPageNode* node = this; node; node = node->parentNode_)
        node->modified_ = true;
}

void PDFPageNode::InsertPage(PDFPageTreeElement* after, std::unique_ptr<PDFPageTreeElement> element)
{
    if (!after)
        return InsertAt(-1, std::move(element));
    const int32_t index = IndexOf(after);
    if (index < 0)
        CORE_THROW(CPages_Tree_Element_Exception, ECE_PageTreeEditFailed, "PDFPageNode::Insert_Page");
    InsertAt(index, std::move(element));
}

void PDFPageNode::InsertAt(int32_t index, std::unique_ptr<PDFPageTreeElement> element)
{
    if (!element)
        return;
    element->SetParentNode(this);
    if (index == -1)
        children_.insert(children_.begin(), std::move(element));
    else if (index >= 0 && static_cast<size_t>(index) + 1 < children_.size())
        children_.insert(children_.begin() + index + 1, std::move(element));
    else
        children_.push_back(std::move(element));
    MarkModifiedUpwards();
}

std::unique_ptr<PDFPageTreeElement> PDFPageNode::RemovePage(PDFPageTreeElement* element)
{
    const int32_t index = IndexOf(element);
    if (index < 0)
        CORE_THROW(CPages_Tree_Element_Exception, ECE_PageTreeEditFailed, "Cannot find page for deleting");
    return RemoveAt(index);
}

std::unique_ptr<PDFPageTreeElement> PDFPageNode::RemoveAt(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= children_.size())
        return nullptr;
    const bool wasOnlyChild = children_.size() == 1;
    std::unique_ptr<PDFPageTreeElement> removed = std::move(children_[index]);
    children_.erase(children_.begin() + index);
    if (wasOnlyChild && parentNode_) {
        // The emptied node leaves its parent; it is no longer owned by the
        // tree and goes when this call ends. The removed element survives.
        PDFPageNode* parent = parentNode_;
        std::unique_ptr<PDFPageTreeElement> self = parent->RemovePage(this);
        removed->SetParentNode(nullptr);
        return removed;
    }
    MarkModifiedUpwards();
    removed->SetParentNode(nullptr);
    return removed;
}

void PDFPageNode::Save(IPDFFile& file)
{
    if (modified_) {
        auto kids = std::make_shared<PDFObjectArray>();
        for (const auto& child : children_)
            kids->Add(child->GetReference());
        if (const PDFObjectReference* held = kids_ ? kids_->GetReference() : nullptr) {
            // /Kids lives in an object of its own: that object gets the new
            // array. The node is written too, so that its /Count follows.
            file.UpdateObject(static_cast<int32_t>(held->GetNumber()), kids);
        } else {
            kids_ = std::make_unique<CPDF_Array>(kids.get(), ECE_BadPageTreeNode, "Kids");
        }
        file.UpdateObject(static_cast<int32_t>(reference_.GetNumber()), BuildDictionary(file));
    }
    for (const auto& child : children_) {
        if (child->GetKind() == Page)
            static_cast<PDFPage&>(*child).Save();
        else
            static_cast<PDFPageNode&>(*child).Save(file);
    }
}

std::shared_ptr<PDFObjectDictionary> PDFPageNode::BuildDictionary(IPDFFile& file)
{
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    dictionary->Adopt("Type", new PDFObjectName("Pages"));
    if (parentReference_)
        dictionary->Set("Parent", *parentReference_);
    if (kids_) {
        // A /Kids held in an object of its own stays a reference.
        if (const PDFObjectReference* held = kids_->GetReference())
            dictionary->Set("Kids", *held);
        else if (PDFObjectArray* kids = kids_->Get_Array(&file))
            dictionary->Set("Kids", *kids);
    }
    dictionary->Adopt("Count", new PDFObjectInt(CountPages()));
    if (resources_) {
        if (PDFObjectDictionary* resources = resources_->Get_Dictionary(&file))
            dictionary->Set("Resources", *resources);
    }
    if (!IsEmptyBox(mediaBox_))
        dictionary->Adopt("MediaBox", new PDFObjectArray(mediaBox_));
    if (!IsEmptyBox(cropBox_))
        dictionary->Adopt("CropBox", new PDFObjectArray(cropBox_));
    if (rotate_ != 0)
        dictionary->Adopt("Rotate", new PDFObjectInt(rotate_));
    for (const auto& [key, value] : otherEntries_) {
        if (value)
            dictionary->Set(key, *value);
    }
    return dictionary;
}

} // namespace Core
