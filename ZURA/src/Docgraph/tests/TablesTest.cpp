// The four tables as a client sees them: the services the module offers,
// the slot list against the golden list, ProvideHFT, the stubs and the
// fillers, and the shared handle entries.
#include "DocgraphTestSupport.h"
#include "TestSupport.h"

#include <service-common/Registration.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

using namespace docgraphtest;

// The order must match ZURA::kHFTTables, because the tests below use one index for both lists. It
// differs from the registration order, where the write service comes before the read service.
const char* const kServices[] = {
    ZURA::kDocgraphServiceName, ZURA::kPDEReadServiceName, ZURA::kPDEWriteServiceName, ZURA::kAcroFormServiceName};

// Loads the module by path and calls its exported reflection function directly, so the names and
// their order are the module's own.
TEST(DocgraphTables, ModuleOffersExactlyItsFourServicesInRegistrationOrder)
{
    const std::string path = std::string(ZURA_MODULES_DIR) + "/docgraph.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, module) << dlerror();
    auto reflect = reinterpret_cast<ReflectServiceObjectInfoFn>(dlsym(module, "ReflectServiceObjectInfo"));
    ASSERT_NE(nullptr, reflect);
    ServiceObjectInfoPair* pairs = nullptr;
    int32_t count = 0;
    ASSERT_EQ(0, reflect(&pairs, &count));
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        // The names are copied into strings, so the comparison does not lean on memory that the
        // module handed out.
        names.emplace_back(pairs[i].name);
    }
    EXPECT_EQ((std::vector<std::string>{"DocgraphService", "PDEWriteService", "PDEReadService", "AcroFormService"}),
        names);
    dlclose(module);
}

TEST(DocgraphTables, SlotListEqualsTheGoldenList)
{
    std::ifstream golden(ZURA_TEST_SOURCE_DIR "/function-table-slots.tsv");
    ASSERT_TRUE(golden.good());
    std::map<std::string, std::vector<std::string>> expected;
    std::string line;
    std::getline(golden, line); // header
    while (std::getline(golden, line)) {
        std::istringstream fields(line);
        std::string table, slot, entry;
        std::getline(fields, table, '\t');
        std::getline(fields, slot, '\t');
        std::getline(fields, entry, '\t');
        // A table's rows must run from slot 0 without gaps or repeats: the number of entries read
        // so far is the next slot expected, so its third row must say 2. Rows of different tables
        // may be mixed.
        ASSERT_EQ(expected[table].size(), std::stoul(slot)) << line;
        expected[table].push_back(entry);
    }
    // The sizes are written out a second time, so a slot added to or dropped from both the code
    // and the golden list still fails until this is changed too.
    const std::map<std::string, int32_t> sizes{
        {"DocgraphHFT", 318}, {"PDEReadHFT", 271}, {"PDEWriteHFT", 176}, {"AcroFormHFT", 162}};
    // This must come before the loop, where the lookup by name would add an empty entry for an
    // unknown table.
    ASSERT_EQ(4u, expected.size());
    for (const ZURA::HFTTableInfo& table : ZURA::kHFTTables) {
        const std::vector<std::string>& names = expected[std::string(table.name)];
        EXPECT_EQ(sizes.at(std::string(table.name)), table.size) << table.name;
        // A fatal check, because the loop below indexes the golden names up to the table's size.
        ASSERT_EQ(names.size(), static_cast<size_t>(table.size)) << table.name;
        for (int32_t i = 0; i < table.size; ++i) {
            EXPECT_EQ(names[static_cast<size_t>(i)], table.slots[i].entry) << table.name << " slot " << i;
        }
    }
}

TEST(DocgraphTables, ProvideHFTChecksItsOutPointerAndBuildsOneTablePerServiceObject)
{
    for (size_t t = 0; t < std::size(kServices); ++t) {
        const char* name = kServices[t];
        SCOPED_TRACE(name);
        // Two objects of one service are needed to tell a table kept per object from one shared by
        // all.
        SODetails::BasicServiceObjectPtr first = sotest::Service(name);
        SODetails::BasicServiceObjectPtr second = sotest::Service(name);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(4u, first->tableSize);
        auto provide = SODetails::EntryAt<ProvideHFTFn>(first.get(), ZURA::kProvideHFTEntry);
        ASSERT_NE(nullptr, provide);
        // A null out pointer is answered with 3, the same number the checked fillers give for a
        // missing argument.
        EXPECT_EQ(3, provide(first.get(), nullptr));
        HFTTable a = nullptr, again = nullptr, b = nullptr;
        ASSERT_EQ(0, provide(first.get(), &a));
        ASSERT_EQ(0, provide(first.get(), &again));
        ASSERT_EQ(0, provide(second.get(), &b));
        // Asking one object twice yields the same table, while the second object has a table of
        // its own. The slots of both still hold the same functions, as the loop checks.
        EXPECT_EQ(a, again);
        ASSERT_NE(a, b);
        const int32_t size = ZURA::kHFTTables[t].size;
        for (int32_t i = 0; i < size; ++i) {
            EXPECT_NE(nullptr, a[i]) << i;
            EXPECT_EQ(a[i], b[i]) << i;
        }
    }
}

