// The commands of docprobe: tables, info, pages and save.
#include "docprobe.h"

#include <charsetkit/Strings.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <map>
#include <optional>

namespace docprobe {

namespace {

// The whole text must be a number that fits int32_t. "12x" parses as 12 but leaves the end pointer
// at the x, so it is refused, as are empty text, a leading blank and an overflow. "-5" passes, so
// callers check the range themselves.
int32_t ParseInt(const std::string& text)
{
    int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        throw UsageError("not a number: " + text);
    }
    return value;
}

// Prints two decimals whatever the locale. The buffer is ample: the largest float takes 39 digits,
// a sign and ".00".
std::string Fixed(float value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    std::string out(text, result.ptr);
    // A tiny negative such as -0.004 rounds to "-0.00"; dropping the sign keeps equal boxes equal
    // in the output.
    return out == "-0.00" ? "0.00" : out;
}

// left bottom right top, as pdfprobe prints a box.
std::string BoxText(const SLRectF& box)
{
    return Fixed(box.left) + " " + Fixed(box.bottom) + " " + Fixed(box.right) + " " + Fixed(box.top);
}

// The offset is printed in whole hours and keeps its sign, so 2 becomes "+2" and 0 becomes "+0".
std::string DateText(const PDDateRec& date)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u %+d", date.year, date.month, date.day, date.hour,
        date.minute, date.second, date.utcOffsetHours);
    return text;
}

// The order must match the fields array in InfoField, which pairs the two by index.
const char* const kInfoKeys[] = {"Title", "Author", "Subject", "Keywords", "Creator", "Producer"};

// Returns the address of the field inside info, so the same lookup serves reading in ReadFacts and
// writing in RunSave. Keys are case-sensitive, and info must outlive the pointer.
const char16_t** InfoField(_PDDocInfoRec& info, const std::string& key)
{
    const char16_t** fields[] = {
        &info.title, &info.author, &info.subject, &info.keywords, &info.creator, &info.producer};
    for (size_t i = 0; i < std::size(kInfoKeys); ++i) {
        if (key == kInfoKeys[i]) {
            return fields[i];
        }
    }
    throw UsageError("unknown information key " + key);
}

// The key length each encryption kind is written with.
int32_t KeyBits(int32_t kind)
{
    static const int32_t bits[] = {40, 128, 128, 256, 256};
    // The range check has to come before the lookup, because kind is used directly as the index: 3
    // gives 256, while 5 would read past the table.
    if (kind < 0 || kind > 4) {
        throw UsageError("KIND is 0 (RC4 40), 1 (RC4 128), 2 (AES-128), 3 (AES-256 R5) or 4 (AES-256 R6)");
    }
    return bits[kind];
}

} // namespace

namespace {

// The password callback's text: the one of --password, for each attempt.
std::u16string g_password;

int32_t ZURA_STDCALL GivePassword(void*, const char16_t** password)
{
    *password = g_password.c_str();
    return 0;
}

} // namespace

// Opens the file and turns the result into an exception, so a constructed Document always holds an
// opened one. The password goes into g_password first because GivePassword, called during
// PDDocOpen, receives no usable context of its own.
Document::Document(const std::string& path, const std::optional<std::string>& password)
{
    InitLibrary();
    const std::u16string wide = PathUtf16(path);
    if (password) {
        g_password = Utf16(*password);
    }
    // Without a password no callback is set, which lets the code below tell a missing password
    // from a wrong one.
    const _PDDocOpenParamsRec params{sizeof(_PDDocOpenParamsRec), nullptr, wide.c_str(),
        password ? &GivePassword : nullptr, nullptr, nullptr, nullptr};
    const int32_t result = HFT_DOCGRAPH(Docgraph(), PDDocOpen)(&params, &doc_);
    // With a password given, both results mean it did not open the file. PD_STOPPED without one
    // falls through to the next test, which asks for --password instead.
    if (result == PD_NOT_AUTHORIZED || (result == PD_STOPPED && password)) {
        throw PasswordError(path + ": the password does not open the file");
    }
    if (result == PD_STOPPED) {
        throw PasswordError(path + ": the file is encrypted: give its password with --password");
    }
    CheckOpen(result, path);
}

Document::~Document()
{
    HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc_);
}

