// The start page's root frame: Initialize makes the view (the window, the
// page from the module's archive, translation, brand texts, title and the
// page handler) and then publishes the running start page to other
// processes.
#pragma once
#include "GettingStartedHandler.h"
#include "GettingStartedPlacement.h"
#include "GettingStartedView.h"

#include <ui/engine/ResourceArchive.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Welcomepane {

inline constexpr const char* kPagePath = "getting-started/getting-started.htm";
inline constexpr int32_t kAlreadyInitialized = 8;

// The module's resource archive, made at build time.
extern const unsigned char kResourceArchive[];
extern const size_t kResourceArchiveSize;

// Hands the module's archive to the engine once per module; later calls do
// nothing. False when the archive could not be read.
bool RegisterResources(uiengine::ResourceRegistry& engine);

// What the frame finds around it: the engine, the services it asks and the
// publication of the instance.
struct FrameEnvironment {
    uiengine::WindowSystem* windows = nullptr;
    uiengine::ResourceRegistry* resources = nullptr;
    // Null: no "Brand" service.
    const BrandTexts* brand = nullptr;
    Translator translate;
    // The saved "View" / "Position" value, when one exists.
    std::optional<std::u16string> savedPosition;
    TypedValue::Record<bool>* showAtStart = nullptr;
    // (level, line)
    std::function<void(int, const std::string&)> log;
    // Writes the record of the window and sets the started flag; throws
    // WinCommon::Exception when the kernel objects cannot be had.
    std::function<void(const std::u16string& instanceName, uint32_t window)> publish;
    uint32_t sessionId = 0;
    // True when the module's archive reached the engine through the engine's
    // own entries; the frame then does not hand it over again.
    bool resourcesRegistered = false;
};

// The instance name of the start page in this session.
std::u16string GettingStartedInstanceName(const std::u16string& product, uint32_t sessionId);

class GettingStartedFrame {
public:
    explicit GettingStartedFrame(FrameEnvironment env) : env_(std::move(env)) {}
    ~GettingStartedFrame();

    // 0 done, 3 no context, 8 already initialised, 2 no Brand, 1 no
    // product name; another code when the view cannot be made.
    int32_t Initialize(const void* context);
    int32_t Show();
    int32_t Close();
    int32_t GetWindowHandle(uint32_t* out) const;

    // Translates the page again (after a change of language).
    void Retranslate();

    uiengine::Document* page() const { return page_.get(); }
    GettingStartedHandler* handler() const { return handler_.get(); }
    uiengine::WindowHandle window() const { return window_; }

private:
    void Log(int level, const std::string& line) const;

    FrameEnvironment env_;
    std::unique_ptr<uiengine::Document> page_;
    std::unique_ptr<GettingStartedHandler> handler_;
    uiengine::WindowHandle window_ = 0;
};

} // namespace Welcomepane
