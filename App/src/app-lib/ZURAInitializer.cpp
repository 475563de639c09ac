/*
 * Brings the PDF core and then the JavaScript subsystem up, and takes the core down again. The
 * constructor runs both steps in order, and a failed step throws ServiceObjectException. The
 * core's function table and the service that owns it are kept in globals, from which DocgraphTable
 * hands the table out. The destructor ends the core through that same table before it lets the
 * service go.
 */
#include <app-lib/HostSteps.h>
#include <app-lib/internal/ZURAInitializerImpl.h>

#include <ZURA/DocgraphHFT.h>
#include <ZURA/HFTSlots.h>
#include <hubloader/hubloader.h>

#include <atom/atom.h>
#include <service-common/BasicServiceObjectPtr.h>
#include <bl/BLServiceSlots.h>
#include <service-common/EntryCall.h>
#include <service-common/FileSystemSlots.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Brand.h>
#include <support-proxy/LocaleManagerHolder.h>
#include <support-proxy/LoggerClient.h>
#include <support-proxy/Options.h>

#include <atomic>

namespace {

// Written by the first step of every initialisation, before any other code
// of the program uses the table. The table lives as long as the service
// object that built it, so that object is kept beside it until the core
// has been ended.
std::atomic<HFTTable> gDocgraphTable{nullptr};
SODetails::BasicServiceObjectPtr gDocgraphService;

// Used when the core has no function table or no file system to start with; a failing PDInit
// reports its own result code instead.
constexpr int32_t kCoreInitFailed = 0x20002;

// The atoms of the services the initialiser requests, resolved once.
struct ServiceAtoms {
    int32_t docgraph = -1;
    int32_t fileSystem = -1;
    int32_t blService = -1;
    // Runs during static initialisation, because kAtoms is a global. An atom that a lookup does
    // not write stays -1.
    ServiceAtoms()
    {
        SLGetAtomFromString(ZURA::kDocgraphServiceName, &docgraph);
        SLGetAtomFromString("FileSystemService", &fileSystem);
        SLGetAtomFromString("BLService", &blService);
    }
};
const ServiceAtoms kAtoms;

std::u16string Translate(const std::u16string& text)
{
    return SP::LocaleManagerHolder::Instance().Translate(text);
}

// Asks twice: a null buffer yields the length, then the second call fills a string of that size,
// which is cut to the length reported last. Returns an empty string when either call fails or the
// length is zero, so callers must cope with an empty root.
std::u16string ModulesRootDirectory()
{
    uint32_t length = 0;
    if (ServiceProviderGetModulesRootDirectory(nullptr, &length) != 0 || length == 0) {
        return {};
    }
    std::u16string root(length, u'\0');
    if (ServiceProviderGetModulesRootDirectory(root.data(), &length) != 0) {
        return {};
    }
    root.resize(length);
    return root;
}

} // namespace

ZURAInitializer::ZURAInitializer(Progress progress) : progress_(std::move(progress))
{
    // The core comes first, and the flag is set last: an exception from either step leaves the
    // constructor before initialized_ becomes true.
    InitZURA();
    InitJavaScript();
    initialized_ = true;
}

ZURAInitializer::~ZURAInitializer()
{
    if (!initialized_) {
        return;
    }
    // The exchange clears the shared pointer before PDDone runs, so DocgraphTable already returns
    // null while the core shuts down. The service is released afterwards, since the table being
    // called lives no longer than it does.
    if (HFTTable table = gDocgraphTable.exchange(nullptr)) {
        HFT_DOCGRAPH(table, PDDone)();
    }
    gDocgraphService.Reset();
    initialized_ = false;
}

HFTTable ZURAInitializer::DocgraphTable()
{
    return gDocgraphTable.load();
}

void ZURAInitializer::InitZURA()
{
    if (progress_) {
        progress_(Translate(u"Initializing PDF Core ..."));
    }
    APP_LOG(u"Initializing ZURA", LoggerClient::kInformation);

    SODetails::BasicServiceObjectPtr docgraph = SP::GetServiceObject(kAtoms.docgraph);
    HFTTable table = nullptr;
    // An absent service gives an empty optional. That, a nonzero status and a null table all lead
    // to the same exception below.
    const auto provided = docgraph
        ? SODetails::CallEntryIfPresent<ProvideHFTFn>(docgraph.get(), ZURA::kProvideHFTEntry, &table)
        : std::nullopt;
    if (!provided.has_value() || *provided != 0 || table == nullptr) {
        throw ServiceObjectException(kCoreInitFailed, u"Fail to initialize ZURA HFT", "ZURAInitializer::InitZURA",
            __FILE__, __LINE__);
    }
    // The owner is stored before the table is published, so a reader that sees the new table can
    // rely on its service being held.
    gDocgraphService = docgraph;
    gDocgraphTable.store(table);

    SODetails::BasicServiceObjectPtr fileSystemService = SP::GetServiceObject(kAtoms.fileSystem);
    SODetails::BasicServiceObjectPtr fileSystem;
    if (fileSystemService) {
        file_system_slots::service::GetDefaultFileSystem(fileSystemService.get(), fileSystem.Receive());
    }
    if (!fileSystem) {
        throw ServiceObjectException(kCoreInitFailed, Translate(u"Fail to get default FileSystem"),
            "ZURAInitializer::InitZURA", __FILE__, __LINE__);
    }

    const std::u16string resources = Settings::JoinPath(ModulesRootDirectory(), u"resources");
    const char16_t* temporary = KnownFoldersProxy::GetTempFolder();
    const char16_t* applicationData = KnownFoldersProxy::GetAppDataFolder();
    // The structure starts with its own size and carries borrowed pointers. The resources string
    // and the file system reference are locals that outlive the PDInit call, so they must not
    // become temporaries.
    const ZURAInitData data{sizeof(ZURAInitData), fileSystem.get(), resources.c_str(), temporary, applicationData};
    const int32_t result = HFT_DOCGRAPH(table, PDInit)(&data);
    if (result != 0) {
        throw ServiceObjectException(result, Translate(u"PDF Library initialization failed."),
            "ZURAInitializer::InitZURA", __FILE__, __LINE__);
    }
    APP_LOG(u"ZURA initialized successfully", LoggerClient::kInformation);
}

void ZURAInitializer::InitJavaScript()
{
    if (progress_) {
        progress_(Translate(u"Initializing JavaScript subsystem ..."));
    }
    APP_LOG(u"Initialing JavaScript subsystem", LoggerClient::kInformation);
    SODetails::BasicServiceObjectPtr service = SP::GetServiceObject(kAtoms.blService);
    if (!service) {
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "ZURAInitializer::InitJavaScript",
            __FILE__, __LINE__);
    }
    SODetails::BasicServiceObjectPtr subsystem;
    SODetails::CallEntryIfPresent<BLServiceApi::GetJavaScriptSubsystemFn>(service.get(),
        BLServiceApi::kGetJavaScriptSubsystem, subsystem.Receive());
    // The entry's status is not looked at; a missing entry or a call that yields no object both
    // show up here as an empty pointer.
    if (!subsystem) {
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "ZURAInitializer::InitJavaScript",
            __FILE__, __LINE__);
    }
    BLJavaScriptSubsystemApi::Start(subsystem.get());
    APP_LOG(u"JavaScript subsystem initialized successfully", LoggerClient::kInformation);
}
