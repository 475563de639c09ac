// The previewer switch: turns the suite's PDF previewers on or off for the
// user of a login session. The browser previewer's place is the user's
// default application of "application/pdf" in $XDG_CONFIG_HOME/mimeapps.list;
// the value it replaces is kept beside the previewers' switches in the
// user's settings ("Previewers Settings", a text named by the product) and
// put back when the previewer is switched off. The Outlook previewer has no
// counterpart here: its component is never installed, so it is never
// switched.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace Hostwatch {

class IPreviewerSwitch {
public:
    virtual ~IPreviewerSwitch() = default;
    virtual bool Enable() = 0;
    virtual bool Disable() = 0;
    virtual bool IsInstalled() = 0;
};

class PreviewerSwitch : public IPreviewerSwitch {
public:
    PreviewerSwitch(std::u16string componentCode, std::u16string name, uint32_t sessionId);
    bool Enable() override;
    bool Disable() override;
    bool IsInstalled() override;

protected:
    virtual bool InternalEnable() = 0;
    virtual bool InternalDisable() = 0;
    virtual bool IsEnabled();
    // The previewer's switch in the user's settings; a missing one is made
    // true.
    virtual bool FetchEnabledFromRegistry();
    void PutEnableInSettings(bool enabled);

    std::u16string componentCode_;
    std::u16string name_;
    uint32_t sessionId_;
};

class IEPreviewer final : public PreviewerSwitch {
public:
    explicit IEPreviewer(uint32_t sessionId);
    // "<product in lower case>-browserpeek.desktop".
    static std::string DesktopId();

protected:
    bool InternalEnable() override;
    bool InternalDisable() override;
};

class OutlookPreviewer final : public PreviewerSwitch {
public:
    explicit OutlookPreviewer(uint32_t sessionId);

protected:
    bool FetchEnabledFromRegistry() override;
    bool InternalEnable() override;
    bool InternalDisable() override;
};

// Whether a component is installed: its desktop entry is in an XDG
// applications folder. Component codes without a desktop entry here are
// never installed.
bool IsComponentInstalled(const std::u16string& componentCode);

// The user's default application of a MIME type (the first of the list),
// empty when none; and setting it (an empty id removes the entry).
std::string DefaultApplication(const std::string& mimeType);
bool SetDefaultApplication(const std::string& mimeType, const std::string& desktopId);
// The same over the MIME defaults list at `list` (a mimeapps.list file).
std::string DefaultApplicationIn(const std::string& list, const std::string& mimeType);
bool SetDefaultApplicationIn(const std::string& list, const std::string& mimeType, const std::string& desktopId);

// Makes the browser previewer's entry the default of "application/pdf",
// keeping the default it replaces (never our own entry) in the user's
// settings; false when the default cannot be written. The list is the
// user's mimeapps.list unless another one is named.
bool TakeOverPdfDefault(const std::string& mimeAppsList = {});
// Puts the kept default back while our entry is still the default, and
// forgets it; false when the default cannot be written.
bool GiveBackPdfDefault(const std::string& mimeAppsList = {});

// One request from the process `peer`: reads the record and switches both
// previewers. E_ACCESSDENIED for a record of another session, E_INVALIDARG
// for a record that does not read; S_OK otherwise, whatever was switched.
int32_t SwitchPreviewers(pid_t peer, const std::u16string& record);

} // namespace Hostwatch
