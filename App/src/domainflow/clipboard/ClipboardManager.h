// The process's one clipboard manager, kept in atom's singleton storage under
// "CLIP" and shared by every module that uses it: it forwards text and
// pictures to "SLWinServices"'s clipboard object.
#pragma once
#include <boost/signals2/signal.hpp>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/EventSubscription.h>

#include <string>

namespace domainflow {

class ClipboardManager {
public:
    // Fired on every OnUpdated of the clipboard object.
    boost::signals2::signal<void()> Updated;

    // The shared instance; std::runtime_error once atom's storage is gone.
    static ClipboardManager& Instance();

    static void Empty();
    static void PutUnicodeText(const std::u16string& text);
    // Puts an ARGB copy of `bitmap` made by "GraphicsService"; takes over the
    // caller's reference on `bitmap`.
    static void PutBitmap(ServiceObject* bitmap);

    bool Open();
    void Close();

private:
    void LazyInit();

    SODetails::BasicServiceObjectPtr clipboard_;
    SOEvent::SubscriptionSet subscriptions_;
};

// Opens the clipboard for the scope's lifetime.
class ClipboardScope {
public:
    ClipboardScope();
    ~ClipboardScope();
    ClipboardScope(const ClipboardScope&) = delete;
    ClipboardScope& operator=(const ClipboardScope&) = delete;
};

} // namespace domainflow
