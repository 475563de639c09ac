// Page edits of Core::PageList: new pages, insertion, removal, moving, and
// the copy of pages from another open document.
//
// Every change goes to the page tree first and then to the page list, both
// under the file's writer lock (taken first: the background loader reads
// objects, and may look at the page list, as a reader) and the page-list
// lock; pagesChanged fires while both are held.
#include "pages/PageList.h"

#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "base/FileReaderLock.h"
#include "pages/DocumentPageEdit.h"
#include "file/PDFFile.h"
#include "pages/PDFPageTree.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Core {

namespace {

// The list position "after page index" names: -1 is the front; an index
// whose successor is not below the count (and any other negative index)
// appends.
size_t InsertPosition(int32_t index, size_t count)
{
    const uint32_t position = static_cast<uint32_t>(index) + 1;
    return position < count ? position : count;
}

PDFObjectReference ParentReferenceOf(const PDFPage& leaf)
{
    if (const PDFObjectReference* parent = leaf.GetParentReference())
        return *parent;
    return leaf.GetParentNode() ? leaf.GetParentNode()->GetReference() : PDFObjectReference(0, 0);
}

} // namespace

int32_t InsertPageContext::GetProgress() const
{
    return static_cast<int32_t>(std::lround(progress));
}

void PageList::ConnectPagesChanged(std::function<void()> slot)
{
    CriticalSectionLock lock(&pageListLock_);
    pagesChangedSlots_.push_back(std::move(slot));
}

void PageList::FirePagesChanged()
{
    for (const auto& slot : pagesChangedSlots_)
        slot();
}

// The node a page entering the list at position goes into, and the leaf it
// follows there (null: the front of the node).
static std::pair<PDFPageNode*, PDFPage*> PlaceFor(const std::vector<std::shared_ptr<Page>>& pages, size_t position,
    PDFPageTree* tree)
{
    if (pages.empty())
        return {tree ? tree->GetRoot() : nullptr, nullptr};
    if (position == 0) {
        PDFPage* first = pages.front()->GetPageObject();
        return {first->GetParentNode(), nullptr};
    }
    PDFPage* before = pages[position - 1]->GetPageObject();
    return {before->GetParentNode(), before};
}

void PageList::InsertLeaf(std::unique_ptr<PDFPageTreeElement> leaf, int32_t index)
{
    const size_t position = InsertPosition(index, pages_.size());
    auto [node, after] = PlaceFor(pages_.Get(), position, pageTree_.get());
    if (!node)
        CORE_THROW(CPages_Tree_Element_Exception, ECE_PageTreeEditFailed, "No page tree node");
    // The leaf is written again on the next save, so that its /Parent names
    // the node it is in now.
    leaf->SetModified();
    node->InsertPage(after, std::move(leaf));
}

void PageList::InsertIntoList(std::shared_ptr<Page> page, int32_t index)
{
    auto& pages = pages_.Get();
    pages.insert(pages.begin() + static_cast<std::ptrdiff_t>(InsertPosition(index, pages.size())), std::move(page));
    FirePagesChanged();
}

std::shared_ptr<Page> PageList::CreatePageObject(int32_t index, const Math::Rectangle& box)
{
    BuildAllPages();
    WriteLockGuard writer(fileLock_);
    CriticalSectionLock lock(&pageListLock_);
    const size_t position = InsertPosition(index, pages_.size());
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    dictionary->Adopt("Type", new PDFObjectName("Page"));
    dictionary->Adopt("MediaBox", new PDFObjectArray(box));
    dictionary->Adopt("Resources", new PDFObjectDictionary);
    if (PDFPageNode* node = PlaceFor(pages_.Get(), position, pageTree_.get()).first)
        dictionary->Set("Parent", node->GetReference());
    std::shared_ptr<PDFObjectReference> reference = file_.AddObject(dictionary);
    InsertNewPage(*reference, index, nullptr);
    return pages_.GetPage(static_cast<int32_t>(position));
}

