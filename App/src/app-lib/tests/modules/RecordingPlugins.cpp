// A "PluginsManager" for the tests of the desktop program: writes
// "call<TAB>Plugins<Entry><TAB>ARGS" to the file named by UISTUB_LOG for each
// entry called. Pending answers the number in PLUGINSTUB_PENDING (0 when
// unset).
#include <support-proxy/PluginsManagerSlots.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Call(const std::string& name, const std::string& args = {})
{
    const char* path = std::getenv("UISTUB_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "call\tPlugins%s\t%s\n", name.c_str(), args.c_str());
        std::fclose(file);
    }
}

class RecordingPluginsImpl {
public:
    int32_t Load(uintptr_t pending, void* reserved)
    {
        Call("Load", std::to_string(pending));
        return 0;
    }
    int32_t Unload()
    {
        Call("Unload");
        return 0;
    }
    int32_t Initialize()
    {
        Call("Initialize");
        return 0;
    }
    int32_t Deinitialize()
    {
        Call("Deinitialize");
        return 0;
    }
    int32_t Pending(uintptr_t* pending)
    {
        const char* value = std::getenv("PLUGINSTUB_PENDING");
        *pending = value != nullptr ? std::strtoull(value, nullptr, 10) : 0;
        Call("Pending", std::to_string(*pending));
        return 0;
    }
    int32_t Reserved() { return static_cast<int32_t>(0x80004001u); }
};

using RecordingPluginsObject =
    SODetails::ServiceObjectCppTheConcrete<plugins_abi::Interface<RecordingPluginsImpl>, RecordingPluginsImpl>;
static_assert(RecordingPluginsObject::Interface::tableSize == plugins_abi::kTableSize);

} // namespace

SO_REGISTER_SERVICE("PluginsManager", RecordingPluginsObject);
