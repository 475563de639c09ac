#include "document/Document.h"

#include "base/Core_Exception.h"
#include "base/File_Reader_Lock.h"
#include "file/ILoadContext.h"
#include "pages/PDFPageTree.h"
#include "pages/PDF_Page_Labels.h"
#include "document/PDF_Root.h"
#include "resource-cache/Document_Repository.h"
#include "resources/Repository.h"

namespace Core {

Document::Document() : m_file(&m_fileLock), m_pageLoader(&m_file) {}

Document::~Document()
{
    // No page load may run while the members below go.
    m_pageLoader.Stop();
}

bool Document::Cancelled(ILoadContext* context) const
{
    return context && context->IsCancelled();
}

bool Document::Load(const std::u16string& path, const FileInfoDefaults& defaults, ILoadContext* context)
{
    if (context)
        context->OnLoadBegin();
    m_loaded = false;
    m_path = path;
    if (Cancelled(context))
        return false;

    m_file.Load(path, context);
    if (Cancelled(context))
        return false;
    if (context)
        context->OnAuthenticating();

    if (!Authenticate())
        return false;
    if (Cancelled(context))
        return false;
    if (context)
        context->OnCatalogLoading();

    LoadRoot();
    if (Cancelled(context))
        return false;
    if (context)
        context->OnPageTreeLoading();

    LoadPagesTree();
    if (Cancelled(context))
        return false;
    if (context)
        context->OnDocumentInfoLoading();

    LoadDocumentInfo(defaults);
    if (Cancelled(context))
        return false;

    m_repository = std::make_shared<DocumentRepository>(m_file, [this] { return GetOCProperties(); });

    {
        CriticalSectionLock lock(&m_pageListLock);
        CollectPages(nullptr, context);
        // A walk cut short by cancellation is a cancelled load. A tree that
        // holds no page opens as a document without pages, as other readers
        // open it.
        if (Cancelled(context))
            return false;
        LoadPageLabels(static_cast<int32_t>(m_pages.size()));
        if (context)
            context->OnPageLabelsLoaded();
    }
    if (Cancelled(context))
        return false;

    if (context)
        context->OnAttachmentsLoading();
    LoadEmbeddedFiles();
    if (Cancelled(context))
        return false;
    if (context)
        context->OnOutlinesLoading();

    GetOutlinesRoot();
    if (Cancelled(context))
        return false;
    if (context)
        context->OnScriptsLoading();

    LoadDocumentScripts();
    if (Cancelled(context))
        return false;
    if (context)
        context->OnFormLoading();

    LoadForm();
    if (Cancelled(context))
        return false;
    if (context)
        context->OnOptionalContentLoading();

    LoadOptionalContent();
    m_loaded = true;
    return true;
}

void Document::BuildRoot()
{
    const CPDF_Xref_Table* table = m_file.Get_Xref_Table();
    const PDFObject* entry = table ? table->Get_Root() : nullptr;
    if (!entry)
        return;
    auto* catalog = PDFObjectCast<PDFObjectDictionary>(ResolveObject(const_cast<PDFObject*>(entry), &m_file));
    // A /Root that names something else (the document information, a page)
    // is no catalog; one without /Type still is when it has a page tree.
    const auto* type = catalog ? PDFObjectCast<PDFObjectName>(catalog->Get("Type")) : nullptr;
    if (catalog && !(type && type->GetValue() == "Catalog") && !catalog->Get("Pages")) {
        m_file.ReportDiagnostic(EDK_Damaged, -1, -1, "the trailer's /Root names no catalog");
        return;
    }
    if (!catalog)
        return;
    if (!entry->Is(EPOT_Reference))
        m_file.ReportDiagnostic(EDK_Damaged, -1, -1, "the trailer's /Root is written directly, not as a reference");
    m_root = std::make_shared<CPDF_Root>(&m_file, *catalog, entry);
}

void Document::LoadRoot()
{
    BuildRoot();
    if (m_root)
        return;
    // The repair below rebuilds the table and moves the store's next object
    // number: changes to the file, made as a writer.
    WriteLockGuard writer(m_fileLock);
    // A missing or unusable /Root often means a damaged table: rebuild it
    // from a scan of the whole file and try once more.
    m_file.Load_All_Xrefs_Manually();
    BuildRoot();
    if (!m_root) {
        // No trailer names a usable catalog: take the one the objects hold.
        if (const int32_t found = m_file.FindCatalog(); found > 0) {
            CPDF_Xref_Entry held;
            m_file.Get_Xref_Entry(PDFObjectReference(static_cast<uint32_t>(found), 0), held);
            const PDFObjectReference root(static_cast<uint32_t>(found), held.kind == 1 ? held.generation : 0);
            m_file.Get_Xref_Table()->Set_Root(&root);
            m_file.ReportDiagnostic(EDK_Repaired, found, -1, "catalog found by looking at the objects of the file");
            BuildRoot();
        }
    }
    if (!m_root)
        CORE_THROW(CRoot_Exception, ECE_NoCatalog, "Core::Document::LoadRoot", "Document Catalog root entry not found");
}

void Document::LoadPagesTree()
{
    const PDFObject* pages = m_root ? m_root->GetPages() : nullptr;
    if (!pages)
        CORE_THROW(CPages_Tree_Root_Exception, ECE_NoPageTreeRoot, "Core::Document::LoadPagesTree",
            "Missing pages tree root");
    PDFObject* entry = const_cast<PDFObject*>(pages);
    PDFObject* resolved = ResolveObject(entry, &m_file);
    if (!resolved || resolved->Is(EPOT_Null))
        CORE_THROW(CPages_Tree_Root_Exception, ECE_PageTreeRootNotFound, "Core::Document::LoadPagesTree",
            "Pages tree root not found");
    if (!resolved->Is(EPOT_Dictionary))
        CORE_THROW(CPages_Tree_Root_Exception, ECE_BadPageTreeRoot, "Core::Document::LoadPagesTree",
            "Can't load pages tree root");
    m_pageTree = std::make_shared<PDFPageTree>(&m_file, entry);
}

void Document::LoadDocumentInfo(const FileInfoDefaults& defaults)
{
    const CPDF_Xref_Table* table = m_file.Get_Xref_Table();
    const PDFObject* entry = table ? table->Get_Info() : nullptr;
    auto* information =
        entry ? PDFObjectCast<PDFObjectDictionary>(ResolveObject(const_cast<PDFObject*>(entry), &m_file)) : nullptr;
    if (information)
        m_information = std::make_shared<FileInfo>(&m_file, *information, defaults);
    else
        m_information = std::make_shared<FileInfo>(&m_file, defaults);
}

void Document::CollectPages(PDFPageNode* node, ILoadContext* context)
{
    if (Cancelled(context))
        return;
    if (!node) {
        node = m_pageTree ? m_pageTree->GetRoot() : nullptr;
        if (!node)
            return;
        if (context)
            context->OnPagesLoading(static_cast<int32_t>(node->GetChildren().size()));
    }
    CollectPagesBelow(*node, context);
}

void Document::CollectPagesBelow(PDFPageNode& node, ILoadContext* context)
{
    for (const auto& kid : node.GetChildren()) {
        if (Cancelled(context))
            return;
        if (!kid)
            continue;
        if (kid->GetKind() == PDFPageTreeElement::Page) {
            auto page = std::make_shared<Page>(static_cast<PDFPage*>(kid.get()), this);
            ConnectPageLoaded(page);
            m_pages.push_back(page);
            if (context)
                context->OnPageCollected();
        } else {
            CollectPagesBelow(static_cast<PDFPageNode&>(*kid), context);
        }
        if (Cancelled(context))
            return;
    }
}

// The form is built by its own part of the document model; until it exists
// a document simply has none. The step stays here so that the load order is
// fixed. Attachments, outlines, scripts and optional content load in
// Document_Navigation.cpp.
void Document::LoadForm() {}

void Document::ConnectPageLoaded(const std::shared_ptr<Page>& page)
{
    // The slot holds the page weakly: the page owns its slots, so a strong
    // hold would keep it alive for ever.
    std::weak_ptr<Page> weak = page;
    page->ConnectLoaded([this, weak] {
        if (std::shared_ptr<Page> loaded = weak.lock())
            OnPageLoaded(loaded);
    });
}

std::shared_ptr<Page> Document::GetPage(int32_t index)
{
    CriticalSectionLock lock(&m_pageListLock);
    return m_pages.GetPageAndQueueLoad(index);
}

std::shared_ptr<Page> Document::GetPageWithoutLoad(int32_t index)
{
    CriticalSectionLock lock(&m_pageListLock);
    return m_pages.GetPageWithoutLoad(index);
}

int32_t Document::GetPageCount()
{
    CriticalSectionLock lock(&m_pageListLock);
    return static_cast<int32_t>(m_pages.size());
}

int32_t Document::FindPageIndex(const std::shared_ptr<Page>& page)
{
    CriticalSectionLock lock(&m_pageListLock);
    const auto& pages = m_pages.Get();
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i] == page)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void Document::PurgePageCaches()
{
    CriticalSectionLock lock(&m_pageListLock);
    const auto& pages = m_pages.Get();
    for (size_t i = 1; i < pages.size(); ++i) {
        if (pages[i].use_count() == 1 && pages[i]->GetLoadState() == Page::Loaded)
            pages[i]->Unload();
    }
}

int32_t Document::FindPageIndexByReference(const PDFObject& reference) const
{
    auto* wanted = PDFObjectCast<PDFObjectReference>(&reference);
    if (!wanted)
        return -1;
    const auto& pages = m_pages.Get();
    for (size_t i = 0; i < pages.size(); ++i) {
        const PDFPage* object = pages[i]->GetPageObject();
        if (object && object->GetReference().GetNumber() == wanted->GetNumber() &&
            object->GetReference().GetGeneration() == wanted->GetGeneration())
            return static_cast<int32_t>(i);
    }
    return -1;
}

} // namespace Core
