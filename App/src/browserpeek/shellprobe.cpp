// shellprobe: the test driver of the shell integration (not installed).
//   urlname ADDRESS | nextname NAME        print "name NAME"
//   user-previewer on|off                  the per-user previewer switch's
//       change of the user's default of application/pdf
//   installer status NAME | installer install NAME... | installer update
//       call the "Installer" service object and print "result N", for a
//       status "status S", and for a failure "error TEXT" (the thread's
//       last-error text).
#include "PreviewerSwitch.h"
#include "Registration.h"
#include "TempCopyNames.h"

#include <atom/atom.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <hubloader/hubloader.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Charsetkit.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The entries of "Installer" (its list in setupbridge/Installer.cpp).
constexpr uint32_t kGetInstallationStatus = 0;
constexpr uint32_t kInstallModules = 2;
constexpr uint32_t kUpdate = 3;

int32_t AtomOf(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

int Installer(int argc, char** argv)
{
    const std::string command = argc > 2 ? argv[2] : "";
    Browserpeek::ServiceSession session;
    // The installer's log lines go to the standard error.
    ServiceProviderRegService("Logger", "ConsoleLogger", "logger.dll", "single", 0);
    SODetails::BasicServiceObjectPtr installer;
    try {
        installer = SP::QueryServiceObject("Installer");
    } catch (const ServiceObjectException& error) {
        std::printf("error %s\n", Charsetkit::Utf16ToUtf8(error.Message()).c_str());
        return 1;
    }
    int32_t result = 0;
    int32_t status = -1;
    try {
        if (command == "status" && argc == 4) {
            using Fn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t, int32_t*);
            result = SODetails::CallEntry<Fn>(installer.get(), kGetInstallationStatus, AtomOf(argv[3]), &status);
        } else if (command == "install" && argc >= 4) {
            std::vector<int32_t> atoms;
            for (int i = 3; i < argc; ++i) {
                atoms.push_back(AtomOf(argv[i]));
            }
            using Fn = int32_t(SL_STDCALL*)(ServiceObject*, const int32_t*, uint32_t);
            result = SODetails::CallEntry<Fn>(installer.get(), kInstallModules, atoms.data(),
                static_cast<uint32_t>(atoms.size()));
        } else if (command == "update" && argc == 3) {
            using Fn = int32_t(SL_STDCALL*)(ServiceObject*);
            result = SODetails::CallEntry<Fn>(installer.get(), kUpdate);
        } else {
            std::fprintf(stderr, "usage: shellprobe installer status NAME | install NAME... | update\n");
            return 2;
        }
    } catch (const ServiceObjectException& error) {
        // A failing status comes back raised with the object's last error.
        std::printf("result %d\nerror %s\n", error.Code(), Charsetkit::Utf16ToUtf8(error.Message()).c_str());
        return 0;
    }
    std::printf("result %d\n", result);
    if (command == "status") {
        std::printf("status %d\n", status);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "urlname") == 0) {
        std::printf("name %s\n", Browserpeek::NameFromUrl(argv[2]).c_str());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "nextname") == 0) {
        std::printf("name %s\n", Browserpeek::NextCopyName(argv[2]).c_str());
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "installer") == 0) {
        return Installer(argc, argv);
    }
    if (argc == 3 && std::strcmp(argv[1], "user-previewer") == 0) {
        // What the per-user previewer switch does to the user's default.
        Browserpeek::ServiceSession session;
        const bool on = std::strcmp(argv[2], "on") == 0;
        const bool done = on ? Hostwatch::TakeOverPdfDefault() : Hostwatch::GiveBackPdfDefault();
        std::printf("%s\n", done ? "done" : "failed");
        return done ? 0 : 1;
    }
    std::fprintf(stderr, "usage: shellprobe urlname ADDRESS | nextname NAME | installer ... | user-previewer on|off\n");
    return 2;
}
