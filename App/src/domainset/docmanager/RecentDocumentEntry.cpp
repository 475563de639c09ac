/*
 * Reads one recent-documents entry out of a settings node and converts dates between their record
 * and their stored bytes. ReadStoredRecentEntry insists only on a usable path; other values may be
 * missing without failing the entry. Texts that are too long are cut, while binary values of the
 * wrong size are dropped, since part of a picture or a date is of no use. The two date functions
 * mirror each other and must keep the same field order.
 */
#include "docmanager/RecentDocumentEntry.h"

#include <service-common/ServiceObjectException.h>

#include <cstring>

namespace domainset {
namespace {

using namespace recent_keys;

// The limit counts UTF-16 units.
std::u16string Cut(std::u16string text, size_t limit)
{
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

// A byte value of the node, when it is there and at most `limit` bytes.
std::optional<std::vector<uint8_t>> Bytes(Settings::ISettingsNode& node, const std::u16string& name, size_t limit)
{
    if (!node.IsValueExists(name)) {
        return std::nullopt;
    }
    uint32_t length = 0;
    // Called without a buffer, this only asks for the length, so an oversized value is refused
    // before memory is set aside for it.
    node.GetBinary(name, nullptr, length);
    if (length > limit) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(length);
    if (length != 0) {
        node.GetBinary(name, bytes.data(), length);
        // The second call may change length; the result shrinks to a smaller one but never grows
        // past what was allocated.
        bytes.resize(std::min<size_t>(length, bytes.size()));
    }
    return bytes;
}

// A date of exactly 14 bytes; anything else reads as no date.
std::optional<PDDateRec> Date(Settings::ISettingsNode& node, const std::u16string& name)
{
    const auto bytes = Bytes(node, name, 14);
    // Bytes has already refused more than 14 bytes; this catches a shorter value, which
    // DecodeDateRecord would read past.
    if (!bytes || bytes->size() != 14) {
        return std::nullopt;
    }
    return DecodeDateRecord(bytes->data());
}

} // namespace

std::vector<uint8_t> EncodeDateRecord(const PDDateRec& date)
{
    const int16_t fields[7] = {static_cast<int16_t>(date.year), static_cast<int16_t>(date.month),
        static_cast<int16_t>(date.day), static_cast<int16_t>(date.hour), static_cast<int16_t>(date.minute),
        static_cast<int16_t>(date.second), date.utcOffsetHours};
    std::vector<uint8_t> bytes;
    for (const int16_t field : fields) {
        // Going through the unsigned type keeps the bits of a negative offset: -5 becomes 0xFFFB,
        // stored as FB FF. A year of 2024 is 0x07E8, stored as E8 07.
        const auto word = static_cast<uint16_t>(field);
        bytes.push_back(static_cast<uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<uint8_t>(word >> 8));
    }
    return bytes;
}

// Reads 14 bytes without a check of its own, so the caller must have made sure of them, as Date
// does.
PDDateRec DecodeDateRecord(const uint8_t* bytes)
{
    uint16_t fields[7];
    for (int i = 0; i < 7; ++i) {
        fields[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return PDDateRec{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], static_cast<int16_t>(fields[6])};
}

StoredRecentEntry ReadStoredRecentEntry(Settings::ISettingsNode& node)
{
    StoredRecentEntry entry;
    if (node.IsValueExists(kPath)) {
        entry.path = node.GetString(kPath);
    }
    if (entry.path.empty()) {
        SO_THROW(SO_BAD_PARAMETER, u"Fail to construct recent item because document path is undefined!");
    }
    // A null character inside the path would end it early wherever it is passed on as a plain
    // pointer.
    if (entry.path.size() > kRecentPathLimit || entry.path.find(u'\0') != std::u16string::npos) {
        SO_THROW(SO_BAD_PARAMETER, u"Fail to construct recent item because document path is invalid!");
    }
    if (node.IsValueExists(kFileSize)) {
        // The low 32 bits of the size, read back signed as they are stored.
        entry.fileSize = static_cast<int64_t>(node.GetInt(kFileSize));
    }
    const std::pair<const std::u16string*, std::u16string*> texts[] = {{&kAuthor, &entry.author},
        {&kCreator, &entry.creator}, {&kProducer, &entry.producer}, {&kTitle, &entry.title},
        {&kSubject, &entry.subject}, {&kKeywords, &entry.keywords}};
    for (const auto& [name, field] : texts) {
        if (node.IsValueExists(*name)) {
            *field = Cut(node.GetString(*name), kRecentTextLimit);
        }
    }
    entry.created = Date(node, kDateCreated);
    entry.modified = Date(node, kDateModified);
    if (auto thumbnail = Bytes(node, kThumbnail, kRecentThumbnailLimit)) {
        entry.thumbnail = std::move(*thumbnail);
    }
    if (const auto dimensions = Bytes(node, kThumbnailDimensions, 8); dimensions && dimensions->size() == 8) {
        int32_t width = 0;
        int32_t height = 0;
        // Copied in the machine's own byte order, unlike the dates, whose order is fixed.
        std::memcpy(&width, dimensions->data(), 4);
        std::memcpy(&height, dimensions->data() + 4, 4);
        // The sides are taken together or not at all: 4096 by 4096 is kept, while 4097 by 10
        // leaves both at 0. The picture's bytes stay in either case.
        if (width > 0 && height > 0 && width <= kRecentThumbnailSideLimit && height <= kRecentThumbnailSideLimit) {
            entry.thumbnailWidth = width;
            entry.thumbnailHeight = height;
        }
    }
    if (node.IsValueExists(kOwner)) {
        entry.owner = Cut(node.GetString(kOwner), kRecentPathLimit);
    }
    return entry;
}

} // namespace domainset
