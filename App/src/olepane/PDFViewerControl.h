// The viewer control's core, for a Linux host that loads olepane by path:
// Create (the window-creation step), OpenDocument, Resize,
// TranslateAccelerator and Destroy. The control joins the process's viewer
// application, makes its main frame through the "UIMainFrameFactoryAx"
// factory on its own thread and hands open requests to the frame's model.
#pragma once
#include "PDFViewerApp.h"

#include <olepane/ViewerControl.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Olepane {

// The control's results are those of the host's interface.
using OlepaneApi::HRESULT;
using OlepaneApi::kE_FAIL;
using OlepaneApi::kE_INVALIDARG;
using OlepaneApi::kE_UNEXPECTED;
using OlepaneApi::kS_FALSE;
using OlepaneApi::kS_OK;
inline constexpr HRESULT kOpenRefused = OlepaneApi::kE_OPEN_REFUSED;

// A pending path longer than this is refused rather than cut: a cut path
// names another file.
inline constexpr size_t kMaxPendingPath = 8192;

// The record the model's open entry takes.
struct MainFrameOpenRequest {
    std::u16string path; // whole, never cut
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
    std::u16string text;
};

// The main frame's model.
class MainFrameModel {
public:
    virtual ~MainFrameModel() = default;
    virtual void FrameWindowKnown() = 0;                     // entry 0
    virtual uint32_t FrameWindow() = 0;                      // entries 8 and 18
    virtual std::shared_ptr<SplashModel> Splash() = 0;       // entry 9 "UISplashModel"
    virtual int32_t Open(const MainFrameOpenRequest& r) = 0; // entry 15; 0 accepted
    virtual void Resize(int32_t width, int32_t height) = 0;
    virtual void Close() = 0; // WM_CLOSE to the frame window
};

// "UIMainFrameFactoryAx": makes a root frame (PushParam "UIMainFrameMode",
// Initialize with the parent and thread, GetModel).
class MainFrameFactory {
public:
    virtual ~MainFrameFactory() = default;
    // Null: no frame. Throws std::runtime_error for the factory's failures.
    virtual std::unique_ptr<MainFrameModel> CreateFrame(uint32_t mode, uint32_t parent, uint32_t thread) = 0;
};

// The engine's accelerator entry; null when there is no "UIEngine".
class AcceleratorEngine {
public:
    virtual ~AcceleratorEngine() = default;
    // Status 0 with `handled` set when the engine took the message.
    virtual int32_t TranslateMessage(uint32_t message, bool& handled) = 0;
};

class PDFViewerControl {
public:
    PDFViewerControl(PDFViewerApp& app, MainFrameFactory* factory, AcceleratorEngine* engine,
        std::function<void(int, const std::string&)> log);
    ~PDFViewerControl();

    // The window-creation step: joins (or starts) the application and makes
    // the frame. False with `error` set when the control stays empty.
    bool Create(uint32_t parent, std::string& error);
    HRESULT OpenDocument(const std::u16string* path);
    void Resize(int32_t width, int32_t height);
    HRESULT TranslateAccelerator(const uint32_t* message);
    void Destroy();

    bool ready() const { return ready_; }
    uint32_t mode() const { return mode_; }
    uint32_t frameWindow() const { return frameWindow_; }

private:
    void Log(int level, const std::string& line) const;

    PDFViewerApp& app_;
    MainFrameFactory* factory_;
    AcceleratorEngine* engine_;
    std::function<void(int, const std::string&)> log_;
    std::recursive_mutex lock_;
    bool ready_ = false;
    bool created_ = false;
    uint32_t mode_ = 0;
    std::weak_ptr<SplashModel> splash_;
    std::unique_ptr<MainFrameModel> model_;
    uint32_t frameWindow_ = 0;
    std::u16string pending_;
};

// The unloading rule: no module lock and no live control window, then the
// application is stopped and cleaned up first. S_OK or S_FALSE.
HRESULT CanUnloadNow(PDFViewerApp& app, int32_t moduleLocks);

} // namespace Olepane
