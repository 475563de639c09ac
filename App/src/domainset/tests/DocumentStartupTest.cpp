// What the module does when its surroundings are missing: a modules root
// without the document's script, and one without the document model. Each
// case points the provider at a folder of its own, so each runs in a
// process of its own.
#include <bldocument/DocumentFactories.h>

#include <docgraph-proxy/ProxyTables.h>
#include <support-proxy/Charsetkit.h>

#include <hubloader/hubloader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

namespace {

namespace fs = std::filesystem;

// A modules root holding links to the build's modules, less those named,
// and no resources folder.
fs::path ModulesWithout(const std::set<std::string>& leftOut)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path root = fs::temp_directory_path() / "domainset-startup" / test->name();
    fs::remove_all(root);
    fs::create_directories(root / "temporary");
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    for (const fs::directory_entry& entry : fs::directory_iterator(ZURA_MODULES_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".so" && leftOut.count(name) == 0) {
            fs::create_symlink(entry.path(), root / name);
        }
    }
    const std::u16string modules = Charsetkit::Utf8ToUtf16(root.string());
    EXPECT_EQ(0, ServiceProviderSetModulesRootDirectory(modules.c_str(), 0, 0, 0));
    return root;
}

void StartModel(const fs::path& root)
{
    ZURA::ProxyTables::Bind();
    const std::u16string resources = Charsetkit::Utf8ToUtf16(ZURA_RESOURCES_DIR);
    const std::u16string temporary = Charsetkit::Utf8ToUtf16((root / "temporary").string());
    const ZURAInitData data{sizeof(ZURAInitData), nullptr, resources.c_str(), temporary.c_str(), temporary.c_str()};
    ASSERT_EQ(PD_OK, ZP_DOCGRAPH(PDInit)(&data));
}

// The code and message of what the call raises; -1 when it raises nothing.
std::pair<int32_t, std::u16string> Raised(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ServiceObjectException& error) {
        return {error.Code(), error.Message()};
    }
    return {-1, u""};
}

TEST(DocumentStartup, WithoutTheScriptNeitherConstructorMakesADocument)
{
    const fs::path root = ModulesWithout({});
    StartModel(root);
    // A file to open, written through the model's table alone.
    const fs::path file = root / "one-page.pdf";
    {
        PDDoc doc = nullptr;
        ASSERT_EQ(PD_OK, ZP_DOCGRAPH(PDDocCreate)(&doc));
        const SLRectF letter{0, 792, 612, 0};
        ASSERT_EQ(PD_OK, ZP_DOCGRAPH(PDDocCreatePages)(doc, -1, 1, &letter));
        const std::u16string path = Charsetkit::Utf8ToUtf16(file.string());
        const _PDDocSaveParamsRec save{
            sizeof(_PDDocSaveParamsRec), 0, nullptr, path.c_str(), nullptr, nullptr, nullptr};
        ASSERT_EQ(PD_OK, ZP_DOCGRAPH(PDDocSave)(doc, &save));
        ZP_DOCGRAPH(PDDocClose)(doc);
    }
    const auto before = std::distance(fs::directory_iterator(root / "temporary"), fs::directory_iterator());
    const std::pair<int32_t, std::u16string> missing{SO_NOT_INITIALIZED, u"Common.js not found"};
    EXPECT_EQ(missing, Raised([] { domainset::CreateNewDocument(1, true, false); }));
    domainset::OpenCtx context;
    context.path = Charsetkit::Utf8ToUtf16(file.string());
    EXPECT_EQ(missing, Raised([&] { domainset::OpenDocument(context, nullptr, nullptr, nullptr, nullptr); }));
    // The failed new document took its temporary file with it.
    EXPECT_EQ(before, std::distance(fs::directory_iterator(root / "temporary"), fs::directory_iterator()));
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(DocumentStartup, WithoutTheDocumentModelTheFactoriesFailWithTheProvidersError)
{
    ModulesWithout({"docgraph.so"});
    const std::pair<int32_t, std::u16string> first = Raised([] { domainset::CreateNewDocument(1, false, false); });
    EXPECT_NE(-1, first.first);
    EXPECT_NE(std::u16string::npos, first.second.find(u"DocgraphService")) << Charsetkit::Utf16ToUtf8(first.second);
    EXPECT_EQ(nullptr, ZURA::ProxyTables::Docgraph());
    domainset::OpenCtx context;
    context.path = u"/nowhere.pdf";
    EXPECT_EQ(first, Raised([&] { domainset::OpenDocument(context, nullptr, nullptr, nullptr, nullptr); }));
}

} // namespace
