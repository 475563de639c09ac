// The previewer switch's client of the kernel bridge: one request for the
// caller's own login session, both previewers on or both off.
#pragma once
#include <hostwatch/KernelBridge.h>

#include <cstdint>

class KernelBridgeProxy {
public:
    // 0x90001: the background service cannot be reached or started, or it
    // refused the request.
    static constexpr int32_t kBridgeFailed = 0x90001;

    KernelBridgeProxy() = default;
    explicit KernelBridgeProxy(Hostwatch::KernelBridgeClient::Options options) : options_(std::move(options)) {}

    // Raises ServiceObjectException kBridgeFailed with the failure's text
    // (logged at level 1 first).
    void SwitchPreviewers(bool enable);

private:
    Hostwatch::KernelBridgeClient::Options options_;
};
