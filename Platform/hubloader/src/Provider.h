// The provider's state: the modules root, the loaded modules, the index of
// the services they offer and the services registered by name.
#pragma once
#include "Module.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct ServiceObject;

namespace hubloader {

class Provider {
public:
    static Provider& Instance();

    int32_t GetServiceObject(int32_t atom, ServiceObject** object, uint32_t* systemError);
    int32_t RegisterService(const std::string& service, const std::string& implementation,
        const std::string& moduleFile, bool single);
    int32_t SetRoot(const std::string& directory);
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
    };

    // All private functions below expect mutex_ to be held.
    void ScanRoot();
    std::shared_ptr<Module> FindLoaded(const std::string& path) const;
    int32_t LoadModule(const std::string& path, std::shared_ptr<Module>* module, uint32_t* systemError);
    std::string ModulePath(const std::string& moduleFile);
    int32_t GetRegistered(int32_t atom, ServiceObject** object, uint32_t* systemError);

    // Recursive: a module's static initialisers or factories may come back
    // to the provider on the same thread.
    std::recursive_mutex mutex_;
    std::string root_; // empty until set or first needed
    bool scanned_ = false;
    uint64_t nextSerial_ = 1;
    std::vector<std::shared_ptr<Module>> modules_; // in load order
    std::map<int32_t, std::shared_ptr<Module>> index_; // services offered in the current root
    std::map<int32_t, Registration> registrations_;
};

// Releases one reference through the object's Release entry.
void ReleaseObject(ServiceObject* object);
// Adds one reference through the object's AddRef entry.
void AddRefObject(ServiceObject* object);

} // namespace hubloader
