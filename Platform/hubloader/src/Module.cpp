#include "Module.h"

#include <atom/atom.h>
#include <hubloader/hubloader.h>
#include <logger/Log.h>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <exception>
#include <set>
#include <sys/stat.h>

namespace hubloader {
namespace {

// A module that reports more pairs than this is taken to be broken.
constexpr int32_t kMaxPairs = 1 << 16;

void LogError(const std::string& text) { platform_log::Error("hubloader", text); }

// One attempt to load a library, with what the loader said on failure.
struct Opened {
    void* handle = nullptr;
    int error = 0;    // errno after a failure
    std::string text; // the loader's text after a failure
};

Opened OpenLibrary(const std::string& path)
{
    Opened opened;
    errno = 0;
    opened.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!opened.handle) {
        opened.error = errno != 0 ? errno : ENOEXEC;
        const char* text = ::dlerror();
        opened.text = text ? text : "unknown loader error";
    }
    return opened;
}

// The library the loader could not find, when its failure names one by a
// plain file name: the loader's text starts with the name of the object it
// failed on, up to ": " ("libx.so: cannot open shared object file: ..."),
// and only the rest of the text is translated.
std::string MissingLibrary(const std::string& text)
{
    const auto end = text.find(": ");
    if (end == std::string::npos || end == 0) return {};
    std::string name = text.substr(0, end);
    return name.find('/') == std::string::npos ? name : std::string();
}

// Loads `path`. When `folder` is set and the load fails for a library that
// the folder holds, loads that library from there first (its own missing
// libraries the same way) and tries again; each name is tried once. The
// libraries so loaded are appended to `dependencies` in load order.
Opened OpenWithDependencies(const std::string& path, const std::string& folder, std::vector<void*>* dependencies,
    std::set<std::string>* tried)
{
    Opened opened = OpenLibrary(path);
    while (!opened.handle && !folder.empty()) {
        const std::string name = MissingLibrary(opened.text);
        if (name.empty() || !tried->insert(name).second) break;
        const std::string candidate = folder + "/" + name;
        struct stat info{};
        if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) break;
        Opened dependency = OpenWithDependencies(candidate, folder, dependencies, tried);
        if (!dependency.handle) return dependency;
        dependencies->push_back(dependency.handle);
        opened = OpenLibrary(path);
    }
    return opened;
}

// Unloads libraries newest first.
void CloseLibraries(std::vector<void*>* libraries)
{
    while (!libraries->empty()) {
        ::dlclose(libraries->back());
        libraries->pop_back();
    }
}

} // namespace

int32_t Module::Load(const std::string& path, const std::string& dependencyFolder, std::shared_ptr<Module>* module,
    uint32_t* systemError)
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
    std::vector<void*> dependencies;
    std::set<std::string> tried;
    const Opened opened = OpenWithDependencies(path, dependencyFolder, &dependencies, &tried);
    if (!opened.handle) {
        CloseLibraries(&dependencies);
        *systemError = static_cast<uint32_t>(opened.error);
        LogError("cannot load module " + path + ": " + opened.text);
        return SP_MODULE_NOT_LOADED;
    }
    module->reset(new Module(path, opened.handle, std::move(dependencies)));
    (*module)->Reflect();
    return SP_OK;
}

Module::Module(std::string path, void* handle, std::vector<void*> dependencies)
    : path_(std::move(path)), handle_(handle), dependencies_(std::move(dependencies))
{
    create_ = reinterpret_cast<CreateServiceObjectFn>(::dlsym(handle_, "CreateServiceObject"));
    reflect_ = reinterpret_cast<ReflectServiceObjectInfoFn>(::dlsym(handle_, "ReflectServiceObjectInfo"));
    struct link_map* record = nullptr;
    if (::dlinfo(handle_, RTLD_DI_LINKMAP, &record) == 0) loaderRecord_ = record;
}

Module::~Module()
{
    if (handle_ && ::dlclose(handle_) != 0) {
        const char* text = ::dlerror();
        LogError("cannot unload module " + path_ + ": " + (text ? text : "unknown loader error"));
    }
    CloseLibraries(&dependencies_);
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
    ServiceObjectInfoPair* pairs = nullptr;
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
