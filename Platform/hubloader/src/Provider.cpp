#include "Provider.h"

#include "Paths.h"

#include <atom/atom.h>
#include <hubloader/hubloader.h>
#include <logger/Log.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <system_error>

namespace hubloader {
namespace {

namespace fs = std::filesystem;

// The common words of every service object and its first entry: enough to
// add and drop references and to send an event through a signaler. The full
// record belongs to the service-object framework.
struct ObjectHead {
    uint32_t interfaceId;
    uint32_t tableSize; // 4 per method entry
    const char* interfaceName;
    int32_t (*AddRef)(ServiceObject* self);
    int32_t (*Release)(ServiceObject* self);
    void* otherCommonEntries[4]; // GetRefCount, GetWeakReference, GetLastError, InvokeMethod
    void* firstEntry;
};

// The event record a signaler's Notify entry (its first) takes.
struct EventRecord {
    int32_t atom;
    ServiceObject* object;
    void* data;
};
using NotifyEntry = int32_t (*)(ServiceObject* signaler, const EventRecord* event, uint8_t* handled);

std::string AtomText(int32_t atom)
{
    const char* text = nullptr;
    if (SLGetStringFromAtom(atom, &text) == 0 && text) return std::string("\"") + text + "\"";
    return "atom " + std::to_string(atom);
}

int32_t AtomOf(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

// Sends an event without an object through an "NSSignaler" object.
void NotifySignaler(ServiceObject* signaler, int32_t atom, void* data)
{
    static const uint32_t signalerId = [] {
        const char name[] = "NSSignaler";
        uint32_t hash = 0;
        CalculateSequenceHash(name, sizeof name - 1, &hash);
        return hash;
    }();
    const auto* head = reinterpret_cast<const ObjectHead*>(signaler);
    if (head->interfaceId != signalerId || head->tableSize < 4 || !head->firstEntry) return;
    const EventRecord event{atom, nullptr, data};
    uint8_t handled = 0;
    reinterpret_cast<NotifyEntry>(head->firstEntry)(signaler, &event, &handled);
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

std::vector<std::shared_ptr<Module>> UnloadOrder(std::vector<std::shared_ptr<Module>> modules,
    const std::set<std::pair<const void*, const void*>>& uses)
{
    const auto usedByAnother = [&](size_t i) {
        for (size_t j = 0; j < modules.size(); ++j)
            if (j != i && uses.count({modules[j]->LoaderRecord(), modules[i]->LoaderRecord()})) return true;
        return false;
    };
    std::vector<std::shared_ptr<Module>> order;
    while (!modules.empty()) {
        size_t pick = modules.size() - 1; // modules that use each other: newest first
        for (size_t i = modules.size(); i-- > 0;) {
            if (!usedByAnother(i)) {
                pick = i;
                break;
            }
        }
        order.push_back(std::move(modules[pick]));
        modules.erase(modules.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    return order;
}

Provider& Provider::Instance()
{
    // Never destroyed: modules may still call in while the process exits.
    static Provider* provider = new Provider;
    return *provider;
}

int32_t Provider::GetServiceObject(int32_t atom, ServiceObject** object, uint32_t* systemError,
    const void* caller)
{
    std::unique_lock lock(mutex_);
    if (registrations_.count(atom)) {
        lock.unlock();
        return GetRegistered(atom, object, systemError, caller);
    }
    LoadUntilOffered(atom);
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
    if (result != SP_OK) {
        platform_log::Info("hubloader", "creating " + AtomText(atom) + " in " + module->FileName() +
            " failed with " + std::to_string(result));
        return result;
    }
    RecordUse(caller, *module);
    return SP_OK;
}

int32_t Provider::GetRegistered(int32_t atom, ServiceObject** object, uint32_t* systemError, const void* caller)
{
    std::shared_ptr<Module> module;
    std::string implementation;
    bool single = false;
    uint64_t serial = 0;
    std::shared_ptr<std::recursive_mutex> making;
    {
        std::lock_guard lock(mutex_);
        const auto it = registrations_.find(atom);
        if (it == registrations_.end()) return SP_SERVICE_NOT_SUPPORTED; // dropped meanwhile
        const int32_t loaded = LoadModule(ModulePath(it->second.moduleFile), &module, systemError);
        if (loaded != SP_OK) return loaded;
        implementation = it->second.implementation;
        single = it->second.single;
        serial = it->second.serial;
        making = it->second.making;
    }
    if (!module->HasFactory()) {
        platform_log::Error("hubloader", module->Path() + " does not export CreateServiceObject");
        return SP_FACTORY_MISSING;
    }
    if (module->ReflectResult() == SP_NO_SERVICE_OBJECTS) return SP_NO_SERVICE_OBJECTS;
    int32_t implementationAtom = -1;
    if (SLGetAtomFromString(implementation.c_str(), &implementationAtom) != 0) return SP_EXCEPTION;
    if (!single) {
        const int32_t result = module->Create(implementationAtom, object);
        if (result == SP_OK) RecordUse(caller, *module);
        return result;
    }

    // One object for every requester, made once.
    std::lock_guard makingLock(*making);
    {
        std::lock_guard lock(mutex_);
        const auto it = registrations_.find(atom);
        if (it != registrations_.end() && it->second.serial == serial && it->second.instance) {
            AddRefObject(it->second.instance);
            *object = it->second.instance;
            RecordUse(caller, *module);
            return SP_OK;
        }
    }
    const int32_t result = module->Create(implementationAtom, object);
    if (result != SP_OK || !*object) return result;
    {
        std::lock_guard lock(mutex_);
        const auto it = registrations_.find(atom);
        if (it != registrations_.end() && it->second.serial == serial && !it->second.instance) {
            AddRefObject(*object); // the provider's own reference
            it->second.instance = *object;
        }
    }
    RecordUse(caller, *module);
    return SP_OK;
}

void Provider::RecordUse(const void* caller, const Module& module)
{
    const void* user = caller ? LoadedObjectAt(caller) : nullptr;
    if (!user || !module.LoaderRecord() || user == module.LoaderRecord()) return;
    std::lock_guard lock(mutex_);
    uses_.emplace(user, module.LoaderRecord());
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
        registration = Registration{nextSerial_++, implementation, moduleFile, single};
    }
    if (previous) ReleaseObject(previous);
    return SP_OK;
}

int32_t Provider::SetRoot(const std::string& directory, bool dependenciesFromRoot)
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
    if (dependenciesFromRoot) {
        // The loader reads the folder for each library a module misses.
        DIR* folder = ::opendir(normal.c_str());
        if (!folder) {
            const int reason = errno;
            platform_log::Error("hubloader", "modules root " + normal + " cannot serve the libraries modules need: " +
                std::strerror(reason));
            errno = reason; // the caller reads it as the system error
            return SP_DEPENDENCY_PATH_FAILED;
        }
        ::closedir(folder);
    }
    std::lock_guard lock(mutex_);
    dependenciesFromRoot_ = dependenciesFromRoot;
    if (normal != root_) {
        root_ = normal;
        listed_ = false;
        files_.clear();
        taken_.clear();
        firstOffering_.reset();
        nextFile_ = 0;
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
    ListRoot();
    while (LoadNextModule()) {
    }
}

void Provider::Cleanup()
{
    std::vector<ServiceObject*> instances;
    std::vector<std::shared_ptr<Module>> modules;
    std::set<std::pair<const void*, const void*>> uses;
    {
        std::lock_guard lock(mutex_);
        for (auto& [atom, registration] : registrations_)
            if (registration.instance) instances.push_back(registration.instance);
        registrations_.clear();
        index_.clear();
        listed_ = false;
        files_.clear();
        taken_.clear();
        firstOffering_.reset();
        nextFile_ = 0;
        modules.swap(modules_);
        uses.swap(uses_);
    }
    for (ServiceObject* instance : instances) ReleaseObject(instance);
    // Users before the modules they use, so that references a module keeps
    // until it unloads (holders of other modules' objects) are given back
    // while the code behind them is still loaded. A module still running a
    // factory on another thread is unloaded when that call returns.
    std::vector<std::shared_ptr<Module>> order = UnloadOrder(std::move(modules), uses);
    for (std::shared_ptr<Module>& module : order) module.reset();
}

void Provider::ListRoot()
{
    if (listed_) return;
    listed_ = true; // also for a root that fails: it is not retried until reset
    files_.clear();
    taken_.clear();
    firstOffering_.reset();
    nextFile_ = 0;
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
    files_ = std::move(files);
    taken_.assign(files_.size(), false);
    const std::optional<std::vector<IndexedModule>> index = ReadServicesIndex(root, files_);
    if (!index)
        return;
    firstOffering_.emplace();
    for (size_t file = 0; file < index->size(); ++file)
        for (const std::string& name : (*index)[file].services)
            firstOffering_->emplace(AtomOf(name.c_str()), file);
}

void Provider::LoadUntilOffered(int32_t atom)
{
    ListRoot();
    if (LoadIndexedOffer(atom))
        return;
    while (!index_.count(atom) && LoadNextModule()) {
    }
}

// With a current services index, loads the first file that offers the
// service (the one loading in name order would reach first). True when the
// index settled the request: the service is now offered, or no file offers
// it. False when there is no index or the file it names did not deliver,
// so that the caller falls back to loading in name order.
bool Provider::LoadIndexedOffer(int32_t atom)
{
    if (!firstOffering_)
        return false;
    const auto offering = firstOffering_->find(atom);
    if (offering == firstOffering_->end())
        return true;
    const size_t file = offering->second;
    if (!taken_[file])
        LoadFileAt(file);
    const auto it = index_.find(atom);
    if (it != index_.end() && it->second->Path() == files_[file])
        return true;
    platform_log::Warning("hubloader",
        "the services index of " + Root() + " names " + fs::path(files_[file]).filename().string() + " for "
            + AtomText(atom) + ", which does not offer it; loading the modules in order");
    firstOffering_.reset();
    return false;
}

// Loads the next module file of the root not yet taken and indexes what it
// offers; false once every file has been taken.
bool Provider::LoadNextModule()
{
    while (nextFile_ < files_.size() && taken_[nextFile_])
        ++nextFile_;
    if (nextFile_ >= files_.size()) return false;
    LoadFileAt(nextFile_++);
    return true;
}

void Provider::LoadFileAt(size_t at)
{
    taken_[at] = true;
    const std::string file = files_[at];
    if (!FindLoaded(file)) AnnounceLoading(file);
    std::shared_ptr<Module> module;
    uint32_t systemError = 0;
    if (LoadModule(file, &module, &systemError) != SP_OK)
        return; // logged
    if (!module->HasReflect() && !module->HasFactory()) {
        platform_log::Warning("hubloader", module->FileName() + " is not a service module (no exports)");
        return;
    }
    if (!module->HasReflect())
        platform_log::Warning("hubloader", module->FileName() + " does not export ReflectServiceObjectInfo");
    for (const auto& [atom, name] : module->Services()) {
        const auto [it, inserted] = index_.emplace(atom, module);
        if (inserted)
            continue;
        // The first file in name order serves a name two modules offer, also
        // when the services index had the later one loaded first.
        std::shared_ptr<Module> later = module;
        if (it->second->Path() > module->Path())
            std::swap(it->second, later);
        platform_log::Warning("hubloader",
            "\"" + name + "\" of " + later->FileName() + " is already offered by " + it->second->FileName());
    }
    platform_log::Info("hubloader",
        "loaded " + module->FileName() + " (" + std::to_string(module->Services().size()) + " service objects)");
}

// Sends "ROOTSP_OnServiceModuleLoading" through the process signaler, with
// the module's file name in the ANSI code page as the event's data, once the
// module offering "NotificationService" has been loaded. Subscribers run on
// this thread while the provider loads.
void Provider::AnnounceLoading(const std::string& path)
{
    static const int32_t serviceAtom = AtomOf("NotificationService");
    static const int32_t eventAtom = AtomOf("ROOTSP_OnServiceModuleLoading");
    const auto it = index_.find(serviceAtom);
    if (it == index_.end()) return;
    std::string name;
    if (!ToAnsi(fs::path(path).filename().string(), &name)) return;
    ServiceObject* signaler = nullptr;
    if (it->second->Create(serviceAtom, &signaler) != SP_OK || !signaler) return;
    NotifySignaler(signaler, eventAtom, name.data());
    ReleaseObject(signaler);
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
    const int32_t result = Module::Load(path, dependenciesFromRoot_ ? Root() : std::string(), module, systemError);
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
