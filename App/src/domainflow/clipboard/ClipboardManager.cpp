/*
 * Puts text and pictures on the system clipboard through one manager that lives in process-wide
 * singleton storage. Instance finds or creates the manager, and LazyInit connects it to the
 * clipboard service when it is first needed. The static calls run both before they touch the
 * clipboard, but do not open it; a ClipboardScope opens it when made and closes it when it ends,
 * so puts belong inside one.
 */
#include "ClipboardManager.h"

#include "common/Support.h"

#include <support-proxy/WinServicesSlots.h>

#include <service-common/EntryCall.h>
#include <service-common/ProcessSingleton.h>
#include <service-common/ServiceObjectException.h>
#include <support-proxy/GraphicsCalls.h>

#include <atomic>
#include <new>
#include <stdexcept>

namespace domainflow {
namespace {

using SODetails::BasicServiceObjectPtr;

// "CLIP".
constexpr int32_t kStaticDataId = 0x50494C43;

// Null until Instance first succeeds, and again after ForgetManager has run.
std::atomic<ClipboardManager*> g_instance{nullptr};

void SL_STDCALL CreateManager(void* data)
{
    // Builds the manager in the block the storage provides, whose size Instance passed along, so
    // it must not be deleted.
    new (data) ClipboardManager();
}

// Atom's storage frees the block at process clean-up; the module only
// forgets its cached pointer. The manager's references are left as they are:
// the modules that made them may be gone by then.
void SL_STDCALL ForgetManager(void*)
{
    g_instance.store(nullptr);
}

// Returns the pointer as it is, without a null test. Its callers run LazyInit first, which fills
// clipboard_ or throws.
ServiceObject* Checked(const BasicServiceObjectPtr& object)
{
    return object.get();
}

} // namespace

ClipboardManager& ClipboardManager::Instance()
{
    // A nonzero answer means the storage is unavailable. This comes before the cache, so a cached
    // pointer is not handed out in that state.
    if (IsSingletonStaticDataStorageAvailable() != 0) {
        throw std::runtime_error("Fail to get atom singleton instance! Is is already destroyed!");
    }
    if (ClipboardManager* cached = g_instance.load()) {
        return *cached;
    }
    void* data = SODetails::AcquireSingletonStaticData(kStaticDataId, static_cast<int32_t>(sizeof(ClipboardManager)),
        &CreateManager, &ForgetManager);
    auto* manager = static_cast<ClipboardManager*>(data);
    if (manager == nullptr) {
        throw std::runtime_error("Fail to get atom singleton instance!");
    }
    g_instance.exchange(manager);
    return *manager;
}

// clipboard_ is set only once the service has given a clipboard, so a call that fails before then
// leaves it empty and the next one tries again.
void ClipboardManager::LazyInit()
{
    if (clipboard_) {
        return;
    }
    BasicServiceObjectPtr services = Query(slwin::kServiceName);
    if (!services) {
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "ClipboardManager::LazyInit", __FILE__,
            __LINE__);
    }
    BasicServiceObjectPtr clipboard;
    SODetails::CheckCallResult(services.get(), slwin::GetClipboard(services.get(), clipboard.Receive()));
    if (!clipboard) {
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "ClipboardManager::LazyInit", __FILE__,
            __LINE__);
    }
    clipboard_ = std::move(clipboard);
    // The callback captures this, which works because the manager stays at its place in the
    // storage.
    SOEvent::AddTo(subscriptions_,
        SOEvent::EventSubscription<slwin::clipboard::kOnUpdated>::Subscribe(clipboard_.get(), [this] { Updated(); }));
}

bool ClipboardManager::Open()
{
    // Outside the try, so a missing service still reaches the caller; only a clipboard that will
    // not open is logged and answered with false.
    LazyInit();
    try {
        SODetails::CheckCallResult(clipboard_.get(), slwin::clipboard::Open(clipboard_.get()));
    } catch (const ServiceObjectException& error) {
        // The puts go ahead on a clipboard that would not open; the failure
        // is the log's.
        LogFailure(error);
        return false;
    }
    return true;
}

