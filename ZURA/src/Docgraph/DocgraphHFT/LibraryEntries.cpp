// The library level of DocgraphHFT: start and end of the core, the font
// enumerations and a new document from the empty template.
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/LogRecord.h"
#include "Common/PDDocRec.h"

#include <atom/atom.h>

#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"
#include "fonts/FontFamilyIndex.h"
#include "fonts/SystemFonts.h"
#include "document/CoreShutdown.h"
#include "graphics/DefaultProfiles.h"
#include "resource-cache/DocumentRepository.h"

#include <filesystem>
#include <random>
#include <system_error>

namespace Docgraph {

namespace {

// A callback's answer for "stop, but this is not an error".
constexpr int32_t kEnumerationStop = 10;

int32_t FamilyAtom(const std::u16string& family)
{
    // -1 is what the caller sees if no atom gets written.
    int32_t atom = -1;
    SLGetAtomFromString(Core::WStringToUtf8(family).c_str(), &atom);
    return atom;
}

// Hands one record to an enumeration callback: true to go on; `result` is
// the entry's answer once it stops.
bool Offer(PDFontEnumCallback callback, void* data, const _PDFontFamilyRec& record, int32_t& result)
{
    // An answer of 0 goes on and leaves `result` alone. 10 stops with PD_OK. Another value, say 7,
    // stops too and becomes the entry's own result.
    const int32_t answer = callback(&record, data);
    if (answer == 0) {
        return true;
    }
    result = answer == kEnumerationStop ? PD_OK : answer;
    return false;
}

// A random version-4 UUID in its textual form: the name of a new document's
// working file.
std::string NewWorkingName()
{
    std::random_device device;
    // Two draws are joined into one 64-bit seed.
    std::mt19937_64 generator((static_cast<uint64_t>(device()) << 32) ^ device());
    uint8_t bytes[16];
    for (auto& byte : bytes) {
        // The cast keeps the low byte of each 64-bit number.
        byte = static_cast<uint8_t>(generator());
    }
    // The upper half of byte 6 becomes the version, 4: 0xAB turns into 0x4B. The top two bits of
    // byte 8 become the variant, binary 10: 0xFF turns into 0xBF, so its first digit is 8, 9, a or
    // b.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::filesystem::path NativePath(const std::u16string& path)
{
    return std::filesystem::path(Core::WStringToUtf8(path));
}

} // namespace

int32_t ZURA_STDCALL PDInit(const ZURAInitData* data)
{
    return Guarded("PDInit", [&]() -> int32_t {
        // The size is tested first, before the folders are read. All three folders are required.
        if (data == nullptr || data->size != static_cast<int32_t>(sizeof(ZURAInitData))
            || data->resourcesFolder == nullptr || data->temporaryFolder == nullptr
            || data->applicationDataFolder == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // The order is part of the contract with SetResourcePaths. PDDocCreate later finds its
        // template and its working folder through these paths.
        const std::u16string paths[3] = {data->resourcesFolder, data->temporaryFolder, data->applicationDataFolder};
        Core::SetResourcePaths(paths);
        Core::InitColorProfiles();
        // Replaces (and releases) a catalogue an earlier PDInit made; the
        // scan runs on its own thread. The image codecs and the ciphers
        // keep no registry that needs setting up.
        Core::InitSystemFonts();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDone()
{
    return Guarded("PDDone", []() -> int32_t {
        DOCGRAPH_LOG(kInformation, "PDDone") << u"Terminating ZURA";
        Core::ShutdownCore();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEnumSystemFonts(PDFontEnumCallback callback, void* data)
{
    return Guarded("PDEnumSystemFonts", [&]() -> int32_t {
        if (callback == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // This shared pointer keeps the catalogue alive through the loop, even if a callback or
        // another thread replaces it.
        const std::shared_ptr<Core::SystemFonts> fonts = Core::GetSystemFonts();
        if (fonts == nullptr) {
            return PD_MISSING_PART; // PDInit has not run, or PDDone has
        }
        // Waits for the scan to finish, then gives the returned lock back at once, so that the
        // client's callbacks do not run under it.
        fonts->WaitReady().unlock();
        int32_t result = PD_OK;
        for (const Core::SystemFonts::FontEntry& face : fonts->GetFonts()) {
            // The record lives on the stack for one callback: a client that needs it later must
            // copy it.
            const _PDFontFamilyRec record{FamilyAtom(face.family), face.style, face.trueType ? 1 : 0};
            if (!Offer(callback, data, record, result)) {
                break;
            }
        }
        return result;
    });
}

int32_t ZURA_STDCALL PDDocEnumFonts(PDDoc doc, PDFontEnumCallback callback, void* data)
{
    return Guarded("PDDocEnumFonts", [&]() -> int32_t {
        if (doc == nullptr || callback == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        auto* repository = dynamic_cast<Core::DocumentRepository*>(doc->GetRepository().get());
        // A repository of another type has no document fonts to offer: the answer is PD_OK without
        // a single callback.
        if (repository == nullptr) {
            return PD_OK;
        }
        int32_t result = PD_OK;
        for (const auto& [key, entry] : repository->GetFontFamilies().GetDocumentIndex()) {
            const int32_t atom = FamilyAtom(key.name);
            // Each family has four slots, one for each style number, and a null slot is a style
            // the document lacks. A family with slots 0 and 2 filled gives two callbacks with the
            // same atom. The last field holds `key.number`, where PDEnumSystemFonts puts its
            // TrueType flag.
            for (int32_t style = 0; style < 4; ++style) {
                if (entry.slots[static_cast<size_t>(style)] == nullptr) {
                    continue;
                }
                if (!Offer(callback, data, _PDFontFamilyRec{atom, style, key.number}, result)) {
                    return result;
                }
            }
        }
        return result;
    });
}

int32_t ZURA_STDCALL PDDocCreate(PDDoc* out)
{
    return Guarded("PDDocCreate", [&]() -> int32_t {
        DOCGRAPH_LOG(kInformation, "PDDocCreate") << u"Creating new PDF document";
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // The file system calls below report failure by throwing. Catching here logs the reason
        // and answers PD_CREATE_FAILED.
        try {
            const std::u16string root = Core::GetResourcePath(Core::ResourceRootPath);
            const std::filesystem::path templatePath = NativePath(root) / "Templates" / "empty.template";
            // With an error code the test does not throw: a template that is missing or cannot be
            // examined takes the branch below.
            std::error_code error;
            if (!std::filesystem::is_regular_file(templatePath, error)) {
                DOCGRAPH_LOG(kFailure, "PDDocCreate")
                    << "PDF Core resource: '" << templatePath.string() << "' - is not found.";
                return PD_CREATE_FAILED;
            }
            const std::filesystem::path temporary = NativePath(Core::GetResourcePath(Core::TemporaryFolderPath));
            // Does nothing if the folder is already there.
            std::filesystem::create_directories(temporary);
            const std::filesystem::path working = temporary / NewWorkingName();
            // The document is loaded from this copy, so the template stays unchanged for the next
            // call. An existing target would make the copy throw, hence a fresh random name each
            // time.
            std::filesystem::copy_file(templatePath, working);
            auto* doc = new _PDDocRec();
            // The record is a plain pointer here, so each failure must release it exactly once:
            // the lambda does so when Load throws, then passes the exception to the outer handler,
            // and the test below does so when Load returns false.
            const bool loaded = [&] {
                try {
                    return doc->Load(Core::Utf8ToWString(working.string()), {}, nullptr);
                } catch (...) {
                    doc->Release();
                    throw;
                }
            }();
            if (!loaded) {
                doc->Release();
                return PD_CREATE_FAILED;
            }
            *out = doc->AsHandle();
            return PD_OK;
        } catch (const std::exception& error) {
            DOCGRAPH_LOG(kFailure, "PDDocCreate") << error.what();
            return PD_CREATE_FAILED;
        }
    });
}

} // namespace Docgraph
