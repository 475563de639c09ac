// The two exports as the provider calls them. Each test loads its own copy
// of the module file, so every test starts from a freshly loaded module.
#include <service-common/Registration.h>

#include <atom/atom.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kTestModule = ZURA_MODULES_DIR "/so_test_module.so";
const char* const kEmptyModule = SO_TEST_PRIVATE_MODULES_DIR "/so_empty_module.so";

// A private copy of a module, loaded. The copy sits beside the original so
// that the run path the module finds its libraries by ($ORIGIN relative)
// resolves as it does for the original; its name does not end in ".so", so
// the provider's discovery of the modules folder passes it over. A copy that
// cannot be loaded is a test failure, and its entry points stay null.
class LoadedCopy {
public:
    explicit LoadedCopy(const fs::path& original)
    {
        static int serial = 0;
        copy_ = original.parent_path()
            / (original.stem().string() + ".copy-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
        std::error_code error;
        fs::copy_file(original, copy_, fs::copy_options::overwrite_existing, error);
        if (error) {
            ADD_FAILURE() << "cannot copy " << original << ": " << error.message();
            return;
        }
        handle_ = dlopen(copy_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            ADD_FAILURE() << dlerror();
            return;
        }
        reflect = reinterpret_cast<ReflectServiceObjectInfoFn>(dlsym(handle_, "ReflectServiceObjectInfo"));
        create = reinterpret_cast<CreateServiceObjectFn>(dlsym(handle_, "CreateServiceObject"));
    }
    ~LoadedCopy()
    {
        // Left loaded: objects of a test may outlive it in gtest's bookkeeping.
        std::error_code ignored;
        fs::remove(copy_, ignored);
    }

    // Both entry points were found.
    bool Loaded() const { return reflect != nullptr && create != nullptr; }

    ReflectServiceObjectInfoFn reflect = nullptr;
    CreateServiceObjectFn create = nullptr;

private:
    fs::path copy_;
    void* handle_ = nullptr;
};

int32_t AtomOf(const char* name)
{
    int32_t atom = -1;
    EXPECT_EQ(0, SLGetAtomFromString(name, &atom));
    return atom;
}

// Registration order of the test module.
const std::vector<std::string> kNewestFirst = {
    "SOTestCounter", "SOTestPdfKind", "SOTestDefaultKind", "SOTestTicker", "SOTestCalculatorToo",
    "SOTestNoFactory", "SOTestCalculator"};

} // namespace

TEST(ModuleExports, ReflectListsNamesNewestFirstWithUnresolvedAtomsAndATerminator)
{
    LoadedCopy module(kTestModule);
    ASSERT_TRUE(module.Loaded());
    ServiceObjectInfoPair* pairs = nullptr;
    int32_t count = -1;
    ASSERT_EQ(0, module.reflect(&pairs, &count));
    ASSERT_EQ(7, count);
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(kNewestFirst[i], pairs[i].name);
        EXPECT_EQ(-1, pairs[i].atom) << pairs[i].name;
    }
    // The terminator follows the counted pairs.
    EXPECT_EQ(nullptr, pairs[7].name);

    // Built once: a second call gives the same array.
    ServiceObjectInfoPair* again = nullptr;
    int32_t againCount = 0;
    ASSERT_EQ(0, module.reflect(&again, &againCount));
    EXPECT_EQ(pairs, again);
    EXPECT_EQ(count, againCount);
}

TEST(ModuleExports, NullArgumentsGiveBadParameter)
{
    LoadedCopy module(kTestModule);
    ASSERT_TRUE(module.Loaded());
    ServiceObjectInfoPair* pairs = nullptr;
    int32_t count = 0;
    ServiceObject* object = nullptr;
    EXPECT_EQ(3, module.reflect(nullptr, &count));
    EXPECT_EQ(3, module.reflect(&pairs, nullptr));
    EXPECT_EQ(3, module.create(0, &object));
    EXPECT_EQ(3, module.create(AtomOf("SOTestCalculator"), nullptr));
    EXPECT_EQ(nullptr, object);
}

