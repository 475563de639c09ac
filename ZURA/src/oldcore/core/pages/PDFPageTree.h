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

    PDFPageNode* GetRoot() const { return m_root.get(); }
    // Builds the tree on until it holds at least `pages` pages or is whole
    // (PDFPageNode::BuildUntil); the pages made go to `made`.
    void BuildUntil(size_t pages, std::vector<PDFPage*>* made) const
    {
        if (m_root)
            m_root->BuildUntil(pages, made);
    }
    bool IsBuilt() const { return !m_root || m_root->IsBuilt(); }
    // The page leaves built so far, depth first, left to right.
    std::vector<PDFPage*> CollectPages() const;

private:
    std::unique_ptr<PDFPageNode> m_root;
};

} // namespace Core