// Prints name, slot count and implemented count for each table, and fails if two slots marked as
// not served hold different entries.
int RunTables(const zura::Invocation&)
{
    // The order must follow ZURA::kHFTTables, since the same index picks the service name and the
    // table description.
    const char* const services[] = {
        ZURA::kDocgraphServiceName, ZURA::kPDEReadServiceName, ZURA::kPDEWriteServiceName, ZURA::kAcroFormServiceName};
    for (size_t t = 0; t < ZURA::kHFTTables.size(); ++t) {
        const ZURA::HFTTableInfo& info = ZURA::kHFTTables[t];
        HFTTable table = BindTable(services[t]);
        // Slots not served yet share one stub; every other slot is an entry.
        HFTEntry stub = nullptr;
        for (int32_t i = 0; i < info.size; ++i) {
            if (!info.slots[i].served) {
                // The first slot not served supplies the stub, and later ones are compared with
                // it.
                if (stub == nullptr) {
                    stub = table[i];
                } else if (table[i] != stub) {
                    throw ProbeError(std::string(info.name) + " slot " + std::to_string(i) + " is not the stub");
                }
            }
        }
        // Counts by entry, not by the served mark: a table of 10 slots with 3 stubs prints 7. If
        // every slot is served, stub stays null and only null entries are left out.
        const auto implemented = std::count_if(table, table + info.size, [&](HFTEntry entry) { return entry != stub; });
        std::cout << info.name << ' ' << info.size << ' ' << implemented << '\n';
    }
    return 0;
}

namespace {

void PrintPages(const Document& document)
{
    HFTTable table = Docgraph();
    const int32_t count = document.PageCount();
    std::cout << "pages " << count << '\n';
    for (int32_t i = 0; i < count; ++i) {
        PDPage page = nullptr;
        Check(HFT_DOCGRAPH(table, PDDocGetPage)(document.get(), i, &page), "PDDocGetPage");
        SLRectF media{}, crop{};
        int32_t rotate = 0;
        // The results are collected before any is checked, so that a failing entry cannot throw
        // past the release of the page handle below.
        const int32_t results[] = {HFT_DOCGRAPH(table, PDPageGetMediaBox)(page, &media),
            HFT_DOCGRAPH(table, PDPageGetCropBox)(page, &crop), HFT_DOCGRAPH(table, PDPageGetRotate)(page, &rotate)};
        ZURA::EntryAt<HFTHandleReleaseProc>(table, ZURA::SlotOf(ZURA::HFTTableId::Docgraph, "HFTHandleRelease"))(page);
        for (int32_t result : results) {
            Check(result, "a page entry");
        }
        std::cout << i << " media " << BoxText(media) << " crop " << BoxText(crop) << " rotate " << rotate << '\n';
    }
}

} // namespace

// pages FILE, or with --sections each of several files in one start of the
// program (the checks over real files read their pages).
int RunPages(const zura::Invocation& invocation)
{
    if (!invocation.Has("sections")) {
        if (invocation.arguments.size() != 1) {
            throw UsageError("expected one FILE (or --sections FILE...)");
        }
        // The temporary Document lives until PrintPages returns and is closed right after; in the
        // --sections loop this closes each file before the next is opened.
        PrintPages(Document(invocation.arguments[0], invocation.Password()));
        return 0;
    }
    return ForEachItem(invocation.arguments,
        [&](const std::string& file) { PrintPages(Document(file, invocation.Password())); });
}

// Page count and version are required. Encryption, permissions and information are optional: if
// one of those calls fails, its facts stay empty and the rest are still returned.
DocumentFacts ReadFacts(const Document& document)
{
    HFTTable table = Docgraph();
    DocumentFacts facts;
    facts.pages = document.PageCount();
    int16_t version[2] = {0, 0};
    Check(HFT_DOCGRAPH(table, PDDocGetVersion)(document.get(), version), "PDDocGetVersion");
    facts.version = std::to_string(version[0]) + '.' + std::to_string(version[1]);
    int32_t kind = 0, bits = 0;
    uint32_t permissions = 0;
    if (HFT_DOCGRAPH(table, PDDocGetEncryption)(document.get(), &kind, &bits) == PD_OK) {
        facts.encryption = std::make_pair(kind, bits);
    }
    if (HFT_DOCGRAPH(table, PDDocGetPermissions)(document.get(), &permissions) == PD_OK) {
        // The permission bits are kept as a signed number, so 0xFFFFFFFC is shown as -4.
        facts.permissions = static_cast<int32_t>(permissions);
    }
    _PDDocInfoRec info{};
    if (HFT_DOCGRAPH(table, PDDocGetInfo)(document.get(), &info) == PD_OK) {
        for (const char* key : kInfoKeys) {
            const char16_t* value = *InfoField(info, key);
            // Absent and empty fields are both left out of the metadata.
            if (value != nullptr && *value != 0) {
                facts.metadata.emplace_back(key, charsetkit::Utf8Replacing(value));
            }
        }
        // Year 0 marks a date that is not set, because info starts zeroed.
        if (info.creationDate.year != 0) {
            facts.metadata.emplace_back("CreationDate", DateText(info.creationDate));
        }
        if (info.modDate.year != 0) {
            facts.metadata.emplace_back("ModDate", DateText(info.modDate));
        }
    }
    return facts;
}

