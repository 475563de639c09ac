/*
 * Switches the previewers on or off and moves the user's default handler for PDF files along with
 * them. SwitchPreviewers reads the request, compares its session with the caller's and calls
 * Enable or Disable on each previewer. The base class checks the current state and the
 * installation, stores the new flag in the settings and then runs the previewer's own step. For
 * IEPreviewer that step edits mimeapps.list; the handler it displaces waits in the settings
 * between taking over and giving back. OutlookPreviewer has no such step and reports failure.
 */
#include "PreviewerSwitch.h"

#include <hostwatch/KernelBridge.h>
#include <hostwatch/PreviewerSwitcherContext.h>

#include <service-common/ServiceObjectException.h>
#include <services/Xdg.h>
#include <services/XdgAssociation.h>
#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LoggerClient.h>
#include <support-proxy/Settings.h>
#include <win-specific/Components.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace Hostwatch {
namespace {

// Both codes must stay in upper case, as DesktopEntryOf raises its argument to upper case before
// comparing.
constexpr char16_t kIEComponent[] = u"{6E8F638B-4B1F-441A-B623-72B1C91F86A6}";
constexpr char16_t kOutlookComponent[] = u"{58A1A470-6266-4593-9611-36996C138A5B}";
constexpr char kPdfType[] = "application/pdf";
constexpr char kDefaults[] = "Default Applications";

void LogFailure(const std::string& text, const char* function)
{
    LoggerClient::Instance().LogNarrow(text, LoggerClient::kFailure, __FILE__, __LINE__, function);
}

// The name serves twice: as the settings value that keeps the displaced PDF handler, and as the
// stem of the desktop entry's name. If it changes, a handler kept under the old name is no longer
// found.
std::u16string Product()
{
    return BrandLibraryProductName();
}

std::string Lower(std::string text)
{
    for (char& character : text) {
        // Without the cast to unsigned char, a byte above 0x7F could reach tolower as a negative
        // number, which is undefined.
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    return text;
}

Settings::NodePtr PreviewersNode()
{
    return Settings::OpenApplicationRoot()->GetPreviewersSettingsNode();
}

std::string MimeAppsPath()
{
    return xdg::JoinPath(xdg::ConfigHome(), "mimeapps.list");
}

std::string ReadText(const std::string& path)
{
    // A list that does not exist reads as empty text, so the callers need no separate case for it.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The desktop entry of a component, empty when it has none here.
std::string DesktopEntryOf(const std::u16string& componentCode)
{
    std::u16string upper = componentCode;
    for (char16_t& unit : upper) {
        if (unit >= u'a' && unit <= u'z') {
            unit = static_cast<char16_t>(unit - u'a' + u'A');
        }
    }
    if (upper == kIEComponent) {
        return IEPreviewer::DesktopId();
    }
    return {};
}

} // namespace

bool IsComponentInstalled(const std::u16string& componentCode)
{
    return WinCommon::IsComponentInstalled(DesktopEntryOf(componentCode));
}

std::string DefaultApplication(const std::string& mimeType)
{
    return DefaultApplicationIn(MimeAppsPath(), mimeType);
}

std::string DefaultApplicationIn(const std::string& list, const std::string& mimeType)
{
    const std::string value = xdg::KeyFileValue(ReadText(list), kDefaults, mimeType);
    // The value may name several handlers and the first one counts: "a.desktop;b.desktop;" gives
    // "a.desktop". Without a semicolon the whole value is returned.
    return value.substr(0, value.find(';'));
}

bool SetDefaultApplication(const std::string& mimeType, const std::string& desktopId)
{
    return SetDefaultApplicationIn(MimeAppsPath(), mimeType, desktopId);
}

bool SetDefaultApplicationIn(const std::string& path, const std::string& mimeType, const std::string& desktopId)
{
    std::error_code error;
    // The configuration directory may not exist yet. A failure here is not tested, because opening
    // the temporary file below then fails as well.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const std::string text =
        xdg::SetKeyFileValue(ReadText(path), kDefaults, mimeType, desktopId.empty() ? "" : desktopId + ";");
    // Written beside and renamed over, so that a reader never sees half a file.
    const std::string temporary = path + ".hostwatch-" + std::to_string(::getpid());
    {
        // The inner scope closes the file before the rename. A failed open also shows up at the
        // flush, since the stream is already in a failed state.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.flush()) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    // The temporary file lies in the same directory, so the rename stays within one file system.
    // The call clears the error code on success, so nothing left from creating the directories is
    // mistaken for its result.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

PreviewerSwitch::PreviewerSwitch(std::u16string componentCode, std::u16string name, uint32_t sessionId)
    : componentCode_(std::move(componentCode)), name_(std::move(name)), sessionId_(sessionId)
{
}

// False means that nothing was done, because the previewer was already on or is not installed, or
// that the previewer's own step failed. The flag is stored before that step runs.
bool PreviewerSwitch::Enable()
{
    if (IsEnabled() || !IsInstalled()) {
        return false;
    }
    PutEnableInSettings(true);
    return InternalEnable();
}

bool PreviewerSwitch::Disable()
{
    if (!IsEnabled() || !IsInstalled()) {
        return false;
    }
    PutEnableInSettings(false);
    return InternalDisable();
}

bool PreviewerSwitch::IsInstalled()
{
    return IsComponentInstalled(componentCode_);
}

bool PreviewerSwitch::IsEnabled()
{
    return FetchEnabledFromRegistry();
}

bool PreviewerSwitch::FetchEnabledFromRegistry()
{
    // The service runs as the session's user: the settings it reads are
    // that user's own.
    try {
        return PreviewersNode()->GetBool(name_);
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
    }
    // Reached only when the read threw. The previewer then counts as enabled, and that default is
    // stored so that the next read can find it.
    try {
        PreviewersNode()->SetBool(name_, true);
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
    }
    return true;
}

void PreviewerSwitch::PutEnableInSettings(bool enabled)
{
    try {
        PreviewersNode()->SetBool(name_, enabled);
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
    }
}

IEPreviewer::IEPreviewer(uint32_t sessionId) : PreviewerSwitch(kIEComponent, u"IE", sessionId) {}

// The entry name is built from the product name: "Sample Viewer/2" gives
// "sample-viewer-2-browserpeek.desktop". A slash has to go because it cannot stand in a file name.
// Taking over and giving back recognise our entry by comparing this exact string.
std::string IEPreviewer::DesktopId()
{
    std::string product = Lower(Charsetkit::Utf16ToUtf8(Product()));
    for (char& character : product) {
        if (character == ' ' || character == '/') {
            character = '-';
        }
    }
    return product + "-browserpeek.desktop";
}

// An empty argument selects the user's own mimeapps.list. The present handler is stored before it
// is overwritten, since afterwards the list no longer names it. With "viewer.desktop;" in the
// list, "viewer.desktop" goes to the settings and our entry to the list; a second call finds our
// entry and leaves the stored one alone.
bool TakeOverPdfDefault(const std::string& mimeAppsList)
{
    const std::string list = mimeAppsList.empty() ? MimeAppsPath() : mimeAppsList;
    const std::string own = IEPreviewer::DesktopId();
    const std::string current = DefaultApplicationIn(list, kPdfType);
    // Our own entry is never kept as the one to go back to.
    if (!current.empty() && current != own) {
        try {
            PreviewersNode()->SetString(Product(), Charsetkit::Utf8ToUtf16(current));
        } catch (const ServiceObjectException& error) {
            LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
        }
    }
    if (!SetDefaultApplicationIn(list, kPdfType, own)) {
        LogFailure("Fail to write the default application of application/pdf", __func__);
        return false;
    }
    return true;
}

bool GiveBackPdfDefault(const std::string& mimeAppsList)
{
    const std::string list = mimeAppsList.empty() ? MimeAppsPath() : mimeAppsList;
    const std::string own = IEPreviewer::DesktopId();
    // Stays empty when the settings cannot be read; the default is then cleared instead of
    // restored.
    std::string kept;
    try {
        kept = Charsetkit::Utf16ToUtf8(PreviewersNode()->GetString(Product()));
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
    }
    // Stays true when the list names another handler, because the comparison fails first and no
    // write is tried.
    bool written = true;
    // Only our own entry is taken back: a handler the user chose since is
    // left alone.
    if (DefaultApplicationIn(list, kPdfType) == own
        && !SetDefaultApplicationIn(list, kPdfType, kept != own ? kept : std::string())) {
        LogFailure("Fail to write the default application of application/pdf", __func__);
        written = false;
    }
    // The kept handler serves one return only. TakeOverPdfDefault stores nothing when no default
    // is set, so a value left here could later bring back a stale handler.
    try {
        PreviewersNode()->DeleteValue(Product());
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
    }
    return written;
}

bool IEPreviewer::InternalEnable()
{
    // The result is dropped: the flag is already stored, and a failed write has been logged.
    TakeOverPdfDefault();
    return true;
}

bool IEPreviewer::InternalDisable()
{
    GiveBackPdfDefault();
    return true;
}

OutlookPreviewer::OutlookPreviewer(uint32_t sessionId) : PreviewerSwitch(kOutlookComponent, u"Outlook", sessionId) {}

// The settings are not consulted, so a stored flag cannot turn this previewer on.
bool OutlookPreviewer::FetchEnabledFromRegistry()
{
    // No preview-handler key exists here: the handler is never on.
    return false;
}

bool OutlookPreviewer::InternalEnable()
{
    return false;
}

bool OutlookPreviewer::InternalDisable()
{
    return false;
}

int32_t SwitchPreviewers(pid_t peer, const std::u16string& text)
{
    PreviewerSwitcherContext record;
    try {
        record = ReadPreviewerRecord(text);
    } catch (const std::exception& error) {
        // Catches both the refusals of ReadPreviewerRecord and Boost's archive exceptions, which
        // derive from std::exception.
        LogFailure(std::string("Fail to read the previewer switch request: ") + error.what(), __func__);
        return kInvalidArg;
    }
    // The session number in the record is only the client's claim. It must equal the session of
    // the calling process before any setting is touched.
    if (record.SessionIdContext.SessionId != ProcessSessionId(peer)) {
        return kAccessDenied;
    }
    std::map<int, std::unique_ptr<IPreviewerSwitch>> previewers;
    previewers[0] = std::make_unique<IEPreviewer>(record.SessionIdContext.SessionId);
    previewers[1] = std::make_unique<OutlookPreviewer>(record.SessionIdContext.SessionId);
    // The keys tie each wish to its previewer, so both maps need the same ones; at() throws for a
    // key without a wish.
    const std::map<int, bool> wishes{{0, record.IE}, {1, record.Outlook}};
    for (auto& [key, previewer] : previewers) {
        if (wishes.at(key)) {
            previewer->Enable();
        } else {
            previewer->Disable();
        }
    }
    // The results of Enable and Disable are not passed on, since asking for a state that already
    // holds also returns false. The code says that the request was accepted.
    return kOk;
}

} // namespace Hostwatch
