// The provider against hand-written modules in a test folder: discovery,
// creation, result codes, registered services, the modules root and
// clean-up. Everything goes through the real provider, atom and charsetkit.
#include <atom/atom.h>
#include <charsetkit/charsetkit.h>
#include <hubloader/hubloader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <dlfcn.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The common words of a service object.
struct Head {
    // These six fields repeat the start of TestObject in modules/test_object.h. Objects are read
    // through a cast to this type, so a change of order or type there must be made here too.
    uint32_t interfaceId;
    uint32_t tableSize;
    const char* interfaceName;
    int32_t (*AddRef)(ServiceObject*);
    int32_t (*Release)(ServiceObject*);
    int32_t (*GetRefCount)(ServiceObject*);
};
Head* H(ServiceObject* object) { return reinterpret_cast<Head*>(object); }

int32_t Atom(const char* name)
{
    int32_t atom = -1;
    EXPECT_EQ(SLGetAtomFromString(name, &atom), 0);
    return atom;
}

// Converts in two calls: with a null buffer the first only reports the length in UTF-16 units,
// then the second fills a string of that size.
std::u16string U16(const std::string& text)
{
    uint32_t n = 0;
    EXPECT_EQ(SLConvertUTF8ToUTF16(text.data(), static_cast<uint32_t>(text.size()), nullptr, &n), 0);
    std::u16string out(n, u'\0');
    EXPECT_EQ(SLConvertUTF8ToUTF16(text.data(), static_cast<uint32_t>(text.size()), out.data(), &n), 0);
    return out;
}

// Reads the root in two calls, length first, then text. Three bytes per UTF-16 unit always suffice
// for UTF-8: a single unit takes at most three, and a surrogate pair takes four for its two units.
// The second conversion turns m from the capacity into the length written.
std::string Root()
{
    uint32_t n = 0;
    EXPECT_EQ(ServiceProviderGetModulesRootDirectory(nullptr, &n), 0);
    std::u16string root(n, u'\0');
    EXPECT_EQ(ServiceProviderGetModulesRootDirectory(root.data(), &n), 0);
    std::string out(root.size() * 3, '\0');
    uint32_t m = static_cast<uint32_t>(out.size());
    EXPECT_EQ(SLConvertUTF16ToUTF8(root.data(), n, out.data(), &m), 0);
    out.resize(m);
    return out;
}

// The provider answers 3 to a null system error pointer, so a local variable stands in when the
// test does not ask for the value.
int32_t Get(const char* name, ServiceObject** object, uint32_t* systemError = nullptr)
{
    uint32_t ignored = 0;
    return ServiceProviderGetServiceObject(Atom(name), object, systemError ? systemError : &ignored);
}

// RTLD_NOLOAD gives a handle only if the library is already in the process, but that handle counts
// as a reference. Without the dlclose the check itself would keep the module loaded and spoil the
// tests of unloading.
bool Loaded(const char* file, const std::string& folder = TEST_MODULES_DIR)
{
    void* handle = dlopen((folder + "/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// Runs before any test of this program sets a root (it comes first in the
// file, and the program is not split into shards).
TEST(HubloaderDefaults, RootIsTheModulesFolderOfTheBuildTree)
{
    EXPECT_EQ(Root(), fs::path(ZURA_MODULES_DIR).lexically_normal().string());
}

// Every test starts from the test folder and ends with a clean-up, which forgets registrations and
// unloads modules. The root outlives a clean-up, so it has to be set again for each test.
class Hubloader : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ServiceProviderSetModulesRootDirectory(U16(TEST_MODULES_DIR).c_str(), 0, 1, 1), 0);
    }
    void TearDown() override { EXPECT_EQ(ServiceProviderCleanup(), 0); }
};