int RunInfo(const zura::Invocation& invocation)
{
    // The document is closed at the end of this statement. The facts remain usable because the
    // texts were converted into strings of their own.
    const DocumentFacts facts = ReadFacts(Document(invocation.arguments[0], invocation.Password()));
    std::cout << "pages " << facts.pages << "\nversion " << facts.version << '\n';
    if (facts.encryption) {
        std::cout << "encryption kind " << facts.encryption->first << " bits " << facts.encryption->second << '\n';
    }
    if (facts.permissions) {
        std::cout << "permissions " << *facts.permissions << '\n';
    }
    for (const auto& [key, value] : facts.metadata) {
        std::cout << key << '=' << value << '\n';
    }
    return 0;
}

// Reads the options first, then opens the file, applies the information and security changes to
// the open document, and saves last so that the output includes them.
int RunSave(const zura::Invocation& invocation)
{
    const std::vector<std::string>& entries = invocation.All("set-info");
    std::vector<std::pair<std::string, std::string>> infoEntries;
    for (const std::string& entry : entries) {
        // Splits at the first equals sign: "Title=a=b" sets Title to "a=b", and "Title=" sets it
        // to an empty text.
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            throw UsageError("--set-info takes KEY=VALUE");
        }
        infoEntries.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    }
    const std::vector<std::string>& security = invocation.All("security");
    const int32_t securityKind = security.empty() ? -1 : ParseInt(security[0]);
    Document document(invocation.arguments[0], invocation.Password());
    HFTTable table = Docgraph();
    if (!infoEntries.empty()) {
        _PDDocInfoRec info{};
        // The current information is read first, so that fields not named by --set-info go back to
        // PDDocSetInfo with their present values.
        Check(HFT_DOCGRAPH(table, PDDocGetInfo)(document.get(), &info), "PDDocGetInfo");
        std::vector<std::u16string> values;
        // info keeps pointers into these strings. Without the reserve a growing vector would move
        // them, and the pointers to short texts, stored inside the string objects, would dangle.
        values.reserve(infoEntries.size());
        for (const auto& [key, value] : infoEntries) {
            values.push_back(Utf16(value));
            *InfoField(info, key) = values.back().c_str();
        }
        Check(HFT_DOCGRAPH(table, PDDocSetInfo)(document.get(), &info), "PDDocSetInfo");
    }
    // --security holds the kind, the user password and the owner password, in that order. KeyBits
    // refuses an unknown kind before PDDocSetEncryption is called.
    if (!security.empty()) {
        const std::u16string user = Utf16(security[1]), owner = Utf16(security[2]);
        Check(HFT_DOCGRAPH(table, PDDocSetEncryption)(document.get(), securityKind, KeyBits(securityKind)),
            "PDDocSetEncryption");
        // Password lengths are counted in UTF-16 units, not in characters or bytes.
        Check(HFT_DOCGRAPH(table, PDDocSetUserPassword)(document.get(), user.c_str(),
                  static_cast<int32_t>(user.size())),
            "PDDocSetUserPassword");
        Check(HFT_DOCGRAPH(table, PDDocSetOwnerPassword)(document.get(), owner.c_str(),
                  static_cast<int32_t>(owner.size())),
            "PDDocSetOwnerPassword");
    }
    const std::u16string out = PathUtf16(invocation.arguments[1]);
    const _PDDocSaveParamsRec params{sizeof(_PDDocSaveParamsRec),
        invocation.Has("incremental") ? static_cast<uint32_t>(PD_SAVE_INCREMENTAL) : 0u, nullptr, out.c_str(), nullptr,
        nullptr, nullptr};
    Check(HFT_DOCGRAPH(table, PDDocSave)(document.get(), &params), "PDDocSave");
    return 0;
}

} // namespace docprobe
