// The entries of "Installer", the client of the outside installer program:
// X(slot, Name, kind, (parameters after the object)). Modules are named by
// the atoms of their names.
#pragma once
#include <service-common/SlotLists.h>

#include <cstdint>

#define INSTALLER_SLOTS(X)                                                                                             \
    X(0, GetInstallationStatus, ENTRY, (int32_t module, int32_t * status))                                             \
    X(1, InstallModule, ENTRY, (int32_t module))                                                                       \
    X(2, InstallModules, ENTRY, (const int32_t* modules, uint32_t count))                                              \
    X(3, Update, ENTRY, ())

namespace InstallerApi {
SO_DECLARE_SLOTS("Installer", INSTALLER_SLOTS)
} // namespace InstallerApi