TEST_F(Hubloader, CreatesOfferedServicesAndEveryRequestGivesANewObject)
{
    ServiceObject* a = nullptr;
    ServiceObject* b = nullptr;
    ServiceObject* beta = nullptr;
    // Starts at 99 so that the 0 expected below proves the provider wrote it.
    uint32_t systemError = 99;
    ASSERT_EQ(Get("AlphaService", &a, &systemError), 0);
    EXPECT_EQ(systemError, 0u);
    ASSERT_EQ(Get("AlphaService", &b), 0);
    ASSERT_EQ(Get("BetaService", &beta), 0);
    EXPECT_NE(a, b);
    EXPECT_STREQ(H(a)->interfaceName, "AlphaInterface");
    EXPECT_STREQ(H(beta)->interfaceName, "BetaInterface");
    // A count of one means that the provider keeps no reference to an object made per request.
    EXPECT_EQ(H(a)->GetRefCount(a), 1);
    // Release returns the references left, so 0 shows that each object died with its only owner.
    for (ServiceObject* o : {a, b, beta}) EXPECT_EQ(H(o)->Release(o), 0);
}

// svc_alpha.so and svc_dupe.so both offer AlphaService, and the interface name tells which one
// made the object. DupeService shows that the later module still serves the name only it has.
TEST_F(Hubloader, FirstModuleInNameOrderServesANameTwoModulesOffer)
{
    ServiceObject* alpha = nullptr;
    ServiceObject* dupe = nullptr;
    ASSERT_EQ(Get("AlphaService", &alpha), 0);
    ASSERT_EQ(Get("DupeService", &dupe), 0);
    EXPECT_STREQ(H(alpha)->interfaceName, "AlphaInterface");
    EXPECT_STREQ(H(dupe)->interfaceName, "DupeInterface");
    H(alpha)->Release(alpha);
    H(dupe)->Release(dupe);
}

TEST_F(Hubloader, FailuresGiveTheirCodesAndNoObject)
{
    const struct {
        const char* name;
        int32_t result;
    } cases[] = {
        {"GammaService", 0x10006},    // the module's node has no factory
        {"OrphanService", 0x1000A},   // the module has no CreateServiceObject
        {"ThrowingService", 0x10006}, // the factory throws
        {"NoSuchService", 0x10008},   // nobody offers it
    };
    for (const auto& c : cases) {
        // Neither start value is a possible answer, so the checks below show that a failed request
        // clears the object and the system error instead of leaving them untouched.
        ServiceObject* object = reinterpret_cast<ServiceObject*>(0x1);
        uint32_t systemError = 99;
        EXPECT_EQ(Get(c.name, &object, &systemError), c.result) << c.name;
        EXPECT_EQ(object, nullptr) << c.name;
        EXPECT_EQ(systemError, 0u) << c.name;
    }
}

TEST_F(Hubloader, BadArguments)
{
    // Not null, so that the check two calls later proves the output is cleared even when the
    // request is refused for its other argument.
    ServiceObject* object = reinterpret_cast<ServiceObject*>(0x1);
    uint32_t systemError = 0;
    EXPECT_EQ(ServiceProviderGetServiceObject(Atom("AlphaService"), nullptr, &systemError), 3);
    EXPECT_EQ(ServiceProviderGetServiceObject(Atom("AlphaService"), &object, nullptr), 3);
    EXPECT_EQ(object, nullptr);
    // Neither 0 nor -1 is accepted as an atom; -1 is also what Atom returns if its lookup leaves
    // the value unset.
    EXPECT_EQ(ServiceProviderGetServiceObject(0, &object, &systemError), 3);
    EXPECT_EQ(ServiceProviderGetServiceObject(-1, &object, &systemError), 3);
    EXPECT_EQ(ServiceProviderRegService(nullptr, "a", "b.so", "single", 0), 3);
    EXPECT_EQ(ServiceProviderRegService("x", "", "b.so", "single", 0), 3);
    EXPECT_EQ(ServiceProviderRegService("x", "a", nullptr, "single", 0), 3);
    EXPECT_EQ(ServiceProviderSetModulesRootDirectory(nullptr, 0, 1, 1), 3);
    EXPECT_EQ(ServiceProviderSetModulesRootDirectory(u"", 0, 1, 1), 3);
    // A high surrogate with no low one after it is not valid UTF-16, so the path has no UTF-8 form
    // and is refused.
    const char16_t lone[] = {u'/', 0xD800, 0};
    EXPECT_EQ(ServiceProviderSetModulesRootDirectory(lone, 0, 1, 1), 3);
    EXPECT_EQ(ServiceProviderGetModulesRootDirectory(nullptr, nullptr), 3);
}

