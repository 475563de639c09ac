#include "Module.h"

#include <atom/atom.h>
#include <hubloader/hubloader.h>
#include <logger/Log.h>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <exception>
#include <sys/stat.h>

namespace hubloader {
namespace {

// A module that reports more pairs than this is taken to be broken.
constexpr int32_t kMaxPairs = 1 << 16;

void LogError(const std::string& text) { platform_log::Error("hubloader", text); }

} // namespace

int32_t Module::Load(const std::string& path, std::shared_ptr<Module>* module, uint32_t* systemError)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) {
        *systemError = static_cast<uint32_t>(errno);
        LogError("cannot load module " + path + ": " + std::strerror(errno));
        return SP_MODULE_NOT_LOADED;
    }
    if (!S_ISREG(info.st_mode)) {
        *systemError = EISDIR;
        LogError("cannot load module " + path + ": not a regular file");
        return SP_MODULE_NOT_LOADED;
    }
    errno = 0;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const int error = errno != 0 ? errno : ENOEXEC;
        const char* text = ::dlerror();
        *systemError = static_cast<uint32_t>(error);
        LogError("cannot load module " + path + ": " + (text ? text : "unknown loader error"));
        return SP_MODULE_NOT_LOADED;
    }
    module->reset(new Module(path, handle));
    (*module)->Reflect();
    return SP_OK;
}

Module::Module(std::string path, void* handle) : path_(std::move(path)), handle_(handle)
{
    create_ = reinterpret_cast<CreateFn>(::dlsym(handle_, "CreateServiceObject"));
    reflect_ = reinterpret_cast<ReflectFn>(::dlsym(handle_, "ReflectServiceObjectInfo"));
    struct link_map* record = nullptr;
    if (::dlinfo(handle_, RTLD_DI_LINKMAP, &record) == 0) loaderRecord_ = record;
}

Module::~Module()
{
    if (handle_ && ::dlclose(handle_) != 0) {
        const char* text = ::dlerror();
        LogError("cannot unload module " + path_ + ": " + (text ? text : "unknown loader error"));
    }
}

std::string Module::FileName() const
{
    const auto slash = path_.find_last_of('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

// Asks the module what it offers and maps each name to its atom here: the
// module reports -1 for names nobody has looked up yet. Runs only from Load,
// before anyone else can reach the module.
void Module::Reflect()
{
    if (!reflect_) {
        reflectResult_ = SP_FACTORY_MISSING;
        return;
    }
    Pair* pairs = nullptr;
    int32_t count = 0;
    try {
        reflectResult_ = reflect_(&pairs, &count);
    } catch (const std::exception& e) {
        LogError("ReflectServiceObjectInfo of " + path_ + " threw: " + e.what());
        reflectResult_ = SP_EXCEPTION;
        return;
    } catch (...) {
        LogError("ReflectServiceObjectInfo of " + path_ + " threw");
        reflectResult_ = SP_EXCEPTION;
        return;
    }
    if (reflectResult_ != SP_OK) return;
    if (!pairs || count < 0 || count > kMaxPairs) {
        LogError("ReflectServiceObjectInfo of " + path_ + " gave an unusable answer (" + std::to_string(count) +
            " pairs)");
        reflectResult_ = SP_EXCEPTION;
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!pairs[i].name) continue;
        int32_t atom = -1;
        if (SLGetAtomFromString(pairs[i].name, &atom) != 0) continue;
        services_.emplace_back(atom, pairs[i].name);
    }
}

int32_t Module::Create(int32_t atom, ServiceObject** object)
{
    *object = nullptr;
    if (!create_) return SP_FACTORY_MISSING;
    ServiceObject* made = nullptr;
    int32_t result = SP_NO_FACTORY;
    try {
        result = create_(atom, &made);
    } catch (const std::exception& e) {
        LogError("the factory in " + path_ + " threw: " + e.what());
        return SP_NO_FACTORY;
    } catch (...) {
        LogError("the factory in " + path_ + " threw");
        return SP_NO_FACTORY;
    }
    if (result == SP_OK) *object = made;
    return result;
}

const void* LoadedObjectAt(const void* address)
{
    Dl_info info{};
    struct link_map* record = nullptr;
    if (::dladdr1(address, &info, reinterpret_cast<void**>(&record), RTLD_DL_LINKMAP) == 0) return nullptr;
    return record;
}

} // namespace hubloader
