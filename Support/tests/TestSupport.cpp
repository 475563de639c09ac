/*
 * Gives the tests their way to the real provider, to atoms and to the process signaler, and a gate
 * for threads to wait at. Service() turns a name into an atom, sets the modules directory and asks
 * the provider; a missing atom or a refused query is recorded as a test failure and yields an
 * empty pointer.
 */
#include "TestSupport.h"

#include <notification-service/Signaler.h>
#include <service-common/Registration.h>

#include <atom/atom.h>

#include <gtest/gtest.h>

#include <hubloader/hubloader.h>

#include <dlfcn.h>

namespace sotest {

int32_t Atom(const char* name)
{
    int32_t atom = -1;
    EXPECT_EQ(0, SLGetAtomFromString(name, &atom)) << name;
    return atom;
}

bool Loaded(const std::string& path)
{
    // RTLD_NOLOAD finds only a module that is already loaded, but the handle counts as a
    // reference, so it must be closed or this check would keep the module in.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

void UseBuildModules()
{
    static const int32_t result = ServiceProviderSetModulesRootDirectory(u"" ZURA_MODULES_DIR, 0, 0, 0);
    EXPECT_EQ(0, result);
}

SODetails::BasicServiceObjectPtr Service(const char* name)
{
    int32_t atom = -1;
    if (SLGetAtomFromString(name, &atom) != 0) {
        ADD_FAILURE() << "no atom for " << name;
        return {};
    }
    UseBuildModules();
    ServiceObject* object = nullptr;
    uint32_t systemError = 0;
    int32_t result = ServiceProviderGetServiceObject(atom, &object, &systemError);
    if (result != 0) {
        ADD_FAILURE() << "ServiceProviderGetServiceObject(" << name << ") gave " << result << ", system error "
                      << systemError;
        return {};
    }
    return SODetails::BasicServiceObjectPtr(object);
}

LastError ReadLastError(ServiceObject* object)
{
    LastError error;
    // The presets show through where the object fills nothing in; null texts become empty strings
    // below.
    ServiceObjectErrorInfo info{-1, nullptr, nullptr, nullptr, -1};
    error.status = object->GetLastError(object, &info, nullptr);
    error.code = info.code;
    error.message = info.message != nullptr ? info.message : u"";
    error.function = info.function != nullptr ? info.function : "";
    error.file = info.file != nullptr ? info.file : "";
    error.line = info.line;
    return error;
}

void SendProcessEvent(const char* name)
{
    NSEvent event{Atom(name), nullptr, nullptr};
    EXPECT_TRUE(ns::GlobalSignaler().EnsureSignaler());
    ns::GlobalSignaler().Notify(&event);
}

void Gate::Open()
{
    {
        // Set under the mutex, so a waiter between testing the flag and going to sleep cannot miss
        // the notification.
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    opened_.notify_all();
}

void Gate::Wait()
{
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
}

} // namespace sotest