TEST_F(Hubloader, SingleRegisteredServiceIsSharedOthersAreMadePerRequest)
{
    // Registered with a .dll ending, yet served from svc_alpha.so, as the BetaInterface below
    // confirms. The provider has to map the ending.
    ASSERT_EQ(ServiceProviderRegService("Logger", "BetaService", "svc_alpha.dll", "single", 0), 0);
    ASSERT_EQ(ServiceProviderRegService("Multi", "AlphaService", "svc_alpha.so", "multiple", 0), 0);
    ServiceObject* first = nullptr;
    ServiceObject* second = nullptr;
    ASSERT_EQ(Get("Logger", &first), 0);
    ASSERT_EQ(Get("Logger", &second), 0);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(H(first)->interfaceName, "BetaInterface");
    EXPECT_EQ(H(first)->GetRefCount(first), 3); // two requesters and the provider
    H(first)->Release(first);
    H(second)->Release(second);

    ASSERT_EQ(Get("Multi", &first), 0);
    ASSERT_EQ(Get("Multi", &second), 0);
    // Both objects are still alive here, so different addresses really mean two objects and not
    // memory used again.
    EXPECT_NE(first, second);
    H(first)->Release(first);
    H(second)->Release(second);
}

// Registering succeeds even when the file is missing or unusable; the fault shows only when the
// service is requested. Each registration below breaks at a different stage, from opening the
// library to asking the factory.
TEST_F(Hubloader, RegisteredServicesReportTheirModulesFailures)
{
    // A full path, which takes the module from outside the modules root; this is the one case that
    // succeeds.
    const std::string outside = OTHER_MODULES_DIR "/svc_other.so";
    ASSERT_EQ(ServiceProviderRegService("Missing", "AlphaService", "missing.dll", "single", 0), 0);
    ASSERT_EQ(ServiceProviderRegService("Broken", "AlphaService", "notalib.so", nullptr, 0), 0);
    ASSERT_EQ(ServiceProviderRegService("Folder", "AlphaService", "folder.so", nullptr, 0), 0);
    ASSERT_EQ(ServiceProviderRegService("Empty", "AlphaService", "svc_empty.so", nullptr, 0), 0);
    ASSERT_EQ(ServiceProviderRegService("Orphan", "OrphanService", "svc_nofactory.so", nullptr, 0), 0);
    ASSERT_EQ(ServiceProviderRegService("Plain", "AlphaService", "svc_plain.so", nullptr, 0), 0);
    // The module loads and has a factory, but its factory does not know the name and answers
    // 0x10005.
    ASSERT_EQ(ServiceProviderRegService("Unknown", "NoSuchImpl", "svc_alpha.so", nullptr, 0), 0);
    ASSERT_EQ(ServiceProviderRegService("Outside", "AlphaService", outside.c_str(), nullptr, 0), 0);

    // The last column says whether a system error is expected: only 0x10009, where the library
    // itself cannot be opened, carries one. Later stages leave it 0.
    const struct {
        const char* name;
        int32_t result;
        bool systemError;
    } cases[] = {
        {"Missing", 0x10009, true}, {"Broken", 0x10009, true}, {"Folder", 0x10009, true},
        {"Empty", 0x10007, false}, {"Orphan", 0x1000A, false}, {"Plain", 0x1000A, false},
        {"Unknown", 0x10005, false}, {"Outside", 0, false},
    };
    for (const auto& c : cases) {
        ServiceObject* object = nullptr;
        uint32_t systemError = 0;
        EXPECT_EQ(Get(c.name, &object, &systemError), c.result) << c.name;
        EXPECT_EQ(systemError != 0, c.systemError) << c.name;
        if (object) H(object)->Release(object);
    }
    ServiceObject* object = nullptr;
    uint32_t systemError = 0;
    // The loop checks only that an error is present; this request pins down its value for a
    // missing file.
    Get("Missing", &object, &systemError);
    EXPECT_EQ(systemError, static_cast<uint32_t>(ENOENT));
}