void PageList::InsertNewPage(const PDFObjectReference& reference, int32_t index, const InsertPageSettings* settings)
{
    BuildAllPages();
    WriteLockGuard writer(fileLock_);
    CriticalSectionLock lock(&pageListLock_);
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(file_.LoadObjByRef(reference));
    if (!dictionary)
        CORE_THROW(CPages_Tree_Element_Exception, ECE_PageTreeEditFailed, "Must be a dictionary");
    PDFPageNode* node = PlaceFor(pages_.Get(), InsertPosition(index, pages_.size()), pageTree_.get()).first;
    auto leaf = std::make_unique<PDFPage>(&file_, reference, *dictionary, node);
    // Resources the page had only by inheritance in its source become its
    // own when its new place passes down none.
    if (settings && settings->resources && !leaf->GetResources())
        leaf->SetResources(std::make_unique<CPDF_Dictionary>(settings->resources.get(), ECE_WrongObjectType,
            "Resources"));
    auto page = MakePage(leaf.get());
    InsertLeaf(std::move(leaf), index);
    InsertIntoList(std::move(page), index);
}

void PageList::InsertPageObject(int32_t index, const std::shared_ptr<Page>& page)
{
    BuildAllPages();
    WriteLockGuard writer(fileLock_);
    CriticalSectionLock lock(&pageListLock_);
    auto parked = std::find_if(detachedPages_.begin(), detachedPages_.end(),
        [&](const auto& leaf) { return page && leaf.get() == page->GetPageObject(); });
    if (parked == detachedPages_.end())
        CORE_THROW(CPages_Tree_Element_Exception, ECE_PageTreeEditFailed, "Page is not removed");
    std::unique_ptr<PDFPageTreeElement> leaf = std::move(*parked);
    detachedPages_.erase(parked);
    InsertLeaf(std::move(leaf), index);
    InsertIntoList(page, index);
}

std::shared_ptr<Page> PageList::RemovePage(int32_t index)
{
    BuildAllPages();
    WriteLockGuard writer(fileLock_);
    CriticalSectionLock lock(&pageListLock_);
    std::shared_ptr<Page> page = pages_.GetPageWithoutLoad(index);
    if (!page)
        return nullptr;
    PDFPage* leaf = page->GetPageObject();
    if (PDFPageNode* parent = leaf->GetParentNode())
        detachedPages_.push_back(parent->RemovePage(leaf));
    auto& pages = pages_.Get();
    pages.erase(pages.begin() + index);
    FirePagesChanged();
    return page;
}

void PageList::MovePage(int32_t from, int32_t to)
{
    BuildAllPages();
    WriteLockGuard writer(fileLock_);
    CriticalSectionLock lock(&pageListLock_);
    auto& pages = pages_.Get();
    if (static_cast<uint32_t>(from) >= pages.size() || from == to || (from == 0 && to == -1))
        return;
    std::shared_ptr<Page> page = pages[static_cast<size_t>(from)];
    PDFPage* leaf = page->GetPageObject();
    PDFPageNode* parent = leaf->GetParentNode();
    if (!parent)
        CORE_THROW(CPages_Tree_Element_Exception, ECE_PageTreeEditFailed, "Page is not in the tree");
    // Out of the tree and the list first; the page that was at `to` then
    // sits one place earlier when it came after the moving page.
    std::unique_ptr<PDFPageTreeElement> element = parent->RemovePage(leaf);
    pages.erase(pages.begin() + from);
    const int32_t target = to > from ? to - 1 : to;
    InsertLeaf(std::move(element), target);
    page->SetModified(true);
    InsertIntoList(page, target);
}

// --- Copying pages from another document -----------------------------------

