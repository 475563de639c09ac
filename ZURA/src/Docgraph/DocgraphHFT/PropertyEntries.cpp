// The document's security settings and properties through DocgraphHFT:
// owner check, encryption kind and key length, passwords, permissions, page
// labels, version, file size, information, page layout and the file-change
// flag.
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/NavigationRecords.h"
#include "Common/PDDocRec.h"
#include "Common/StringOut.h"

#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "cos/PDFObjectWrapper.h"
#include "navigation/PDF_Destination.h"
#include "navigation/PDF_Named_Destinations.h"

#include "document/FileInfo.h"
#include "navigation/PDFDate.h"
#include "navigation/PDF_Root.h"
#include "pages/PDFPageLabels.h"
#include "security/CryptSystem.h"

#include <array>
#include <string>

namespace Docgraph {

namespace {

// Revisions of the standard security handler.
enum Revision : int32_t { kRC4Only = 2, kRC4 = 3, kCryptFilters = 4, kAES256 = 5, kAES256Hashed = 6 };

// Whether a key of `bits` suits the revision (and, for revision 4, the
// crypt filter's cipher): RC4 without crypt filters takes 40 bits at
// revision 2 and 40 to 128 at revision 3, RC4 through crypt filters 40 to
// 128, AES-128 128 and AES-256 256.
bool KeyFitsRevision(const CryptSettings& settings, int32_t bits)
{
    switch (settings.revision) {
    case kRC4Only: return bits == 40;
    case kRC4: return bits >= 40 && bits <= 128;
    // At revision 4 only the method "V2" is taken as RC4; any other method has to have exactly 128
    // bits.
    case kCryptFilters: return settings.cryptFilterMethod == "V2" ? bits >= 40 && bits <= 128 : bits == 128;
    case kAES256:
    case kAES256Hashed: return bits == 256;
    // A revision outside 2 to 6 accepts no key length, so PDDocSetEncryption refuses it.
    default: return false;
    }
}

// A change of the security settings: refused (7) unless the document has
// no security or its owner was authenticated; 1 without a security handler.
template <class Change>
int32_t ChangeSecurity(PDDoc doc, Change&& change)
{
    // The handler is tested before the right to change, so a document without one answers
    // PD_NOT_SUPPORTED whoever asks.
    const std::shared_ptr<CryptSystem> security = doc->GetFile().GetSecurityHandler();
    if (security == nullptr) {
        return PD_NOT_SUPPORTED;
    }
    if (!doc->MaySetSecurity()) {
        return PD_NOT_AUTHORIZED;
    }
    // The change works on a local copy of the settings. If it returns anything but PD_OK, the
    // handler keeps its old settings and the document is not marked modified.
    CryptSettings settings = security->GetSettings();
    const int32_t result = change(settings);
    if (result != PD_OK) {
        return result;
    }
    security->SetSettings(settings);
    doc->SetModified(true);
    return PD_OK;
}

// Shared by both password setters; the pointer to member picks the field. A null password with
// length 0 sets an empty one. A null document is PD_BAD_ARGUMENT, but a bad password or length is
// PD_NOT_SUPPORTED.
int32_t SetPassword(PDDoc doc, const char16_t* password, int32_t length, std::u16string CryptSettings::*field)
{
    if (doc == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    if ((password == nullptr && length != 0) || length < 0) {
        return PD_NOT_SUPPORTED;
    }
    return ChangeSecurity(doc, [&](CryptSettings& settings) {
        // The length counts char16_t units and the text needs no terminator, because the string is
        // built from pointer and length.
        settings.*field = password != nullptr ? std::u16string(password, static_cast<size_t>(length)) : u"";
        return PD_OK;
    });
}

int32_t GetPassword(PDDoc doc, char16_t* buffer, uint32_t capacity, uint32_t* count,
    std::u16string CryptSettings::*field)
{
    if (doc == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    const std::shared_ptr<CryptSystem> security = doc->GetFile().GetSecurityHandler();
    // A missing handler and unusable output arguments give the same code, so a caller cannot tell
    // them apart from the result.
    if (security == nullptr || !StringOutArgumentsValid(buffer, capacity, count)) {
        return PD_NOT_SUPPORTED;
    }
    const std::u16string password = security->GetSettings().*field;
    return WriteStringOut<char16_t>(password, buffer, capacity, count, PD_NOT_SUPPORTED);
}

// The position in this table is the layout number of the interface, for example 3 for
// TwoColumnLeft, and 0 means no layout. PDDocSetPageLayout and PDDocGetPageLayout both rely on it,
// so reordering the names changes what callers' numbers mean.
constexpr std::array<const char*, 7> kPageLayouts = {
    "", "SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight", "TwoPageLeft", "TwoPageRight"};

PDDateRec DateRecord(const Core::PDFDate& date)
{
    // The values are placed by position, so their order must match the fields of PDDateRec. The
    // offset alone is signed, as zones west of UTC are negative.
    return PDDateRec{static_cast<uint16_t>(date.GetYear()), static_cast<uint16_t>(date.GetMonth()),
        static_cast<uint16_t>(date.GetDay()), static_cast<uint16_t>(date.GetHour()),
        static_cast<uint16_t>(date.GetMinute()), static_cast<uint16_t>(date.GetSecond()),
        static_cast<int16_t>(date.GetOffset())};
}

// The reverse of DateRecord, with the offset again in hours. It does not test for an empty record;
// PDDocSetInfo does that before calling.
Core::PDFDate CoreDate(const PDDateRec& record)
{
    Core::PDFDate date;
    date.Set(record.year, record.month, record.day, record.hour, record.minute, record.second, record.utcOffsetHours);
    return date;
}

} // namespace

int32_t ZURA_STDCALL PDDocAuthenticateOwner(PDDoc doc, const char16_t* password, int32_t length)
{
    return Guarded("PDDocAuthenticateOwner", [&]() -> int32_t {
        if (doc == nullptr || (password == nullptr && length != 0) || length < 0) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<CryptSystem> security = doc->GetFile().GetSecurityHandler();
        // Without a security handler there is no password to check, so any well-formed input
        // succeeds, and ownerAuthenticated stays as it was.
        if (security == nullptr) {
            return PD_OK;
        }
        const std::u16string text = password != nullptr ? std::u16string(password, static_cast<size_t>(length)) : u"";
        if (!security->AuthenticateOwner(text)) {
            return PD_NOT_AUTHORIZED;
        }
        // Set only after the handler accepts the password. A later wrong password returns above
        // and does not take an earlier success back.
        doc->ownerAuthenticated = true;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocSetEncryption(PDDoc doc, int32_t kind, int32_t keyBits)
{
    return Guarded("PDDocSetEncryption", [&]() -> int32_t {
        // Key lengths below 40 bits or not made of whole bytes are refused before the document's
        // security is looked at; whether the length suits the chosen kind is decided later.
        if (doc == nullptr || keyBits < 40 || keyBits % 8 != 0) {
            return PD_BAD_ARGUMENT;
        }
        return ChangeSecurity(doc, [&](CryptSettings& settings) {
            // The kind is applied to a second copy first, because KeyFitsRevision reads the
            // revision and cipher that SetAlgorithmKind has just chosen. A kind that selects
            // revision 5 with 128 bits fails here, and settings remains untouched.
            CryptSettings changed = settings;
            changed.SetAlgorithmKind(kind);
            if (!KeyFitsRevision(changed, keyBits)) {
                return PD_BAD_ARGUMENT;
            }
            // The settings hold the key length in bytes, so 128 bits become 16; PDDocGetEncryption
            // multiplies by 8 to get the bits back.
            changed.keyLength = keyBits / 8;
            settings = changed;
            return PD_OK;
        });
    });
}

int32_t ZURA_STDCALL PDDocGetEncryption(PDDoc doc, int32_t* kind, int32_t* keyBits)
{
    return Guarded("PDDocGetEncryption", [&]() -> int32_t {
        if (doc == nullptr || kind == nullptr || keyBits == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Reading needs only a handler. Unlike a change, it does not go through MaySetSecurity.
        const std::shared_ptr<CryptSystem> security = doc->GetFile().GetSecurityHandler();
        if (security == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        const CryptSettings settings = security->GetSettings();
        const int32_t algorithm = settings.GetAlgorithmKind();
        *kind = algorithm;
        *keyBits = settings.keyLength * 8;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocSetUserPassword(PDDoc doc, const char16_t* password, int32_t length)
{
    return Guarded("PDDocSetUserPassword",
        [&]() -> int32_t { return SetPassword(doc, password, length, &CryptSettings::userPassword); });
}

int32_t ZURA_STDCALL PDDocGetUserPassword(PDDoc doc, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return Guarded("PDDocGetUserPassword",
        [&]() -> int32_t { return GetPassword(doc, buffer, capacity, count, &CryptSettings::userPassword); });
}

int32_t ZURA_STDCALL PDDocSetOwnerPassword(PDDoc doc, const char16_t* password, int32_t length)
{
    return Guarded("PDDocSetOwnerPassword",
        [&]() -> int32_t { return SetPassword(doc, password, length, &CryptSettings::ownerPassword); });
}

int32_t ZURA_STDCALL PDDocGetOwnerPassword(PDDoc doc, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return Guarded("PDDocGetOwnerPassword",
        [&]() -> int32_t { return GetPassword(doc, buffer, capacity, count, &CryptSettings::ownerPassword); });
}

int32_t ZURA_STDCALL PDDocSetPermissions(PDDoc doc, uint32_t flags)
{
    return Guarded("PDDocSetPermissions", [&]() -> int32_t {
        if (doc == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        return ChangeSecurity(doc, [&](CryptSettings& settings) {
            // The flags are kept as a signed 32-bit number, the form PDF uses for them. The bits
            // do not change: 0xFFFFFFFC is stored as -4, and PDDocGetPermissions casts it back to
            // the same flags.
            settings.permissions = static_cast<int32_t>(flags);
            return PD_OK;
        });
    });
}

int32_t ZURA_STDCALL PDDocGetPermissions(PDDoc doc, uint32_t* out)
{
    return Guarded("PDDocGetPermissions", [&]() -> int32_t {
        if (doc == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<CryptSystem> security = doc->GetFile().GetSecurityHandler();
        if (security == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        *out = static_cast<uint32_t>(security->GetSettings().permissions);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocFindPageByLabel(PDDoc doc, const char16_t* label, uint32_t length, int32_t* out)
{
    return Guarded("PDDocFindPageByLabel", [&]() -> int32_t {
        // An empty label is refused as an argument and not searched for. The length is explicit,
        // so the label needs no terminator.
        if (doc == nullptr || label == nullptr || out == nullptr || length == 0) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::PDFPageLabels> labels = doc->GetPageLabels();
        // Without labels the text is read as a page number; text that is
        // not one finds nothing.
        const int32_t page = labels != nullptr ? labels->FindPageByLabel(std::u16string(label, length)) : -1;
        // A negative page also covers a null labels object, which gives -1 without any search.
        // *out is not written in either case.
        if (page < 0) {
            return PD_NOT_FOUND;
        }
        *out = page;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocGetPageLabel(PDDoc doc, int32_t pageNumber, char16_t* buffer, uint32_t capacity,
    uint32_t* count)
{
    return Guarded("PDDocGetPageLabel", [&]() -> int32_t {
        if (doc == nullptr || count == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::PDFPageLabels> labels = doc->GetPageLabels();
        // A null labels object gives an empty label and not an error. The page number is passed to
        // GetLabel without a check here.
        const std::u16string label = labels != nullptr ? labels->GetLabel(pageNumber) : std::u16string();
        // A null buffer asks for the size: the length, without a terminator, goes to *count and
        // the answer is PD_BUFFER_TOO_SMALL, not PD_OK. A caller must expect that code from the
        // first of its two calls.
        if (buffer == nullptr) {
            *count = static_cast<uint32_t>(label.size());
            return PD_BUFFER_TOO_SMALL;
        }
        return WriteStringOut<char16_t>(label, buffer, capacity, count);
    });
}

int32_t ZURA_STDCALL PDDocCheckPermission(PDDoc doc, uint32_t requested)
{
    return Guarded("PDDocCheckPermission", [&]() -> int32_t {
        if (doc == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<CryptSystem> security = doc->GetFile().GetSecurityHandler();
        if (security == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        // Granted only when every requested bit is.
        const auto granted = static_cast<uint32_t>(security->GetSettings().permissions);
        // With granted bits 1100, a request for 0100 passes, but 0110 leaves 0100 after the mask
        // and is refused. A request of 0 passes.
        return (granted & requested) == requested ? PD_OK : PD_NOT_AUTHORIZED;
    });
}

// Answers PD_NOT_SUPPORTED whatever the four pointers are, yet still reports a null document as a
// bad argument.
int32_t ZURA_STDCALL PDDocNotSupported(PDDoc doc, void*, void*, void*, void*)
{
    return doc == nullptr ? PD_BAD_ARGUMENT : PD_NOT_SUPPORTED;
}

int32_t ZURA_STDCALL PDDocGetVersion(PDDoc doc, int16_t version[2])
{
    if (doc == nullptr || version == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    // Major number first, then minor: a PDF 1.7 file gives {1, 7}.
    version[0] = doc->GetFile().GetMajorVersion();
    version[1] = doc->GetFile().GetMinorVersion();
    return PD_OK;
}

int32_t ZURA_STDCALL PDDocGetFileSize(PDDoc doc, int64_t* out)
{
    if (doc == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    // A failed read is logged and still ends in PD_OK, so a caller sees a size of 0 and no error
    // code. That is why this entry has its own try block.
    try {
        *out = doc->GetFile().GetFileSize();
    } catch (...) {
        LogCaughtFailure("PDDocGetFileSize");
        *out = 0; // a size that cannot be read reads as 0
    }
    return PD_OK;
}

int32_t ZURA_STDCALL PDDocGetInfo(PDDoc doc, _PDDocInfoRec* out)
{
    return Guarded("PDDocGetInfo", [&]() -> int32_t {
        if (doc == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::FileInfo> info = doc->GetFileInfo();
        if (info == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        // The record borrows these pointers from the FileInfo object. They hold only while that
        // object lives and its strings stay unchanged, and PDDocSetInfo assigns all six, so a
        // caller that wants to keep the text must copy it.
        out->title = info->title.c_str();
        out->author = info->author.c_str();
        out->subject = info->subject.c_str();
        out->keywords = info->keywords.c_str();
        out->creator = info->creator.c_str();
        out->producer = info->producer.c_str();
        // A missing date becomes a record of zeros. Its year of 0 is what PDDocSetInfo takes for
        // no date, so a record that was read can be written back without inventing one.
        out->creationDate = info->HasCreationDate() ? DateRecord(info->GetCreationDate()) : PDDateRec{};
        out->modDate = info->HasModDate() ? DateRecord(info->GetModDate()) : PDDateRec{};
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocSetInfo(PDDoc doc, const _PDDocInfoRec* record)
{
    return Guarded("PDDocSetInfo", [&]() -> int32_t {
        if (doc == nullptr || record == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::FileInfo> info = doc->GetFileInfo();
        if (info == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        // A null pointer clears the field; it does not mean "leave as it is". The text is copied
        // in full before the old string is replaced, so a pointer that PDDocGetInfo gave for the
        // same field may be passed in.
        auto text = [](const char16_t* value) { return value != nullptr ? std::u16string(value) : std::u16string(); };
        info->title = text(record->title);
        info->author = text(record->author);
        info->subject = text(record->subject);
        info->keywords = text(record->keywords);
        info->creator = text(record->creator);
        info->producer = text(record->producer);
        // A record without a year carries no date; writing it would put an
        // invalid date into the file.
        if (record->creationDate.year != 0) {
            info->SetCreationDate(CoreDate(record->creationDate));
        }
        if (record->modDate.year != 0) {
            info->SetModDate(CoreDate(record->modDate));
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocSetPageLayout(PDDoc doc, int32_t layout)
{
    return Guarded("PDDocSetPageLayout", [&]() -> int32_t {
        if (doc == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        Core::CPDF_Root* root = doc->GetRoot();
        if (root == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        // Numbers outside 1 to 6 are not errors: they give the empty name, the same as 0.
        const std::string name = layout >= 1 && layout <= 6 ? kPageLayouts[static_cast<size_t>(layout)] : "";
        // Setting the layout that is already there changes nothing and does not mark the document
        // as modified.
        if (root->GetPageLayout() != name) {
            root->SetPageLayout(name);
            doc->SetModified(true);
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocGetPageLayout(PDDoc doc, int32_t* out)
{
    return Guarded("PDDocGetPageLayout", [&]() -> int32_t {
        if (doc == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const Core::CPDF_Root* root = doc->GetRoot();
        // Without a root the name is empty, and the answer is 0 like that of a document with no
        // layout set.
        const std::string name = root != nullptr ? root->GetPageLayout() : std::string();
        // A name outside the six known ones reads as none.
        *out = 0;
        // The search starts at 1 because entry 0 is the empty name, which the preset 0 already
        // covers.
        for (size_t i = 1; i < kPageLayouts.size(); ++i) {
            if (name == kPageLayouts[i]) {
                *out = static_cast<int32_t>(i);
            }
        }
        return PD_OK;
    });
}

namespace {

// The catalog's OpenAction, resolved, with the object as stored; both null
// without one.
std::pair<const Core::PDFObject*, Core::PDFObject*> OpenAction(PDDoc doc)
{
    const Core::CPDF_Root* root = doc->GetRoot();
    const Core::PDFObject* stored = root != nullptr ? root->GetOpenAction() : nullptr;
    if (stored == nullptr) {
        return {nullptr, nullptr};
    }
    // Both forms are returned because the two entries below need both: they test the type on the
    // resolved object and load from the stored one. The const_cast only matches the parameter type
    // of ResolveObject.
    return {stored, Core::ResolveObject(const_cast<Core::PDFObject*>(stored), &doc->GetFile())};
}

} // namespace

int32_t ZURA_STDCALL PDDocGetOpenAction(PDDoc doc, PDAction* out)
{
    return Guarded("PDDocGetOpenAction", [&]() -> int32_t {
        if (doc == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const auto [stored, resolved] = OpenAction(doc);
        // An open action in PDF is either an action dictionary or a destination array. Anything
        // but a dictionary, including no entry at all, gives a null handle with PD_OK; an array is
        // left to PDDocGetOpenDest.
        if (Core::PDFObjectCast<Core::PDFObjectDictionary>(resolved) == nullptr) {
            *out = nullptr;
            return PD_OK;
        }
        std::shared_ptr<Core::PDFActionTree> tree = Core::PDFActionTree::Load(doc->GetRoot(),
            Core::CPDF_Dictionary(stored, Core::ECE_BadAction, "Wrong Action"));
        // The node is a raw pointer into the tree, so the record receives the tree's shared
        // pointer along with it and keeps the node alive. It must be read before the move empties
        // tree. A tree without a first child gives a null handle.
        Core::PDFActionTree::Node* first = tree->GetTree().GetRoot().firstChild;
        *out = first != nullptr ? (new _PDActionRec(doc, std::move(tree), first))->AsHandle() : nullptr;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocGetOpenDest(PDDoc doc, PDDest* out)
{
    return Guarded("PDDocGetOpenDest", [&]() -> int32_t {
        if (doc == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const auto [stored, resolved] = OpenAction(doc);
        // The counterpart of the test in PDDocGetOpenAction, with one difference: that entry
        // writes null when it finds nothing, this one writes nothing. A caller has to set its
        // variable to null beforehand to tell the cases apart.
        if (Core::PDFObjectCast<Core::PDFObjectArray>(resolved) == nullptr) {
            return PD_OK; // no destination: the out pointer stays as it was
        }
        // A destination that cannot be read is reported as PD_NOT_FOUND by this inner block.
        // Exceptions not derived from std::exception pass it by and go on to Guarded.
        try {
            std::shared_ptr<Core::CPDF_Destination> destination =
                Core::ReadDestinationValue(&doc->GetFile(), stored, Core::ECE_BadDestination, "Bad Destination");
            *out = (new _PDDestRec(doc, std::move(destination)))->AsHandle();
        } catch (const std::exception&) {
            return PD_NOT_FOUND;
        }
        return PD_OK;
    });
}

// Reading does not reset the flag, so later calls keep returning 1 until something else clears it.
int32_t ZURA_STDCALL PDDocGetFileChangeFlag(PDDoc doc, PDBool* out)
{
    if (doc == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = doc->fileChanged.load() ? 1 : 0;
    return PD_OK;
}

} // namespace Docgraph
