// One loaded module library: its handle, its two exports and what it said
// it offers when it was loaded.
#pragma once
#include <hubloader/ModuleEntries.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ServiceObject;

namespace hubloader {

class Module {
public:
    // Loads the library at `path`. When `dependencyFolder` is not empty, a
    // library the module needs that the loader does not find is taken from
    // that folder (and kept loaded as long as the module). On failure returns
    // 0x10009 with errno in *systemError and logs the loader's text; the
    // module is not created.
    static int32_t Load(const std::string& path, const std::string& dependencyFolder,
        std::shared_ptr<Module>* module, uint32_t* systemError);

    ~Module(); // unloads the library, then the libraries loaded for it
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const std::string& Path() const { return path_; }
    std::string FileName() const;
    bool HasFactory() const { return create_ != nullptr; }
    bool HasReflect() const { return reflect_ != nullptr; }

    // ReflectServiceObjectInfo's result when the module was loaded (0x10007
    // for none, 0x1000A when the module lacks the export) and the
    // (atom, name) pairs it gave, atoms resolved by the provider.
    int32_t ReflectResult() const { return reflectResult_; }
    const std::vector<std::pair<int32_t, std::string>>& Services() const { return services_; }

    // CreateServiceObject for the atom. Calls are not serialised: factories
    // of one module may run on several threads at once and may wait for
    // threads that request further objects. A factory that throws gives
    // 0x10006; *object is null unless the result is 0.
    int32_t Create(int32_t atom, ServiceObject** object);

    // The loader's record of this library, which tells it apart from the
    // other loaded libraries (see LoadedObjectAt).
    const void* LoaderRecord() const { return loaderRecord_; }

private:
    Module(std::string path, void* handle, std::vector<void*> dependencies);
    void Reflect();

    std::string path_;
    void* handle_ = nullptr;
    std::vector<void*> dependencies_; // loaded from the dependency folder, in load order
    CreateServiceObjectFn create_ = nullptr;
    ReflectServiceObjectInfoFn reflect_ = nullptr;
    int32_t reflectResult_ = 0;
    std::vector<std::pair<int32_t, std::string>> services_;
    const void* loaderRecord_ = nullptr;
};

// The loader's record of the loaded library whose code holds `address`, or
// null (for example for an address of no library).
const void* LoadedObjectAt(const void* address);

} // namespace hubloader
