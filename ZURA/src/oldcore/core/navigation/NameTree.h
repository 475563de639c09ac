// Name trees and the catalog's names dictionary.
//
// A name tree is read completely when it is loaded: every leaf pair,
// wherever it sits under /Kids, becomes one entry of an ordered map from the
// key's bytes to a clone of its value (references stay references). Keys are
// byte strings: links name them by their bytes, so they are kept and written
// back exactly as read, never decoded and encoded again. Lookups and changes
// work on the map; saving writes it back as one new flat tree.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace Core {

class IPDFFile;
class PDFObject;
class PDFObjectArray;
class PDFObjectDictionary;
class PDFObjectReference;

class NameTree {
public:
    // Ordered by the keys' bytes, the order a name tree's keys take.
    using Map = std::map<std::string, std::shared_ptr<PDFObject>>;

    // Adds the pairs of the tree rooted at root (a dictionary or a reference
    // to one). Wrong kinds are skipped; a /Kids loop (or a tree nested deeper
    // than any real one) raises CDocument_Exception ECE_BadCatalogEntry.
    void Load(PDFObject* root, IPDFFile* file);

    // The value under the key bytes, as stored (a reference is not
    // resolved); empty when absent.
    std::shared_ptr<PDFObject> Find(const std::string& key) const;
    // Inserts the pair or replaces the value of an existing key.
    void Set(const std::string& key, std::shared_ptr<PDFObject> value);

    // The same for owners that keep names as text (scripts, attachments):
    // the name stands for the key it was read from (KeyOf).
    std::shared_ptr<PDFObject> Find(const std::u16string& name) const;
    void Set(const std::u16string& name, std::shared_ptr<PDFObject> value);
    // The bytes of the key that was read as this text, kept also when the
    // map is emptied; for a new name, the text as a PDF text string.
    std::string KeyOf(const std::u16string& name) const;
    // A key read as a PDF text string.
    static std::u16string TextOf(const std::string& key);

    // A new flat tree object ({/Names [...]}) added to the file; null for an
    // empty map.
    std::shared_ptr<PDFObjectReference> Save(IPDFFile& file) const;

    bool IsEmpty() const { return map_.empty(); }
    // Owners (the document's scripts, the attachments) clear and refill the
    // map directly before a save.
    Map& GetMap() { return map_; }
    const Map& GetMap() const { return map_; }

private:
    struct LoadState;
    void LoadNode(PDFObject* node, IPDFFile* file, LoadState& state, int depth);
    void LoadKids(PDFObject* kids, IPDFFile* file, LoadState& state, int depth);
    void LoadNames(PDFObject* names, IPDFFile* file);

    Map map_;
    std::map<std::u16string, std::string> keysByText_;
};

// The catalog's /Names. The trees the document reads when it opens (the
// document's scripts and the attachments) are loaded with the dictionary;
// every other tree (the named destinations above all, which run to tens of
// thousands of pairs in a large manual) is loaded the first time it is
// asked for, and before a save writes it back. A tree loaded late that
// turns out to be broken (a /Kids loop, a chain nested too deeply) keeps the
// pairs read up to the damage, and the file's diagnostics say so.
class NamesDictionary {
public:
    // The trees in the order they are loaded and written.
    enum TreeIndex {
        Dests,
        AP,
        JavaScript,
        Pages,
        Templates,
        IDS,
        URLS,
        EmbeddedFiles,
        AlternatePresentations,
        Renditions,
        TreeCount
    };
    // The names dictionary key of a tree.
    static const char* KeyOf(int index);

    explicit NamesDictionary(IPDFFile* file) : file_(file) {}
    NamesDictionary(const NamesDictionary&) = delete;
    NamesDictionary& operator=(const NamesDictionary&) = delete;
    ~NamesDictionary();

    // Loads the scripts' and the attachments' trees when the dictionary has
    // them and keeps the roots of the others for later.
    void Load(const PDFObjectDictionary& dictionary);
    // A new names dictionary object holding a fresh object for every tree
    // with entries; empty when every tree is empty.
    std::shared_ptr<PDFObjectReference> Save();

    NameTree& GetTree(int index) { return Loaded(index); }
    const NameTree& GetTree(int index) const { return Loaded(index); }
    NameTree& GetDestinations() { return Loaded(Dests); }
    NameTree& GetScripts() { return Loaded(JavaScript); }
    NameTree& GetEmbeddedFiles() { return Loaded(EmbeddedFiles); }
    bool IsLoaded() const { return loaded_; }

private:
    // The tree, loaded first if its root was kept for later.
    NameTree& Loaded(int index) const;

    mutable NameTree trees_[TreeCount];
    // The roots of the trees not loaded yet (a clone of the dictionary's
    // entry: a reference, or a tree written directly).
    mutable std::shared_ptr<PDFObject> deferred_[TreeCount];
    // Guards deferred_ and the hand-over of a tree loaded late. It is never
    // held while the file is read: a reader on another thread (a page loader
    // resolving a link's destination) may be waiting for a save that holds
    // the file and asks for the same tree.
    mutable std::mutex deferredLock_;
    bool loaded_ = false;
    IPDFFile* file_;
};

} // namespace Core
