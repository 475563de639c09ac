// modlist [--write-index] [MODULES_DIR]
// Loads every module of the folder through the service provider and lists,
// per module, the service objects it offers and whether the provider can
// create each one. Without a folder the provider's default modules root is
// listed. --write-index also writes the folder's services index (which file
// offers which services), with which the provider loads only the modules a
// program asks for; the objects are then named, not made. Exit status: 0 listed, 1 the folder cannot be used or
// the index cannot be written, 2 usage.
#include "../src/ServicesIndex.h"

#include <atom/atom.h>
#include <charsetkit/Strings.h>
#include <hubloader/hubloader.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The first words of a service object: its interface name and the entry
// that gives the reference back.
struct ObjectHead {
    uint32_t interfaceId;
    uint32_t tableSize;
    const char* interfaceName;
    int32_t (*AddRef)(ServiceObject* self);
    int32_t (*Release)(ServiceObject* self);
};

struct Pair {
    int32_t atom;
    const char* name;
};
using ReflectFn = int32_t (*)(Pair** pairs, int32_t* count);

std::string ProviderRoot()
{
    uint32_t length = 0;
    if (ServiceProviderGetModulesRootDirectory(nullptr, &length) != 0) return {};
    std::u16string root(length, u'\0');
    if (ServiceProviderGetModulesRootDirectory(root.data(), &length) != 0) return {};
    return charsetkit::Utf8(root).value_or(std::string());
}

// Which module listed a name first: the provider serves it from there.
std::map<std::string, std::string> g_offeredBy;

// Asks the provider for one service and reports the outcome.
bool TryCreate(const char* name, const std::string& module)
{
    const auto [first, inserted] = g_offeredBy.emplace(name, module);
    if (!inserted) {
        std::printf("    %-40s served by %s\n", name, first->second.c_str());
        return false;
    }
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    ServiceObject* object = nullptr;
    uint32_t systemError = 0;
    const int32_t result = ServiceProviderGetServiceObject(atom, &object, &systemError);
    if (result != 0) {
        std::printf("    %-40s not created: code 0x%X", name, static_cast<unsigned>(result));
        if (systemError != 0) std::printf(", system error %u (%s)", systemError, std::strerror(systemError));
        std::printf("\n");
        return false;
    }
    if (!object) {
        std::printf("    %-40s created nothing\n", name);
        return false;
    }
    auto* head = reinterpret_cast<ObjectHead*>(object);
    std::printf("    %-40s created, interface \"%s\"\n", name, head->interfaceName ? head->interfaceName : "");
    if (head->Release) head->Release(object);
    return true;
}

// Lists one module as the provider loaded it (RTLD_NOLOAD: nothing is
// loaded here that the provider did not load); `names` gets the names of the
// service objects it offers.
// With `create` false the objects are only named, not made.
void ListModule(const fs::path& path, bool create, int* services, int* created, std::vector<std::string>* names)
{
    if (create)
        std::printf("%s\n", path.filename().c_str());
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle) {
        std::printf("    not loaded by the provider (its log above says why)\n");
        return;
    }
    auto reflect = reinterpret_cast<ReflectFn>(dlsym(handle, "ReflectServiceObjectInfo"));
    Pair* pairs = nullptr;
    int32_t count = 0;
    const int32_t result = reflect ? reflect(&pairs, &count) : 0;
    if (!reflect) {
        std::printf("    does not export ReflectServiceObjectInfo\n");
    } else if (result == SP_NO_SERVICE_OBJECTS) {
        std::printf("    offers no service objects\n");
    } else if (result != 0 || !pairs) {
        std::printf("    ReflectServiceObjectInfo failed: code 0x%X\n", static_cast<unsigned>(result));
    } else {
        for (int32_t i = 0; i < count; ++i) {
            if (!pairs[i].name) continue;
            names->push_back(pairs[i].name);
            ++*services;
            if (create && TryCreate(pairs[i].name, path.filename().string()))
                ++*created;
        }
    }
    dlclose(handle);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // keep the provider's log lines in place
    bool writeIndex = false;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--write-index") && !writeIndex) {
            writeIndex = true;
        } else if (argv[i][0] != '-' && !folder) {
            folder = argv[i];
        } else {
            std::fprintf(stderr, "usage: modlist [--write-index] [MODULES_DIR]\n");
            return 2;
        }
    }
    if (folder) {
        const int32_t result =
            ServiceProviderSetModulesRootDirectory(charsetkit::Utf16(folder).value_or(std::u16string()).c_str(), 0, 1,
                1);
        if (result != 0) {
            std::fprintf(stderr, "modlist: %s cannot be the modules root (code 0x%X)\n", folder,
                static_cast<unsigned>(result));
            return 1;
        }
    }
    const std::string root = ProviderRoot();
    std::printf("modules root: %s\n", root.c_str());
    ServiceProviderPreloadForceModules();

    std::error_code error;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".so" && it->is_regular_file(error)) files.push_back(it->path());
    if (error) {
        std::fprintf(stderr, "modlist: cannot read %s: %s\n", root.c_str(), error.message().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) std::printf("no modules (*.so files) in this folder\n");
    int services = 0, created = 0;
    std::vector<hubloader::IndexedModule> index;
    for (const auto& file : files) {
        std::optional<hubloader::IndexedModule> entry = hubloader::DescribeModuleFile(file.string());
        std::vector<std::string> names;
        ListModule(file, !writeIndex, &services, &created, &names);
        if (entry) {
            entry->services = std::move(names);
            index.push_back(std::move(*entry));
        }
    }
    std::printf("%zu module files, %d service objects offered, %d created\n", files.size(), services, created);
    ServiceProviderCleanup();
    if (writeIndex) {
        if (index.size() != files.size() || !hubloader::WriteServicesIndex(root, index)) {
            std::fprintf(stderr, "modlist: cannot write the services index of %s: %s\n", root.c_str(),
                std::strerror(errno));
            return 1;
        }
        std::printf("services index written: %s/%s\n", root.c_str(), hubloader::kServicesIndexName);
    }
    return 0;
}
