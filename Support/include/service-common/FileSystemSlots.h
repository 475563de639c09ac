// The entries of "FileSystemService" and of the file systems it hands out:
// X(slot, Name, kind, (parameters after the object)).
// GetDefaultFileSystem hands out the local files of the machine; a file
// system's GetKind names its kind with an atom ("Default" for the local
// files, the only kind the document model opens and saves through).
#pragma once
#include <service-common/SlotLists.h>

#include <cstdint>

#define FILE_SYSTEM_SERVICE_SLOTS(X) X(0, GetDefaultFileSystem, ENTRY, (ServiceObject * *fileSystem))
#define FILE_SYSTEM_SLOTS(X) X(0, GetKind, ENTRY, (int32_t * kind))

namespace file_system_slots {
namespace service {
SO_DECLARE_SLOTS("FileSystemService", FILE_SYSTEM_SERVICE_SLOTS)
} // namespace service
namespace file_system {
SO_DECLARE_SLOTS("FileSystem", FILE_SYSTEM_SLOTS)
} // namespace file_system
} // namespace file_system_slots
