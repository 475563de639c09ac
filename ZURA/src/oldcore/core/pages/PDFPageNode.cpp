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
    : PDFPageTreeElement(Node, reference, parent), m_file(file)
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
    if (m_file)
        m_file->ReportDiagnostic(kind, object.GetNumber(), -1, text);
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
    m_walk = std::make_unique<Walk>();
    m_walk->nodes.insert(m_reference.GetNumber());
    m_walk->levels.push_back({this, KidsArray(), 0});
}

void PDFPageNode::BuildUntil(size_t pages, std::vector<PDFPage*>* made)
{
    if (!m_walk)
        return;
    if (m_walk->failure)
        std::rethrow_exception(m_walk->failure);
    try {
        if (WalkUntil(pages, made))
            FinishWalk();
    } catch (...) {
        m_walk->failure = std::current_exception();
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
    Walk& walk = *m_walk;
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
        parent->m_children.push_back(std::move(child));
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
    if (m_count < 0)
        return -1;
    // Every node once, as the build takes them; the depth counted as it
    // counts it.
    std::set<uint32_t> nodes{m_reference.GetNumber()};
    std::vector<Level> levels{{KidsArray(), m_count, 1}};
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
            auto* kid = PDFObjectCast<PDFObjectDictionary>(ResolveObject(reference, m_file));
            const int32_t kind = kid ? KindOf(m_file, *kid) : -1;
            if (kind == Page) {
                ++pages;
                continue;
            }
            if (kind != Node || level.depth >= Limits::kMaxPageTreeDepth
                || !nodes.insert(reference->GetNumber()).second)
                return -1;
            const int64_t count = CountEntryOf(*kid, m_file);
            PDFObject* kids = kid->Get("Kids");
            auto* array = kids ? PDFObjectCast<PDFObjectArray>(ResolveObject(kids, m_file)) : nullptr;
            if (count < 0 || (kids && !array))
                return -1;
            levels.push_back({array, count, level.depth + 1});
            pages += count;
        }
        if (pages != level.count)
            return -1;
    }
    return m_count;
}

void PDFPageNode::FinishWalk()
{
    const std::string& firstCut = m_walk->firstCut;
    // A tree that was nothing but a loop (or too deep to reach a page) is
    // no page tree.
    const int32_t pages = CountPages();
    if (!firstCut.empty() && pages == 0)
        CORE_THROW(CPages_Tree_Exception, ECE_BadPageTreeNode, firstCut.c_str());
    if (m_count != pages) {
        m_modified = true;
        Report(EDK_Repaired, m_reference,
            "/Count " + std::to_string(m_count) + " of the page tree's root; it holds " + std::to_string(pages)
                + " pages");
    }
    m_walk.reset();
}

std::unique_ptr<PDFPageTreeElement> PDFPageNode::CreateKid(PDFObject* kid, PDFPageNode* parent)
{
    auto* direct = PDFObjectCast<PDFObjectDictionary>(kid);
    if (!direct)
        return Create(m_file, kid, parent);
    // A page (or node) written straight into /Kids: it becomes an object of
    // its own, and the parent's /Kids is written anew with it on save.
    if (!m_file || KindOf(m_file, *direct) < 0)
        return nullptr;
    auto copy = std::shared_ptr<PDFObjectDictionary>(direct->Clone());
    copy->Set("Parent", parent->GetReference());
    std::shared_ptr<PDFObjectReference> reference = m_file->AddObject(copy);
    std::unique_ptr<PDFPageTreeElement> element = Create(m_file, reference.get(), parent);
    if (element) {
        Report(EDK_Repaired, *reference, "a page tree kid written directly in /Kids becomes this object");
        parent->MarkModifiedUpwards();
    }
    return element;
}

PDFObjectArray* PDFPageNode::KidsArray() const
{
    return m_kids ? m_kids->Get_Array(m_file) : nullptr;
}

void PDFPageNode::Inherit(const PDFPageNode& parent)
{
    if (const CPDF_Dictionary* resources = parent.GetResources()) {
        std::shared_ptr<PDFObject> saved = resources->Save();
        m_resources = std::make_unique<CPDF_Dictionary>(saved.get(), ECE_WrongObjectType, "Pages tree node");
    }
    if (!IsEmptyBox(parent.m_mediaBox))
        SetCoordinates(m_mediaBox, parent.m_mediaBox);
    if (!IsEmptyBox(parent.m_cropBox))
        SetCoordinates(m_cropBox, parent.m_cropBox);
    m_rotate = parent.m_rotate;
}

void PDFPageNode::LoadEntry(const std::string& key, PDFObject* value)
{
    if (key == "Parent") {
        if (auto* reference = PDFObjectCast<PDFObjectReference>(value))
            m_parentReference.reset(reference->Clone());
        return;
    }
    if (key == "Kids")
        return LoadKids(value);
    if (key == "Count")
        return LoadCount(value);
    if (key == "Resources") {
        m_resources = std::make_unique<CPDF_Dictionary>(value, ECE_BadPage, "Inheritable Resources");
        return;
    }
    if (key == "MediaBox")
        return SetCoordinates(m_mediaBox, LoadBox(value, "Core::PDFPageNode::LoadMediaBox", "Inheritable MediaBox"));
    if (key == "CropBox")
        return SetCoordinates(m_cropBox, LoadBox(value, "Core::PDFPageNode::LoadCropBox", "Inheritable CropBox"));
    if (key == "Rotate")
        return LoadRotate(value);
    m_otherEntries[key] = std::shared_ptr<PDFObject>(value->Clone());
}

