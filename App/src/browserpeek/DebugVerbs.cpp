// zura debug shell: the verbs the checks drive in the shell integration
// (its old name shellprobe is a link to zura).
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

#include <cli/DebugGroup.h>
#include <atom/atom.h>
#include <hubloader/hubloader.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <setupbridge/InstallerSlots.h>
#include <support-proxy/Charsetkit.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using zura::Invocation;
using zura::UsageError;

int32_t AtomOf(const std::string& name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name.c_str(), &atom);
    return atom;
}

int UrlName(const Invocation& invocation)
{
    std::printf("name %s\n", Browserpeek::NameFromUrl(invocation.arguments[0]).c_str());
    return 0;
}

int NextName(const Invocation& invocation)
{
    std::printf("name %s\n", Browserpeek::NextCopyName(invocation.arguments[0]).c_str());
    return 0;
}

int Installer(const Invocation& invocation)
{
    const std::vector<std::string>& words = invocation.arguments;
    const std::string& command = words[0];
    const bool known = (command == "status" && words.size() == 2) || (command == "install" && words.size() >= 2)
        || (command == "update" && words.size() == 1);
    if (!known) {
        throw UsageError("installer takes status NAME, install NAME... or update");
    }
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
        if (command == "status") {
            result = InstallerApi::GetInstallationStatus(installer.get(), AtomOf(words[1]), &status);
        } else if (command == "install") {
            std::vector<int32_t> atoms;
            for (size_t i = 1; i < words.size(); ++i) {
                atoms.push_back(AtomOf(words[i]));
            }
            result = InstallerApi::InstallModules(installer.get(), atoms.data(), static_cast<uint32_t>(atoms.size()));
        } else {
            result = InstallerApi::Update(installer.get());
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

int UserPreviewer(const Invocation& invocation)
{
    const std::string& state = invocation.arguments[0];
    if (state != "on" && state != "off") {
        throw UsageError("user-previewer takes on or off, not " + state);
    }
    Browserpeek::ServiceSession session;
    const bool done = state == "on" ? Hostwatch::TakeOverPdfDefault() : Hostwatch::GiveBackPdfDefault();
    std::printf("%s\n", done ? "done" : "failed");
    return done ? 0 : 1;
}

const zura::DebugGroup kShellGroup{"shell",
    "The shell integration: the names of a browser's copies, the previewer switch, the installer service.",
    {
        {"urlname", "ADDRESS", "the name of the temporary copy made of a document at ADDRESS", {}, 1, 1, UrlName},
        {"nextname", "NAME", "the name tried after NAME when a copy of that name exists", {}, 1, 1, NextName},
        {"installer", "status NAME | install NAME... | update",
            "call the installer service object; prints \"result N\" (and \"status S\" or \"error TEXT\")", {}, 1,
            100000, Installer},
        {"user-previewer", "on|off", "switch the per-user previewer: take over or give back the PDF default", {}, 1, 1,
            UserPreviewer},
    }};

} // namespace

ZURA_DEBUG_GROUP(kShellGroup)
