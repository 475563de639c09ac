// The start page's root frame: Initialize makes the view (which makes the
// engine window and loads the page) and then publishes the running start
// page to other processes.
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

// Hands the module's archive to a resource registry once per module; later
// calls do nothing. False when the archive could not be read.
bool RegisterResources(uiengine::ResourceRegistry& engine);

// What the frame finds around it: the engine, the services it asks and the
// publication of the instance.
struct FrameEnvironment {
    // "UIEngine"; null when there is none.
    ServiceObject* engine = nullptr;
    // Registers the module's archive with the engine (before the window).
    std::function<void(ServiceObject* engine)> registerResources;
    // Null: no "Brand" service.
    const BrandTexts* brand = nullptr;
    Translator translate;
    // The saved "View" / "Position" value, when one exists.
    std::optional<std::u16string> savedPosition;
    TypedValue::Record<bool>* showAtStart = nullptr;
    LogFn log;
    // Writes the record of the window and sets the started flag; throws
    // WinCommon::Exception when the kernel objects cannot be had.
    std::function<void(const std::u16string& instanceName, uint32_t window)> publish;
    uint32_t sessionId = 0;
    // The frame's own record, which the view lets the engine find.
    ServiceObject* frameObject = nullptr;
};

// The instance name of the start page in this session.
std::u16string GettingStartedInstanceName(const std::u16string& product, uint32_t sessionId);

class GettingStartedFrame {
public:
    explicit GettingStartedFrame(FrameEnvironment env) : env_(std::move(env)) {}

    // 0 done, 3 no context, 8 already initialised, 2 no Brand, 1 no
    // product name; the view's error when it cannot be made.
    int32_t Initialize(const void* context);
    int32_t Show();
    int32_t Close();
    int32_t GetWindowHandle(uint32_t* out) const;
    // The engine window with a reference added.
    int32_t GetUIWndPtr(ServiceObject** out) const;

    GettingStartedView* view() const { return view_.get(); }

private:
    void Log(int level, const std::string& line) const;

    FrameEnvironment env_;
    std::unique_ptr<GettingStartedView> view_;
};

} // namespace Welcomepane
