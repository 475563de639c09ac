/*
 * Reads the document catalog into members and builds a new catalog dictionary from them on saving.
 * The constructor passes each entry that is not null through LoadEntry, which tries the
 * table-driven loaders first, then the keys with special handling, and keeps the rest as clones.
 * The names dictionary is loaded last because it needs the /Names holder. BuildDictionary writes
 * the members back, turning direct holders into objects of their own, and Save adds the result to
 * the file.
 */
#include "navigation/PDF_Root.h"

#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "cos/PDFObject.h"
#include "cos/IPDFFile.h"
#include "base/PDFDiagnostics.h"

namespace Core {

namespace {

// Indexed by DictionaryEntry, so the strings must stay in the order of the enum; the same holds
// for kArrayKeys and ArrayEntry.
const char* const kDictionaryKeys[CPDF_Root::DictionaryEntryCount] = {"Names", "Dests", "ViewerPreferences", "Outlines",
    "AA", "AcroForm", "StructTreeRoot", "MarkInfo", "SpiderInfo", "PieceInfo", "OCProperties", "Perms", "Legal",
    "Collection"};
const char* const kArrayKeys[CPDF_Root::ArrayEntryCount] = {"Threads", "OutputIntents", "Requirements"};

} // namespace

// The entry indexes the table unchecked, so DictionaryEntryCount is not a valid argument.
const char* CPDF_Root::KeyOf(DictionaryEntry entry)
{
    return kDictionaryKeys[entry];
}

const char* CPDF_Root::KeyOf(ArrayEntry entry)
{
    return kArrayKeys[entry];
}

// The root reference and the file are kept as plain pointers and not owned, so both must outlive
// their use through this object.
CPDF_Root::CPDF_Root(IPDFFile* file, const PDFObjectDictionary& catalog, const PDFObject* rootReference)
    : rootReference_(rootReference), file_(file)
{
    // A null value is treated like a missing entry, so it is neither reported nor written back.
    for (const auto& [key, value] : catalog.GetEntries()) {
        if (!value || value->Is(EPOT_Null))
            continue;
        LoadEntry(key, value.get());
    }
    // Must follow the loop: it reads the /Names holder, which the loop fills.
    LoadNamesDictionary();
    // The named-destination lookup over /Dests comes with the destinations;
    // until then /Dests is carried by its holder.
}

CPDF_Root::~CPDF_Root() = default;

void CPDF_Root::ReportEntry(const std::string& key, const std::string& what) const
{
    // Without a file there is nowhere to report, and the entry is left out silently.
    if (file_)
        file_->ReportDiagnostic(EDK_Damaged, -1, -1, "the catalog's /" + key + " " + what);
}

bool CPDF_Root::LoadHolder(const std::string& key, PDFObject* value)
{
    // A holder takes a dictionary or an array, written directly or through
    // a reference; any other value is left out so that the rest of the
    // catalog still reads.
    return LoadHolderEntry(key, value, kDictionaryKeys, dictionaries_, EPOT_Dictionary, "is not a dictionary; left out")
        || LoadHolderEntry(key, value, kArrayKeys, arrays_, EPOT_Array, "is not an array; left out");
}

// The result tells whether the key belongs to this table, not whether the value was taken. A known
// key with a wrong value also gives true, which keeps it out of the later loaders and of
// otherEntries_.
template <typename Holder, size_t Count>
bool CPDF_Root::LoadHolderEntry(const std::string& key, PDFObject* value, const char* const (&keys)[Count],
    std::unique_ptr<Holder> (&holders)[Count], PDFObjectType type, const char* whenOther)
{
    for (size_t i = 0; i < Count; ++i) {
        if (key != keys[i])
            continue;
        // A reference is accepted without resolving it, so its target's type is not checked here.
        if (value->Is(type) || value->Is(EPOT_Reference))
            holders[i] = std::make_unique<Holder>(value, ECE_BadCatalogEntry, key);
        else
            ReportEntry(key, whenOther);
        return true;
    }
    return false;
}

bool CPDF_Root::LoadName(const std::string& key, PDFObject* value)
{
    // The entries read as a name into a string; another value is reported
    // with the entry's note, or dropped without one.
    struct NameEntry {
        const char* key;
        std::string CPDF_Root::*member;
        const char* whenNotName;
    };
    static const NameEntry kNameEntries[] = {
        {"Version", &CPDF_Root::version_, "is not a name; left out"},
        {"PageLayout", &CPDF_Root::pageLayout_, nullptr},
        {"PageMode", &CPDF_Root::pageMode_, nullptr},
    };
    for (const NameEntry& entry : kNameEntries) {
        if (key != entry.key)
            continue;
        // The name is resolved and kept as a string, so one given through a reference is written
        // back as a direct name.
        if (auto* name = PDFObjectCast<PDFObjectName>(ResolveObject(value, file_)))
            this->*entry.member = name->GetValue();
        else if (entry.whenNotName)
            ReportEntry(key, entry.whenNotName);
        return true;
    }
    return false;
}

bool CPDF_Root::LoadKept(const std::string& key, PDFObject* value)
{
    // The entries kept as they are read, each type the entry takes in a
    // member of its own; a value of another type is reported with the
    // entry's note, or dropped without one (a /Lang that is not a text
    // string, an /OpenAction that is neither a destination nor an action).
    struct KeptEntry {
        const char* key;
        PDFObjectType type;
        std::unique_ptr<PDFObject> CPDF_Root::*member;
        const char* whenOther;
    };
    // A key has one row for each type it accepts, and each row names its own member.
    static const KeptEntry kKeptEntries[] = {
        {"OpenAction", EPOT_Reference, &CPDF_Root::openActionReference_, nullptr},
        {"OpenAction", EPOT_Array, &CPDF_Root::openActionArray_, nullptr},
        {"OpenAction", EPOT_Dictionary, &CPDF_Root::openActionDictionary_, nullptr},
        {"Metadata", EPOT_Reference, &CPDF_Root::metadata_, "is not a reference to a stream; left out"},
        {"Lang", EPOT_Literal, &CPDF_Root::langLiteral_, nullptr},
        {"Lang", EPOT_Hex_String, &CPDF_Root::langHex_, nullptr},
    };
    // Remembers that the key was found although no type has fitted yet. An integer /Lang passes
    // both Lang rows, has no note and is dropped with true; a direct dictionary for /Metadata is
    // reported, also with true.
    const KeptEntry* match = nullptr;
    for (const KeptEntry& entry : kKeptEntries) {
        if (key != entry.key)
            continue;
        if (value->Is(entry.type)) {
            this->*entry.member = CloneOf(value);
            return true;
        }
        match = &entry;
    }
    if (match && match->whenOther)
        ReportEntry(key, match->whenOther);
    return match != nullptr;
}

void CPDF_Root::LoadPages(PDFObject* value)
{
    if (value->Is(EPOT_Reference)) {
        pages_ = CloneOf(value);
        return;
    }
    // A page tree root written directly into the catalog becomes an object
    // of its own: the page tree is built from and saved into objects.
    if (value->Is(EPOT_Dictionary) && file_) {
        // The node is a clone, so the new object does not share the catalog's own dictionary.
        // pages_ then holds a clone of what AddObject returned for it.
        std::shared_ptr<PDFObject> node(value->Clone());
        pages_ = CloneOf(file_->AddObject(node).get());
        ReportEntry("Pages", "is written directly in the catalog; it becomes an object of its own");
        return;
    }
    ReportEntry("Pages", "is not a reference to the page tree; left out");
}

void CPDF_Root::LoadEntry(const std::string& key, PDFObject* value)
{
    // The catalog is read leniently, as other readers do: an entry of the
    // wrong type is reported and left out, and the document still opens.
    if (LoadHolder(key, value) || LoadName(key, value) || LoadKept(key, value))
        return;
    // The type does not influence how the other entries are read, and BuildDictionary writes
    // /Catalog whatever was found here.
    if (key == "Type") {
        auto* name = PDFObjectCast<PDFObjectName>(ResolveObject(value, file_));
        if (!name) {
            ReportEntry(key, "is not a name; read as /Catalog");
            return;
        }
        type_ = name->GetValue();
        if (type_ != "Catalog")
            ReportEntry(key, "is /" + type_ + ", not /Catalog; read as the catalog");
        return;
    }
    if (key == "Pages") {
        LoadPages(value);
        return;
    }
    // A reference and a direct dictionary go to different members, because they are written back
    // in different ways.
    if (key == "PageLabels") {
        if (value->Is(EPOT_Reference))
            pageLabelsReference_ = CloneOf(value);
        else if (value->Is(EPOT_Dictionary))
            pageLabelsDictionary_ = std::make_unique<CPDF_Dictionary>(value, ECE_BadCatalogEntry, "PageLabels");
        else
            ReportEntry(key, "is neither a dictionary nor a reference; left out");
        return;
    }
    // Kept as a clone whatever its type, with no report.
    if (key == "URI") {
        uri_ = CloneOf(value);
        return;
    }
    if (key == "NeedsRendering") {
        if (auto* flag = PDFObjectCast<PDFObjectBool>(ResolveObject(value, file_)))
            needsRendering_ = flag->GetValue();
        else
            ReportEntry(key, "is not a boolean; left out");
        return;
    }
    // Keys that nothing above recognised are kept as clones, so BuildDictionary can write them
    // back.
    otherEntries_[key] = CloneOf(value);
}

// The object is created even when there is no /Names, since GetNamesDictionary and BuildDictionary
// dereference it without a check.
void CPDF_Root::LoadNamesDictionary()
{
    namesDictionary_ = std::make_unique<NamesDictionary>(file_);
    if (const CPDF_Dictionary* names = dictionaries_[Names].get()) {
        if (PDFObjectDictionary* dictionary = names->Get_Dictionary(file_))
            namesDictionary_->Load(*dictionary);
    }
}

// The former holder is destroyed, so pointers from GetDictionaryEntry for this entry become
// invalid. A null wrapper leaves the entry out of the next catalog. Replacing Names has no effect
// on saving, which takes /Names from namesDictionary_.
void CPDF_Root::SetDictionaryEntry(DictionaryEntry entry, std::unique_ptr<CPDF_Dictionary> wrapper)
{
    dictionaries_[entry] = std::move(wrapper);
}

// Loading sets at most one of the three, as a dictionary has one value for a key. The result is
// null when none is set.
const PDFObject* CPDF_Root::GetOpenAction() const
{
    if (openActionReference_)
        return openActionReference_.get();
    if (openActionArray_)
        return openActionArray_.get();
    return openActionDictionary_.get();
}

const PDFObject* CPDF_Root::GetLang() const
{
    return langLiteral_ ? langLiteral_.get() : langHex_.get();
}

// Plain entry points for code outside the class: the template behind them is private and defined
// in this source file.
void CPDF_Root::WriteDictionaryEntry(CPDF_Dictionary* wrapper, const char* key, PDFObjectDictionary& dictionary)
{
    WriteHolderEntry(wrapper, key, dictionary);
}

void CPDF_Root::WriteArrayEntry(CPDF_Array* wrapper, const char* key, PDFObjectDictionary& dictionary)
{
    WriteHolderEntry(wrapper, key, dictionary);
}

template <typename Holder>
void CPDF_Root::WriteHolderEntry(Holder* wrapper, const char* key, PDFObjectDictionary& dictionary)
{
    // An absent holder writes nothing, and neither does a catalog without a file, because a direct
    // holder needs the file to become an object.
    if (!wrapper || !file_)
        return;
    // A holder that already has a reference keeps it, so its object is not added again. The
    // reference is fetched anew afterwards because MakeIndirect is expected to have set it.
    if (!wrapper->GetReference())
        wrapper->MakeIndirect(*file_);
    if (const PDFObjectReference* reference = wrapper->GetReference())
        dictionary.Set(key, *reference);
}

// The page tree comes from the caller's reference, not from pages_, so a save can point the
// catalog at a newly written tree. The call can add objects to the file through the holders.
std::shared_ptr<PDFObjectDictionary> CPDF_Root::BuildDictionary(const PDFObjectReference& pages, bool dropMetadata)
{
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    dictionary->Adopt("Type", new PDFObjectName("Catalog"));
    if (!version_.empty())
        dictionary->Adopt("Version", new PDFObjectName(version_));
    dictionary->Set("Pages", pages);
    // /Names comes from the loaded names dictionary instead of its holder, which is why Names is
    // missing from the holder lists below.
    if (auto names = namesDictionary_->Save())
        dictionary->Set("Names", *names);
    if (!pageLayout_.empty())
        dictionary->Adopt("PageLayout", new PDFObjectName(pageLayout_));
    if (!pageMode_.empty())
        dictionary->Adopt("PageMode", new PDFObjectName(pageMode_));
    for (DictionaryEntry entry : {Dests, ViewerPreferences, Outlines, AA})
        WriteDictionaryEntry(dictionaries_[entry].get(), kDictionaryKeys[entry], *dictionary);
    if (uri_)
        dictionary->Set("URI", *uri_);
    for (DictionaryEntry entry :
        {AcroForm, StructTreeRoot, MarkInfo, SpiderInfo, PieceInfo, OCProperties, Perms, Legal, Collection})
        WriteDictionaryEntry(dictionaries_[entry].get(), kDictionaryKeys[entry], *dictionary);
    for (int i = 0; i < ArrayEntryCount; ++i)
        WriteArrayEntry(arrays_[i].get(), kArrayKeys[i], *dictionary);
    if (const PDFObject* openAction = GetOpenAction())
        dictionary->Set("OpenAction", *openAction);
    // The reference is written as it stands. A direct dictionary goes back directly, without
    // becoming an object of its own as the other holders do.
    if (pageLabelsReference_)
        dictionary->Set("PageLabels", *pageLabelsReference_);
    else if (pageLabelsDictionary_) {
        if (PDFObjectDictionary* labels = pageLabelsDictionary_->Get_Dictionary(file_))
            dictionary->Set("PageLabels", *labels);
    }
    if (metadata_ && !dropMetadata)
        dictionary->Set("Metadata", *metadata_);
    if (const PDFObject* lang = GetLang())
        dictionary->Set("Lang", *lang);
    // Written only when true; a false value read from the source is left out, which matches the
    // member's default.
    if (needsRendering_)
        dictionary->Adopt("NeedsRendering", new PDFObjectBool(true));
    // These keys matched no case in LoadEntry, so they cannot replace an entry set above.
    for (const auto& [key, value] : otherEntries_)
        dictionary->Set(key, *value);
    return dictionary;
}

std::shared_ptr<PDFObjectReference> CPDF_Root::Save(const PDFObjectReference& pages, bool dropMetadata)
{
    // Adding an object needs the file, so without one the result is null and nothing is built.
    if (!file_)
        return nullptr;
    return file_->AddObject(BuildDictionary(pages, dropMetadata));
}

} // namespace Core
