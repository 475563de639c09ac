// optionsprobe: builds the process's options object from the settings store
// (with the build's modules) and reads or writes its values, so that tests
// can drive the options from separate processes.
//
//   optionsprobe [--log-level N] get <group>[/<sub-group>] <key>
//   optionsprobe [--log-level N] set <group> <key> <value>       Set, then Save
//   optionsprobe [--log-level N] alternate <group> <key> <a> <b> <count>
//   optionsprobe [--log-level N] save-all
//
// --log-level registers the console logger as "Logger" at that level.
// Exit 0 on success, 1 on a failure (reported on stderr), 2 on a usage error.
#include <support-proxy/Charsetkit.h>
#include <support-proxy/Options.h>

#include <hubloader/hubloader.h>
#include <support-proxy/LoggerSlots.h>
#include <service-common/ServiceProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using TypedValue::Colour;

// The ToText overloads are chosen by the value's exact type. Colour values do not come here: Run
// sends them to ColourText so that they print as hex.
std::string ToText(int32_t value) { return std::to_string(value); }
std::string ToText(bool value) { return value ? "true" : "false"; }
std::string ToText(float value) { return Charsetkit::Utf16ToUtf8(Settings::FormatFloatText(value)); }
std::string ToText(const std::u16string& value) { return Charsetkit::Utf16ToUtf8(value); }

// The branch is picked at compile time from the option's stored type, and the last one takes the
// text options. std::stol and std::stoul throw when the text holds no number; main reports that
// and exits with 1.
template <class T>
T FromText(const std::string& text)
{
    if constexpr (std::is_same_v<T, bool>) {
        // Any other text, "TRUE" or "yes" included, reads as false without an error.
        return text == "true" || text == "1";
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return static_cast<int32_t>(std::stol(text));
    } else if constexpr (std::is_same_v<T, Colour>) {
        // Base 0 lets the prefix decide: "0xFF" is 255, "255" is the same, and "010" is octal 8.
        // The "0x" form that ColourText prints can therefore be given back to set.
        return static_cast<Colour>(std::stoul(text, nullptr, 0));
    } else if constexpr (std::is_same_v<T, float>) {
        return Settings::ParseFloatText(Charsetkit::Utf8ToUtf16(text));
    } else {
        return Charsetkit::Utf8ToUtf16(text);
    }
}

std::string ColourText(Colour value)
{
    // "0x", eight digits and the closing NUL take 11 of the 16 characters.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Runs `action` on the value at `group` (names joined by '/') and `key`;
// false when there is none.
template <class Group, class Action>
bool WithValue(Group& group, const std::u16string& path, const std::u16string& key, Action&& action)
{
    bool found = false;
    // The lambda is instantiated once per member type, so the constexpr test below separates
    // sub-groups from values; a group has no kKey to compare and a value has no kName.
    group.ForEachMember([&](auto& member) {
        using Member = std::remove_reference_t<decltype(member)>;
        if constexpr (std::is_base_of_v<Options::OptionsGroup, Member>) {
            const std::u16string name = Member::kName;
            if (path == name) {
                // The whole path is used up, so the search goes on inside this group with an empty
                // path, which lets its values match. Testing found first keeps the action from
                // running in a further group after a hit.
                found = found || WithValue(member, u"", key, action);
            } else if (path.compare(0, name.size() + 1, name + u'/') == 0) {
                // The comparison takes in the slash, so a group "Text" does not match
                // "TextView/Inner". For the path "Text/Inner" it compares "Text/" and passes
                // "Inner" down.
                found = found || WithValue(member, path.substr(name.size() + 1), key, action);
            }
        } else if (path.empty() && key == Member::kKey) {
            // Values count only once the path is empty, so a key of the same name in another group
            // is left alone.
            action(member);
            found = true;
        }
    });
    return found;
}

// Registers the service under the name "Logger", then asks the provider for it and sets the level
// through its slot. If the object has no such entry, the level is left as it is and no error is
// raised.
void RegisterConsoleLogger(int32_t level)
{
    ServiceProviderRegService("Logger", "ConsoleLogger", "logger.dll", "single", 0);
    SODetails::BasicServiceObjectPtr logger = SP::QueryServiceObject("Logger");
    using SetLevelFn = logger_abi::SetLevelFn;
    if (const auto setLevel = SODetails::EntryAt<SetLevelFn>(logger.get(), logger_abi::kSetLevel)) {
        setLevel(logger.get(), level);
    }
}

int Usage()
{
    std::fprintf(stderr, "usage: optionsprobe [--log-level N] get|set|alternate|save-all ...\n");
    return 2;
}

int Run(std::vector<std::string> args)
{
    if (args.size() >= 2 && args[0] == "--log-level") {
        // This comes before the first use of the options object below, so the logger is already
        // registered when that object is asked for.
        RegisterConsoleLogger(std::stoi(args[1]));
        // Removing the option and its number puts the command at args[0] whether or not a level
        // was given.
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        return Usage();
    }
    const std::string command = args[0];
    __TypeSettingOptions& options = __TypeSettingOptions::Instance();
    if (command == "save-all" && args.size() == 1) {
        options.SaveAll();
        return 0;
    }
    // The remaining commands all need a group and a key, and args[1] and args[2] are read right
    // after this.
    if (args.size() < 3) {
        return Usage();
    }
    const std::u16string group = Charsetkit::Utf8ToUtf16(args[1]);
    const std::u16string key = Charsetkit::Utf8ToUtf16(args[2]);
    bool known = false;
    if (command == "get" && args.size() == 3) {
        known = WithValue(options, group, key, [](auto& value) {
            // A const local makes decltype yield a const type, hence the remove_const_t in the
            // next test; without it the Colour branch would not be taken.
            const auto current = TypedValue::Get(value);
            if constexpr (std::is_same_v<std::remove_const_t<decltype(current)>, Colour>) {
                std::printf("%s\n", ColourText(current).c_str());
            } else {
                std::printf("%s\n", ToText(current).c_str());
            }
        });
    } else if (command == "set" && args.size() == 4) {
        // T is the type of the stored value, so the same command line text is parsed to suit
        // whichever option was found.
        known = WithValue(options, group, key, [&](auto& value) {
            using T = std::remove_reference_t<decltype(value.value)>;
            TypedValue::Set(value, FromText<T>(args[3]));
            value.Save();
        });
    } else if (command == "alternate" && args.size() == 6) {
        const int count = std::stoi(args[5]);
        known = WithValue(options, group, key, [&](auto& value) {
            using T = std::remove_reference_t<decltype(value.value)>;
            // Even passes write the first text and odd ones the second: a count of 3 writes a, b,
            // a. Each pass saves, so every change goes through the store. A count of 0 writes
            // nothing and still succeeds if the value exists.
            for (int i = 0; i < count; ++i) {
                TypedValue::Set(value, FromText<T>(args[i % 2 == 0 ? 3 : 4]));
                value.Save();
            }
        });
    } else {
        return Usage();
    }
    // WithValue does not tell an unknown group from an unknown key, so both end here and share
    // exit code 2 with usage errors.
    if (!known) {
        std::fprintf(stderr, "optionsprobe: no value %s of %s\n", args[2].c_str(), args[1].c_str());
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A level or count that is not a number makes std::stoi throw, which lands in the second
    // handler and gives 1, not the usage code 2.
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const ServiceObjectException& error) {
        std::fprintf(stderr, "optionsprobe: code %d: %s\n", error.Code(),
            Charsetkit::Utf16ToUtf8(error.Message()).c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "optionsprobe: %s\n", error.what());
    }
    return 1;
}
