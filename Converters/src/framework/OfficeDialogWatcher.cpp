#include "converter/OfficeDialogWatcher.h"

#include "base/CoreStrings.h"

#include <dlfcn.h>

namespace Converter {

DllModule::~DllModule()
{
    Free();
}

void DllModule::Free()
{
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
}

bool DllModule::Load(const std::u16string& fileName)
{
    Free();
    handle_ = dlopen(Core::WStringToUtf8(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        return false;
    fileName_ = fileName;
    return true;
}

void* DllModule::GetEntry(const char* name) const
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}

OfficeDialogWatcher::OfficeDialogWatcher()
    : processName_(u"winword.exe"),
      dialogClasses_{u"#32770", u"NUIDialog", u"bosa_sdm_msword", u"bosa_sdm_Microsoft Office Word 12.0",
          u"bosa_sdm_Microsoft Office Word 11.0"}
{
}

void OfficeDialogWatcher::CheckDialogs(uintptr_t, OfficeDialogCallback)
{
    // There are no top-level windows of these classes to find: the pass
    // over them ends at once and nothing is reported.
}

bool OfficeDialogWatcher::IsWatchedProcessWindow(WindowHandle)
{
    // The process list comes from the terminal-services library, which is
    // absent here; an empty list holds no window's process.
    const WtsApi32Dll library;
    return false;
}

} // namespace Converter
