// setupbridge: the "Installer" service object. It turns module atoms into
// names, maps the client's statuses to the caller's and turns every failing
// result of the client into an error with a readable report.
#include "InstallerImpl.h"

#include <atom/atom.h>
#include <service-common/Registration.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LocaleManagerHolder.h>
#include <setupbridge/InstallerSlots.h>
#include <win/WinException.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace setupbridge {
namespace {

constexpr int32_t kInvalidAtom = -1;
constexpr int32_t kBadArgument = 3;

// A failed lookup and a null text both throw with code 3, so an unknown atom leaves the calling
// method as an exception, while the atom -1 is turned away earlier with a returned 3.
std::u16string NameOfAtom(int32_t atom)
{
    const char* text = nullptr;
    if (SLGetStringFromAtom(atom, &text) != 0 || text == nullptr) {
        throw ServiceObjectException(kBadArgument, u"Unknown module atom", "Installer::NameOfAtom", "installer",
            __LINE__);
    }
    return Charsetkit::AcpToWide(text);
}

} // namespace

class Installer {
public:
    Installer() : client_(std::make_shared<InstallerImpl>()) {}

    int32_t GetInstallationStatus(int32_t module, int32_t* status)
    {
        if (module == kInvalidAtom || status == nullptr) {
            return kBadArgument;
        }
        // If the client leaves this -1 in place, the switch takes its default branch: *status
        // keeps what the caller had there and the method still returns 0.
        int32_t clientStatus = -1;
        _ReportInstallerError(client_->GetModuleStatus(NameOfAtom(module), clientStatus));
        // For example, an installer answer of 6 arrives here as 1 and is handed out as 3; 7
        // arrives as 2 and becomes 1, and 8 arrives as 3 and becomes 2.
        switch (clientStatus) {
        case 0: *status = 0; break;
        case 1: *status = 3; break;
        case 2: *status = 1; break;
        case 3: *status = 2; break;
        default: break;
        }
        return 0;
    }

    int32_t InstallModule(int32_t module)
    {
        if (module == kInvalidAtom) {
            return kBadArgument;
        }
        _ReportInstallerError(client_->InstallModule(NameOfAtom(module)));
        return 0;
    }

    int32_t InstallModules(const int32_t* modules, uint32_t count)
    {
        if (modules == nullptr) {
            return kBadArgument;
        }
        std::vector<std::u16string> names;
        // The whole list is checked for -1 before the first lookup, and every name exists before
        // the client is called, so one bad entry queues nothing. A count of 0 passes an empty list
        // on.
        for (uint32_t i = 0; i < count; ++i) {
            if (modules[i] == kInvalidAtom) {
                return kBadArgument;
            }
        }
        for (uint32_t i = 0; i < count; ++i) {
            names.push_back(NameOfAtom(modules[i]));
        }
        _ReportInstallerError(client_->InstallModules(names));
        return 0;
    }

    int32_t Update()
    {
        _ReportInstallerError(client_->Update());
        return 0;
    }

    // A failing result becomes an error of code 2 whose message shows the
    // result and, when our table knows it, its description.
    static void _ReportInstallerError(int32_t hr)
    {
        // The sign bit marks failure: 0x80004005 is negative as int32_t, while 0 and positive
        // results return quietly.
        if (hr >= 0) {
            return;
        }
        const SP::LocaleManagerHolder* holder = nullptr;
        try {
            holder = &SP::LocaleManagerHolder::Instance();
        } catch (const std::runtime_error&) {
            throw std::runtime_error("Fail to get atom singleton instance!");
        }
        const std::string intro = Charsetkit::Utf16ToUtf8(
            holder->Translate(u"The error has occurred while attempting to access the Installer service."));
        const std::string codeLabel = Charsetkit::Utf16ToUtf8(holder->Translate(u"Error Code"));
        char code[16];
        std::snprintf(code, sizeof code, "0x%08x", static_cast<uint32_t>(hr));
        std::string message = intro + "<br/>\n<br/>\n" + codeLabel + ": " + code;
        const std::string description = WinCommon::GetHresultMessage(static_cast<uint32_t>(hr));
        // Without a description the message ends after the code. The parts are joined as UTF-8 and
        // converted to UTF-16 once, for the exception.
        if (!description.empty()) {
            message +=
                "<br/>\n" + Charsetkit::Utf16ToUtf8(holder->Translate(u"Error description")) + ": " + description;
        }
        throw ServiceObjectException(2, Charsetkit::Utf8ToUtf16(message), "Installer::_ReportInstallerError",
            "installer", 126);
    }

private:
    // IInstaller has a protected, non-virtual destructor, so the pointer must start out as a
    // shared_ptr of the concrete type, as make_shared gives: its control block then destroys an
    // InstallerImpl.
    std::shared_ptr<IInstaller> client_;
};

using InstallerObject = SODetails::ServiceObjectCppTheConcrete<InstallerApi::Interface<Installer>, Installer>;
static_assert(InstallerObject::Interface::tableSize == InstallerApi::kTableSize);

} // namespace setupbridge

SO_REGISTER_SERVICE("Installer", setupbridge::InstallerObject);
