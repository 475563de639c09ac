#include "navigation/PDF_Root.h"

#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "cos/PDFObject.h"
#include "cos/IPDFFile.h"
#include "base/PDFDiagnostics.h"

namespace Core {

namespace {

const char* const kDictionaryKeys[CPDF_Root::DictionaryEntryCount] = {"Names", "Dests", "ViewerPreferences", "Outlines",
    "AA", "AcroForm", "StructTreeRoot", "MarkInfo", "SpiderInfo", "PieceInfo", "OCProperties", "Perms", "Legal",
    "Collection"};
const char* const kArrayKeys[CPDF_Root::ArrayEntryCount] = {"Threads", "OutputIntents", "Requirements"};

} // namespace

const char* CPDF_Root::KeyOf(DictionaryEntry entry)
{
    return kDictionaryKeys[entry];
}

const char* CPDF_Root::KeyOf(ArrayEntry entry)
{
    return kArrayKeys[entry];
}

CPDF_Root::CPDF_Root(IPDFFile* file, const PDFObjectDictionary& catalog, const PDFObject* rootReference)
    : m_rootReference(rootReference), m_file(file)
{
    for (const auto& [key, value] : catalog.GetEntries()) {
        if (!value || value->Is(EPOT_Null))
            continue;
        LoadEntry(key, value.get());
    }
    LoadNamesDictionary();
    // The named-destination lookup over /Dests comes with the destinations;
    // until then /Dests is carried by its holder.
}

CPDF_Root::~CPDF_Root() = default;

void CPDF_Root::ReportEntry(const std::string& key, const std::string& what) const
{
    if (m_file)
        m_file->ReportDiagnostic(EDK_Damaged, -1, -1, "the catalog's /" + key + " " + what);
}

bool CPDF_Root::LoadHolder(const std::string& key, PDFObject* value)
{
    // A holder takes a dictionary or an array, written directly or through
    // a reference; any other value is left out so that the rest of the
    // catalog still reads.
    return LoadHolderEntry(key, value, kDictionaryKeys, m_dictionaries, EPOT_Dictionary,
               "is not a dictionary; left out")
        || LoadHolderEntry(key, value, kArrayKeys, m_arrays, EPOT_Array, "is not an array; left out");
}

template <typename Holder, size_t Count>
bool CPDF_Root::LoadHolderEntry(const std::string& key, PDFObject* value, const char* const (&keys)[Count],
    std::unique_ptr<Holder> (&holders)[Count], PDFObjectType type, const char* whenOther)
{
    for (size_t i = 0; i < Count; ++i) {
        if (key != keys[i])
            continue;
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
        {"Version", &CPDF_Root::m_version, "is not a name; left out"},
        {"PageLayout", &CPDF_Root::m_pageLayout, nullptr},
        {"PageMode", &CPDF_Root::m_pageMode, nullptr},
    };
    for (const NameEntry& entry : kNameEntries) {
        if (key != entry.key)
            continue;
        if (auto* name = PDFObjectCast<PDFObjectName>(ResolveObject(value, m_file)))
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
    static const KeptEntry kKeptEntries[] = {
        {"OpenAction", EPOT_Reference, &CPDF_Root::m_openActionReference, nullptr},
        {"OpenAction", EPOT_Array, &CPDF_Root::m_openActionArray, nullptr},
        {"OpenAction", EPOT_Dictionary, &CPDF_Root::m_openActionDictionary, nullptr},
        {"Metadata", EPOT_Reference, &CPDF_Root::m_metadata, "is not a reference to a stream; left out"},
        {"Lang", EPOT_Literal, &CPDF_Root::m_langLiteral, nullptr},
        {"Lang", EPOT_Hex_String, &CPDF_Root::m_langHex, nullptr},
    };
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
        m_pages = CloneOf(value);
        return;
    }
    // A page tree root written directly into the catalog becomes an object
    // of its own: the page tree is built from and saved into objects.
    if (value->Is(EPOT_Dictionary) && m_file) {
        std::shared_ptr<PDFObject> node(value->Clone());
        m_pages = CloneOf(m_file->AddObject(node).get());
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
    if (key == "Type") {
        auto* name = PDFObjectCast<PDFObjectName>(ResolveObject(value, m_file));
        if (!name) {
            ReportEntry(key, "is not a name; read as /Catalog");
            return;
        }
        m_type = name->GetValue();
        if (m_type != "Catalog")
            ReportEntry(key, "is /" + m_type + ", not /Catalog; read as the catalog");
        return;
    }
    if (key == "Pages") {
        LoadPages(value);
        return;
    }
    if (key == "PageLabels") {
        if (value->Is(EPOT_Reference))
            m_pageLabelsReference = CloneOf(value);
        else if (value->Is(EPOT_Dictionary))
            m_pageLabelsDictionary = std::make_unique<CPDF_Dictionary>(value, ECE_BadCatalogEntry, "PageLabels");
        else
            ReportEntry(key, "is neither a dictionary nor a reference; left out");
        return;
    }
    if (key == "URI") {
        m_uri = CloneOf(value);
        return;
    }
    if (key == "NeedsRendering") {
        if (auto* flag = PDFObjectCast<PDFObjectBool>(ResolveObject(value, m_file)))
            m_needsRendering = flag->GetValue();
        else
            ReportEntry(key, "is not a boolean; left out");
        return;
    }
    m_otherEntries[key] = CloneOf(value);
}

void CPDF_Root::LoadNamesDictionary()
{
    m_namesDictionary = std::make_unique<NamesDictionary>(m_file);
    if (const CPDF_Dictionary* names = m_dictionaries[Names].get()) {
        if (PDFObjectDictionary* dictionary = names->Get_Dictionary(m_file))
            m_namesDictionary->Load(*dictionary);
    }
}

void CPDF_Root::SetDictionaryEntry(DictionaryEntry entry, std::unique_ptr<CPDF_Dictionary> wrapper)
{
    m_dictionaries[entry] = std::move(wrapper);
}

const PDFObject* CPDF_Root::GetOpenAction() const
{
    if (m_openActionReference)
        return m_openActionReference.get();
    if (m_openActionArray)
        return m_openActionArray.get();
    return m_openActionDictionary.get();
}

const PDFObject* CPDF_Root::GetLang() const
{
    return m_langLiteral ? m_langLiteral.get() : m_langHex.get();
}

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
    if (!wrapper || !m_file)
        return;
    if (!wrapper->GetReference())
        wrapper->MakeIndirect(*m_file);
    if (const PDFObjectReference* reference = wrapper->GetReference())
        dictionary.Set(key, *reference);
}

std::shared_ptr<PDFObjectDictionary> CPDF_Root::BuildDictionary(const PDFObjectReference& pages, bool dropMetadata)
{
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    dictionary->Adopt("Type", new PDFObjectName("Catalog"));
    if (!m_version.empty())
        dictionary->Adopt("Version", new PDFObjectName(m_version));
    dictionary->Set("Pages", pages);
    if (auto names = m_namesDictionary->Save())
        dictionary->Set("Names", *names);
    if (!m_pageLayout.empty())
        dictionary->Adopt("PageLayout", new PDFObjectName(m_pageLayout));
    if (!m_pageMode.empty())
        dictionary->Adopt("PageMode", new PDFObjectName(m_pageMode));
    for (DictionaryEntry entry : {Dests, ViewerPreferences, Outlines, AA})
        WriteDictionaryEntry(m_dictionaries[entry].get(), kDictionaryKeys[entry], *dictionary);
    if (m_uri)
        dictionary->Set("URI", *m_uri);
    for (DictionaryEntry entry :
        {AcroForm, StructTreeRoot, MarkInfo, SpiderInfo, PieceInfo, OCProperties, Perms, Legal, Collection})
        WriteDictionaryEntry(m_dictionaries[entry].get(), kDictionaryKeys[entry], *dictionary);
    for (int i = 0; i < ArrayEntryCount; ++i)
        WriteArrayEntry(m_arrays[i].get(), kArrayKeys[i], *dictionary);
    if (const PDFObject* openAction = GetOpenAction())
        dictionary->Set("OpenAction", *openAction);
    if (m_pageLabelsReference)
        dictionary->Set("PageLabels", *m_pageLabelsReference);
    else if (m_pageLabelsDictionary) {
        if (PDFObjectDictionary* labels = m_pageLabelsDictionary->Get_Dictionary(m_file))
            dictionary->Set("PageLabels", *labels);
    }
    if (m_metadata && !dropMetadata)
        dictionary->Set("Metadata", *m_metadata);
    if (const PDFObject* lang = GetLang())
        dictionary->Set("Lang", *lang);
    if (m_needsRendering)
        dictionary->Adopt("NeedsRendering", new PDFObjectBool(true));
    for (const auto& [key, value] : m_otherEntries)
        dictionary->Set(key, *value);
    return dictionary;
}

std::shared_ptr<PDFObjectReference> CPDF_Root::Save(const PDFObjectReference& pages, bool dropMetadata)
{
    if (!m_file)
        return nullptr;
    return m_file->AddObject(BuildDictionary(pages, dropMetadata));
}

} // namespace Core