// Does not connect: if the clipboard was never obtained, there is nothing to close.
void ClipboardManager::Close()
{
    if (clipboard_) {
        SODetails::CheckCallResult(clipboard_.get(), slwin::clipboard::Close(clipboard_.get()));
    }
}

void ClipboardManager::Empty()
{
    ClipboardManager& manager = Instance();
    manager.LazyInit();
    ServiceObject* clipboard = Checked(manager.clipboard_);
    SODetails::CheckCallResult(clipboard, slwin::clipboard::Empty(clipboard));
}

void ClipboardManager::PutUnicodeText(const std::u16string& text)
{
    ClipboardManager& manager = Instance();
    manager.LazyInit();
    // Empty text leaves the clipboard's content alone, but a missing service has already thrown
    // above.
    if (text.empty()) {
        return;
    }
    ServiceObject* clipboard = Checked(manager.clipboard_);
    const std::optional<int32_t> result = SODetails::CallEntryIfPresent<slwin::clipboard::CopyUnicodeTextFn>(clipboard,
        slwin::clipboard::kCopyUnicodeText, text.c_str(), static_cast<uint32_t>(text.size()));
    if (result && *result == SO_OK) {
        return;
    }
    // A failure status goes to CheckCallResult. What remains, a success code other than SO_OK or a
    // missing entry, is thrown below, with SO_SUCCESS_1 standing for the missing entry.
    if (result && !SODetails::IsSuccessStatus(*result)) {
        SODetails::CheckCallResult(clipboard, *result);
    }
    const int32_t code = result ? *result : SO_SUCCESS_1;
    throw ServiceObjectException(code, u"Call SLClipboard.CopyUnicodeText failed.", "ClipboardManager::PutUnicodeText",
        __FILE__, __LINE__);
}

void ClipboardManager::PutBitmap(ServiceObject* bitmapObject)
{
    // Takes over the caller's reference before anything can throw.
    BasicServiceObjectPtr bitmap(bitmapObject);
    ClipboardManager& manager = Instance();
    manager.LazyInit();
    BasicServiceObjectPtr graphics = Query("GraphicsService");
    if (!graphics) {
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "ClipboardManager::PutBitmap", __FILE__,
            __LINE__);
    }
    // The graphics service's ARGB copy stands in for the device bitmap: the
    // clipboard owns it once it is put. A copy that cannot be made puts
    // nothing; the source is released on every path.
    BasicServiceObjectPtr copy;
    const int32_t made = graphics_calls::service::CopyBitmapArgb(graphics.get(), bitmap.get(), copy.Receive());
    if (made != SO_OK || !copy) {
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"The picture could not be copied.",
            "ClipboardManager::PutBitmap", __FILE__, __LINE__);
    }
    ServiceObject* clipboard = Checked(manager.clipboard_);
    ServiceObject* handed = copy.get();
    const std::optional<int32_t> result =
        SODetails::CallEntryIfPresent<slwin::clipboard::SetBitmapFn>(clipboard, slwin::clipboard::kSetBitmap, handed);
    // Ownership passes to the clipboard on SO_OK alone; otherwise copy still holds the bitmap and
    // releases it on leaving.
    if (result && *result == SO_OK) {
        copy.Detach();
        return;
    }
    if (result) {
        SODetails::CheckCallResult(clipboard, *result);
    }
}

ClipboardScope::ClipboardScope()
{
    // The answer is ignored, so a clipboard that will not open does not stop the scope. If this
    // throws, the destructor does not run.
    ClipboardManager::Instance().Open();
}

ClipboardScope::~ClipboardScope()
{
    // An exception leaving a destructor would end the program, so failures of Instance and Close
    // are caught here.
    try {
        ClipboardManager::Instance().Close();
    } catch (const ServiceObjectException& error) {
        LogFailure(error);
    } catch (const std::exception&) {
        // The storage went while the scope was open: nothing left to close.
    }
}

} // namespace domainflow
