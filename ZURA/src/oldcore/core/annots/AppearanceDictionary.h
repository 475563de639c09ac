// Core::AppearanceDictionary: an annotation's appearance dictionary (/AP) in
// memory. Each of the three appearance kinds, normal (/N), rollover (/R) and
// down (/D), maps appearance-state names to appearances; the empty name
// stands for an appearance given as a single stream rather than through a
// state sub-dictionary. Each appearance is a Core::RasterImage that places
// the appearance's form XObject.
//
//   Core::AppearanceDictionary appearance;
//   appearance.Load(annotation->Get("AP"), repository);
//   auto on = appearance.GetNormal("Yes");
//   annotation->Adopt("AP", appearance.Save(repository));
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

namespace Core {

class PDFObject;
class PDFObjectDictionary;
class RasterImage;
class Repository;

class AppearanceDictionary {
public:
    // State names in byte order.
    using AppearanceMap = std::map<std::string, std::shared_ptr<RasterImage>>;

    AppearanceDictionary();
    ~AppearanceDictionary();
    AppearanceDictionary(const AppearanceDictionary&);
    AppearanceDictionary& operator=(const AppearanceDictionary&);

    // Empty when the state is absent; a named state never falls back on
    // the single stream, nor the reverse.
    std::shared_ptr<RasterImage> GetNormal(const std::string& state = std::string()) const;
    std::shared_ptr<RasterImage> GetRollover(const std::string& state = std::string()) const;
    std::shared_ptr<RasterImage> GetDown(const std::string& state = std::string()) const;
    // Stores the appearance, replacing one of the same state.
    void SetNormal(const std::string& state, std::shared_ptr<RasterImage> appearance);
    void SetNormal(std::shared_ptr<RasterImage> appearance);
    void SetRollover(const std::string& state, std::shared_ptr<RasterImage> appearance);
    void SetDown(const std::string& state, std::shared_ptr<RasterImage> appearance);
    void SetDown(std::shared_ptr<RasterImage> appearance);

    // Every state name of the three maps.
    std::set<std::string> GetStateNames() const;
    void Clear();

    // Reads /N, /R and /D from the value (a reference is resolved), adding
    // to what the maps hold. A stream becomes the single appearance; a
    // sub-dictionary gives one appearance per entry that refers to a
    // stream. Each appearance gets a new XObject made from its stream.
    // False, with nothing changed, when the value is not a dictionary.
    // Errors of reading an entry pass; what was stored before stays.
    bool Load(PDFObject* value, Repository& repository);
    // A new /AP dictionary: each XObject is written through its resource
    // save, and one written as an object is listed in the repository under
    // its object number. A map holding only one appearance without a name
    // is written as that stream; any other non-empty map as a
    // sub-dictionary of states.
    std::unique_ptr<PDFObjectDictionary> Save(Repository& repository) const;

    const AppearanceMap& GetNormalMap() const { return normal_; }
    const AppearanceMap& GetRolloverMap() const { return rollover_; }
    const AppearanceMap& GetDownMap() const { return down_; }

private:
    AppearanceMap normal_;
    AppearanceMap rollover_;
    AppearanceMap down_;
};

} // namespace Core
