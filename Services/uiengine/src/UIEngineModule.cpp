// The "UIEngine" service object over the headless engine. Every object the
// provider hands out works on the one engine of the process; archives are
// read from the resources of the module that asks, found by an address
// inside it.
#include <uiengine-service/EngineService.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <string_view>

namespace uiengine_service {

using uiengine::EngineState;

EngineState& Engine()
{
    static EngineState* state = new EngineState(); // lives as long as the process: windows outlive module objects
    return *state;
}

class ArchiveImpl {
public:
    explicit ArchiveImpl(std::shared_ptr<const uiengine::ResourceArchive> archive) : archive_(std::move(archive)) {}

    int32_t EntryCount(int32_t* count)
    {
        if (count == nullptr)
            return SO_BAD_PARAMETER;
        *count = static_cast<int32_t>(archive_->entryCount());
        return SO_OK;
    }

    const std::shared_ptr<const uiengine::ResourceArchive>& archive() const { return archive_; }

private:
    std::shared_ptr<const uiengine::ResourceArchive> archive_;
};

using ArchiveObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"UIResourceArchive", SOImpl::Method<"EntryCount", &ArchiveImpl::EntryCount>>, ArchiveImpl>;

// The bytes of a module's resource, asked through the module's export.
bool FindResource(const void* moduleAddress, const char16_t* name, const char16_t* type, std::string_view* bytes)
{
    Dl_info info{};
    if (moduleAddress == nullptr || ::dladdr(moduleAddress, &info) == 0 || info.dli_fname == nullptr)
        return false;
    // The module is loaded already; this only takes a handle to it.
    void* handle = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    auto find = reinterpret_cast<uiengine::FindModuleResourceFn>(::dlsym(handle, uiengine::kFindModuleResourceExport));
    const void* data = nullptr;
    size_t size = 0;
    const bool found = find != nullptr && find(name, type, &data, &size) == SO_OK && data != nullptr;
    ::dlclose(handle);
    if (found)
        *bytes = std::string_view(static_cast<const char*>(data), size);
    return found;
}

class EngineImpl {
public:
    // Entries the pages of this system do not call on this engine.
    int32_t Unused() { return SO_SUCCESS_1; }

    int32_t LoadArchive(const void* moduleAddress, const char16_t* name, const char16_t* type, ServiceObject** archive)
    {
        if (archive == nullptr || name == nullptr || type == nullptr)
            return SO_BAD_PARAMETER;
        *archive = nullptr;
        std::string_view bytes;
        if (!FindResource(moduleAddress, name, type, &bytes))
            return SO_OK; // no such resource: no archive
        auto read = uiengine::ResourceArchive::FromZip(bytes);
        if (!read)
            return SO_OK;
        *archive = ArchiveObject::Create(std::shared_ptr<const uiengine::ResourceArchive>(std::move(read))).Detach();
        return SO_OK;
    }

    int32_t RegisterArchive(ServiceObject* archive)
    {
        // Only archives this module made carry an archive behind them.
        if (archive == nullptr || archive->InvokeMethod != &SODetails::InvokeMethodEntry
            || archive->interfaceName == nullptr || std::strcmp(archive->interfaceName, "UIResourceArchive") != 0)
            return SO_BAD_PARAMETER;
        Engine().resources.Register(ArchiveObject::ImplOf(archive).archive());
        return SO_OK;
    }

    int32_t TranslateAccelerator(uint32_t, int32_t* handled)
    {
        if (handled == nullptr)
            return SO_BAD_PARAMETER;
        *handled = 0; // the headless engine has no accelerators
        return SO_OK;
    }

    int32_t State(EngineState** state)
    {
        if (state == nullptr)
            return SO_BAD_PARAMETER;
        *state = &Engine();
        return SO_OK;
    }
};

using EngineObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"UIEngine", SOImpl::Method<"CreateWindow", &EngineImpl::Unused>, // 0
        SOImpl::Method<"Reserved1", &EngineImpl::Unused>, SOImpl::Method<"Reserved2", &EngineImpl::Unused>,
        SOImpl::Method<"LoadArchive", &EngineImpl::LoadArchive>, // 3
        SOImpl::Method<"Reserved4", &EngineImpl::Unused>, SOImpl::Method<"Reserved5", &EngineImpl::Unused>,
        SOImpl::Method<"RegisterArchive", &EngineImpl::RegisterArchive>, // 6
        SOImpl::Method<"Reserved7", &EngineImpl::Unused>, SOImpl::Method<"Reserved8", &EngineImpl::Unused>,
        SOImpl::Method<"Reserved9", &EngineImpl::Unused>, SOImpl::Method<"DefaultStrategy", &EngineImpl::Unused>, // 10
        SOImpl::Method<"Reserved11", &EngineImpl::Unused>, SOImpl::Method<"Reserved12", &EngineImpl::Unused>,
        SOImpl::Method<"Reserved13", &EngineImpl::Unused>, SOImpl::Method<"Reserved14", &EngineImpl::Unused>,
        SOImpl::Method<"Reserved15", &EngineImpl::Unused>, SOImpl::Method<"WindowEngine", &EngineImpl::Unused>, // 16
        SOImpl::Method<"Reserved17", &EngineImpl::Unused>, SOImpl::Method<"Reserved18", &EngineImpl::Unused>,
        SOImpl::Method<"Reserved19", &EngineImpl::Unused>, SOImpl::Method<"Reserved20", &EngineImpl::Unused>,
        SOImpl::Method<"Reserved21", &EngineImpl::Unused>,
        SOImpl::Method<"TranslateAccelerator", &EngineImpl::TranslateAccelerator>, // 22
        SOImpl::Method<"State", &EngineImpl::State>>,                              // 23
    EngineImpl>;

static_assert(EngineObject::Interface::tableSize == 4 * (uiengine::kEngineState + 1));

} // namespace uiengine_service

SO_REGISTER_SERVICE("UIEngine", uiengine_service::EngineObject);
