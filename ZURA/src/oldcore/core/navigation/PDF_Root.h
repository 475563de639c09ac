// Core::CPDF_Root: the document catalog. The trailer's /Root dictionary is
// read into typed members when the document loads; most entries are only
// carried (as clones or as dictionary and array holders) and written back.
// The names dictionary gets its own object at load time. Every save writes a
// new catalog object; entries the catalog does not model survive it.
#pragma once

#include "navigation/NameTree.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Core {

class CPDF_Array;
class CPDF_Dictionary;
class IPDFFile;
class PDFObject;
class PDFObjectDictionary;
class PDFObjectReference;
enum PDFObjectType : int32_t;

class CPDF_Root {
public:
    // The catalog's dictionary entries carried as holders, in writing order.
    enum DictionaryEntry {
        Names,
        Dests,
        ViewerPreferences,
        Outlines,
        AA,
        AcroForm,
        StructTreeRoot,
        MarkInfo,
        SpiderInfo,
        PieceInfo,
        OCProperties,
        Perms,
        Legal,
        Collection,
        DictionaryEntryCount
    };
    enum ArrayEntry { Threads, OutputIntents, Requirements, ArrayEntryCount };
    static const char* KeyOf(DictionaryEntry entry);
    static const char* KeyOf(ArrayEntry entry);

    // Entries of the wrong type are reported in the file's diagnostics and
    // left out; the catalog is read whatever its /Type says.
    CPDF_Root(IPDFFile* file, const PDFObjectDictionary& catalog, const PDFObject* rootReference);
    ~CPDF_Root();
    CPDF_Root(const CPDF_Root&) = delete;
    CPDF_Root& operator=(const CPDF_Root&) = delete;

    // The catalog dictionary rebuilt from the members. Direct dictionary and
    // array entries move into objects of their own on the way. dropMetadata
    // leaves /Metadata out (an optimised save asked for it).
    std::shared_ptr<PDFObjectDictionary> BuildDictionary(const PDFObjectReference& pages, bool dropMetadata = false);
    // Adds the rebuilt catalog to the file as a new object.
    std::shared_ptr<PDFObjectReference> Save(const PDFObjectReference& pages, bool dropMetadata = false);

    void WriteDictionaryEntry(CPDF_Dictionary* wrapper, const char* key, PDFObjectDictionary& dictionary);
    void WriteArrayEntry(CPDF_Array* wrapper, const char* key, PDFObjectDictionary& dictionary);

    NamesDictionary& GetNamesDictionary() { return *m_namesDictionary; }
    // Holders; null when the entry is absent.
    CPDF_Dictionary* GetDictionaryEntry(DictionaryEntry entry) const { return m_dictionaries[entry].get(); }
    void SetDictionaryEntry(DictionaryEntry entry, std::unique_ptr<CPDF_Dictionary> wrapper);
    CPDF_Array* GetArrayEntry(ArrayEntry entry) const { return m_arrays[entry].get(); }

    const std::string& GetType() const { return m_type; }
    const std::string& GetVersion() const { return m_version; }
    const PDFObject* GetPages() const { return m_pages.get(); }
    const PDFObject* GetPageLabelsReference() const { return m_pageLabelsReference.get(); }
    CPDF_Dictionary* GetPageLabelsDictionary() const { return m_pageLabelsDictionary.get(); }
    const std::string& GetPageLayout() const { return m_pageLayout; }
    // The PageLayout name without its slash; empty leaves the entry out.
    void SetPageLayout(const std::string& layout) { m_pageLayout = layout; }
    const std::string& GetPageMode() const { return m_pageMode; }
    const PDFObject* GetOpenAction() const;
    const PDFObject* GetURI() const { return m_uri.get(); }
    const PDFObject* GetMetadata() const { return m_metadata.get(); }
    const PDFObject* GetLang() const;
    bool GetNeedsRendering() const { return m_needsRendering; }
    const std::map<std::string, std::unique_ptr<PDFObject>>& GetOtherEntries() const { return m_otherEntries; }
    const PDFObject* GetRootReference() const { return m_rootReference; }
    void SetRootReference(const PDFObject* reference) { m_rootReference = reference; }
    IPDFFile* GetFile() const { return m_file; }

private:
    void LoadEntry(const std::string& key, PDFObject* value);
    bool LoadHolder(const std::string& key, PDFObject* value);
    // One kind of holder: the entry of keys[i] into holders[i] when the
    // value has the type or is a reference, else reported with whenOther.
    // False when the key is none of the keys.
    template <typename Holder, size_t Count>
    bool LoadHolderEntry(const std::string& key, PDFObject* value, const char* const (&keys)[Count],
        std::unique_ptr<Holder> (&holders)[Count], PDFObjectType type, const char* whenOther);
    // A holder written as a reference, made indirect first when direct.
    template <typename Holder>
    void WriteHolderEntry(Holder* wrapper, const char* key, PDFObjectDictionary& dictionary);
    // The entries of the two tables in the source; false for other keys.
    bool LoadName(const std::string& key, PDFObject* value);
    bool LoadKept(const std::string& key, PDFObject* value);
    void LoadPages(PDFObject* value);
    // Reports a damaged entry in the file's diagnostics: "the catalog's
    // /KEY " and what.
    void ReportEntry(const std::string& key, const std::string& what) const;
    void LoadNamesDictionary();

    std::unique_ptr<NamesDictionary> m_namesDictionary;
    std::string m_type;
    std::string m_version;
    std::unique_ptr<PDFObject> m_pages;
    std::unique_ptr<PDFObject> m_pageLabelsReference;
    std::unique_ptr<CPDF_Dictionary> m_pageLabelsDictionary;
    std::unique_ptr<CPDF_Dictionary> m_dictionaries[DictionaryEntryCount];
    std::unique_ptr<CPDF_Array> m_arrays[ArrayEntryCount];
    std::string m_pageLayout;
    std::string m_pageMode;
    std::unique_ptr<PDFObject> m_openActionReference;
    std::unique_ptr<PDFObject> m_openActionArray;
    std::unique_ptr<PDFObject> m_openActionDictionary;
    std::unique_ptr<PDFObject> m_uri;
    std::unique_ptr<PDFObject> m_metadata;
    std::unique_ptr<PDFObject> m_langLiteral;
    std::unique_ptr<PDFObject> m_langHex;
    bool m_needsRendering = false;
    std::map<std::string, std::unique_ptr<PDFObject>> m_otherEntries;
    const PDFObject* m_rootReference;
    IPDFFile* m_file;
};

} // namespace Core
