// Service objects the support library's tests stand in for the real ones,
// and a probe that reads the process's options object from this module.
#include <support-proxy/Options.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

#include <atom/atom.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

// Calls per entry of the counting objects, kept by the module.
std::array<std::atomic<int32_t>, 32> g_calls{};

// K is fixed at compile time, so each table entry gets its own function and its own counter. It
// has to stay below 32, the size of g_calls.
template <uint32_t K>
int32_t Count()
{
    // The counters are atomic, so calls from several threads are all counted.
    ++g_calls[K];
    return SO_OK;
}

// An "SLSettings" that counts every call and holds every node.
class CountingSettings {
public:
    // One body serves all the entries whose only job is to be counted; the number given in the
    // table below has to equal the entry's position.
    template <uint32_t K>
    int32_t Tick()
    {
        return Count<K>();
    }
    int32_t IsNodeExists(int32_t, const char16_t*, int32_t* exists)
    {
        // Counted under 1, its position in the table, just as the Tick entries are.
        Count<1>();
        *exists = 1;
        return SO_OK;
    }
    // Does not count itself, so asking leaves the numbers unchanged. An entry of 32 or more gives
    // -1, which no real count can be.
    int32_t CallCount(uint32_t entry, int32_t* count)
    {
        *count = entry < g_calls.size() ? g_calls[entry].load() : -1;
        return SO_OK;
    }
};

using CountingSettingsObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"SLSettings",
        SOImpl::Method<"E0", &CountingSettings::Tick<0>>, SOImpl::Method<"E1", &CountingSettings::IsNodeExists>,
        SOImpl::Method<"E2", &CountingSettings::Tick<2>>, SOImpl::Method<"E3", &CountingSettings::Tick<3>>,
        SOImpl::Method<"E4", &CountingSettings::Tick<4>>, SOImpl::Method<"E5", &CountingSettings::Tick<5>>,
        SOImpl::Method<"E6", &CountingSettings::Tick<6>>, SOImpl::Method<"E7", &CountingSettings::Tick<7>>,
        SOImpl::Method<"E8", &CountingSettings::Tick<8>>, SOImpl::Method<"E9", &CountingSettings::Tick<9>>,
        SOImpl::Method<"E10", &CountingSettings::Tick<10>>, SOImpl::Method<"E11", &CountingSettings::Tick<11>>,
        SOImpl::Method<"E12", &CountingSettings::Tick<12>>, SOImpl::Method<"E13", &CountingSettings::Tick<13>>,
        SOImpl::Method<"E14", &CountingSettings::Tick<14>>, SOImpl::Method<"E15", &CountingSettings::Tick<15>>,
        SOImpl::Method<"E16", &CountingSettings::Tick<16>>, SOImpl::Method<"E17", &CountingSettings::Tick<17>>,
        SOImpl::Method<"E18", &CountingSettings::Tick<18>>,
        SOImpl::Method<"CallCount", &CountingSettings::CallCount>>,
    CountingSettings>;

// An "SLSettings" whose table ends before entry 8: it knows one value,
// "present", and cannot tell its type.
class ShortSettings {
public:
    // Entry 0 of the short table. The name is compared by content, so "present" gives 1 and any
    // other name 0, and the call succeeds either way.
    int32_t IsValueExists(int32_t, const char16_t*, const char16_t* name, int32_t* exists)
    {
        *exists = std::u16string(name) == u"present" ? 1 : 0;
        return SO_OK;
    }
    // Fills entries 1 to 7. It reports success without writing any output, so a caller sees its
    // own starting values.
    int32_t Other() { return SO_OK; }
};

using ShortSettingsObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"SLSettings",
        SOImpl::Method<"IsValueExists", &ShortSettings::IsValueExists>, SOImpl::Method<"E1", &ShortSettings::Other>,
        SOImpl::Method<"E2", &ShortSettings::Other>, SOImpl::Method<"E3", &ShortSettings::Other>,
        SOImpl::Method<"E4", &ShortSettings::Other>, SOImpl::Method<"E5", &ShortSettings::Other>,
        SOImpl::Method<"E6", &ShortSettings::Other>, SOImpl::Method<"E7", &ShortSettings::Other>>,
    ShortSettings>;

// A "Brand" that knows no text.
class NullBrand {
public:
    // Success with a null text, which a caller has to tell apart from a failed call. All six
    // entries answer this way.
    int32_t Answer(const char16_t** text)
    {
        *text = nullptr;
        return SO_OK;
    }
};

using NullBrandObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"Brand",
        SOImpl::Method<"E0", &NullBrand::Answer>, SOImpl::Method<"E1", &NullBrand::Answer>,
        SOImpl::Method<"E2", &NullBrand::Answer>, SOImpl::Method<"E3", &NullBrand::Answer>,
        SOImpl::Method<"E4", &NullBrand::Answer>, SOImpl::Method<"E5", &NullBrand::Answer>>,
    NullBrand>;

