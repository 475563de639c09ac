#include "navigation/NameTree.h"

#include "base/Limits.h"
#include "base/Core_Exception.h"
#include "base/Lenient.h"
#include "cos/PDFObject.h"

#include <set>

namespace Core {

namespace {

const char* const kTreeKeys[NamesDictionary::TreeCount] = {"Dests", "AP", "JavaScript", "Pages", "Templates", "IDS",
    "URLS", "EmbeddedFiles", "AlternatePresentations", "Renditions"};

[[noreturn]] void ThrowLoop()
{
    CORE_THROW(CDocument_Exception, ECE_BadCatalogEntry, "Name tree /Kids lead back to a visited node");
}

} // namespace

// Objects (by number) on the way from the root to the node being walked, and
// every object walked so far. Meeting an ancestor again means the /Kids lead
// in a circle; meeting an object already walked elsewhere would only add the
// same pairs again, so it is skipped (this also keeps a crafted tree of
// shared nodes from costing exponential time).
struct NameTree::LoadState {
    std::set<uint32_t> path;
    std::set<uint32_t> walked;
};

namespace {

// The object to walk: a direct object as it is, a reference resolved once.
// Null when the reference was walked already. ancestor receives the number
// to take off the path once the object is done.
PDFObject* EnterObject(PDFObject* object, IPDFFile* file, std::set<uint32_t>& path, std::set<uint32_t>& walked,
    int64_t& ancestor)
{
    ancestor = -1;
    auto* reference = PDFObjectCast<PDFObjectReference>(object);
    if (!reference)
        return object;
    const uint32_t number = reference->GetNumber();
    if (path.count(number))
        ThrowLoop();
    if (!walked.insert(number).second)
        return nullptr;
    path.insert(number);
    ancestor = number;
    return ResolveObject(object, file);
}

// Takes an object off the path when it leaves scope, also on an exception.
struct PathExit {
    std::set<uint32_t>& path;
    int64_t number;
    ~PathExit()
    {
        if (number >= 0)
            path.erase(static_cast<uint32_t>(number));
    }
};

} // namespace

void NameTree::Load(PDFObject* root, IPDFFile* file)
{
    LoadState state;
    LoadNode(root, file, state, 0);
}

void NameTree::LoadNode(PDFObject* node, IPDFFile* file, LoadState& state, int depth)
{
    if (depth > Limits::kMaxNameTreeDepth)
        CORE_THROW(CDocument_Exception, ECE_BadCatalogEntry, "Name tree nested too deeply");
    int64_t ancestor = -1;
    PDFObject* resolved = EnterObject(node, file, state.path, state.walked, ancestor);
    PathExit exit{state.path, ancestor};
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(resolved);
    if (!dictionary)
        return;
    // A node with /Names is a leaf whatever else it holds; /Limits is never
    // trusted, the map orders the keys itself.
    if (PDFObject* names = dictionary->Get("Names")) {
        LoadNames(names, file);
        return;
    }
    if (PDFObject* kids = dictionary->Get("Kids"))
        LoadKids(kids, file, state, depth);
}

void NameTree::LoadKids(PDFObject* kids, IPDFFile* file, LoadState& state, int depth)
{
    int64_t ancestor = -1;
    PDFObject* resolved = EnterObject(kids, file, state.path, state.walked, ancestor);
    PathExit exit{state.path, ancestor};
    auto* array = PDFObjectCast<PDFObjectArray>(resolved);
    if (!array)
        return;
    for (size_t i = 0; i < array->GetCount(); ++i)
        LoadNode(array->Get(i), file, state, depth + 1);
}

void NameTree::LoadNames(PDFObject* names, IPDFFile* file)
{
    auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(names, file));
    if (!array)
        return;
    for (size_t i = 0; i < array->GetCount(); i += 2) {
        const PDFObjectString* key = AsString(ResolveObject(array->Get(i), file));
        if (!key)
            continue;
        PDFObject* value = array->Get(i + 1);
        std::shared_ptr<PDFObject> stored(value ? value->Clone() : new PDFObjectNull);
        keysByText_[key->GetTextString()] = key->GetBytes();
        Set(key->GetBytes(), std::move(stored));
    }
}

std::shared_ptr<PDFObject> NameTree::Find(const std::string& key) const
{
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second;
}

void NameTree::Set(const std::string& key, std::shared_ptr<PDFObject> value)
{
    map_[key] = std::move(value);
}

std::shared_ptr<PDFObject> NameTree::Find(const std::u16string& name) const
{
    return Find(KeyOf(name));
}

void NameTree::Set(const std::u16string& name, std::shared_ptr<PDFObject> value)
{
    Set(KeyOf(name), std::move(value));
}

std::string NameTree::KeyOf(const std::u16string& name) const
{
    auto it = keysByText_.find(name);
    if (it != keysByText_.end())
        return it->second;
    PDFObjectLiteral text(std::string{});
    text.SetTextString(name);
    return text.GetBytes();
}

std::u16string NameTree::TextOf(const std::string& key)
{
    return PDFObjectLiteral(key).GetTextString();
}

std::shared_ptr<PDFObjectReference> NameTree::Save(IPDFFile& file) const
{
    if (map_.empty())
        return nullptr;
    auto names = std::make_unique<PDFObjectArray>();
    for (const auto& [key, value] : map_) {
        names->Adopt(std::make_unique<PDFObjectLiteral>(key));
        names->Adopt(value ? value->Clone() : new PDFObjectNull);
    }
    auto leaf = std::make_shared<PDFObjectDictionary>();
    leaf->Adopt("Names", std::move(names));
    return file.AddObject(leaf);
}

const char* NamesDictionary::KeyOf(int index)
{
    return index >= 0 && index < TreeCount ? kTreeKeys[index] : nullptr;
}

NamesDictionary::~NamesDictionary() = default;

void NamesDictionary::Load(const PDFObjectDictionary& dictionary)
{
    for (int i = 0; i < TreeCount; ++i) {
        PDFObject* root = dictionary.Get(kTreeKeys[i]);
        if (!root)
            continue;
        if (i == JavaScript || i == EmbeddedFiles) {
            trees_[i].Load(root, file_);
        } else {
            std::lock_guard guard(deferredLock_);
            deferred_[i].reset(root->Clone());
        }
    }
    loaded_ = true;
}

NameTree& NamesDictionary::Loaded(int index) const
{
    std::shared_ptr<PDFObject> root;
    {
        std::lock_guard guard(deferredLock_);
        root = deferred_[index];
    }
    if (!root)
        return trees_[index];
    // The open went on without this tree: damage found now leaves the
    // pairs read so far rather than failing the caller's lookup. Two
    // threads asking at once may both read it; the first to finish hands
    // its tree over.
    NameTree loaded;
    ReadLeniently<CCore_Exception>({.sink = file_,
                                       .what = "a name tree cannot be read to its end",
                                       .outcome = "the pairs read before the damage are kept"},
        [&] { loaded.Load(root.get(), file_); });
    std::lock_guard guard(deferredLock_);
    if (deferred_[index] == root) {
        trees_[index] = std::move(loaded);
        deferred_[index].reset();
    }
    return trees_[index];
}

std::shared_ptr<PDFObjectReference> NamesDictionary::Save()
{
    if (!file_)
        return nullptr;
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    for (int i = 0; i < TreeCount; ++i) {
        if (auto reference = Loaded(i).Save(*file_))
            dictionary->Set(kTreeKeys[i], *reference);
    }
    if (dictionary->GetCount() == 0)
        return nullptr;
    loaded_ = true;
    return file_->AddObject(dictionary);
}

} // namespace Core
