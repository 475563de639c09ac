// The "FileSystemService" service: its first entry hands out the default file
// system, the local files of the machine, whose first entry names its kind
// with the atom of "Default" (the only kind the document model opens and
// saves through).
#include <service-common/FileSystemSlots.h>
#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

#include <atom/atom.h>

namespace services {
namespace {

class DefaultFileSystemImpl {
public:
    int32_t GetKind(int32_t* kind)
    {
        if (kind == nullptr) {
            return SO_BAD_PARAMETER;
        }
        static const int32_t defaultAtom = [] {
            int32_t atom = -1;
            SLGetAtomFromString("Default", &atom);
            return atom;
        }();
        *kind = defaultAtom;
        return SO_OK;
    }
};

using DefaultFileSystemObject =
    SODetails::ServiceObjectCppTheConcrete<file_system_slots::file_system::Interface<DefaultFileSystemImpl>,
        DefaultFileSystemImpl>;

class FileSystemServiceImpl {
public:
    int32_t GetDefaultFileSystem(ServiceObject** fileSystem)
    {
        if (fileSystem == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *fileSystem = DefaultFileSystemObject::Create().Detach();
        return SO_OK;
    }
};

using FileSystemServiceObject =
    SODetails::ServiceObjectCppTheConcrete<file_system_slots::service::Interface<FileSystemServiceImpl>,
        FileSystemServiceImpl>;

} // namespace
} // namespace services

SO_REGISTER_SERVICE("FileSystemService", services::FileSystemServiceObject);
