#include "Provider.h"

#include "Paths.h"

#include <atom/atom.h>
#include <hubloader/hubloader.h>
#include <logger/Log.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace hubloader {
namespace {

namespace fs = std::filesystem;

// The first words of every service object: enough to add and drop
// references. The full record belongs to the service-object framework.
struct ObjectHead {
    uint32_t interfaceId;
    uint32_t tableSize;
    const char* interfaceName;
    int32_t (*AddRef)(ServiceObject* self);
    int32_t (*Release)(ServiceObject* self);
};

std::string AtomText(int32_t atom)
{
    const char* text = nullptr;
    if (SLGetStringFromAtom(atom, &text) == 0 && text) return std::string("\"") + text + "\"";
    return "atom " + std::to_string(atom);
}

} // namespace

void AddRefObject(ServiceObject* object)
{
    auto* head = reinterpret_cast<ObjectHead*>(object);
    if (head && head->AddRef) head->AddRef(object);
}

void ReleaseObject(ServiceObject* object)
{
    auto* head = reinterpret_cast<ObjectHead*>(object);
    if (head && head->Release) head->Release(object);
}

Provider& Provider::Instance()
{
    // Never destroyed: modules may still call in while the process exits.
    static Provider* provider = new Provider;
    return *provider;
}

int32_t Provider::GetServiceObject(int32_t atom, ServiceObject** object, uint32_t* systemError)
{
    std::unique_lock lock(mutex_);
    if (registrations_.count(atom)) {
        lock.unlock();
        return GetRegistered(atom, object, systemError);
    }
    ScanRoot();
    const auto it = index_.find(atom);
    if (it == index_.end()) {
        platform_log::Info("hubloader", AtomText(atom) + " is not offered by any module");
        return SP_SERVICE_NOT_SUPPORTED;
    }
    // Keep the module loaded while its factory runs, without holding the
    // provider's lock: a factory may wait on threads that use the provider.
    const std::shared_ptr<Module> module = it->second;
    lock.unlock();
    const int32_t result = module->Create(atom, object);
    if (result != SP_OK)
        platform_log::Info("hubloader", "creating " + AtomText(atom) + " in " + module->FileName() +
            " failed with " + std::to_string(result));
    return result;
}

int32_t Provider::GetRegistered(int32_t atom, ServiceObject** object, uint32_t* systemError)
{
    std::shared_ptr<Module> module;
    std::string implementation;
    bool single = false;
    uint64_t serial = 0;
    {
        std::lock_guard lock(mutex_);
        const auto it = registrations_.find(atom);
        if (it == registrations_.end()) return SP_SERVICE_NOT_SUPPORTED; // dropped meanwhile
        const int32_t loaded = LoadModule(ModulePath(it->second.moduleFile), &module, systemError);
        if (loaded != SP_OK) return loaded;
        implementation = it->second.implementation;
        single = it->second.single;
        serial = it->second.serial;
    }
    if (!module->HasFactory()) {
        platform_log::Error("hubloader", module->Path() + " does not export CreateServiceObject");
        return SP_FACTORY_MISSING;
    }
    if (module->ReflectResult() == SP_NO_SERVICE_OBJECTS) return SP_NO_SERVICE_OBJECTS;
    int32_t implementationAtom = -1;
    if (SLGetAtomFromString(implementation.c_str(), &implementationAtom) != 0) return SP_EXCEPTION;
    if (!single) return module->Create(implementationAtom, object);

    // One object for every requester: made once, under the module's call
    // lock so that two first requests do not both make one.
    std::lock_guard callLock(module->CallMutex());
    {
        std::lock_guard lock(mutex_);
        const auto it = registrations_.find(atom);
        if (it != registrations_.end() && it->second.serial == serial && it->second.instance) {
            AddRefObject(it->second.instance);
            *object = it->second.instance;
            return SP_OK;
        }
    }
    const int32_t result = module->Create(implementationAtom, object);
    if (result != SP_OK || !*object) return result;
    std::lock_guard lock(mutex_);
    const auto it = registrations_.find(atom);
    if (it != registrations_.end() && it->second.serial == serial && !it->second.instance) {
        AddRefObject(*object); // the provider's own reference
        it->second.instance = *object;
    }
    return SP_OK;
}

