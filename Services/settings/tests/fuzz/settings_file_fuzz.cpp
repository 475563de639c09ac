// Feeds arbitrary bytes to the settings store as the user's settings file.
// The store either reads the file, or fails cleanly and leaves it byte for
// byte as it was, whatever is asked of it afterwards.
#include "SettingsStore.h"
#include "StoreTestSupport.h"

#include <service-common/ServiceObjectException.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using settings_store::SettingsStore;
constexpr int32_t kUser = SettingsStore::kUserRoot;

// Reads every value below `path` by its type, as a client would.
void Walk(SettingsStore& store, const std::u16string& path, int depth)
{
    if (depth > settings_store::kMaxNesting) {
        return;
    }
    for (const std::u16string& name : store.ChildValues(kUser, path)) {
        try {
            switch (store.TypeOfValue(kUser, path, name)) {
            case slsettings::kTypeInteger: store.GetInteger(kUser, path, name); break;
            case slsettings::kTypeWord: store.GetWord(kUser, path, name); break;
            case slsettings::kTypeText: store.GetText(kUser, path, name); break;
            case slsettings::kTypeTwoWords: store.GetTwoWords(kUser, path, name); break;
            case slsettings::kTypeBinary: store.GetBinary(kUser, path, name); break;
            default: break;
            }
        } catch (const ServiceObjectException&) {
            // A name the path syntax cannot reach (an empty name, a backslash).
        }
    }
    for (const std::u16string& name : store.ChildNodes(kUser, path)) {
        try {
            Walk(store, path + u'\\' + name, depth + 1);
        } catch (const ServiceObjectException&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static settings_test::ScratchConfig config("Fuzz");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    settings_test::ScratchConfig::Write(config.UserFile(), bytes);

    SettingsStore store;
    bool readable = true;
    try {
        store.NodeExists(kUser, u"Fuzz");
        Walk(store, u"Fuzz", 0);
    } catch (const ServiceObjectException& error) {
        if (error.Code() != slsettings::kStatusUnreadable) {
            std::abort();
        }
        readable = false;
    }

    bool written = false;
    try {
        store.SetInteger(kUser, u"Fuzz\\Probe", u"written", 42);
        written = true;
    } catch (const ServiceObjectException&) {
    }
    if (!readable && (written || settings_test::ScratchConfig::Read(config.UserFile()) != bytes)) {
        std::abort(); // a file the store could not read was replaced
    }
    if (written) {
        SettingsStore fresh;
        if (fresh.GetInteger(kUser, u"Fuzz\\Probe", u"written") != 42) {
            std::abort();
        }
    }
    return 0;
}
