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

Document::Document() : file_(&fileLock_), navigation_(file_), pages_(file_, fileLock_)
{
    file_.SetDiagnosticsReadHook([this] { ReadDeferredParts(); });
}

Document::~Document()
{
    // No page load may run while the members below go.
    pages_.StopLoader();
}

void Document::SetPageLoadedCallback(PageList::PageLoadedCallback callback)
{
    pages_.SetPageLoadedCallback(std::move(callback));
}

bool Document::Cancelled(ILoadContext* context) const
{
    return context && context->IsCancelled();
}

std::shared_ptr<PDFPageLabels> Document::GetPageLabels()
{
    std::lock_guard<std::mutex> lock(pageLabelsMutex_);
    if (!pageLabels_ && loaded_)
        LoadPageLabels(pages_.GetCount());
    return pageLabels_;
}

void Document::ReadDeferredParts()
{
    pages_.BuildAllPages();
    if (!loaded_)
        return;
    GetPageLabels();
    navigation_.GetOutlines();
}

bool Document::Load(const std::u16string& path, const FileInfoDefaults& defaults, ILoadContext* context)
{
    if (context)
        context->OnLoadBegin();
    loaded_ = false;
    path_ = path;
    if (Cancelled(context))
        return false;

    file_.Load(path, context);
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
    repository_ = std::make_shared<DocumentRepository>(
        file_, [this] { return GetOCProperties(); }, &Core::BuildTextBlocks);
    pages_.SetRepository(repository_);
    predefinedAppearances_.SetRepository(repository_.get());
    pages_.SetPredefinedAppearances(&predefinedAppearances_);
    pages_.SetCatalog(root_);

    {
        CriticalSectionLock lock(&pages_.GetLock());
        CollectPages(nullptr, context);
        // A walk cut short by cancellation is a cancelled load. A tree that
        // holds no page opens as a document without pages, as other readers
        // open it.
        if (Cancelled(context))
            return false;
        // Labels need the page count: read at once for a caller following
        // the load (whose pages are all collected), else when first asked.
        if (context) {
            std::lock_guard<std::mutex> labels(pageLabelsMutex_);
            LoadPageLabels(pages_.GetCount());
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
    loaded_ = true;
    return true;
}

void Document::BuildRoot()
{
    const CPDF_Xref_Table* table = file_.Get_Xref_Table();
    const PDFObject* entry = table ? table->Get_Root() : nullptr;
    if (!entry)
        return;
    auto* catalog = PDFObjectCast<PDFObjectDictionary>(ResolveObject(const_cast<PDFObject*>(entry), &file_));
    // A /Root that names something else (the document information, a page)
    // is no catalog; one without /Type still is when it has a page tree.
    const auto* type = catalog ? PDFObjectCast<PDFObjectName>(catalog->Get("Type")) : nullptr;
    if (catalog && !(type && type->GetValue() == "Catalog") && !catalog->Get("Pages")) {
        file_.ReportDiagnostic(EDK_Damaged, -1, -1, "the trailer's /Root names no catalog");
        return;
    }
    if (!catalog)
        return;
    if (!entry->Is(EPOT_Reference))
        file_.ReportDiagnostic(EDK_Damaged, -1, -1, "the trailer's /Root is written directly, not as a reference");
    root_ = std::make_shared<CPDF_Root>(&file_, *catalog, entry);
}

void Document::LoadRoot()
{
    BuildRoot();
    if (root_)
        return;
    // The repair below rebuilds the table and moves the store's next object
    // number: changes to the file, made as a writer.
    WriteLockGuard writer(fileLock_);
    // A missing or unusable /Root often means a damaged table: rebuild it
    // from a scan of the whole file and try once more.
    file_.Load_All_Xrefs_Manually();
    BuildRoot();
    if (!root_) {
        // No trailer names a usable catalog: take the one the objects hold.
        if (const int32_t found = file_.FindCatalog(); found > 0) {
            CPDF_Xref_Entry held;
            file_.Get_Xref_Entry(PDFObjectReference(static_cast<uint32_t>(found), 0), held);
            const PDFObjectReference root(static_cast<uint32_t>(found), held.kind == 1 ? held.generation : 0);
            file_.Get_Xref_Table()->Set_Root(&root);
            file_.ReportDiagnostic(EDK_Repaired, found, -1, "catalog found by looking at the objects of the file");
            BuildRoot();
        }
    }
    if (!root_)
        CORE_THROW(CRoot_Exception, ECE_NoCatalog, "Document Catalog root entry not found");
}

void Document::LoadPagesTree()
{
    const PDFObject* pages = root_ ? root_->GetPages() : nullptr;
    if (!pages)
        CORE_THROW(CPages_Tree_Root_Exception, ECE_NoPageTreeRoot, "Missing pages tree root");
    PDFObject* entry = const_cast<PDFObject*>(pages);
    PDFObject* resolved = ResolveObject(entry, &file_);
    if (!resolved || resolved->Is(EPOT_Null))
        CORE_THROW(CPages_Tree_Root_Exception, ECE_PageTreeRootNotFound, "Pages tree root not found");
    if (!resolved->Is(EPOT_Dictionary))
        CORE_THROW(CPages_Tree_Root_Exception, ECE_BadPageTreeRoot, "Can't load pages tree root");
    // The tree is built as far as its readers need: opening a long document
    // to show its first page reads the objects of that page, not every
    // page's (nor every object stream holding one).
    pages_.SetTree(std::make_shared<PDFPageTree>(&file_, entry, TreeBuild::InSteps));
}

void Document::LoadDocumentInfo(const FileInfoDefaults& defaults)
{
    const CPDF_Xref_Table* table = file_.Get_Xref_Table();
    const PDFObject* entry = table ? table->Get_Info() : nullptr;
    auto* information =
        entry ? PDFObjectCast<PDFObjectDictionary>(ResolveObject(const_cast<PDFObject*>(entry), &file_)) : nullptr;
    if (information)
        information_ = std::make_shared<FileInfo>(&file_, *information, defaults);
    else
        information_ = std::make_shared<FileInfo>(&file_, defaults);
}

void Document::CollectPages(PDFPageNode* node, ILoadContext* context)
{
    pages_.Collect(node, context);
}

// Reads the catalog's /AcroForm into the form and lets the pages build
// their widgets through it. A form that cannot be read gives an empty one,
// which a save never writes over the catalog's entry.
void Document::LoadForm()
{
    const CPDF_Dictionary* holder = root_ ? root_->GetDictionaryEntry(CPDF_Root::AcroForm) : nullptr;
    try {
        PDFObjectDictionary* dictionary = holder ? holder->Get_Dictionary(&file_) : nullptr;
        form_ = std::make_shared<AcroForm>(dictionary, repository_.get(), root_.get());
    } catch (const CCore_Exception& error) {
        RecordSkippedError({.sink = &file_,
                               .what = "the interactive form cannot be read",
                               .outcome = "the document shows no form fields and keeps its /AcroForm"},
            error);
        form_ = std::make_shared<AcroForm>(nullptr, repository_.get(), root_.get());
        formUnreadable_ = true;
    }
    std::weak_ptr<AcroForm> form = form_;
    pages_.GetWidgetFactory() = [form](PDFObjectDictionary* dictionary,
                                    const PDFObjectReference* reference) -> std::shared_ptr<Annotation> {
        std::shared_ptr<AcroForm> held = form.lock();
        return held ? held->MakePageWidget(dictionary, reference) : nullptr;
    };
}

// --- Navigation -------------------------------------------------------------

std::shared_ptr<OCProperties> Document::GetOCProperties() const
{
    return loaded_ ? navigation_.GetOCProperties() : nullptr;
}

std::shared_ptr<EmbeddedFileManager> Document::GetEmbeddedFileManager() const
{
    return loaded_ ? navigation_.GetEmbeddedFileManager() : nullptr;
}

void Document::LoadEmbeddedFiles()
{
    navigation_.LoadEmbeddedFiles(root_.get());
}

void Document::GetOutlinesRoot()
{
    navigation_.LoadOutlines(root_.get());
}

void Document::LoadDocumentScripts()
{
    navigation_.LoadScripts(root_.get());
}

void Document::LoadOptionalContent()
{
    navigation_.LoadOptionalContent(root_.get());
}

void Document::DropOutlines()
{
    navigation_.DropOutlines(root_.get());
}

void Document::CommitNavigationObjects(ISaveContext* context)
{
    // An optimised save asked to drop attachments empties their name tree.
    navigation_.Commit(root_.get(), OptimizedSaveManager::Instance().DropsAttachments(), context);
}

// --- Page list ----------------------------------------------------------------

std::shared_ptr<Page> Document::GetPage(int32_t index)
{
    return pages_.GetPage(index);
}

std::shared_ptr<Page> Document::GetPageWithoutLoad(int32_t index)
{
    return pages_.GetPageWithoutLoad(index);
}

int32_t Document::GetPageCount()
{
    return pages_.GetCount();
}

int32_t Document::FindPageIndex(const std::shared_ptr<Page>& page)
{
    return pages_.FindIndex(page);
}

void Document::PurgePageCaches()
{
    pages_.PurgeCaches();
}

void Document::ReleasePage(std::shared_ptr<Page> page)
{
    pages_.ReleasePage(std::move(page));
}

int32_t Document::FindPageIndexByReference(const PDFObject& reference)
{
    return pages_.FindIndexByReference(reference);
}

// --- Page edits -------------------------------------------------------------

std::shared_ptr<Page> Document::CreatePageObject(int32_t index, const Math::Rectangle& box)
{
    return pages_.CreatePageObject(index, box);
}

void Document::InsertNewPage(const PDFObjectReference& reference, int32_t index, const InsertPageSettings* settings)
{
    pages_.InsertNewPage(reference, index, settings);
}

void Document::InsertPageObject(int32_t index, const std::shared_ptr<Page>& page)
{
    pages_.InsertPageObject(index, page);
}

std::shared_ptr<Page> Document::RemovePage(int32_t index)
{
    return pages_.RemovePage(index);
}

void Document::MovePage(int32_t from, int32_t to)
{
    pages_.MovePage(from, to);
}

bool Document::InsertPages(Document& source, int32_t index, const std::vector<int32_t>& pages,
    InsertPageContext& context)
{
    return pages_.InsertPages(source.pages_, index, pages, context);
}

std::shared_ptr<PDFObjectReference> Document::CloneExternalObject(Document& source, const PDFObjectReference& reference,
    ReferenceMap& map)
{
    return pages_.CloneExternalObject(source.pages_, reference, map);
}

std::unique_ptr<PDFObject> Document::RemapReferences(Document& source, const PDFObject& object, ReferenceMap& map)
{
    return pages_.RemapReferences(source.pages_, object, map);
}

std::shared_ptr<PDFObjectReference> Document::CreateFormFromPage(Document& source, int32_t index)
{
    return pages_.CreateFormFromPage(source.pages_, index);
}

bool Document::InsertPageFromForm(Document& source, int32_t index, const PDFObjectReference& form)
{
    return pages_.InsertPageFromForm(source.pages_, index, form);
}

void Document::ConnectPagesChanged(std::function<void()> slot)
{
    pages_.ConnectPagesChanged(std::move(slot));
}

} // namespace Core
