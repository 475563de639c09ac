// The page tree: the catalog's /Pages entry turned into a tree of nodes and
// pages. A /Pages entry that names a page directly is wrapped in a new node,
// so the root is always a node.
#pragma once

#include "pages/PDFPageNode.h"

namespace Core {

class PDFPageTree {
public:
    // Builds the whole tree. No element: CPages_Tree_Exception ECE_BadPageTreeNode "Missing
    // page tree node".
    PDFPageTree(IPDFFile* file, PDFObject* pagesEntry);
    ~PDFPageTree();

    PDFPageNode* GetRoot() const { return m_root.get(); }
    // The page leaves, depth first, left to right.
    std::vector<PDFPage*> CollectPages() const;

private:
    std::unique_ptr<PDFPageNode> m_root;
};

} // namespace Core
