// One stored entry of the recent-documents list as its settings node holds
// it, read without looking at the file it names. The node comes from the
// user's settings file, which anything may have written: every value is
// bounded or checked here, before the list uses it.
#pragma once
#include <ZURA/DocgraphHFT.h>
#include <support-proxy/Settings.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace domainset {

// A path longer than this names no file the list could have stored.
inline constexpr size_t kRecentPathLimit = 8192;
// The document information texts are shown in a list, not edited.
inline constexpr size_t kRecentTextLimit = 16384;
// A thumbnail is a small picture of a first page (some tens of kilobytes);
// a stored one beyond this is damage, and is dropped.
inline constexpr size_t kRecentThumbnailLimit = 4 * 1024 * 1024;
// Its sides, in pixels.
inline constexpr int32_t kRecentThumbnailSideLimit = 4096;

struct StoredRecentEntry {
    std::u16string path;
    std::u16string author, creator, producer, title, subject, keywords;
    std::optional<PDDateRec> created;
    std::optional<PDDateRec> modified;
    std::vector<uint8_t> thumbnail;
    // Both 0 unless both are within the limit.
    int32_t thumbnailWidth = 0;
    int32_t thumbnailHeight = 0;
    std::optional<int64_t> fileSize;
    std::optional<std::u16string> owner;
};

// Raises ServiceObjectException (SO_BAD_PARAMETER) for an entry without a
// usable path, and whatever the node raises.
StoredRecentEntry ReadStoredRecentEntry(Settings::ISettingsNode& node);

// The 14 stored bytes of a date record: seven little-endian 16-bit fields.
std::vector<uint8_t> EncodeDateRecord(const PDDateRec& date);
PDDateRec DecodeDateRecord(const uint8_t* bytes);

// The names of an entry's values.
namespace recent_keys {
inline const std::u16string kPath = u"Path";
inline const std::u16string kThumbnail = u"Thumbnail";
inline const std::u16string kThumbnailDimensions = u"ThumbnailDimensions";
inline const std::u16string kAuthor = u"Author";
inline const std::u16string kCreator = u"Creator";
inline const std::u16string kProducer = u"Producer";
inline const std::u16string kTitle = u"Title";
inline const std::u16string kSubject = u"Subject";
inline const std::u16string kKeywords = u"Keywords";
inline const std::u16string kDateCreated = u"DateCreated";
inline const std::u16string kDateModified = u"DateModified";
inline const std::u16string kFileSize = u"FileSize";
inline const std::u16string kOwner = u"Owner";
} // namespace recent_keys

} // namespace domainset
