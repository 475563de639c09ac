// Page-tree elements and the page dictionary.
//
// Core::PDFPageTreeElement is the base of both kinds of page-tree element:
// intermediate nodes (kind 0, Core::PDFPageNode) and pages (kind 1,
// Core::PDFPage). A PDFPage holds one page dictionary as typed members: it
// first takes the inheritable attributes from its parent node, reads its own
// entries over them, keeps every entry it does not model as an opaque clone
// and normalises the rotation. Saving rebuilds the whole dictionary from the
// members and writes it into the page's own object.
#pragma once

#include "base/Rectangle.h"
#include "cos/PDFObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Core {

class CPDF_Array;
class CPDF_Dictionary;
class PDFPageNode;

// Below this width or height a box counts as empty (absent).
bool IsEmptyBox(const Math::Rectangle& box);
// The box of a page or node that has none: US Letter, corners given top-left
// first, both flags false.
Math::Rectangle DefaultMediaBox();
// The four coordinates of two boxes compared bit for bit.
bool SameCoordinates(const Math::Rectangle& a, const Math::Rectangle& b);
// Copies only the coordinates; the box keeps its own flags.
void SetCoordinates(Math::Rectangle& box, const Math::Rectangle& from);
// A stored box as the getters report it: flags true when present.
Math::Rectangle PresentBox(const Math::Rectangle& box);

// How a root node builds the tree below it: all of it when it is made, or
// in steps, as far as its readers ask (PDFPageNode::BuildUntil).
enum class TreeBuild { Whole, InSteps };

class PDFPageTreeElement {
public:
    enum Kind : int32_t { Node = 0, Page = 1 };

    virtual ~PDFPageTreeElement();
    PDFPageTreeElement(const PDFPageTreeElement&) = delete;
    PDFPageTreeElement& operator=(const PDFPageTreeElement&) = delete;

    // Builds the element an object of /Kids (or the catalog's /Pages) names:
    // a node for /Type /Pages or any dictionary with /Kids, a page for
    // /Type /Page or an untyped dictionary with /Contents, /MediaBox or
    // /Resources, null for anything else (a direct object included).
    // `build` applies to a node made without a parent.
    static std::unique_ptr<PDFPageTreeElement> Create(IPDFFile* file, PDFObject* object, PDFPageNode* parent,
        TreeBuild build = TreeBuild::Whole);
    // The kind Create would build from a dictionary; -1 for none.
    static int32_t KindOf(IPDFFile* file, const PDFObjectDictionary& dictionary);

    int32_t GetKind() const { return kind_; }
    const PDFObjectReference& GetReference() const { return reference_; }
    const PDFObjectReference* GetParentReference() const { return parentReference_.get(); }
    PDFPageNode* GetParentNode() const { return parentNode_; }
    void SetParentNode(PDFPageNode* parent) { parentNode_ = parent; }
    bool IsModified() const { return modified_; }
    void SetModified() { modified_ = true; }

protected:
    PDFPageTreeElement(int32_t kind, const PDFObjectReference& reference, PDFPageNode* parent);

    int32_t kind_;
    PDFObjectReference reference_;
    std::unique_ptr<PDFObjectReference> parentReference_;
    PDFPageNode* parentNode_;
    bool modified_ = false;
};

class PDFPage : public PDFPageTreeElement {
public:
    using OtherEntries = std::map<std::string, std::shared_ptr<PDFObject>>;

    // dictionary is the resolved page dictionary; reference names it. The
    // entries' own errors are CPages_Tree_Leaf_Exception ECE_BadPage (or the holders'
    // CDocument_Exception ECE_BadPage).
    PDFPage(IPDFFile* file, const PDFObjectReference& reference, const PDFObjectDictionary& dictionary,
        PDFPageNode* parent);
    ~PDFPage() override;

    // The effective boxes: each falls back as viewers do (art, bleed and
    // trim to the crop box, the crop box to the media box, the media box to
    // US Letter), and each box written is cut to the media box, so that a
    // crop box larger than the medium shows the medium only. A box that does
    // not meet the media box at all falls back as an absent one does.
    Math::Rectangle GetMediaBox() const;
    Math::Rectangle GetCropBox() const;
    Math::Rectangle GetBleedBox() const;
    Math::Rectangle GetTrimBox() const;
    Math::Rectangle GetArtBox() const;
    void SetMediaBox(const Math::Rectangle& box);
    void SetCropBox(const Math::Rectangle& box);
    void SetBleedBox(const Math::Rectangle& box);
    void SetTrimBox(const Math::Rectangle& box);
    void SetArtBox(const Math::Rectangle& box);

    // The page dictionary rebuilt from the members.
    std::shared_ptr<PDFObjectDictionary> BuildDictionary();
    // Writes the dictionary into the page's object when modified.
    void Save();
    // Writes it whether modified or not.
    void Update();

    int32_t GetRotate() const { return rotate_; }
    // Stored normalised to 0..359.
    void SetRotate(int32_t rotate);
    float GetUserUnit() const { return userUnit_; }
    void SetUserUnit(float unit) { userUnit_ = unit; }

    CPDF_Dictionary* GetResources() const { return resources_.get(); }
    void SetResources(std::unique_ptr<CPDF_Dictionary> resources);
    CPDF_Array* GetAnnots() const { return annots_.get(); }
    void SetAnnots(std::unique_ptr<CPDF_Array> annots);
    PDFObject* GetContents() const { return contents_.get(); }
    void SetContents(std::unique_ptr<PDFObject> contents) { contents_ = std::move(contents); }
    OtherEntries& GetOtherEntries() { return otherEntries_; }
    IPDFFile* GetFile() const { return file_; }

private:
    void Inherit(const PDFPageNode& parent);
    void LoadEntry(const std::string& key, PDFObject* value);
    void LoadParent(PDFObject* value);
    Math::Rectangle LoadBox(PDFObject* value, const char* function, const char* message);
    void LoadRotate(PDFObject* value);
    void LoadUserUnit(PDFObject* value);
    void LoadAnnots(PDFObject* value);

    std::unique_ptr<CPDF_Dictionary> resources_;
    Math::Rectangle mediaBox_;
    Math::Rectangle cropBox_;
    Math::Rectangle bleedBox_;
    Math::Rectangle trimBox_;
    Math::Rectangle artBox_;
    int32_t rotate_ = 0;
    std::unique_ptr<CPDF_Array> annots_;
    float userUnit_ = 1.0f;
    std::unique_ptr<PDFObject> contents_;
    IPDFFile* file_;
    OtherEntries otherEntries_;
};

// Rotation in degrees brought into 0..359 (not rounded to a multiple of 90).
int32_t NormaliseRotation(int64_t degrees);

} // namespace Core