void PDFPageNode::LoadKids(PDFObject* value)
{
    m_kids = std::make_unique<CPDF_Array>(value, ECE_BadPageTreeNode, "Kids");
}

void PDFPageNode::LoadCount(PDFObject* value)
{
    PDFObject* number = ResolveObject(value, m_file);
    if (!number || !number->IsNumber())
        CORE_THROW(CPages_Tree_Exception, ECE_BadPageTreeNode, "Count");
    m_count = static_cast<int32_t>(GetIntegerValue(number));
}

Math::Rectangle PDFPageNode::LoadBox(PDFObject* value, const char* function, const char* message)
{
    auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(value, m_file));
    if (!array)
        CORE_THROW(CPages_Tree_Exception, ECE_BadPageTreeNode, message);
    return array->GetRectangle(m_file);
}

void PDFPageNode::LoadRotate(PDFObject* value)
{
    PDFObject* number = ResolveObject(value, m_file);
    if (!number || !number->IsNumber())
        CORE_THROW(CPages_Tree_Exception, ECE_BadPageTreeNode, "Inheritable Rotate");
    // Kept as read (pages normalise what they inherit), reduced modulo 360
    // only so that an absurd value cannot overflow the 32-bit field.
    const int64_t rotate = GetIntegerValue(number);
    m_rotate = static_cast<int32_t>(rotate % 360);
}

int32_t PDFPageNode::CountPages() const
{
    int32_t count = 0;
    for (const auto& child : m_children) {
        if (child->GetKind() == Page)
            ++count;
        else
            count += static_cast<const PDFPageNode&>(*child).CountPages();
    }
    return count;
}

Math::Rectangle PDFPageNode::GetMediaBox() const
{
    return IsEmptyBox(m_mediaBox) ? DefaultMediaBox() : PresentBox(m_mediaBox);
}

Math::Rectangle PDFPageNode::GetCropBox() const
{
    return IsEmptyBox(m_cropBox) ? GetMediaBox() : PresentBox(m_cropBox);
}

int32_t PDFPageNode::IndexOf(const PDFPageTreeElement* element) const
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].get() == element)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void PDFPageNode::MarkModifiedUpwards()
{
    for (PDFPageNode* node = this; node; node = node->m_parentNode)
        node->m_modified = true;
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
        m_children.insert(m_children.begin(), std::move(element));
    else if (index >= 0 && static_cast<size_t>(index) + 1 < m_children.size())
        m_children.insert(m_children.begin() + index + 1, std::move(element));
    else
        m_children.push_back(std::move(element));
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
    if (index < 0 || static_cast<size_t>(index) >= m_children.size())
        return nullptr;
    const bool wasOnlyChild = m_children.size() == 1;
    std::unique_ptr<PDFPageTreeElement> removed = std::move(m_children[index]);
    m_children.erase(m_children.begin() + index);
    if (wasOnlyChild && m_parentNode) {
        // The emptied node leaves its parent; it is no longer owned by the
        // tree and goes when this call ends. The removed element survives.
        PDFPageNode* parent = m_parentNode;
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
    if (m_modified) {
        auto kids = std::make_shared<PDFObjectArray>();
        for (const auto& child : m_children)
            kids->Add(child->GetReference());
        if (const PDFObjectReference* held = m_kids ? m_kids->GetReference() : nullptr) {
            // /Kids lives in an object of its own: that object gets the new
            // array. The node is written too, so that its /Count follows.
            file.UpdateObject(static_cast<int32_t>(held->GetNumber()), kids);
        } else {
            m_kids = std::make_unique<CPDF_Array>(kids.get(), ECE_BadPageTreeNode, "Kids");
        }
        file.UpdateObject(static_cast<int32_t>(m_reference.GetNumber()), BuildDictionary(file));
    }
    for (const auto& child : m_children) {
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
    if (m_parentReference)
        dictionary->Set("Parent", *m_parentReference);
    if (m_kids) {
        // A /Kids held in an object of its own stays a reference.
        if (const PDFObjectReference* held = m_kids->GetReference())
            dictionary->Set("Kids", *held);
        else if (PDFObjectArray* kids = m_kids->Get_Array(&file))
            dictionary->Set("Kids", *kids);
    }
    dictionary->Adopt("Count", new PDFObjectInt(CountPages()));
    if (m_resources) {
        if (PDFObjectDictionary* resources = m_resources->Get_Dictionary(&file))
            dictionary->Set("Resources", *resources);
    }
    if (!IsEmptyBox(m_mediaBox))
        dictionary->Adopt("MediaBox", new PDFObjectArray(m_mediaBox));
    if (!IsEmptyBox(m_cropBox))
        dictionary->Adopt("CropBox", new PDFObjectArray(m_cropBox));
    if (m_rotate != 0)
        dictionary->Adopt("Rotate", new PDFObjectInt(m_rotate));
    for (const auto& [key, value] : m_otherEntries) {
        if (value)
            dictionary->Set(key, *value);
    }
    return dictionary;
}

} // namespace Core