bool PageList::InsertPages(PageList& source, int32_t index, const std::vector<int32_t>& list,
    InsertPageContext& context)
{
    std::vector<std::shared_ptr<Page>> sourcePages;
    source.BuildAllPages();
    {
        CriticalSectionLock lock(&source.pageListLock_);
        sourcePages = source.pages_.Get();
    }
    for (int32_t k : list) {
        if (static_cast<uint32_t>(k) >= sourcePages.size())
            return false;
    }

    BuildAllPages();
    WriteLockGuard writer(fileLock_);
    CriticalSectionLock lock(&pageListLock_);
    PDFPageNode* node = PlaceFor(pages_.Get(), InsertPosition(index, pages_.size()), pageTree_.get()).first;
    if (!node)
        return false;
    const PDFObjectReference parent = node->GetReference();
    // Pages that are not copied: references to them (links, destinations,
    // /P of annotations) point to one null object.
    std::shared_ptr<PDFObjectReference> placeholder = file_.AddObject(std::make_shared<PDFObjectNull>());
    const std::set<int32_t> listed(list.begin(), list.end());
    ReferenceMap map;
    auto fillMap = [&] {
        map.clear();
        for (size_t i = 0; i < sourcePages.size(); ++i) {
            const PDFPage& leaf = *sourcePages[i]->GetPageObject();
            if (!listed.count(static_cast<int32_t>(i)))
                map[std::make_shared<PDFObjectReference>(leaf.GetReference())] = placeholder;
        }
        // The copies' /Parent points into this document's tree instead of
        // copying the source's.
        for (int32_t k : list) {
            const PDFPage& leaf = *sourcePages[static_cast<size_t>(k)]->GetPageObject();
            map[std::make_shared<PDFObjectReference>(ParentReferenceOf(leaf))] =
                std::make_shared<PDFObjectReference>(parent);
        }
    };
    fillMap();

    std::set<int32_t> copied;
    for (int32_t k : list) {
        // A page listed twice gives two independent copies.
        if (!copied.insert(k).second) {
            copied = {k};
            fillMap();
        }
        const PDFPage& leaf = *sourcePages[static_cast<size_t>(k)]->GetPageObject();
        std::shared_ptr<PDFObjectReference> copy = CloneExternalObject(source, leaf.GetReference(), map);
        auto* dictionary = PDFObjectCast<PDFObjectDictionary>(file_.LoadObjByRef(*copy));
        if (dictionary)
            CopyEffectiveAttributes(source, leaf, *dictionary, map);
        context.progress += context.step;
        // Form fields of the copied widgets join this document's form once
        // the interactive form is part of the document.
        InsertNewPage(*copy, index, nullptr);
        ++index;
    }
    context.progress = 100;
    context.finished = true;
    return true;
}

void PageList::CopyEffectiveAttributes(PageList& source, const PDFPage& leaf, PDFObjectDictionary& copy,
    ReferenceMap& map)
{
    // What the page inherited in its source becomes its own, so that it
    // looks the same under a node that passes down other values or none.
    if (!copy.Get("MediaBox"))
        copy.Adopt("MediaBox", new PDFObjectArray(leaf.GetMediaBox()));
    if (!copy.Get("CropBox") && !SameCoordinates(leaf.GetCropBox(), leaf.GetMediaBox()))
        copy.Adopt("CropBox", new PDFObjectArray(leaf.GetCropBox()));
    if (!copy.Get("Rotate"))
        copy.Adopt("Rotate", new PDFObjectInt(leaf.GetRotate()));
    if (!copy.Get("Resources")) {
        const CPDF_Dictionary* resources = leaf.GetResources();
        std::shared_ptr<PDFObject> inherited = resources ? resources->Save() : nullptr;
        if (inherited)
            copy.Put("Resources", RemapReferences(source, *inherited, map));
        else
            copy.Adopt("Resources", new PDFObjectDictionary);
    }
}

std::shared_ptr<PDFObjectReference> PageList::CloneExternalObject(PageList& source, const PDFObjectReference& reference,
    ReferenceMap& map)
{
    auto key = std::make_shared<PDFObjectReference>(reference);
    if (auto found = map.find(key); found != map.end())
        return found->second;
    PDFObject* object = source.file_.LoadObjByRef(reference);
    if (object->Is(EPOT_Stream))
        return CloneStream(source, reference, map);
    // Mapped before its insides are copied, so that a cycle ends here.
    std::shared_ptr<PDFObjectReference> copy = file_.AddObject(std::make_shared<PDFObjectNull>());
    map[key] = copy;
    if (object->Is(EPOT_Reference))
        CORE_THROW(CObjects_Exception, ECE_WrongObjectType, "Reference to reference");
    std::shared_ptr<PDFObject> value(RemapReferences(source, *object, map).release());
    file_.UpdateObject(static_cast<int32_t>(copy->GetNumber()), value);
    return copy;
}