TEST_F(Hubloader, ARegistrationTakesPrecedenceAndCanBeReplaced)
{
    ServiceObject* object = nullptr;
    ASSERT_EQ(ServiceProviderRegService("AlphaService", "BetaService", "svc_alpha.so", "single", 0), 0);
    ASSERT_EQ(Get("AlphaService", &object), 0);
    EXPECT_STREQ(H(object)->interfaceName, "BetaInterface");
    // Replacing drops the provider's reference to the old single object.
    ASSERT_EQ(ServiceProviderRegService("AlphaService", "DupeService", "svc_dupe.so", nullptr, 0), 0);
    // The count was 2, the caller's and the provider's. With 1 left the old object stays usable by
    // its holder after the replacement, and the Release below frees it.
    EXPECT_EQ(H(object)->GetRefCount(object), 1);
    H(object)->Release(object);
    ASSERT_EQ(Get("AlphaService", &object), 0);
    EXPECT_STREQ(H(object)->interfaceName, "DupeInterface");
    H(object)->Release(object);
}

// Holds copies, not pointers: the names are literals inside a module, which is already unloaded
// when the test compares them. It is global because the hook is a plain function pointer with no
// room for a context.
std::vector<std::string> g_deaths;
void RecordDeath(const char* interfaceName) { g_deaths.push_back(interfaceName); }

