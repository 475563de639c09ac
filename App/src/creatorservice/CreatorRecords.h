// The records the conversion client hands to the conversion server, and
// their XML form (a Boost.Serialization wide XML archive, root item "val").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Creator {

// The settings of one conversion.
struct CreatorSettings {
    bool ChooseFile = true;
    bool ShowResultingPDF = true;
    bool SendMailAfterConvert = false;
    std::wstring OutputFile;
    bool ShowBaloon = true;
    bool Office = false;
    bool DisableSetDefaultPrinter = false;
    std::vector<std::wstring> Attachments;
};

// The login session of the client process.
struct SessionIdContext {
    uint32_t SessionId = 0;
};

// The announcement of one job.
struct CreatorContext {
    CreatorSettings CreatorSetts;
    Creator::SessionIdContext SessionIdContext;
    std::wstring CreatorId;
    bool NeedResponse = false;
    std::wstring PsFile;
};

struct ClientSettings {
    bool OpenAfterConverting = false;
    bool ChooseFileName = false;
    bool ShowToolbarButtons = false;
    uint32_t SessionID = 0;
    std::wstring ApplicationName;
};

std::wstring ToXml(const CreatorSettings& record);
std::wstring ToXml(const CreatorContext& record);
std::wstring ToXml(const ClientSettings& record);
// Reads a record written by ToXml; throws boost::archive::archive_exception
// (or std::exception) on malformed text.
CreatorContext CreatorContextFromXml(const std::wstring& xml);
ClientSettings ClientSettingsFromXml(const std::wstring& xml);

} // namespace Creator
