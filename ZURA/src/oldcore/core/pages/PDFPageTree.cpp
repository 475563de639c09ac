/*
 * Takes ownership of the root element as a node and flattens the tree into a page list on request.
 * A lone page first gets a parent node in the file and is then read again as its kid.
 */
#include "pages/PDFPageTree.h"

#include "base/Core_Exception.h"

namespace Core {

namespace {

// Recursion depth is bounded for a tree as loaded, since the build cuts nodes at
// Limits::kMaxPageTreeDepth.
void CollectLeaves(const PDFPageNode& node, std::vector<PDFPage*>& pages)
{
    for (const auto& child : node.GetChildren()) {
        if (child->GetKind() == PDFPageTreeElement::Page)
            pages.push_back(static_cast<PDFPage*>(child.get()));
        else
            CollectLeaves(static_cast<const PDFPageNode&>(*child), pages);
    }
}

} // namespace

PDFPageTree::PDFPageTree(IPDFFile* file, PDFObject* pagesEntry, TreeBuild build)
{
    std::unique_ptr<PDFPageTreeElement> root = PDFPageTreeElement::Create(file, pagesEntry, nullptr, build);
    if (!root)
        CORE_THROW(CPages_Tree_Exception, ECE_BadPageTreeNode, "Missing page tree node");
    if (root->GetKind() == PDFPageTreeElement::Node) {
        root_.reset(static_cast<PDFPageNode*>(root.release()));
        return;
    }
    if (root->GetKind() != PDFPageTreeElement::Page || !file)
        throw CPages_Tree_Exception(ECE_BadPageTreeNode, "Unknown Page tree node type");

    // /Pages names a page: wrap it in a new node and make the page its kid.
    const PDFObjectReference pageReference = root->GetReference();
    root.reset();
    auto node = std::make_shared<PDFObjectDictionary>();
    node->Adopt("Type", new PDFObjectName("Pages"));
    // Equals the one kid, so the root's closing check finds 1 against 1 and reports no repair.
    node->Adopt("Count", new PDFObjectInt(1));
    auto kids = std::make_unique<PDFObjectArray>();
    kids->Add(pageReference);
    node->Adopt("Kids", std::move(kids));
    std::shared_ptr<PDFObjectReference> nodeReference = file->AddObject(node);

    // The new /Parent is stored before the node is built, because that build reads the kid through
    // the file.
    auto* page = PDFObjectCast<PDFObjectDictionary>(file->LoadObjByRef(pageReference));
    if (page) {
        std::shared_ptr<PDFObjectDictionary> updated(page->Clone());
        updated->Set("Parent", *nodeReference);
        file->UpdateObject(static_cast<int32_t>(pageReference.GetNumber()), updated);
    }
    // Built whole whatever build asks, by the default argument, so IsBuilt is true at once.
    root_ = std::make_unique<PDFPageNode>(file, *nodeReference, *node, nullptr);
}

PDFPageTree::~PDFPageTree() = default;

// The pointers do not own the pages; the tree does.
std::vector<PDFPage*> PDFPageTree::CollectPages() const
{
    std::vector<PDFPage*> pages;
    if (root_)
        CollectLeaves(*root_, pages);
    return pages;
}

} // namespace Core
