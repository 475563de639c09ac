#include "TestSupport.h"

#include <service-common/Registration.h>

#include <atom/atom.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace sotest {

SODetails::BasicServiceObjectPtr Service(const char* name)
{
    int32_t atom = -1;
    if (SLGetAtomFromString(name, &atom) != 0) {
        ADD_FAILURE() << "no atom for " << name;
        return {};
    }
    static void* module = dlopen(ZURA_MODULES_DIR "/so_test_module.so", RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        ADD_FAILURE() << dlerror();
        return {};
    }
    auto create = reinterpret_cast<CreateServiceObjectFn>(dlsym(module, "CreateServiceObject"));
    ServiceObject* object = nullptr;
    int32_t result = create(atom, &object);
    if (result != 0) {
        ADD_FAILURE() << "CreateServiceObject(" << name << ") gave " << result;
        return {};
    }
    return SODetails::BasicServiceObjectPtr(object);
}

LastError ReadLastError(ServiceObject* object)
{
    LastError error;
    ServiceObjectErrorInfo info{-1, nullptr, nullptr, nullptr, -1};
    error.status = object->GetLastError(object, &info, nullptr);
    error.code = info.code;
    error.message = info.message != nullptr ? info.message : u"";
    error.function = info.function != nullptr ? info.function : "";
    error.file = info.file != nullptr ? info.file : "";
    error.line = info.line;
    return error;
}

} // namespace sotest
