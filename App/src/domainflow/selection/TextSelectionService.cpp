// "BLTextSelectionService": text selections from two character positions,
// and named factories that set a text selection on a view; the module keeps
// "DocumentAllTextCopySelection", which selects the whole document.
#include "SelectionService.h"

#include "common/Support.h"

#include <bl/details/CharRange.h>
#include <bl/details/Document.h>
#include <bl/details/Selections.h>
#include <docgraph-proxy/ProxyTables.h>

#include <service-common/ServiceObjectImpl.h>

#include <map>

namespace domainflow {

using BLText::CharRange;
using BLText::CharRangePtr;
using BLText::OrderedEnds;
namespace {

using SODetails::BasicServiceObjectPtr;
namespace View = BLDocumentViewApi;

class DocumentAllTextCopySelectionFactory {
public:
    // SO_SUCCESS_1 tells the caller that the view has no document or the document no handle; an
    // empty document gives SO_OK. In these cases the view's selection is not touched here.
    int32_t CreateAndSetDocumentTextSelection(ServiceObject* view)
    {
        if (view == nullptr) {
            return SO_BAD_PARAMETER;
        }
        BasicServiceObjectPtr document;
        const int32_t got = View::GetDocument(view, document.Receive());
        SODetails::CheckCallResult(view, got);
        if (!document) {
            return SO_SUCCESS_1;
        }
        PDDoc handle = nullptr;
        SODetails::CheckCallResult(document.get(), BLDocumentApi::GetPDDoc(document.get(), &handle));
        if (handle == nullptr) {
            return SO_SUCCESS_1;
        }
        ZURA::CharIterator begin =
            ZURA::CharIteratorFactory::CreateBeginOrEndDoc(handle, ZP_READ(PDPageGetCharIteratorAtBeginDoc));
        ZURA::CharIterator end =
            ZURA::CharIteratorFactory::CreateBeginOrEndDoc(handle, ZP_READ(PDPageGetCharIteratorAtEndDoc));
        // Equal ends mean a document without characters. Leaving now also keeps the step back
        // below from moving the end in front of the beginning.
        if (begin == end) {
            return SO_OK;
        }
        // The run ends one position before the document's end position; with
        // this document model that position is the separator after the last
        // word, so the last character is still inside.
        end.IncOrDed(ZP_READ(PDECharIteratorDecrement));
        CharRangePtr range = std::make_shared<CharRange>(std::move(begin), std::move(end));
        // The address of the shared pointer is passed, not that of the range, because
        // TextCopySelection::Init reads a CharRangePtr through its `data`. That address is good
        // only during the call, so the receiver has to copy the pointer.
        SODetails::CheckCallResult(view, View::SetSelection(view, AtomOf("TextCopy"), static_cast<void*>(&range), 0));
        return SO_OK;
    }
};

using DocumentAllObject = SODetails::ServiceObjectCppTheConcrete<
    BLDocumentTextSelectionFactoryApi::Interface<DocumentAllTextCopySelectionFactory>,
    DocumentAllTextCopySelectionFactory>;

// The built-in factory sits in the same map as registered ones, so it is found, and can be
// unregistered, in the same way.
class BLTextSelectionServiceImpl {
public:
    BLTextSelectionServiceImpl() { factories_[AtomOf("DocumentAllTextCopySelection")] = DocumentAllObject::Create(); }

    // Makes a selection that belongs to no view yet. The two positions may come in either order,
    // since the selection orders them when it uses them.
    int32_t CreateTextSelection(ServiceObject* document, PDECharIterator first, PDECharIterator second,
        ServiceObject** out)
    {
        if (document == nullptr || first == nullptr || second == nullptr || out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        BasicServiceObjectPtr selection = CreateTextCopySelection();
        if (!selection) {
            return SO_SUCCESS_1;
        }
        // Each position is wrapped through Share and then detached into its iterator, so the range
        // holds its own references beside the caller's.
        CharRangePtr range =
            std::make_shared<CharRange>(ZURA::CharIterator(ZURA::CharIteratorWrapper::Share(first).Detach()),
                ZURA::CharIterator(ZURA::CharIteratorWrapper::Share(second).Detach()));
        // Init comes before *out is assigned, so the caller is not handed a selection that still
        // lacks its range.
        SODetails::CheckCallResult(selection.get(), BLSelectionApi::Init(selection.get(), document, &range));
        *out = selection.Detach();
        return SO_OK;
    }

    int32_t CreateAndSetDocumentTextSelection(int32_t name, ServiceObject* view)
    {
        if (name == -1 || view == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // Looked up before the view is touched, so an unknown name leaves the current selection in
        // place.
        const auto found = factories_.find(name);
        if (found == factories_.end()) {
            return SO_BAD_PARAMETER;
        }
        // The copy keeps the factory alive if clearing the selection or the factory itself leads
        // to the name being unregistered.
        BasicServiceObjectPtr factory = found->second;
        // Cleared first, so a factory that finds nothing to select, as in an empty document,
        // leaves the view without a selection.
        SODetails::CheckCallResult(view, View::ClearSelection(view));
        SODetails::CheckCallResult(factory.get(),
            BLDocumentTextSelectionFactoryApi::CreateAndSetDocumentTextSelection(factory.get(), view));
        return SO_OK;
    }

    // A taken name is refused, unlike in BLSelectionServiceImpl, where a second registration is
    // ignored with SO_OK.
    int32_t RegisterDocumentTextSelectionFactory(int32_t name, ServiceObject* factory)
    {
        if (name == -1 || factory == nullptr || factories_.count(name) != 0) {
            return SO_BAD_PARAMETER;
        }
        factories_.emplace(name, BasicServiceObjectPtr::Share(factory));
        return SO_OK;
    }

    // Removing a name that is not there also succeeds, so the call can be repeated.
    int32_t UnregisterDocumentTextSelectionFactory(int32_t name)
    {
        if (name == -1) {
            return SO_BAD_PARAMETER;
        }
        factories_.erase(name);
        return SO_OK;
    }

private:
    std::map<int32_t, BasicServiceObjectPtr> factories_;
};

using TextSelectionServiceObject =
    SODetails::ServiceObjectCppTheConcrete<BLTextSelectionServiceApi::Interface<BLTextSelectionServiceImpl>,
        BLTextSelectionServiceImpl>;
static_assert(TextSelectionServiceObject::Interface::tableSize == BLTextSelectionServiceApi::kTableSize);

} // namespace

BasicServiceObjectPtr CreateTextSelectionService()
{
    return TextSelectionServiceObject::Create();
}

} // namespace domainflow
