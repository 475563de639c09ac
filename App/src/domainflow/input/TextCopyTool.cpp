// The "TextCopy" tool: works on a text selection made before it (handed to
// Initialize as the view's shared `CharRange`), copies its characters to the
// clipboard on command 0 when the document allows copying, offers the "Text"
// context menu on a secondary click inside the view's selection and ends on
// a secondary press outside it. It presents itself as "TextSelect".
#include "clipboard/ClipboardManager.h"
#include "InputToolObjects.h"

#include "common/AutoRegistration.h"
#include "common/Support.h"

#include <bl/details/CharRange.h>
#include <bl/details/Controllers.h>
#include <bl/details/Selections.h>
#include <docgraph-proxy/ProxyTables.h>

#include <service-common/ServiceObjectImpl.h>

#include <string>

namespace domainflow {
namespace {

using BLText::CharRangePtr;
using SODetails::BasicServiceObjectPtr;
namespace View = BLDocumentViewApi;

// The object and operation under which a document answers whether its
// content may be copied.
constexpr uint32_t kPermissionObject = 3;
constexpr uint32_t kPermissionCopy = 6;

class TextCopyInputHandler {
public:
    int32_t Initialize(ServiceObject* view, void* context)
    {
        if (view == nullptr || context == nullptr) {
            return SO_BAD_PARAMETER;
        }
        view_ = view;
        range_ = *static_cast<CharRangePtr*>(context);
        if (!range_) {
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "TextCopyInputHandler::Initialize",
                __FILE__, __LINE__);
        }
        return SO_OK;
    }
    int32_t Terminate()
    {
        view_ = nullptr;
        return SO_OK;
    }
    int32_t GetToolName(int32_t* out) { return AnswerToolName(out, "TextSelect"); }
    int32_t IsFinished(uint8_t* out) { return AnswerFinished(out, finished_); }
    int32_t Removed(ServiceObject*) { return SO_SUCCESS_1; }
    int32_t RestoreSelection() { return SO_SUCCESS_1; }
    int32_t FocusAnnot(uint32_t, PDAnnot, uint8_t*) { return SO_SUCCESS_1; }

    int32_t HandleEvent(const BLInputEvent* event, uint8_t* handled)
    {
        if (event == nullptr || handled == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *handled = 0;
        if (view_ == nullptr) {
            return SO_OK;
        }
        const SL::PointI point{event->x, event->y};
        if (event->kind == kBLInputCommand && event->code == 0) {
            Copy();
            *handled = 1;
        } else if (event->kind == kBLInputButtonDown && event->code == 1) {
            if (Inside(point)) {
                *handled = 1;
            } else {
                finished_ = true;
            }
        } else if (event->kind == kBLInputButtonUp && event->code == 1) {
            if (Inside(point)) {
                SODetails::CheckCallResult(view_, View::ShowContextMenu(view_, AtomOf("Text"), &point, 1));
                *handled = 1;
            }
        }
        return SO_OK;
    }

private:
    // Whether the point lies in the view's current selection.
    bool Inside(const SL::PointI& point)
    {
        int32_t page = -1;
        SODetails::CheckCallResult(view_, View::GetPageAtPoint(view_, &point, &page));
        if (page < 0) {
            return false;
        }
        BasicServiceObjectPtr selection;
        SODetails::CheckCallResult(view_, View::GetSelection(view_, selection.Receive()));
        if (!selection) {
            return false;
        }
        SL::PointF at{0, 0};
        SODetails::CheckCallResult(view_, View::DeviceToPagePoint(view_, static_cast<uint32_t>(page), &point, &at));
        const float pagePoint[2] = {at.x, at.y};
        uint8_t hit = 0;
        SODetails::CheckCallResult(selection.get(), BLSelectionApi::HitTest(selection.get(), page, pagePoint, &hit));
        return hit != 0;
    }

    void Copy()
    {
        uint8_t allowed = 0;
        {
            BasicServiceObjectPtr view = BasicServiceObjectPtr::Share(view_);
            SODetails::CheckCallResult(view.get(),
                View::RequestPermission(view.get(), kPermissionObject, kPermissionCopy, 1, &allowed));
        }
        if (allowed == 0) {
            return;
        }
        // The text is built before the clipboard is opened, so a failing
        // walk leaves the clipboard as it was.
        ZURA::CharIterator first = ZURA::CharIteratorFactory::CloneDescriptor(range_->begin);
        ZURA::CharIterator second = ZURA::CharIteratorFactory::CloneDescriptor(range_->end);
        if (!(first < second) && !(first == second)) {
            std::swap(first, second);
        }
        std::u16string text;
        if (!first.IsEmpty() && !second.IsEmpty()) {
            // One glyph at a time, each with all the letters of its text.
            for (ZURA::CharIterator at = ZURA::CharIteratorFactory::CloneDescriptor(first); !(at == second); ++at) {
                text += at.GetText();
            }
        }
        ClipboardScope scope;
        ClipboardManager::Empty();
        ClipboardManager::PutUnicodeText(text);
    }

    ServiceObject* view_ = nullptr;
    bool finished_ = false;
    CharRangePtr range_;
};

using TextCopyObject = InputHandlerObject<TextCopyInputHandler>;

using TextCopyFactoryObject = InputHandlerFactoryObject<TextCopyInputHandler>;

} // namespace

AutoRegistration g_textCopyTool{&InputHandlerList, "TextCopy", TextCopyFactoryObject::Create()};

} // namespace domainflow
