// The page tree: the catalog's /Pages entry turned into a tree of nodes and
// pages. A /Pages entry that names a page directly is wrapped in a new node,
// so the root is always a node.
#pragma once

#include "pages/PDFPageNode.h"

namespace Core {

class PDFPageTree {
public:
    // Builds the whole tree, or (TreeBuild::InSteps) its root only, the rest
    // as BuildUntil asks. No element: CPages_Tree_Exception
    // ECE_BadPageTreeNode "Missing page tree node".
    PDFPageTree(IPDFFile* file, PDFObject* pagesEntry, TreeBuild build = TreeBuild::Whole);
    ~PDFPageTree();

    PDFPageNode* GetRoot() const { return root_.get(); }
    // Builds the tree on until it holds at least `pages` pages or is whole
    // (PDFPageNode::BuildUntil); the pages made go to `made`.
    void BuildUntil(size_t pages, std::vector<PDFPage*>* made) const
    {
        if (root_)
            root_->BuildUntil(pages, made);
    }
    bool IsBuilt() const { return !root_ || root_->IsBuilt(); }
    // The page leaves built so far, depth first, left to right.
    std::vector<PDFPage*> CollectPages() const;

private:
    std::unique_ptr<PDFPageNode> root_;
};

} // namespace Core