// The order matters: the object must exist with only the provider's reference left, and the hook
// must be set, before the clean-up that is under test.
TEST_F(Hubloader, CleanupReleasesSingleObjectsAndUnloadsEveryModule)
{
    ASSERT_EQ(ServiceProviderRegService("Logger", "BetaService", "svc_alpha.so", "single", 0), 0);
    ServiceObject* object = nullptr;
    ASSERT_EQ(Get("Logger", &object), 0);
    H(object)->Release(object); // the provider's reference keeps it
    {
        // Only borrows the loaded module to reach its hook, which is a static of that library, so
        // deaths in other modules are not recorded.
        void* alpha = dlopen(TEST_MODULES_DIR "/svc_alpha.so", RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(alpha, nullptr);
        using Hook = void (*)(void (*)(const char*));
        reinterpret_cast<Hook>(dlsym(alpha, "TestSetDeathHook"))(RecordDeath);
        // Gives the borrowed reference back; otherwise svc_alpha.so would stay loaded after the
        // clean-up and fail the check below.
        dlclose(alpha);
    }
    // Loads the remaining modules too, so that the clean-up has more to unload than the one
    // already used.
    ASSERT_EQ(ServiceProviderPreloadForceModules(), 0);
    EXPECT_TRUE(Loaded("svc_dupe.so"));
    // From here on, only deaths caused by the clean-up are counted.
    g_deaths.clear();
    ASSERT_EQ(ServiceProviderCleanup(), 0);
    EXPECT_EQ(g_deaths, std::vector<std::string>{"BetaInterface"});
    for (const char* file : {"svc_alpha.so", "svc_dupe.so", "svc_empty.so", "svc_nofactory.so", "svc_throws.so"})
        EXPECT_FALSE(Loaded(file)) << file;

    // The provider starts over on the next request; the root stays.
    EXPECT_EQ(Root(), TEST_MODULES_DIR);
    ASSERT_EQ(Get("AlphaService", &object), 0);
    H(object)->Release(object);
    EXPECT_EQ(Get("Logger", &object), 0x10008) << "registrations are forgotten";
}

TEST_F(Hubloader, PreloadLoadsModulesAndLogsWhatItSkips)
{
    // The skipped files do not change the result, which is still 0, so the log is the only place
    // to check them.
    testing::internal::CaptureStderr();
    ASSERT_EQ(ServiceProviderPreloadForceModules(), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    for (const char* file : {"svc_alpha.so", "svc_dupe.so", "svc_empty.so", "svc_nofactory.so", "svc_throws.so"})
        EXPECT_TRUE(Loaded(file)) << file;
    // It can be opened as a library, unlike notalib.so, so it must be closed again once its
    // exports are found missing.
    EXPECT_FALSE(Loaded("svc_plain.so")) << "a library without module exports is not kept";
    EXPECT_NE(log.find("cannot load module " TEST_MODULES_DIR "/notalib.so"), std::string::npos) << log;
    EXPECT_NE(log.find("svc_plain.so is not a service module"), std::string::npos) << log;
    EXPECT_NE(log.find("\"AlphaService\" of svc_dupe.so is already offered by svc_alpha.so"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("folder.so"), std::string::npos) << "folders are not candidates";
}

TEST_F(Hubloader, ModulesRootIsNormalisedAndItsChangeRescans)
{
    EXPECT_EQ(Root(), TEST_MODULES_DIR);
    // With backslashes for slashes this reads as the root, then ".", then a folder entered and
    // left again, then a trailing separator. Normalising must turn it back into the plain root.
    std::string messy = std::string(TEST_MODULES_DIR) + "/./folder.so/../";
    std::replace(messy.begin(), messy.end(), '/', '\\');
    ASSERT_EQ(ServiceProviderSetModulesRootDirectory(U16(messy).c_str(), 0, 1, 1), 0);
    EXPECT_EQ(Root(), TEST_MODULES_DIR);

    uint32_t needed = 0;
    ASSERT_EQ(ServiceProviderGetModulesRootDirectory(nullptr, &needed), 0);
    // One unit too short: the call must answer 8 and raise capacity from needed - 1 to needed, so
    // that a caller can allocate and try again.
    std::u16string small(needed - 1, u'x');
    uint32_t capacity = needed - 1;
    EXPECT_EQ(ServiceProviderGetModulesRootDirectory(small.data(), &capacity), 8);
    EXPECT_EQ(capacity, needed);

    // A path that does not exist and, next, one that is a file rather than a folder get the same
    // code.
    EXPECT_EQ(ServiceProviderSetModulesRootDirectory(U16(TEST_MODULES_DIR "/nothing-here").c_str(), 0, 1, 1),
        0x1000B);
    EXPECT_EQ(ServiceProviderSetModulesRootDirectory(U16(TEST_MODULES_DIR "/notalib.so").c_str(), 0, 1, 1),
        0x1000B);
    EXPECT_EQ(Root(), TEST_MODULES_DIR) << "a refused root leaves the old one";

    ServiceObject* object = nullptr;
    // Makes the provider scan the first folder, so that the change of root has something to
    // forget. No clean-up comes in between: setting the root must be enough.
    ASSERT_EQ(Get("DupeService", &object), 0);
    H(object)->Release(object);
    ASSERT_EQ(ServiceProviderSetModulesRootDirectory(U16(OTHER_MODULES_DIR).c_str(), 0, 1, 1), 0);
    EXPECT_EQ(Get("DupeService", &object), 0x10008);
    ASSERT_EQ(Get("AlphaService", &object), 0); // now from svc_other.so
    H(object)->Release(object);
}

// A folder of copies of test modules with a services index written by
// modlist, as the build writes one for the system's modules.
class HubloaderIndex : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time apart, and the removal
        // clears what an aborted run may have left.
        folder_ = fs::path(testing::TempDir()) / ("hubloader-index-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const char* file : {"svc_alpha.so", "svc_dupe.so", "svc_nofactory.so"})
            fs::copy_file(fs::path(TEST_MODULES_DIR) / file, folder_ / file);
        // Runs after the copies, because the index records the size and time of the files as they
        // are in this folder.
        const std::string write = std::string(MODLIST_PROGRAM) + " --write-index " + folder_.string() + " > /dev/null";
        ASSERT_EQ(std::system(write.c_str()), 0);
        ASSERT_TRUE(fs::exists(folder_ / "services.index"));
        UseFolder();
    }
    void TearDown() override
    {
        // The modules are unloaded before their files are deleted.
        EXPECT_EQ(ServiceProviderCleanup(), 0);
        fs::remove_all(folder_);
    }
    // Called again after each change to the folder or its index, so that the next request looks at
    // the folder afresh.
    void UseFolder() { ASSERT_EQ(ServiceProviderSetModulesRootDirectory(U16(folder_.string()).c_str(), 0, 1, 1), 0); }
    // Asks for the copies by their full path; the originals in the test folder are different files
    // and do not count.
    bool LoadedHere(const char* file) const { return Loaded(file, folder_.string()); }
    // Turns a request into text that can be compared: the interface name of the object served, or
    // "not served" for any failure. The name is copied before Release, which may free the object
    // that points to it.
    std::string Served(const char* name)
    {
        ServiceObject* object = nullptr;
        if (Get(name, &object) != 0)
            return "not served";
        std::string interface = H(object)->interfaceName;
        H(object)->Release(object);
        return interface;
    }

    fs::path folder_;
};

TEST_F(HubloaderIndex, ARequestLoadsOnlyTheFirstModuleTheIndexNamesForIt)
{
    // The index lists DupeService only for svc_dupe.so, so that file can be opened without
    // svc_alpha.so, which comes before it by name.
    EXPECT_EQ(Served("DupeService"), "DupeInterface");
    EXPECT_TRUE(LoadedHere("svc_dupe.so"));
    EXPECT_FALSE(LoadedHere("svc_alpha.so")) << "the files before the one that offers it are not loaded";
    // Two modules offer AlphaService: the first in name order serves it, as
    // without an index, although the other one is loaded already.
    EXPECT_EQ(Served("AlphaService"), "AlphaInterface");
    EXPECT_TRUE(LoadedHere("svc_alpha.so"));
    // A name no module offers is answered without loading anything more.
    ServiceObject* object = nullptr;
    // Had the provider searched the files instead of the index, svc_nofactory.so would have been
    // loaded to look for the name.
    EXPECT_EQ(Get("NoSuchService", &object), 0x10008);
    EXPECT_FALSE(LoadedHere("svc_nofactory.so"));
}

TEST_F(HubloaderIndex, AnIndexThatNoLongerDescribesTheFolderIsNotUsed)
{
    // A module rebuilt after the index was written: modules load in name order.
    fs::last_write_time(folder_ / "svc_dupe.so",
        fs::last_write_time(folder_ / "svc_dupe.so") + std::chrono::seconds(5));
    // The time is now 5000000000 ns past the one in the index, so the whole index is dropped.
    // Loading by name passes svc_alpha.so on the way to svc_dupe.so, and finding it loaded is the
    // proof.
    UseFolder();
    EXPECT_EQ(Served("DupeService"), "DupeInterface");
    EXPECT_TRUE(LoadedHere("svc_alpha.so"));
    ASSERT_EQ(ServiceProviderCleanup(), 0);

    // A module added after the index was written.
    fs::copy_file(fs::path(TEST_MODULES_DIR) / "svc_empty.so", folder_ / "svc_empty.so");
    // The folder now holds four modules and the index three lines, so the counts already differ
    // before any time is compared.
    UseFolder();
    // OrphanService fails for lack of a factory, but the search for it goes through svc_empty.so,
    // which sorts before svc_nofactory.so and is unknown to the index.
    EXPECT_EQ(Served("OrphanService"), "not served");
    EXPECT_TRUE(LoadedHere("svc_empty.so"));
}

TEST_F(HubloaderIndex, AnIndexThatNamesTheWrongModuleFallsBackToNameOrder)
{
    // The index says svc_nofactory.so offers DupeService; it does not.
    const fs::path index = folder_ / "services.index";
    std::ifstream in(index);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // This pair of names stands only on the line of svc_dupe.so; svc_alpha.so lists AlphaService
    // last.
    const size_t dupe = text.find("AlphaService DupeService");
    ASSERT_NE(dupe, std::string::npos) << text;
    // 24 is the length of both names with the blank between them (12 + 1 + 11), so svc_dupe.so
    // keeps only AlphaService.
    text.replace(dupe, 24, "AlphaService");
    const size_t orphan = text.find("OrphanService");
    ASSERT_NE(orphan, std::string::npos) << text;
    // Only the index is edited, not the modules, so names, sizes and times still match and the
    // index is accepted. The error can surface only once svc_nofactory.so is loaded and asked.
    text.replace(orphan, 13, "OrphanService DupeService");
    std::ofstream(index, std::ios::trunc) << text;
    UseFolder();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Served("DupeService"), "DupeInterface");
    const std::string log = testing::internal::GetCapturedStderr();
    // The wrong entry is logged and the request still succeeds through the search by name.
    EXPECT_NE(log.find("svc_nofactory.so for \"DupeService\", which does not offer it"), std::string::npos) << log;

    // A malformed index is ignored.
    ASSERT_EQ(ServiceProviderCleanup(), 0);
    // The header is correct, so the refusal comes from the line: "large" is not a number and
    // parsing stops there.
    std::ofstream(index, std::ios::trunc) << "# module services index 1: file, size, modification time (ns), "
                                             "services\nsvc_alpha.so\tlarge\t0\tAlphaService\n";
    UseFolder();
    EXPECT_EQ(Served("DupeService"), "DupeInterface");
    EXPECT_TRUE(LoadedHere("svc_alpha.so"));
}

// The first option word lets the root serve the libraries modules need.
TEST(HubloaderOptions, TheRootServesModulesLibrariesWhenAsked)
{
    const std::u16string root = U16(DEPENDENCY_MODULES_DIR);
    ServiceObject* object = nullptr;
    // With the first option word 0 the loader cannot find libsvc_helper.so, since the module has
    // no run path to it.
    ASSERT_EQ(ServiceProviderSetModulesRootDirectory(root.c_str(), 0, 1, 1), 0);
    testing::internal::CaptureStderr();
    // The answer is 0x10008, not the 0x10009 of a registered module that cannot be opened: a scan
    // skips such a file and then finds nobody offering the name. The reason appears only in the
    // log.
    EXPECT_EQ(Get("HelperService", &object), 0x10008);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("svc_needs_helper.so: libsvc_helper.so: cannot open shared object file"), std::string::npos)
        << log;
    EXPECT_EQ(object, nullptr);
    // Drops the result of the failed scan, so that the second half differs only in the option
    // word.
    ASSERT_EQ(ServiceProviderCleanup(), 0);

    ASSERT_EQ(ServiceProviderSetModulesRootDirectory(root.c_str(), 1, 1, 1), 0);
    ASSERT_EQ(Get("HelperService", &object), 0);
    EXPECT_STREQ(H(object)->interfaceName, "HelperInterface");
    H(object)->Release(object);
    EXPECT_TRUE(Loaded("libsvc_helper.so", DEPENDENCY_MODULES_DIR));
    ASSERT_EQ(ServiceProviderCleanup(), 0);
    // Both must be gone: a reference left on the helper would keep it loaded after its module.
    EXPECT_FALSE(Loaded("svc_needs_helper.so", DEPENDENCY_MODULES_DIR));
    EXPECT_FALSE(Loaded("libsvc_helper.so", DEPENDENCY_MODULES_DIR)) << "unloaded with the module that needed it";
}

} // namespace
