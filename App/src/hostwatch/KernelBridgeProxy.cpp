/*
 * Asks the background service to switch both previewers on or off for the current session. The
 * flag and the session id go into a record, which is sent as text over a client that lives for
 * this one call. A transport exception and a refusal by the service both end in Fail, which logs
 * the text and throws ServiceObjectException.
 */
#include <hostwatch/KernelBridgeProxy.h>

#include <hostwatch/PreviewerSwitcherContext.h>
#include <service-common/ServiceObjectException.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LoggerClient.h>
#include <win/WinException.h>

#include <unistd.h>

#include <cstdio>

namespace {

constexpr char kPosition[] = "void __cdecl KernelBridgeProxy::SwitchPreviewers(bool)";

[[noreturn]] void Fail(const std::string& text)
{
    LoggerClient::Instance().LogNarrow(text, LoggerClient::kFailure, __FILE__, __LINE__, kPosition);
    throw ServiceObjectException(KernelBridgeProxy::kBridgeFailed, Charsetkit::Utf8ToUtf16(text),
        "KernelBridgeProxy::SwitchPreviewers", __FILE__, __LINE__);
}

} // namespace

void KernelBridgeProxy::SwitchPreviewers(bool enable)
{
    Hostwatch::PreviewerSwitcherContext record;
    record.IE = enable;
    record.Outlook = enable;
    record.SessionIdContext.SessionId = Hostwatch::ProcessSessionId(static_cast<int>(::getpid()));
    const std::u16string text = Hostwatch::WritePreviewerRecord(record);
    int32_t hr = 0;
    try {
        Hostwatch::KernelBridgeClient bridge(options_);
        hr = bridge.SwitchPreviewers(text);
    } catch (const WinCommon::Exception& error) {
        Fail(error.Message());
    }
    // Only negative codes are failures. The cast prints the bit pattern: -2147467263 appears as
    // 0x80004001.
    if (hr < 0) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        Fail(std::string("The background service refused the previewer switch: ") + code);
    }
}
