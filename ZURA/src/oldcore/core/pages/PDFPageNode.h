// Intermediate nodes of the page tree (/Type /Pages).
//
// A node reads its dictionary and takes the inheritable attributes
// (/Resources, /MediaBox, /CropBox, /Rotate) from its parent before any of
// its children is built, so that every child inherits the node's final
// values. The root builds the tree without recursion, depth first: all of it
// in its constructor, or (TreeBuild::InSteps) as far as BuildUntil is
// asked, each step going on where the last one paused, so that a tree built
// in steps is the tree built at once, diagnostics included. A node object
// met twice while the tree is built (a /Kids loop, or a node shared by two
// parents) is left out, and so is a subtree nested deeper than any real
// one, each with a diagnostic; a tree left without pages that way is a
// structural error. A kid written directly into /Kids becomes an object of
// its own.
#pragma once

#include "pages/PDFPage.h"

#include <set>
#include <vector>

namespace Core {

class PDFPageNode : public PDFPageTreeElement {
public:
    using Children = std::vector<std::unique_ptr<PDFPageTreeElement>>;

    PDFPageNode(IPDFFile* file, const PDFObjectReference& reference, const PDFObjectDictionary& dictionary,
        PDFPageNode* parent, TreeBuild build = TreeBuild::Whole);
    ~PDFPageNode() override;

    // Inserts element right after the child after (at the front for null).
    // A predecessor that is not a child raises CPages_Tree_Element_Exception ECE_PageTreeEditFailed.
    void InsertPage(PDFPageTreeElement* after, std::unique_ptr<PDFPageTreeElement> element);
    // -1 inserts at the front; an index with a successor inserts right after
    // the child at index; any other index appends.
    void InsertAt(int32_t index, std::unique_ptr<PDFPageTreeElement> element);
    // Takes the element out of the children and hands it to the caller. A
    // node left without children leaves its own parent the same way.
    std::unique_ptr<PDFPageTreeElement> RemovePage(PDFPageTreeElement* element);
    // Null for an index out of range.
    std::unique_ptr<PDFPageTreeElement> RemoveAt(int32_t index);

    // On a root made with TreeBuild::InSteps: builds the tree on until it
    // holds at least `pages` pages or is whole, appending the pages made to
    // `made` (when given) in tree order. Once whole, the root's /Count is
    // checked as the build at once checks it. A failure is thrown again by
    // every later call.
    void BuildUntil(size_t pages, std::vector<PDFPage*>* made);
    bool IsBuilt() const { return !walk_; }
    // On the root: the page count its /Count declares, when the /Count of
    // every node agrees with the node's /Kids, read from the nodes alone:
    // a node's count is its pages plus the counts of its nodes, and a node
    // whose /Count is the length of its /Kids is taken to hold pages only
    // (they are not read). -1 when a count disagrees or is no count, a kid
    // is neither a page nor a node or is written directly in /Kids, a node
    // is met twice or nests too deeply: what the tree holds is then known
    // only by building it. Once whole, the build checks the count again.
    int32_t DeclaredCount() const;

    // Writes the changed parts of the subtree into the file.
    void Save(IPDFFile& file);
    std::shared_ptr<PDFObjectDictionary> BuildDictionary(IPDFFile& file);

    Math::Rectangle GetMediaBox() const;
    Math::Rectangle GetCropBox() const;
    // The stored boxes, possibly empty (what children inherit).
    const Math::Rectangle& GetStoredMediaBox() const { return mediaBox_; }
    const Math::Rectangle& GetStoredCropBox() const { return cropBox_; }
    int32_t GetRotate() const { return rotate_; }
    void SetRotate(int32_t rotate) { rotate_ = rotate; }
    CPDF_Dictionary* GetResources() const { return resources_.get(); }
    CPDF_Array* GetKids() const { return kids_.get(); }
    int32_t GetCount() const { return count_; }
    int32_t CountPages() const;

    const Children& GetChildren() const { return children_; }
    PDFPage::OtherEntries& GetOtherEntries() { return otherEntries_; }

private:
    void Inherit(const PDFPageNode& parent);
    struct Walk;
    // On the root: builds every node's children, depth first.
    void BuildTree();
    void StartWalk();
    // True when the walk reached its end.
    bool WalkUntil(size_t pages, std::vector<PDFPage*>* made);
    void FinishWalk();
    std::unique_ptr<PDFPageTreeElement> CreateKid(PDFObject* kid, PDFPageNode* parent);
    // The /Kids array, resolved; null when there is none.
    PDFObjectArray* KidsArray() const;
    void Report(DiagnosticKind kind, const PDFObjectReference& object, const std::string& text) const;
    void LoadEntry(const std::string& key, PDFObject* value);
    void LoadCount(PDFObject* value);
    Math::Rectangle LoadBox(PDFObject* value, const char* function, const char* message);
    void LoadRotate(PDFObject* value);
    void LoadKids(PDFObject* value);
    void MarkModifiedUpwards();
    int32_t IndexOf(const PDFPageTreeElement* element) const;

    IPDFFile* file_;
    std::unique_ptr<CPDF_Array> kids_;
    int32_t count_ = 0;
    std::unique_ptr<CPDF_Dictionary> resources_;
    Math::Rectangle mediaBox_;
    Math::Rectangle cropBox_;
    int32_t rotate_ = 0;
    PDFPage::OtherEntries otherEntries_;
    Children children_;
    // While the root's tree is being built in steps.
    std::unique_ptr<Walk> walk_;
};

} // namespace Core
