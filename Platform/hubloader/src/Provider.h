// The provider's state: the modules root, the loaded modules, the index of
// the services they offer, the services registered by name and which loaded
// library has asked for objects of which module.
#pragma once
#include "Module.h"
#include "ServicesIndex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct ServiceObject;

namespace hubloader {

class Provider {
public:
    static Provider& Instance();

    // `caller` is an address in the code that asked (its return address):
    // the library holding it is recorded as a user of the module that made
    // the object, which keeps that module loaded until its users are gone.
    int32_t GetServiceObject(int32_t atom, ServiceObject** object, uint32_t* systemError, const void* caller);
    int32_t RegisterService(const std::string& service, const std::string& implementation,
        const std::string& moduleFile, bool single);
    // `dependenciesFromRoot`: modules loaded from now on may take the
    // libraries they need from the root (0x1000D when it cannot be read).
    int32_t SetRoot(const std::string& directory, bool dependenciesFromRoot);
    std::string Root();
    void Preload();
    void Cleanup();

private:
    struct Registration {
        uint64_t serial = 0; // tells a replaced registration from its successor
        std::string implementation;
        std::string moduleFile;
        bool single = false;
        ServiceObject* instance = nullptr; // the provider's reference, single only
        // Held while the single object is made, so that two first requests do
        // not both make one. One per registration: the module's other
        // factories never wait for it.
        std::shared_ptr<std::recursive_mutex> making = std::make_shared<std::recursive_mutex>();
    };

    // All private functions below but GetRegistered and RecordUse expect
    // mutex_ to be held.
    void ListRoot();
    bool LoadNextModule();
    void LoadFileAt(size_t at);
    bool LoadIndexedOffer(int32_t atom);
    void LoadUntilOffered(int32_t atom);
    void AnnounceLoading(const std::string& path);
    std::shared_ptr<Module> FindLoaded(const std::string& path) const;
    int32_t LoadModule(const std::string& path, std::shared_ptr<Module>* module, uint32_t* systemError);
    std::string ModulePath(const std::string& moduleFile);
    int32_t GetRegistered(int32_t atom, ServiceObject** object, uint32_t* systemError, const void* caller);
    void RecordUse(const void* caller, const Module& module);

    // Recursive: a module's static initialisers, factories and the
    // subscribers of the loading event may come back to the provider on the
    // same thread.
    std::recursive_mutex mutex_;
    std::string root_; // empty until set or first needed
    bool dependenciesFromRoot_ = false;
    bool listed_ = false;
    std::vector<std::string> files_; // the root's module files, in name order
    std::vector<bool> taken_;        // which of files_ have been loaded (or tried)
    size_t nextFile_ = 0;            // files_ before it have been taken
    // While the root's services index describes files_ as they are: for
    // each service it names, the first of files_ that offers it.
    std::optional<std::map<int32_t, size_t>> firstOffering_;
    uint64_t nextSerial_ = 1;
    std::vector<std::shared_ptr<Module>> modules_; // in load order
    std::map<int32_t, std::shared_ptr<Module>> index_; // services offered in the current root
    std::map<int32_t, Registration> registrations_;
    // (user, module): the library with loader record `user` has been given
    // an object made by the module with loader record `module`.
    std::set<std::pair<const void*, const void*>> uses_;
};

// Releases one reference through the object's Release entry.
void ReleaseObject(ServiceObject* object);
// Adds one reference through the object's AddRef entry.
void AddRefObject(ServiceObject* object);

// The order in which to unload `modules` (given in load order): no module
// before one that uses it, otherwise newest first. Modules that use each
// other are unloaded newest first.
std::vector<std::shared_ptr<Module>> UnloadOrder(std::vector<std::shared_ptr<Module>> modules,
    const std::set<std::pair<const void*, const void*>>& uses);

} // namespace hubloader