// Every slot of one entry name holds one function, across the four tables;
// every slot not served yet holds the one stub, which answers 1.
TEST(DocgraphTables, SlotsOfOneEntryShareItsFunctionAndUnservedSlotsAnswerNotSupported)
{
    // Maps each entry name to the function first seen under it, across all four tables.
    std::map<std::string_view, HFTEntry> byName;
    std::set<HFTEntry> stubs;
    for (size_t t = 0; t < ZURA::kHFTTables.size(); ++t) {
        const ZURA::HFTTableInfo& info = ZURA::kHFTTables[t];
        HFTTable table = Table(kServices[t]);
        ASSERT_NE(nullptr, table);
        for (int32_t i = 0; i < info.size; ++i) {
            if (!info.slots[i].served) {
                stubs.insert(table[i]);
                continue;
            }
            // Unnamed slots share no entry: each kind of them has its filler.
            if (info.slots[i].entry == "(unnamed)") {
                continue;
            }
            // If the name is already there, emplace changes nothing and returns the existing item,
            // so the check compares this slot with the first one of that name. For a new name it
            // holds trivially.
            auto [it, inserted] = byName.emplace(info.slots[i].entry, table[i]);
            EXPECT_EQ(it->second, table[i]) << info.name << " slot " << i;
        }
    }
    // A set keeps equal pointers once, so size 1 means that all unserved slots hold one function
    // and that there is at least one such slot.
    ASSERT_EQ(1u, stubs.size());
    for (const auto& [name, entry] : byName) {
        EXPECT_NE(*stubs.begin(), entry) << name;
    }
    auto stub = reinterpret_cast<int32_t (*)(void*, void*, void*)>(*stubs.begin());
    int value = 0;
    EXPECT_EQ(1, stub(nullptr, &value, &value));
}

// The slot numbers are fixed positions in the tables, so a change to the slot list has to be
// carried over here. The plain fillers answer 1 even when every argument is null; the checked ones
// answer 3 when a required argument is missing.
TEST(DocgraphTables, FillersAnswerNotSupportedAndCheckTheirRequiredArguments)
{
    HFTTable docgraph = Docgraph();
    int handle = 0, out = 0;
    EXPECT_EQ(1, ZURA::EntryAt<HFTReturnNotSupported2Proc>(docgraph, 234)(nullptr, nullptr));
    EXPECT_EQ(1, ZURA::EntryAt<HFTReturnNotSupported3Proc>(docgraph, 241)(&handle, nullptr, nullptr));
    EXPECT_EQ(1, ZURA::EntryAt<HFTReturnNotSupported4Proc>(docgraph, 240)(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(1,
        ZURA::EntryAt<HFTReturnNotSupported5Proc>(Table(ZURA::kPDEReadServiceName), 260)(nullptr, nullptr, nullptr,
            nullptr, nullptr));
    struct Case {
        void* handle;
        void* out;
        int32_t expected;
    };
    for (const Case& c : {Case{&handle, &out, 1}, Case{nullptr, &out, 3}, Case{&handle, nullptr, 3}}) {
        EXPECT_EQ(c.expected, ZURA::EntryAt<HFTCheckedNotSupported2Proc>(docgraph, 57)(c.handle, c.out));
        // The middle argument is valid in all three cases, so the 3 comes from the missing first
        // or last argument.
        EXPECT_EQ(c.expected, ZURA::EntryAt<HFTCheckedNotSupported3Proc>(docgraph, 217)(c.handle, &out, c.out));
    }
}

TEST(DocgraphTables, SharedEntriesTreatNullHandles)
{
    HFTTable read = Table(ZURA::kPDEReadServiceName);
    auto equal = ZURA::EntryAt<HFTHandleEqualProc>(read, 9);
    auto compare = ZURA::EntryAt<HFTHandleCompareProc>(read, 141);
    // The address of a plain int serves as a non-null handle; it is only ever paired with null
    // here.
    int someHandle = 0;
    // Adding a reference to null and releasing null return nothing to check; the test is that both
    // calls come back.
    ZURA::EntryAt<HFTHandleAddRefProc>(read, 3)(nullptr);
    ZURA::EntryAt<HFTHandleReleaseProc>(read, 4)(nullptr);
    EXPECT_EQ(1, equal(nullptr, nullptr));
    EXPECT_EQ(0, equal(&someHandle, nullptr));
    EXPECT_EQ(0, compare(nullptr, nullptr));
    // Null sorts before any handle given here, and swapping the arguments flips the sign. Two
    // nulls count as equal in both entries, which is 1 for equal and 0 for compare.
    EXPECT_EQ(-1, compare(nullptr, &someHandle));
    EXPECT_EQ(1, compare(&someHandle, nullptr));
}

} // namespace
