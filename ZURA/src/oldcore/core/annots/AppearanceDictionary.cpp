/*
 * Reads and writes the three appearance maps of an annotation in memory. On the way in, Load
 * resolves the value and hands each kind to LoadInto, which turns streams into XObjects and places
 * each in a RasterImage. On the way out, Save passes each map to SaveMap, which picks the
 * single-stream or the state form and saves the XObjects through SaveAppearance. The repository
 * gives both ways their context: its file resolves references, and it makes the XObjects and lists
 * the saved ones.
 */
#include "annots/AppearanceDictionary.h"

#include "content/RasterImage.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "graphics/Element_Graphics_State.h"
#include "resources/Repository.h"
#include "graphics/XObject.h"

namespace Core {

namespace {

// A lookup through find adds no entry for a missing state, as operator[] would, so GetStateNames
// does not change by asking. Null means either an absent state or one stored with a null
// appearance.
std::shared_ptr<RasterImage> Find(const AppearanceDictionary::AppearanceMap& map, const std::string& state)
{
    auto it = map.find(state);
    return it == map.end() ? nullptr : it->second;
}

// An appearance placing a new XObject made from the stream, under the state
// name; empty when no XObject can be made of the stream.
std::shared_ptr<RasterImage> MakeAppearance(const std::string& state, PDFObjectStream& stream, Repository& repository)
{
    std::shared_ptr<XObject> xobject = repository.GetXObject(&stream, nullptr);
    if (!xobject)
        return nullptr;
    return std::make_shared<RasterImage>(state, CElement_Graphics_State(), std::move(xobject));
}

// Follows one reference only: if the loaded object is itself a reference, it comes back as it is
// and the callers' casts to a dictionary or stream reject it.
PDFObject* Resolve(PDFObject* object, PDFFile& file)
{
    if (auto* reference = PDFObjectCast<PDFObjectReference>(object))
        return file.LoadObjByRef(*reference);
    return object;
}

// Handles both forms of an entry. A stream is stored under the empty name; a dictionary such as
// /Yes 12 0 R /Off 13 0 R gives the keys "Yes" and "Off". An entry is replaced only once its new
// appearance exists, so a stream that yields no XObject leaves the earlier one in the map.
void LoadInto(AppearanceDictionary::AppearanceMap& map, PDFObject* entry, Repository& repository)
{
    PDFFile& file = repository.GetFile();
    PDFObject* value = Resolve(entry, file);
    if (auto* stream = PDFObjectCast<PDFObjectStream>(value)) {
        if (std::shared_ptr<RasterImage> appearance = MakeAppearance(std::string(), *stream, repository))
            map[std::string()] = std::move(appearance);
        return;
    }
    auto* states = PDFObjectCast<PDFObjectDictionary>(value);
    if (!states)
        return;
    for (const auto& [state, stateValue] : states->GetEntries()) {
        auto* reference = PDFObjectCast<PDFObjectReference>(stateValue.get());
        // A state value that is not a reference, or whose target is not a stream, is skipped
        // alone; the loop goes on with the other states.
        auto* stream = reference ? PDFObjectCast<PDFObjectStream>(file.LoadObjByRef(*reference)) : nullptr;
        if (!stream)
            continue;
        if (std::shared_ptr<RasterImage> appearance = MakeAppearance(state, *stream, repository))
            map[state] = std::move(appearance);
    }
}

// What stands for the appearance's XObject in the dictionary; a reference is
// listed in the repository so that content naming the object shares it.
std::unique_ptr<PDFObject> SaveAppearance(const RasterImage& appearance, Repository& repository)
{
    const std::shared_ptr<XObject>& xobject = appearance.GetXObject();
    if (!xobject)
        return nullptr;
    std::unique_ptr<PDFObject> saved = xobject->Save(repository);
    // The object number is known only after the XObject has been saved; a result that is not a
    // reference has no number to list it under.
    if (const auto* reference = PDFObjectCast<PDFObjectReference>(saved.get()))
        repository.AddResource(reference->GetNumber(), xobject);
    return saved;
}

void SaveMap(PDFObjectDictionary& dictionary, const char* key, const AppearanceDictionary::AppearanceMap& map,
    Repository& repository)
{
    if (map.empty())
        return;
    // The name the appearance itself carries decides here, not its map key. One unnamed appearance
    // becomes the value of the key directly, while one loaded from the state "Yes" still gets a
    // sub-dictionary with a single entry.
    if (map.size() == 1 && map.begin()->second && map.begin()->second->GetResourceName().empty()) {
        dictionary.Adopt(key, SaveAppearance(*map.begin()->second, repository));
        return;
    }
    auto states = std::make_unique<PDFObjectDictionary>();
    for (const auto& [state, appearance] : map) {
        // The setters accept a null appearance, and its state is left out here. A map holding
        // nothing but null appearances still writes an empty sub-dictionary.
        if (appearance)
            states->Adopt(state, SaveAppearance(*appearance, repository));
    }
    dictionary.Adopt(key, std::move(states));
}

} // namespace

AppearanceDictionary::AppearanceDictionary() = default;
AppearanceDictionary::~AppearanceDictionary() = default;
// A copy has maps of its own but shares the RasterImage objects: setting a state in one leaves the
// other alone, while changing an appearance in place shows in both.
AppearanceDictionary::AppearanceDictionary(const AppearanceDictionary&) = default;
AppearanceDictionary& AppearanceDictionary::operator=(const AppearanceDictionary&) = default;

std::shared_ptr<RasterImage> AppearanceDictionary::GetNormal(const std::string& state) const
{
    return Find(normal_, state);
}

std::shared_ptr<RasterImage> AppearanceDictionary::GetRollover(const std::string& state) const
{
    return Find(rollover_, state);
}

std::shared_ptr<RasterImage> AppearanceDictionary::GetDown(const std::string& state) const
{
    return Find(down_, state);
}

void AppearanceDictionary::SetNormal(const std::string& state, std::shared_ptr<RasterImage> appearance)
{
    normal_[state] = std::move(appearance);
}

void AppearanceDictionary::SetNormal(std::shared_ptr<RasterImage> appearance)
{
    SetNormal(std::string(), std::move(appearance));
}

void AppearanceDictionary::SetRollover(const std::string& state, std::shared_ptr<RasterImage> appearance)
{
    rollover_[state] = std::move(appearance);
}

void AppearanceDictionary::SetDown(const std::string& state, std::shared_ptr<RasterImage> appearance)
{
    down_[state] = std::move(appearance);
}

void AppearanceDictionary::SetDown(std::shared_ptr<RasterImage> appearance)
{
    SetDown(std::string(), std::move(appearance));
}

// A state present in several maps is returned once, and an appearance stored without a state adds
// the empty name, which sorts first.
std::set<std::string> AppearanceDictionary::GetStateNames() const
{
    std::set<std::string> names;
    for (const AppearanceMap* map : {&normal_, &rollover_, &down_}) {
        for (const auto& entry : *map)
            names.insert(entry.first);
    }
    return names;
}

void AppearanceDictionary::Clear()
{
    normal_.clear();
    rollover_.clear();
    down_.clear();
}

// Loading merges: with "Off" already in the normal map, an /N that holds only "Yes" leaves both.
// Call Clear first when the maps should mirror the new value alone.
bool AppearanceDictionary::Load(PDFObject* value, Repository& repository)
{
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(Resolve(value, repository.GetFile()));
    if (!dictionary)
        return false;
    const std::pair<const char*, AppearanceMap*> kinds[] = {{"N", &normal_}, {"R", &rollover_}, {"D", &down_}};
    for (const auto& [key, map] : kinds) {
        if (PDFObject* entry = dictionary->Get(key))
            LoadInto(*map, entry, repository);
    }
    return true;
}

// The result is not null even when the three maps are empty; the caller then gets a dictionary
// without entries.
std::unique_ptr<PDFObjectDictionary> AppearanceDictionary::Save(Repository& repository) const
{
    auto dictionary = std::make_unique<PDFObjectDictionary>();
    SaveMap(*dictionary, "N", normal_, repository);
    SaveMap(*dictionary, "R", rollover_, repository);
    SaveMap(*dictionary, "D", down_, repository);
    return dictionary;
}

} // namespace Core
