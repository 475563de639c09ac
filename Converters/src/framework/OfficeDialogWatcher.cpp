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
    if (m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
}

bool DllModule::Load(const std::u16string& fileName)
{
    Free();
    m_handle = dlopen(Core::WStringToUtf8(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        return false;
    m_fileName = fileName;
    return true;
}

void* DllModule::GetEntry(const char* name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

OfficeDialogWatcher::OfficeDialogWatcher()
    : m_processName(u"winword.exe"),
      m_dialogClasses{u"#32770", u"NUIDialog", u"bosa_sdm_msword", u"bosa_sdm_Microsoft Office Word 12.0",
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