std::unique_ptr<PDFObject> PageList::RemapReferences(PageList& source, const PDFObject& object, ReferenceMap& map)
{
    if (auto* reference = PDFObjectCast<PDFObjectReference>(&object))
        return std::make_unique<PDFObjectReference>(*CloneExternalObject(source, *reference, map));
    if (auto* array = PDFObjectCast<PDFObjectArray>(&object)) {
        auto out = std::make_unique<PDFObjectArray>();
        for (size_t i = 0; i < array->GetCount(); ++i)
            out->Adopt(RemapReferences(source, *array->Get(i), map));
        return out;
    }
    if (auto* dictionary = PDFObjectCast<PDFObjectDictionary>(&object)) {
        auto out = std::make_unique<PDFObjectDictionary>();
        for (const auto& [key, value] : dictionary->GetEntries())
            out->Put(key, RemapReferences(source, *value, map));
        return out;
    }
    return std::unique_ptr<PDFObject>(object.Clone());
}

std::shared_ptr<PDFObjectReference> PageList::CloneStream(PageList& source, const PDFObjectReference& reference,
    ReferenceMap& map)
{
    auto key = std::make_shared<PDFObjectReference>(reference);
    auto* stream = PDFObjectCast<PDFObjectStream>(source.file_.LoadObjByRef(reference));
    const bool inMemory = stream->GetLoadState() == ESLS_Decrypted || stream->GetLoadState() == ESLS_Decoded;
    if (!inMemory && !source.file_.Decrypt_Stream(*stream)) {
        std::shared_ptr<PDFObjectReference> none = file_.AddObject(std::make_shared<PDFObjectNull>());
        map[key] = none;
        return none;
    }
    std::shared_ptr<PDFObjectReference> copy = file_.AddObject(std::make_shared<PDFObjectNull>());
    map[key] = copy;

    // The copy's dictionary: the entries that govern the bytes as the
    // source holds them (its /Length names an object of the source, so the
    // copy states its length itself), then every other entry.
    PDFObjectDictionary dictionary;
    dictionary.Adopt("Length", new PDFObjectInt(stream->GetDataLength()));
    const std::pair<const char*, const PDFObject*> governing[] = {{"Filter", stream->GetFilterName()},
        {"Filter", stream->GetFilterArray()}, {"Filter", stream->GetFilterReference()},
        {"DecodeParms", stream->GetDecodeParmsDictionary()}, {"DecodeParms", stream->GetDecodeParmsArray()},
        {"DecodeParms", stream->GetDecodeParmsReference()}, {"F", stream->GetFileSpecification()},
        {"FFilter", stream->GetFileFilterName()}, {"FFilter", stream->GetFileFilterArray()},
        {"FDecodeParms", stream->GetFileDecodeParmsDictionary()}, {"FDecodeParms", stream->GetFileDecodeParmsArray()}};
    for (const auto& [name, value] : governing) {
        if (value)
            dictionary.Put(name, RemapReferences(source, *value, map));
    }
    if (stream->GetDecodedLength() > 0)
        dictionary.Adopt("DL", new PDFObjectInt(stream->GetDecodedLength()));
    for (const auto& [name, value] : stream->GetEntries())
        dictionary.Put(name, RemapReferences(source, *value, map));

    auto out = std::make_shared<PDFObjectStream>(dictionary);
    out->SetData(stream->GetData(), stream->GetDataLength());
    out->SetLoadState(stream->GetLoadState());
    out->SetMemoryResident(true);
    if (!inMemory && !stream->IsMemoryResident())
        stream->FreeData();
    file_.UpdateObject(static_cast<int32_t>(copy->GetNumber()), out);
    return copy;
}

} // namespace Core
