// The attachment and Filespec entries of DocgraphHFT. An
// attachment is served only from an embedded stream: a Filespec dictionary that
// merely names an outside file is never opened, so a document cannot make
// these entries copy, or reveal the size and times of, another local file.
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include <atom/atom.h>
#include "Common/NavigationRecords.h"
#include "Common/StringOut.h"

#include "navigation/EmbeddedFileManager.h"
#include "navigation/PDFDate.h"
#include "navigation/PDFFileSpecification.h"

#include <string>

namespace Docgraph {

namespace {

// The atom of "URL", the one kind of Filespec dictionary besides a file.
int32_t UrlAtom()
{
    // The lookup runs once, on the first call, and its result serves the rest of the process. The
    // value starts at -1, so a lookup that writes nothing leaves -1, which KindFromAtom never
    // takes for a URL.
    static const int32_t atom = [] {
        int32_t made = -1;
        SLGetAtomFromString("URL", &made);
        return made;
    }();
    return atom;
}

// Gives the kind number the model stores: 1 for the URL atom, 0 for any other value. An unknown
// atom is therefore no error, it simply makes a file specification.
int32_t KindFromAtom(int32_t atom)
{
    // UrlAtom can itself be -1 when the name has no atom. Without the first test a caller passing
    // -1 would then match it and get kind 1 instead of 0.
    return atom != -1 && atom == UrlAtom() ? 1 : 0;
}

// The offset alone is cast to a signed type, so a zone behind UTC, say -5, keeps its sign.
void WriteDate(const Core::PDFDate& date, PDDateRec* out)
{
    *out = PDDateRec{static_cast<uint16_t>(date.GetYear()), static_cast<uint16_t>(date.GetMonth()),
        static_cast<uint16_t>(date.GetDay()), static_cast<uint16_t>(date.GetHour()),
        static_cast<uint16_t>(date.GetMinute()), static_cast<uint16_t>(date.GetSecond()),
        static_cast<int16_t>(date.GetOffset())};
}

// Runs the body with the document's attachment table: 3 for a null
// document or name, 2 while the document has none.
template <class Body>
int32_t OnAttachments(const char* entry, PDDoc doc, const char16_t* name, Body&& body)
{
    // The null tests come before the name is turned into a string, because building a
    // std::u16string from a null pointer is undefined.
    return Guarded(entry, [&]() -> int32_t {
        if (doc == nullptr || name == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // This local shared pointer holds the table while the body runs, so the reference the body
        // gets stays valid throughout.
        const std::shared_ptr<Core::EmbeddedFileManager> manager = doc->GetEmbeddedFileManager();
        if (manager == nullptr) {
            return PD_MISSING_PART;
        }
        // The name is read up to its first zero character. The string is a temporary that lives
        // only for this call, so a body must not keep a reference to it.
        return body(*manager, std::u16string(name));
    });
}

// The embedded file of the named attachment; 6 when there is no such
// attachment or it has no embedded stream.
template <class Body>
int32_t OnEmbedded(const char* entry, PDDoc doc, const char16_t* name, void* out, Body&& body)
{
    // The out pointer is untyped because it is only compared with null here; the body writes
    // through the typed pointer it captured itself.
    return OnAttachments(entry, doc, name,
        [&](Core::EmbeddedFileManager& manager, const std::u16string& key) -> int32_t {
            // Tested before the lookup, so a null out answers 3 even when the attachment does not
            // exist either.
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            const std::shared_ptr<Core::PDFFileSpecification> spec = manager.Get(key);
            const std::shared_ptr<Core::EmbeddedFile> embedded = spec != nullptr ? spec->GetEmbeddedFile() : nullptr;
            if (embedded == nullptr) {
                return PD_NOT_FOUND;
            }
            // The local pointer keeps the embedded file alive until the body returns.
            return body(*embedded);
        });
}

} // namespace

int32_t ZURA_STDCALL PDDocAddAttachment(PDDoc doc, const char16_t* name, const char16_t* path)
{
    return OnAttachments("PDDocAddAttachment", doc, name,
        [&](Core::EmbeddedFileManager& manager, const std::u16string& key) -> int32_t {
            if (path == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // A taken name is refused before the file at the path is looked at, so an existing
            // attachment is left as it was. Exchanging its contents is the work of
            // PDDocUpdateAttachment.
            if (manager.Get(key) != nullptr) {
                return PD_ALREADY_PRESENT;
            }
            // Size and dates come from the file when it can be read (else 0
            // and now); its bytes are embedded at the next save. The saved
            // Filespec dictionary names the file alone, not the folders it was in.
            manager.Set(key, Core::EmbeddedFileManager::CreateFromFile(path));
            // Reached only once the table holds the new entry; an exception on the way there skips
            // it.
            doc->SetModified(true);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDDocExtractAttachment(PDDoc doc, const char16_t* name, const char16_t* target)
{
    // The target path travels as the out argument so that the null test in OnEmbedded covers it
    // too. Dropping const does no harm, as OnEmbedded never writes through that pointer.
    return OnEmbedded("PDDocExtractAttachment", doc, name, const_cast<char16_t*>(target),
        [&](Core::EmbeddedFile& embedded) -> int32_t {
            // ExtractTo answers only yes or no, so every failure it reports comes back as the same
            // code, whatever its cause.
            return embedded.ExtractTo(target, &doc->GetFile()) ? PD_OK : PD_SAVE_REPLACE_FAILED;
        });
}

// Exchanges the embedded file of an attachment that must already exist. The file specification
// object stays, and its kind, name and description are not set here, so they do not follow the new
// path.
int32_t ZURA_STDCALL PDDocUpdateAttachment(PDDoc doc, const char16_t* name, const char16_t* path)
{
    return OnAttachments("PDDocUpdateAttachment", doc, name,
        [&](Core::EmbeddedFileManager& manager, const std::u16string& key) -> int32_t {
            if (path == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            const std::shared_ptr<Core::PDFFileSpecification> spec = manager.Get(key);
            if (spec == nullptr) {
                return PD_NOT_FOUND;
            }
            // The replacement is filled completely before the attachment is touched. If the file
            // cannot be taken in, the entry leaves with the old contents still in place.
            auto replacement = std::make_shared<Core::EmbeddedFile>();
            if (!replacement->SetFromFile(path)) {
                return PD_SAVE_REOPEN_FAILED;
            }
            // The attachment keeps the creation date it had; the rest comes from the new file.
            // This has to follow SetFromFile, which could otherwise overwrite the date. With no
            // earlier embedded file, the date SetFromFile left stands.
            if (const std::shared_ptr<Core::EmbeddedFile> old = spec->GetEmbeddedFile()) {
                replacement->SetCreationDate(old->GetCreationDate());
            }
            spec->SetEmbeddedFile(replacement);
            doc->SetModified(true);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDDocGetAttachment(PDDoc doc, const char16_t* name, PDFileSpec* out)
{
    return OnAttachments("PDDocGetAttachment", doc, name,
        [&](Core::EmbeddedFileManager& manager, const std::u16string& key) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // A missing attachment is no error here, unlike in the size and date entries: the
            // answer is PD_OK with a null handle. A specification without an embedded stream still
            // gets a handle, since the stream is not asked for.
            const std::shared_ptr<Core::PDFFileSpecification> spec = manager.Get(key);
            *out = spec != nullptr ? new _PDFileSpecRec(spec) : nullptr;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDDocGetAttachmentSize(PDDoc doc, const char16_t* name, int64_t* out)
{
    return OnEmbedded("PDDocGetAttachmentSize", doc, name, out, [&](Core::EmbeddedFile& embedded) -> int32_t {
        *out = embedded.size;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocGetAttachmentCreationDate(PDDoc doc, const char16_t* name, PDDateRec* out)
{
    return OnEmbedded("PDDocGetAttachmentCreationDate", doc, name, out, [&](Core::EmbeddedFile& embedded) -> int32_t {
        WriteDate(embedded.GetCreationDate(), out);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocGetAttachmentModDate(PDDoc doc, const char16_t* name, PDDateRec* out)
{
    return OnEmbedded("PDDocGetAttachmentModDate", doc, name, out, [&](Core::EmbeddedFile& embedded) -> int32_t {
        WriteDate(embedded.GetModDate(), out);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocEnumAttachments(PDDoc doc, PDAttachmentEnumCallback callback, void* data)
{
    return Guarded("PDDocEnumAttachments", [&]() -> int32_t {
        if (doc == nullptr || callback == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::EmbeddedFileManager> manager = doc->GetEmbeddedFileManager();
        if (manager == nullptr) {
            return PD_MISSING_PART;
        }
        // The names are taken first: a callback may add or remove attachments.
        for (const std::u16string& name : manager->GetNames()) {
            // A name that an earlier callback removed gives null here and is passed over. A name
            // added during the run is not in the list and is not visited.
            const std::shared_ptr<Core::PDFFileSpecification> spec = manager->Get(name);
            if (spec == nullptr) {
                continue;
            }
            // Each call gets a newly allocated handle, and the loop keeps no pointer to it. A
            // result other than 0 ends the walk and becomes the entry's own result, so a callback
            // that wants its stop told apart from an error needs a value of its own.
            if (const int32_t result = callback(name.c_str(), new _PDFileSpecRec(spec), data); result != 0) {
                return result;
            }
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocSetAttachment(PDDoc doc, const char16_t* name, PDFileSpec spec)
{
    return OnAttachments("PDDocSetAttachment", doc, name,
        [&](Core::EmbeddedFileManager& manager, const std::u16string& key) -> int32_t {
            if (spec == nullptr || spec->spec == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // No test for a taken name is made, unlike in PDDocAddAttachment; the specification
            // goes to the table under the name as given.
            manager.Set(key, spec->spec);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDDocRemoveAttachment(PDDoc doc, const char16_t* name)
{
    return OnAttachments("PDDocRemoveAttachment", doc, name,
        [&](Core::EmbeddedFileManager& manager, const std::u16string& key) -> int32_t {
            // No lookup comes first, so the entry answers PD_OK whether or not the name was in the
            // table.
            manager.Remove(key);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDFileSpecCreate(int32_t kindAtom, const char16_t* fileName, PDFileSpec* out)
{
    // The new specification stands alone: it belongs to no document until PDDocSetAttachment puts
    // it into one under a name.
    return Guarded("PDFileSpecCreate", [&]() -> int32_t {
        if (fileName == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = new _PDFileSpecRec(std::make_shared<Core::PDFFileSpecification>(KindFromAtom(kindAtom), fileName));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDFileSpecSetKind(PDFileSpec spec, int32_t kindAtom)
{
    if (spec == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    spec->spec->kind = KindFromAtom(kindAtom);
    return PD_OK;
}

// Not the exact inverse of PDFileSpecSetKind: every atom except that of URL is stored as kind 0,
// and kind 0 reads back as -1.
int32_t ZURA_STDCALL PDFileSpecGetKind(PDFileSpec spec, int32_t* out)
{
    if (spec == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = spec->spec->kind == 1 ? UrlAtom() : -1;
    return PD_OK;
}

int32_t ZURA_STDCALL PDFileSpecSetFileName(PDFileSpec spec, const char16_t* name, uint32_t length)
{
    return Guarded("PDFileSpecSetFileName", [&]() -> int32_t {
        // A null name is accepted only with length 0, and then clears the file name. Otherwise
        // exactly length units are read, so the text needs no closing zero.
        if (spec == nullptr || (name == nullptr && length != 0)) {
            return PD_BAD_ARGUMENT;
        }
        spec->spec->SetFileName(name != nullptr ? std::u16string(name, length) : std::u16string());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDFileSpecGetFileName(PDFileSpec spec, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return Guarded("PDFileSpecGetFileName", [&]() -> int32_t {
        if (spec == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        return WriteStringOut<char16_t>(spec->spec->GetFileName(), buffer, capacity, count);
    });
}

int32_t ZURA_STDCALL PDFileSpecSetDescription(PDFileSpec spec, const char16_t* text, uint32_t length)
{
    return Guarded("PDFileSpecSetDescription", [&]() -> int32_t {
        if (spec == nullptr || (text == nullptr && length != 0)) {
            return PD_BAD_ARGUMENT;
        }
        // As with the file name, null with length 0 empties the description.
        spec->spec->description = text != nullptr ? std::u16string(text, length) : std::u16string();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDFileSpecGetDescription(PDFileSpec spec, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return Guarded("PDFileSpecGetDescription", [&]() -> int32_t {
        if (spec == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        return WriteStringOut<char16_t>(spec->spec->description, buffer, capacity, count);
    });
}

} // namespace Docgraph