TEST(ModuleExports, ModuleWithoutRegistrationsAnswersNoServiceObjects)
{
    LoadedCopy module(kEmptyModule);
    ASSERT_TRUE(module.Loaded());
    ServiceObjectInfoPair* pairs = reinterpret_cast<ServiceObjectInfoPair*>(&module);
    int32_t count = 7;
    EXPECT_EQ(0x10007, module.reflect(&pairs, &count));
    EXPECT_EQ(nullptr, pairs);
    EXPECT_EQ(0, count);
    ServiceObject* object = nullptr;
    EXPECT_EQ(0x10005, module.create(AtomOf("SOTestCalculator"), &object));
}

TEST(ModuleExports, UnknownAtomResolvesEveryNodeAndAnswersNoRegistration)
{
    LoadedCopy module(kTestModule);
    ASSERT_TRUE(module.Loaded());
    ServiceObject* object = nullptr;
    EXPECT_EQ(0x10005, module.create(AtomOf("SOTestNobodyRegistersThis"), &object));
    EXPECT_EQ(nullptr, object);

    ServiceObjectInfoPair* pairs = nullptr;
    int32_t count = 0;
    ASSERT_EQ(0, module.reflect(&pairs, &count));
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(AtomOf(pairs[i].name), pairs[i].atom) << pairs[i].name;
    }
}

TEST(ModuleExports, CreatingTheNewestRegistrationResolvesOnlyItsAtom)
{
    LoadedCopy module(kTestModule);
    ASSERT_TRUE(module.Loaded());
    ServiceObject* object = nullptr;
    ASSERT_EQ(0, module.create(AtomOf("SOTestCounter"), &object));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(0, object->Release(object));

    ServiceObjectInfoPair* pairs = nullptr;
    int32_t count = 0;
    ASSERT_EQ(0, module.reflect(&pairs, &count));
    ASSERT_EQ(7, count);
    EXPECT_EQ(AtomOf("SOTestCounter"), pairs[0].atom);
    for (int32_t i = 1; i < count; ++i) {
        EXPECT_EQ(-1, pairs[i].atom) << pairs[i].name;
    }
}

TEST(ModuleExports, RegistrationWithoutFactoryAnswersNoFactory)
{
    LoadedCopy module(kTestModule);
    ASSERT_TRUE(module.Loaded());
    ServiceObject* object = nullptr;
    EXPECT_EQ(0x10006, module.create(AtomOf("SOTestNoFactory"), &object));
    EXPECT_EQ(nullptr, object);
}

TEST(ModuleExports, EachCreateMakesANewObjectWithOneReference)
{
    LoadedCopy module(kTestModule);
    ASSERT_TRUE(module.Loaded());
    ServiceObject* first = nullptr;
    ServiceObject* second = nullptr;
    ASSERT_EQ(0, module.create(AtomOf("SOTestCalculator"), &first));
    ASSERT_EQ(0, module.create(AtomOf("SOTestCalculator"), &second));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(first, second);
    EXPECT_EQ(1, first->GetRefCount(first));
    EXPECT_EQ(1, second->GetRefCount(second));
    EXPECT_EQ(0, first->Release(first));
    EXPECT_EQ(0, second->Release(second));
}

TEST(ModuleExports, ModuleExportsOnlyTheTwoEntryPoints)
{
    for (const char* path : {kTestModule, kEmptyModule, ZURA_MODULES_DIR "/notification.so"}) {
        std::string command = std::string("nm -D --defined-only ") + path;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, pipe);
        std::set<std::string> names;
        char line[1024];
        while (fgets(line, sizeof line, pipe) != nullptr) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            names.insert(text.substr(text.rfind(' ') + 1));
        }
        ASSERT_EQ(0, pclose(pipe));
        EXPECT_EQ((std::set<std::string>{"CreateServiceObject", "ReflectServiceObjectInfo"}), names) << path;
    }
}
