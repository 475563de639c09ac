// Core::DocumentNavigation: a document's navigation structures (attachments,
// outline, document-level scripts and optional content). The document owns
// one; each load step reads its part from the catalog, and before a save
// Commit writes them all back into the catalog and the object store.
//
//   Core::DocumentNavigation navigation(file);
//   navigation.LoadOutlines(root);
//   if (Core::PDFOutlineHierarchy* outlines = navigation.GetOutlines()) ...
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class ISaveContext;

namespace Core {

class CCore_Exception;
class CPDF_Root;
class EmbeddedFileManager;
class OCProperties;
class PDFActionTree;
class PDFFile;
class PDFObjectReference;
class PDFOutlineHierarchy;

class DocumentNavigation {
public:
    // The file outlives the navigation structures.
    explicit DocumentNavigation(PDFFile& file);
    ~DocumentNavigation();
    DocumentNavigation(const DocumentNavigation&) = delete;
    DocumentNavigation& operator=(const DocumentNavigation&) = delete;

    // Load steps; a null root leaves the structure as it is (the
    // attachments then start empty).
    void LoadEmbeddedFiles(CPDF_Root* root);
    // The catalog's outline, given an empty one when it has none. Its items
    // are read the first time the outline is asked for (GetOutlines): a
    // document opened to show a page does not read a manual's thousands of
    // bookmarks.
    void LoadOutlines(CPDF_Root* root);
    void LoadScripts(CPDF_Root* root);
    void LoadOptionalContent(CPDF_Root* root);

    // Deletes the outline and the catalog's /Outlines.
    void DropOutlines(CPDF_Root* root);
    // Writes scripts, attachments (none when dropAttachments), optional
    // content and outlines into the names dictionary, the catalog and the
    // object store, ready for the catalog's own save. The attachments
    // report to the save's context (may be null).
    void Commit(CPDF_Root* root, bool dropAttachments, ISaveContext* context);

    const std::shared_ptr<OCProperties>& GetOCProperties() const { return ocProperties_; }
    const std::shared_ptr<EmbeddedFileManager>& GetEmbeddedFileManager() const { return attachments_; }
    // Null when the document has no outline, or one that cannot be read
    // (reported in the file's diagnostics when it is first asked for).
    PDFOutlineHierarchy* GetOutlines() const;
    std::map<std::u16string, std::shared_ptr<PDFActionTree>>& GetScripts() { return scripts_; }

private:
    void ReportUnreadableOutline(const CCore_Exception& error) const;

    PDFFile& file_;
    std::map<std::u16string, std::shared_ptr<PDFActionTree>> scripts_;
    std::shared_ptr<OCProperties> ocProperties_;
    // The outline LoadOutlines found and nobody has asked for yet: the
    // reference of its /Outlines dictionary and the catalog. Read under the
    // file's reader lock, then the mutex (re-entrant: reading the items may
    // read the diagnostics, which read what is deferred).
    mutable std::recursive_mutex outlinesMutex_;
    mutable std::atomic<bool> outlinesPending_{false};
    mutable std::unique_ptr<PDFObjectReference> pendingOutlines_;
    CPDF_Root* outlinesCatalog_ = nullptr;
    mutable std::shared_ptr<PDFOutlineHierarchy> outlines_;
    std::shared_ptr<EmbeddedFileManager> attachments_;
};

} // namespace Core
