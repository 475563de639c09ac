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

    NamesDictionary& GetNamesDictionary() { return *namesDictionary_; }
    // Holders; null when the entry is absent.
    CPDF_Dictionary* GetDictionaryEntry(DictionaryEntry entry) const { return dictionaries_[entry].get(); }
    void SetDictionaryEntry(DictionaryEntry entry, std::unique_ptr<CPDF_Dictionary> wrapper);
    CPDF_Array* GetArrayEntry(ArrayEntry entry) const { return arrays_[entry].get(); }

    const std::string& GetType() const { return type_; }
    const std::string& GetVersion() const { return version_; }
    const PDFObject* GetPages() const { return pages_.get(); }
    const PDFObject* GetPageLabelsReference() const { return pageLabelsReference_.get(); }
    CPDF_Dictionary* GetPageLabelsDictionary() const { return pageLabelsDictionary_.get(); }
    const std::string& GetPageLayout() const { return pageLayout_; }
    // The PageLayout name without its slash; empty leaves the entry out.
    void SetPageLayout(const std::string& layout) { pageLayout_ = layout; }
    const std::string& GetPageMode() const { return pageMode_; }
    const PDFObject* GetOpenAction() const;
    const PDFObject* GetURI() const { return uri_.get(); }
    const PDFObject* GetMetadata() const { return metadata_.get(); }
    const PDFObject* GetLang() const;
    bool GetNeedsRendering() const { return needsRendering_; }
    const std::map<std::string, std::unique_ptr<PDFObject>>& GetOtherEntries() const { return otherEntries_; }
    const PDFObject* GetRootReference() const { return rootReference_; }
    void SetRootReference(const PDFObject* reference) { rootReference_ = reference; }
    IPDFFile* GetFile() const { return file_; }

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

    std::unique_ptr<NamesDictionary> namesDictionary_;
    std::string type_;
    std::string version_;
    std::unique_ptr<PDFObject> pages_;
    std::unique_ptr<PDFObject> pageLabelsReference_;
    std::unique_ptr<CPDF_Dictionary> pageLabelsDictionary_;
    std::unique_ptr<CPDF_Dictionary> dictionaries_[DictionaryEntryCount];
    std::unique_ptr<CPDF_Array> arrays_[ArrayEntryCount];
    std::string pageLayout_;
    std::string pageMode_;
    std::unique_ptr<PDFObject> openActionReference_;
    std::unique_ptr<PDFObject> openActionArray_;
    std::unique_ptr<PDFObject> openActionDictionary_;
    std::unique_ptr<PDFObject> uri_;
    std::unique_ptr<PDFObject> metadata_;
    std::unique_ptr<PDFObject> langLiteral_;
    std::unique_ptr<PDFObject> langHex_;
    bool needsRendering_ = false;
    std::map<std::string, std::unique_ptr<PDFObject>> otherEntries_;
    const PDFObject* rootReference_;
    IPDFFile* file_;
};

} // namespace Core
