// Feeds arbitrary values to the reader of a stored recent-documents entry,
// as a damaged or hostile settings file would hold them. The input is a
// list of values: a byte naming the value (one of the entry's names, or
// another), a byte giving its kind, a 16-bit length and that many bytes.
// The reader either refuses the entry or gives one within its bounds.
#include "docmanager/RecentDocumentEntry.h"

#include <service-common/ServiceObjectException.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace {

using Value = std::variant<int32_t, std::u16string, std::vector<uint8_t>>;

// A node of values only, answering as the settings service does: a value
// of another kind, or a buffer too small for a byte value, raises.
class FakeNode final : public Settings::ISettingsNode {
public:
    std::map<std::u16string, Value> values;

    int32_t GetInt(const std::u16string& name) override { return As<int32_t>(name); }
    std::u16string GetString(const std::u16string& name) override { return As<std::u16string>(name); }
    bool IsValueExists(const std::u16string& name) override { return values.count(name) != 0; }
    void GetBinary(const std::u16string& name, uint8_t* buffer, uint32_t& length) override
    {
        const auto& bytes = As<std::vector<uint8_t>>(name);
        const uint32_t capacity = length;
        length = static_cast<uint32_t>(bytes.size());
        if (buffer == nullptr) {
            return;
        }
        if (capacity < bytes.size()) {
            SO_THROW(SO_BAD_PARAMETER, u"The buffer is too small.");
        }
        if (!bytes.empty()) {
            std::memcpy(buffer, bytes.data(), bytes.size());
        }
    }

    void SetInt(const std::u16string&, int32_t) override { Unused(); }
    void SetType2Value(const std::u16string&, uint32_t) override { Unused(); }
    uint32_t GetType2Value(const std::u16string&) override { return Unused(), 0; }
    void SetBool(const std::u16string&, bool) override { Unused(); }
    bool GetBool(const std::u16string&) override { return Unused(), false; }
    void SetString(const std::u16string&, const std::u16string&) override { Unused(); }
    void SetType4Value(const std::u16string&, uint32_t, uint32_t) override { Unused(); }
    void GetType4Value(const std::u16string&, uint32_t&, uint32_t&) override { Unused(); }
    void DeleteValue(const std::u16string&) override { Unused(); }
    void DeleteChildNode(const std::u16string&) override { Unused(); }
    Settings::NodePtr GetNode(const std::u16string&) override { return Unused(), nullptr; }
    std::shared_ptr<Settings::NodesList> EnumerateChildNodes() override { return Unused(), nullptr; }
    std::shared_ptr<Settings::NodesList> EnumerateChildValues() override { return Unused(), nullptr; }
    bool IsNodeExists() override { return true; }
    void DeleteNode() override { Unused(); }
    void CreateNode() override { Unused(); }
    void ClearNode() override { Unused(); }
    void SetBinary(const std::u16string&, const uint8_t*, uint32_t) override { Unused(); }
    const std::u16string& Path() const override { return path_; }
    int32_t RootHandle() const override { return 0; }

private:
    template <class T>
    const T& As(const std::u16string& name)
    {
        const auto found = values.find(name);
        if (found == values.end() || !std::holds_alternative<T>(found->second)) {
            SO_THROW(SO_BAD_PARAMETER, u"The value has another type.");
        }
        return std::get<T>(found->second);
    }
    // The reader never writes nor walks: a call here is a fault.
    [[noreturn]] static void Unused() { std::abort(); }

    std::u16string path_ = u"Options\\RecentDocuments\\List\\000";
};

const std::u16string* const kNames[] = {&domainset::recent_keys::kPath, &domainset::recent_keys::kThumbnail,
    &domainset::recent_keys::kThumbnailDimensions, &domainset::recent_keys::kAuthor, &domainset::recent_keys::kCreator,
    &domainset::recent_keys::kProducer, &domainset::recent_keys::kTitle, &domainset::recent_keys::kSubject,
    &domainset::recent_keys::kKeywords, &domainset::recent_keys::kDateCreated, &domainset::recent_keys::kDateModified,
    &domainset::recent_keys::kFileSize, &domainset::recent_keys::kOwner};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeNode node;
    size_t at = 0;
    while (size - at >= 4) {
        const uint8_t which = data[at];
        const uint8_t kind = data[at + 1];
        const size_t length = std::min<size_t>(static_cast<size_t>(data[at + 2] | data[at + 3] << 8), size - at - 4);
        const uint8_t* bytes = data + at + 4;
        at += 4 + length;
        const std::u16string name =
            which < std::size(kNames) ? *kNames[which] : std::u16string(1, static_cast<char16_t>(u'a' + which % 26));
        switch (kind % 3) {
        case 0: {
            int32_t value = 0;
            std::memcpy(&value, bytes, std::min<size_t>(length, 4));
            node.values[name] = value;
            break;
        }
        case 1: {
            std::u16string text;
            for (size_t i = 0; i + 1 < length; i += 2) {
                text.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
            }
            node.values[name] = text;
            break;
        }
        default: node.values[name] = std::vector<uint8_t>(bytes, bytes + length); break;
        }
    }
    try {
        const domainset::StoredRecentEntry entry = domainset::ReadStoredRecentEntry(node);
        const bool bounded = !entry.path.empty() && entry.path.size() <= domainset::kRecentPathLimit
            && entry.thumbnail.size() <= domainset::kRecentThumbnailLimit && entry.thumbnailWidth >= 0
            && entry.thumbnailHeight >= 0 && (entry.thumbnailWidth == 0) == (entry.thumbnailHeight == 0)
            && entry.title.size() <= domainset::kRecentTextLimit;
        if (!bounded) {
            std::abort();
        }
        // A date read back encodes to the same 14 bytes.
        if (entry.created && domainset::EncodeDateRecord(*entry.created).size() != 14) {
            std::abort();
        }
    } catch (const ServiceObjectException&) {
        // Refused: the list skips the entry.
    }
    return 0;
}