// A "KnownFolders" with only its first entry.
class ShortKnownFolders {
public:
    // The string literal lives as long as the module is loaded, so the caller may keep the pointer
    // and has nothing to free.
    int32_t AppData(const char16_t** folder)
    {
        *folder = u"/fake/appdata";
        return SO_OK;
    }
};

using ShortKnownFoldersObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"KnownFolders", SOImpl::Method<"GetAppDataFolder", &ShortKnownFolders::AppData>>,
    ShortKnownFolders>;

// Shaped like a logger, but of another interface; counts what reaches it.
class ForeignLogger {
public:
    // All the logging entries share counter 20, so one number shows whether anything got through.
    // CountingSettings uses 0 to 18, so the two do not disturb each other in one process.
    int32_t Narrow(const char*, int32_t, const void*) { return Count<20>(); }
    int32_t Wide(const char16_t*, int32_t, const void*) { return Count<20>(); }
    int32_t SystemError(uint32_t, const void*) { return Count<20>(); }
    int32_t HResult(int32_t, const void*) { return Count<20>(); }
    // Asking for the level counts as well, so even a caller that only checks it before logging
    // leaves a trace.
    int32_t Level(int32_t* level)
    {
        *level = 4;
        return Count<20>();
    }
    // Asked with 20, it gives the total over all the entries above; the call itself is not
    // counted.
    int32_t CallCount(uint32_t entry, int32_t* count)
    {
        *count = g_calls[entry].load();
        return SO_OK;
    }
};

using ForeignLoggerObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"NotTheLogger",
        SOImpl::Method<"LogNarrow", &ForeignLogger::Narrow>, SOImpl::Method<"LogWide", &ForeignLogger::Wide>,
        SOImpl::Method<"LogSystemError", &ForeignLogger::SystemError>,
        SOImpl::Method<"LogHResult", &ForeignLogger::HResult>, SOImpl::Method<"GetLevel", &ForeignLogger::Level>,
        SOImpl::Method<"CallCount", &ForeignLogger::CallCount>>,
    ForeignLogger>;

// A "Logger" whose making waits until the test opens a gate: a word in
// atom's singleton storage under kSlowLoggerGate (at most ten seconds).
constexpr int32_t kSlowLoggerGate = 0x574F4C53;

// The wait sits in the factory, so whoever asks for this logger is held up inside the making of
// the service, and a test can act in the meantime.
SODetails::BasicServiceObjectPtr MakeSlowLogger()
{
    for (int i = 0; i < 10000; ++i) {
        void* gate = nullptr;
        // A slot that does not exist yet counts as a closed gate, so the test may create it after
        // the wait has begun. The result is checked first because the pointer is usable only when
        // the slot was found.
        if (GetSingletonStaticData(kSlowLoggerGate, 4, &gate) == 0
            && reinterpret_cast<std::atomic<int32_t>*>(gate)->load() != 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Reached when the gate opens and also when the tries run out, so a gate left closed delays a
    // test but does not hang it. The object made is the one whose interface is "NotTheLogger".
    return ForeignLoggerObject::Create();
}

// What this module sees of the process's options object.
class OptionsProbe {
public:
    // Instance() is called here from the module's own code, so an address equal to the test's
    // shows that both share one object.
    int32_t ObjectAddress(void** address)
    {
        *address = &__TypeSettingOptions::Instance();
        return SO_OK;
    }
    // Reads the value on every call and keeps no copy, so it gives what the test set last.
    int32_t DocInterface(int32_t* value)
    {
        *value = TypedValue::Get(__TypeSettingOptions::Instance().General.DocInterface);
        return SO_OK;
    }
    int32_t SetThreshold(float value)
    {
        // Changes memory only; nothing is saved to the store.
        TypedValue::Set(__TypeSettingOptions::Instance().Snapping.Threshold, value);
        return SO_OK;
    }
};

using OptionsProbeObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"OptionsProbe",
        SOImpl::Method<"ObjectAddress", &OptionsProbe::ObjectAddress>,
        SOImpl::Method<"DocInterface", &OptionsProbe::DocInterface>,
        SOImpl::Method<"SetThreshold", &OptionsProbe::SetThreshold>>,
    OptionsProbe>;

} // namespace

SO_REGISTER_SERVICE("CountingSLSettings", CountingSettingsObject);
SO_REGISTER_SERVICE("ShortSLSettings", ShortSettingsObject);
SO_REGISTER_SERVICE("NullBrand", NullBrandObject);
SO_REGISTER_SERVICE("ShortKnownFolders", ShortKnownFoldersObject);
// Its interface is "NotTheLogger", so serving it as the logger gives the caller an object of the
// wrong interface.
SO_REGISTER_SERVICE("ForeignLogger", ForeignLoggerObject);
SO_REGISTER_SERVICE("OptionsProbe", OptionsProbeObject);
// Registered as a factory and not as a class, because the making itself has to run the wait.
SO_REGISTER_FACTORY("SlowLogger", &MakeSlowLogger);
