// Converter::OfficeDialogWatcher: looks for modal dialogs that the Office
// application opens while a result is saved through it, and tells the host
// of each through the Office dialog callback. This system has no desktop
// windows and no Office process to watch: the watcher is built with the
// application's process name and dialog classes, and a check finds nothing.
#pragma once

#include "converter/ConvertParameters.h"

#include <cstdint>
#include <set>
#include <string>

namespace Converter {

// A library loaded at run time; freed when the object goes.
class DllModule {
public:
    DllModule() = default;
    virtual ~DllModule();
    DllModule(const DllModule&) = delete;
    DllModule& operator=(const DllModule&) = delete;

    // Frees a library loaded before, then loads this one; false (and no
    // library held) when it cannot be loaded.
    bool Load(const std::u16string& fileName);
    bool IsLoaded() const { return handle_ != nullptr; }
    // The address of an entry of the loaded library; null when missing.
    void* GetEntry(const char* name) const;

private:
    void Free();

    std::u16string fileName_;
    void* handle_ = nullptr;
};

// The terminal-services library, which lists the processes of a session.
class WtsApi32Dll : public DllModule {
public:
    WtsApi32Dll() { Load(u"wtsapi32.dll"); }
};

// A top-level window of the desktop.
using WindowHandle = uintptr_t;

class OfficeDialogWatcher {
public:
    OfficeDialogWatcher();

    // Reports each dialog of the watched application to the callback, until
    // a pass finds none. Without desktop windows here it returns at once.
    void CheckDialogs(uintptr_t callerValue, OfficeDialogCallback callback);
    // Whether the window belongs to a running process of the application;
    // no window does here.
    bool IsWatchedProcessWindow(WindowHandle window);

    const std::u16string& GetProcessName() const { return processName_; }
    const std::set<std::u16string>& GetDialogClasses() const { return dialogClasses_; }

private:
    std::u16string processName_;
    std::set<std::u16string> dialogClasses_;
};

} // namespace Converter
