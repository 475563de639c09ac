#include "document/Document.h"

#include "base/Core_Exception.h"
#include "base/FileReaderLock.h"
#include "document/OptimizedSaveSettings.h"
#include "base/Lenient.h"
#include "cos/PDFObjectWrapper.h"
#include "file/ILoadContext.h"
#include "forms/AcroForm.h"
#include "navigation/PDF_Root.h"
#include "pages/PDFPageTree.h"
#include "resource-cache/DocumentRepository.h"
#include "resources/Repository.h"
#include "text/ExceptNumberingTextExtractor.h"

namespace Core {

Document::Document() : m_file(&m_fileLock), m_navigation(m_file), m_pages(m_file, m_fileLock)
{
    m_file.SetDiagnosticsReadHook([this] { ReadDeferredParts(); });
}

Document::~Document()
{
    // No page load may run while the members below go.
    m_pages.StopLoader();
}

void Document::SetPageLoadedCallback(PageList::PageLoadedCallback callback)
{
    m_pages.SetPageLoadedCallback(std::move(callback));
}

bool Document::Cancelled(ILoadContext* context) const
{
    return context && context->IsCancelled();
}

std::shared_ptr<PDFPageLabels> Document::GetPageLabels()
{
    std::lock_guard<std::mutex> lock(m_pageLabelsMutex);
    if (!m_pageLabels && m_loaded)
        LoadPageLabels(m_pages.GetCount());
    return m_pageLabels;
}

void Document::ReadDeferredParts()
{
    m_pages.BuildAllPages();
    if (!m_loaded)
        return;
    GetPageLabels();
    m_navigation.GetOutlines();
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

    // The pages and form XObjects of the document carry their text as blocks.
    m_repository = std::make_shared<DocumentRepository>(
        m_file, [this] { return GetOCProperties(); }, &Core::BuildTextBlocks);
    m_pages.SetRepository(m_repository);
    m_predefinedAppearances.SetRepository(m_repository.get());
    m_pages.SetPredefinedAppearances(&m_predefinedAppearances);
    m_pages.SetCatalog(m_root);

    {
        CriticalSectionLock lock(&m_pages.GetLock());
        CollectPages(nullptr, context);
        // A walk cut short by cancellation is a cancelled load. A tree that
        // holds no page opens as a document without pages, as other readers
        // open it.
        if (Cancelled(context))
            return false;
        // Labels need the page count: read at once for a caller following
        // the load (whose pages are all collected), else when first asked.
        if (context) {
            std::lock_guard<std::mutex> labels(m_pageLabelsMutex);
            LoadPageLabels(m_pages.GetCount());
            context->OnPageLabelsLoaded();
        }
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
        CORE_THROW(CRoot_Exception, ECE_NoCatalog, "Document Catalog root entry not found");
}

void Document::LoadPagesTree()
{
    const PDFObject* pages = m_root ? m_root->GetPages() : nullptr;
    if (!pages)
        CORE_THROW(CPages_Tree_Root_Exception, ECE_NoPageTreeRoot, "Missing pages tree root");
    PDFObject* entry = const_cast<PDFObject*>(pages);
    PDFObject* resolved = ResolveObject(entry, &m_file);
    if (!resolved || resolved->Is(EPOT_Null))
        CORE_THROW(CPages_Tree_Root_Exception, ECE_PageTreeRootNotFound, "Pages tree root not found");
    if (!resolved->Is(EPOT_Dictionary))
        CORE_THROW(CPages_Tree_Root_Exception, ECE_BadPageTreeRoot, "Can't load pages tree root");
    // The tree is built as far as its readers need: opening a long document
    // to show its first page reads the objects of that page, not every
    // page's (nor every object stream holding one).
    m_pages.SetTree(std::make_shared<PDFPageTree>(&m_file, entry, TreeBuild::InSteps));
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
    m_pages.Collect(node, context);
}

// Reads the catalog's /AcroForm into the form and lets the pages build
// their widgets through it. A form that cannot be read gives an empty one,
// which a save never writes over the catalog's entry.
void Document::LoadForm()
{
    const CPDF_Dictionary* holder = m_root ? m_root->GetDictionaryEntry(CPDF_Root::AcroForm) : nullptr;
    try {
        PDFObjectDictionary* dictionary = holder ? holder->Get_Dictionary(&m_file) : nullptr;
        m_form = std::make_shared<AcroForm>(dictionary, m_repository.get(), m_root.get());
    } catch (const CCore_Exception& error) {
        RecordSkippedError({.sink = &m_file,
                               .what = "the interactive form cannot be read",
                               .outcome = "the document shows no form fields and keeps its /AcroForm"},
            error);
        m_form = std::make_shared<AcroForm>(nullptr, m_repository.get(), m_root.get());
        m_formUnreadable = true;
    }
    std::weak_ptr<AcroForm> form = m_form;
    m_pages.GetWidgetFactory() = [form](PDFObjectDictionary* dictionary,
                                     const PDFObjectReference* reference) -> std::shared_ptr<Annotation> {
        std::shared_ptr<AcroForm> held = form.lock();
        return held ? held->MakePageWidget(dictionary, reference) : nullptr;
    };
}

// --- Navigation -------------------------------------------------------------

std::shared_ptr<OCProperties> Document::GetOCProperties() const
{
    return m_loaded ? m_navigation.GetOCProperties() : nullptr;
}

std::shared_ptr<EmbeddedFileManager> Document::GetEmbeddedFileManager() const
{
    return m_loaded ? m_navigation.GetEmbeddedFileManager() : nullptr;
}

void Document::LoadEmbeddedFiles()
{
    m_navigation.LoadEmbeddedFiles(m_root.get());
}

void Document::GetOutlinesRoot()
{
    m_navigation.LoadOutlines(m_root.get());
}

void Document::LoadDocumentScripts()
{
    m_navigation.LoadScripts(m_root.get());
}

void Document::LoadOptionalContent()
{
    m_navigation.LoadOptionalContent(m_root.get());
}

void Document::DropOutlines()
{
    m_navigation.DropOutlines(m_root.get());
}

void Document::CommitNavigationObjects(ISaveContext* context)
{
    // An optimised save asked to drop attachments empties their name tree.
    m_navigation.Commit(m_root.get(), OptimizedSaveManager::Instance().DropsAttachments(), context);
}

// --- Page list ----------------------------------------------------------------

std::shared_ptr<Page> Document::GetPage(int32_t index)
{
    return m_pages.GetPage(index);
}

std::shared_ptr<Page> Document::GetPageWithoutLoad(int32_t index)
{
    return m_pages.GetPageWithoutLoad(index);
}

int32_t Document::GetPageCount()
{
    return m_pages.GetCount();
}

int32_t Document::FindPageIndex(const std::shared_ptr<Page>& page)
{
    return m_pages.FindIndex(page);
}

void Document::PurgePageCaches()
{
    m_pages.PurgeCaches();
}

void Document::ReleasePage(std::shared_ptr<Page> page)
{
    m_pages.ReleasePage(std::move(page));
}

int32_t Document::FindPageIndexByReference(const PDFObject& reference)
{
    return m_pages.FindIndexByReference(reference);
}

// --- Page edits -------------------------------------------------------------

std::shared_ptr<Page> Document::CreatePageObject(int32_t index, const Math::Rectangle& box)
{
    return m_pages.CreatePageObject(index, box);
}

void Document::InsertNewPage(const PDFObjectReference& reference, int32_t index, const InsertPageSettings* settings)
{
    m_pages.InsertNewPage(reference, index, settings);
}

void Document::InsertPageObject(int32_t index, const std::shared_ptr<Page>& page)
{
    m_pages.InsertPageObject(index, page);
}

std::shared_ptr<Page> Document::RemovePage(int32_t index)
{
    return m_pages.RemovePage(index);
}

void Document::MovePage(int32_t from, int32_t to)
{
    m_pages.MovePage(from, to);
}

bool Document::InsertPages(Document& source, int32_t index, const std::vector<int32_t>& pages,
    InsertPageContext& context)
{
    return m_pages.InsertPages(source.m_pages, index, pages, context);
}

std::shared_ptr<PDFObjectReference> Document::CloneExternalObject(Document& source, const PDFObjectReference& reference,
    ReferenceMap& map)
{
    return m_pages.CloneExternalObject(source.m_pages, reference, map);
}

std::unique_ptr<PDFObject> Document::RemapReferences(Document& source, const PDFObject& object, ReferenceMap& map)
{
    return m_pages.RemapReferences(source.m_pages, object, map);
}

std::shared_ptr<PDFObjectReference> Document::CreateFormFromPage(Document& source, int32_t index)
{
    return m_pages.CreateFormFromPage(source.m_pages, index);
}

bool Document::InsertPageFromForm(Document& source, int32_t index, const PDFObjectReference& form)
{
    return m_pages.InsertPageFromForm(source.m_pages, index, form);
}

void Document::ConnectPagesChanged(std::function<void()> slot)
{
    m_pages.ConnectPagesChanged(std::move(slot));
}

} // namespace Core