int32_t Provider::RegisterService(const std::string& service, const std::string& implementation,
    const std::string& moduleFile, bool single)
{
    int32_t atom = -1;
    if (SLGetAtomFromString(service.c_str(), &atom) != 0) return SP_BAD_ARGUMENT;
    ServiceObject* previous = nullptr;
    {
        std::lock_guard lock(mutex_);
        Registration& registration = registrations_[atom];
        previous = registration.instance;
        registration = Registration{nextSerial_++, implementation, moduleFile, single, nullptr};
    }
    if (previous) ReleaseObject(previous);
    return SP_OK;
}

int32_t Provider::SetRoot(const std::string& directory)
{
    std::error_code error;
    fs::path path = fs::absolute(fs::path(directory), error);
    if (error || !fs::is_directory(path, error)) {
        platform_log::Error("hubloader", "modules root " + directory + " is not a folder" +
            (error ? ": " + error.message() : std::string()));
        return SP_NOT_A_DIRECTORY;
    }
    std::string normal = path.lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    std::lock_guard lock(mutex_);
    if (normal != root_) {
        root_ = normal;
        scanned_ = false;
        index_.clear();
    }
    return SP_OK;
}

std::string Provider::Root()
{
    std::lock_guard lock(mutex_);
    if (root_.empty()) root_ = DefaultModulesRoot();
    return root_;
}

void Provider::Preload()
{
    std::lock_guard lock(mutex_);
    ScanRoot();
}

void Provider::Cleanup()
{
    std::vector<ServiceObject*> instances;
    std::vector<std::shared_ptr<Module>> modules;
    {
        std::lock_guard lock(mutex_);
        for (auto& [atom, registration] : registrations_)
            if (registration.instance) instances.push_back(registration.instance);
        registrations_.clear();
        index_.clear();
        scanned_ = false;
        modules.swap(modules_);
    }
    for (ServiceObject* instance : instances) ReleaseObject(instance);
    // Newest first; a module still running a factory on another thread is
    // unloaded when that call returns.
    while (!modules.empty()) modules.pop_back();
}

void Provider::ScanRoot()
{
    if (scanned_) return;
    scanned_ = true; // also for a root that fails: it is not retried until reset
    const std::string root = Root();
    std::error_code error;
    std::vector<std::string> files;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension() == ".so" && it->is_regular_file(error)) files.push_back(path.string());
    }
    if (error) {
        platform_log::Warning("hubloader", "cannot read the modules root " + root + ": " + error.message());
        return;
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        std::shared_ptr<Module> module;
        uint32_t systemError = 0;
        if (LoadModule(file, &module, &systemError) != SP_OK) continue; // logged
        if (!module->HasReflect() && !module->HasFactory()) {
            platform_log::Warning("hubloader", module->FileName() + " is not a service module (no exports)");
            continue;
        }
        if (!module->HasReflect())
            platform_log::Warning("hubloader", module->FileName() + " does not export ReflectServiceObjectInfo");
        for (const auto& [atom, name] : module->Services()) {
            const auto [it, inserted] = index_.emplace(atom, module);
            if (!inserted)
                platform_log::Warning("hubloader", "\"" + name + "\" of " + module->FileName() +
                    " is already offered by " + it->second->FileName());
        }
        platform_log::Info("hubloader", "loaded " + module->FileName() + " (" +
            std::to_string(module->Services().size()) + " service objects)");
    }
}

std::shared_ptr<Module> Provider::FindLoaded(const std::string& path) const
{
    for (const auto& module : modules_)
        if (module->Path() == path) return module;
    return nullptr;
}

int32_t Provider::LoadModule(const std::string& path, std::shared_ptr<Module>* module, uint32_t* systemError)
{
    *module = FindLoaded(path);
    if (*module) return SP_OK;
    const int32_t result = Module::Load(path, module, systemError);
    if (result != SP_OK) return result;
    // A module with no exports is not kept (it is unloaded with `module`).
    if ((*module)->HasReflect() || (*module)->HasFactory()) modules_.push_back(*module);
    return SP_OK;
}

std::string Provider::ModulePath(const std::string& moduleFile)
{
    std::string file = moduleFile;
    if (file.size() > 4) {
        std::string suffix = file.substr(file.size() - 4);
        std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
        if (suffix == ".dll") file.replace(file.size() - 4, 4, ".so");
    }
    if (!file.empty() && file.front() == '/') return fs::path(file).lexically_normal().string();
    return (fs::path(Root()) / file).lexically_normal().string();
}

} // namespace hubloader
