#pragma once
// Colour spaces: resources of kind 1 that report their family, their number
// of components, each component's range and initial colour, convert colours
// and 8-bit sample runs to and from RGB, and write themselves back. The three
// device spaces and the plain Pattern space are process-wide shared
// instances. Conversions of every space but DeviceRGB go through Little CMS
// transforms to and from the default RGB profile, built once per rendering
// intent and direction and cached in the space; Indexed, Separation and
// DeviceN convert through their base, alternate or target space.
#include "resources/Resource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Core {

class Function;
class IPDFFile;
class IccProfile;
class IccTransform;
class PDFObjectDictionary;

// Rendering intents, passed to Little CMS as they are.
enum RenderingIntent : int32_t {
    IntentPerceptual = 0,
    IntentRelativeColorimetric = 1,
    IntentSaturation = 2,
    IntentAbsoluteColorimetric = 3,
};

class ColorSpace : public Resource {
public:
    enum Family : int32_t {
        DeviceGray = 0, DeviceRgb = 1, DeviceCmyk = 2, CieGray = 3, CieRgb = 4, CieLab = 5,
        IccBased = 6, Indexed = 7, Pattern = 8, Separation = 9, DeviceN = 10,
    };
    ColorSpace() : Resource(ResourceKind::ColorSpace) {}
    ~ColorSpace() override;

    virtual int32_t GetFamily() const = 0;
    // The space's profile (empty for Indexed, Separation, DeviceN, Pattern).
    virtual std::shared_ptr<IccProfile> GetProfile() const;
    virtual int32_t GetComponentCount() const = 0;
    virtual float GetRangeMin(int32_t component) const { return 0.0f; }
    virtual float GetRangeMax(int32_t component) const { return 1.0f; }
    virtual std::vector<float> GetInitialColor() const { return std::vector<float>(GetComponentCount(), 0.0f); }

    // One byte per component: the value times 255, clamped to [0, 1] first
    // so that a value just above 1 stays 255 rather than wrapping to 0.
    virtual void ComponentsToBytes(const float* components, uint8_t* bytes) const;
    virtual void BytesToComponents(const uint8_t* bytes, float* components) const;
    // 0xAARRGGBB, alpha 0xFF for every converted colour.
    virtual uint32_t ToRgb(const float* components, int32_t intent) const;
    virtual void FromRgb(uint32_t rgb, int32_t intent, float* components) const;
    // count samples of one byte per component in, 3 bytes each out.
    virtual void SamplesToRgb(const uint8_t* samples, int32_t count, int32_t intent, uint8_t* rgb) const;
    virtual void SamplesFromRgb(const uint8_t* rgb, int32_t count, int32_t intent, uint8_t* samples) const;
    virtual std::shared_ptr<IccTransform> CreateToRgbTransform(int32_t intent) const;
    virtual std::shared_ptr<IccTransform> CreateFromRgbTransform(int32_t intent) const;

    // Convenience over ToRgb: the components as a list, shorter lists padded
    // with the initial colour.
    uint32_t ToRgb(const std::vector<float>& components, int32_t intent = IntentRelativeColorimetric) const;

    // Empties both transform caches.
    void ClearCaches();

protected:
    using TransformCache = std::map<int32_t, std::shared_ptr<IccTransform>>;
    // The cached transform of the direction for the intent, built and cached
    // when missing or without a handle.
    std::shared_ptr<IccTransform> ToRgbTransform(int32_t intent) const;
    std::shared_ptr<IccTransform> FromRgbTransform(int32_t intent) const;

    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override {}
    // Spaces written back as they were read: the remembered reference.
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override { return CopyReference(); }
    void DoUnload() override { ClearCaches(); }

private:
    std::shared_ptr<IccTransform> CachedTransform(TransformCache& cache, int32_t intent, bool toRgb) const;

    // Shared spaces are converted from several threads: the caches are
    // guarded, the transforms themselves are used without a lock.
    mutable std::mutex cacheLock_;
    mutable TransformCache toRgb_;
    mutable TransformCache fromRgb_;
};

// The device spaces: 1, 3 and 4 components, each ranging from 0 to 1,
// written as their family name.
class ColorSpaceDeviceGray : public ColorSpace {
public:
    // The process-wide instance.
    static std::shared_ptr<ColorSpaceDeviceGray> Get();
    int32_t GetFamily() const override { return DeviceGray; }
    int32_t GetComponentCount() const override { return 1; }
    std::shared_ptr<IccProfile> GetProfile() const override;

protected:
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
};

// DeviceRGB converts without ICC: bytes are RGB already.
class ColorSpaceDeviceRgb : public ColorSpace {
public:
    static std::shared_ptr<ColorSpaceDeviceRgb> Get();
    int32_t GetFamily() const override { return DeviceRgb; }
    int32_t GetComponentCount() const override { return 3; }
    std::shared_ptr<IccProfile> GetProfile() const override;
    uint32_t ToRgb(const float* components, int32_t intent) const override;
    void FromRgb(uint32_t rgb, int32_t intent, float* components) const override;
    void SamplesToRgb(const uint8_t* samples, int32_t count, int32_t intent, uint8_t* rgb) const override;
    void SamplesFromRgb(const uint8_t* rgb, int32_t count, int32_t intent, uint8_t* samples) const override;
    using ColorSpace::ToRgb;

protected:
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
};

class ColorSpaceDeviceCmyk : public ColorSpace {
public:
    static std::shared_ptr<ColorSpaceDeviceCmyk> Get();
    int32_t GetFamily() const override { return DeviceCmyk; }
    int32_t GetComponentCount() const override { return 4; }
    std::vector<float> GetInitialColor() const override { return {0, 0, 0, 1}; }
    std::shared_ptr<IccProfile> GetProfile() const override;

protected:
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
};

// Empties the transform caches of the three shared device spaces: their
// transforms are built from the default profiles, so they go whenever a
// default profile is replaced.
void ClearDeviceColorSpaceCaches();

// A space that converts through a profile of its own: the CIE-based spaces
// build theirs from their parameters, ICCBased reads its from the stream.
class ColorSpaceWithProfile : public ColorSpace {
public:
    std::shared_ptr<IccProfile> GetProfile() const override { return profile_; }

protected:
    // The transforms were built from the profile, so they go with it.
    void DoUnload() override;

    std::shared_ptr<IccProfile> profile_;
};

// The CIE-based spaces keep their parameters and a profile built from them
// at load. A space built in memory gets its profile from Rebuild. Each is
// written as its family name and a dictionary of its parameters.
class ColorSpaceCie : public ColorSpaceWithProfile {
public:
    float whitePoint[3] = {1, 1, 1};
    float blackPoint[3] = {0, 0, 0};

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;

    // Stores the two points of a new space.
    void SetPoints(const float white[3], const float black[3]);
    // Builds the profile from the parameters and drops the old transforms.
    void Rebuild();

private:
    virtual const char* FamilyName() const = 0;
    // The parameters beyond the two points, each left as it was when its
    // entry is missing or malformed.
    virtual void ReadParameters(PDFObjectDictionary& dictionary, IPDFFile* file) = 0;
    // Every entry of the dictionary written back, in the order it is written.
    virtual void WriteParameters(PDFObjectDictionary& dictionary) const = 0;
    virtual std::shared_ptr<IccProfile> BuildProfile() const = 0;
};

class ColorSpaceCieGray : public ColorSpaceCie {
public:
    int32_t GetFamily() const override { return CieGray; }
    int32_t GetComponentCount() const override { return 1; }
    // Sets the parameters of a new space and builds its profile.
    void Set(const float whitePoint[3], const float blackPoint[3], float gamma);

    float gamma = 1;

private:
    const char* FamilyName() const override { return "CalGray"; }
    void ReadParameters(PDFObjectDictionary& dictionary, IPDFFile* file) override;
    void WriteParameters(PDFObjectDictionary& dictionary) const override;
    std::shared_ptr<IccProfile> BuildProfile() const override;
};

class ColorSpaceCieRgb : public ColorSpaceCie {
public:
    int32_t GetFamily() const override { return CieRgb; }
    int32_t GetComponentCount() const override { return 3; }
    void Set(const float whitePoint[3], const float blackPoint[3], const float gamma[3], const float matrix[9]);

    float gamma[3] = {1, 1, 1};
    float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

private:
    const char* FamilyName() const override { return "CalRGB"; }
    void ReadParameters(PDFObjectDictionary& dictionary, IPDFFile* file) override;
    void WriteParameters(PDFObjectDictionary& dictionary) const override;
    std::shared_ptr<IccProfile> BuildProfile() const override;
};

// Lab: L from 0 to 100, a and b over Range. Its bytes map each component's
// range onto 0-255; the conversions re-encode them as Little CMS's 8-bit Lab.
class ColorSpaceCieLab : public ColorSpaceCie {
public:
    int32_t GetFamily() const override { return CieLab; }
    int32_t GetComponentCount() const override { return 3; }
    float GetRangeMin(int32_t component) const override;
    float GetRangeMax(int32_t component) const override;
    std::vector<float> GetInitialColor() const override;
    void ComponentsToBytes(const float* components, uint8_t* bytes) const override;
    void BytesToComponents(const uint8_t* bytes, float* components) const override;
    uint32_t ToRgb(const float* components, int32_t intent) const override;
    void FromRgb(uint32_t rgb, int32_t intent, float* components) const override;
    void SamplesToRgb(const uint8_t* samples, int32_t count, int32_t intent, uint8_t* rgb) const override;
    using ColorSpace::ToRgb;
    void Set(const float whitePoint[3], const float blackPoint[3], const float range[4]);

    float range[4] = {-100, 100, -100, 100};

private:
    const char* FamilyName() const override { return "Lab"; }
    void ReadParameters(PDFObjectDictionary& dictionary, IPDFFile* file) override;
    void WriteParameters(PDFObjectDictionary& dictionary) const override;
    std::shared_ptr<IccProfile> BuildProfile() const override;
    // The three bytes Little CMS reads as 8-bit Lab for the components.
    void EncodeLab(const float* components, uint8_t* lab) const;
};

class ColorSpaceIccBased : public ColorSpaceWithProfile {
public:
    int32_t GetFamily() const override { return IccBased; }
    int32_t GetComponentCount() const override { return n_; }
    float GetRangeMin(int32_t component) const override;
    float GetRangeMax(int32_t component) const override;
    std::vector<float> GetInitialColor() const override;
    void ComponentsToBytes(const float* components, uint8_t* bytes) const override;
    void BytesToComponents(const uint8_t* bytes, float* components) const override;
    std::shared_ptr<IccTransform> CreateToRgbTransform(int32_t intent) const override;
    std::shared_ptr<IccTransform> CreateFromRgbTransform(int32_t intent) const override;
    const std::shared_ptr<ColorSpace>& GetAlternate() const { return alternate_; }

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
    void DoUnload() override;

private:
    int32_t n_ = 0;
    std::vector<std::pair<float, float>> range_;
    std::shared_ptr<ColorSpace> alternate_;
    std::unique_ptr<PDFObject> profileStream_;
};

class ColorSpaceIndexed : public ColorSpace {
public:
    int32_t GetFamily() const override { return Indexed; }
    int32_t GetComponentCount() const override { return 1; }
    float GetRangeMax(int32_t component) const override { return static_cast<float>(hival_); }
    const std::shared_ptr<ColorSpace>& GetBase() const { return base_; }
    int32_t GetHival() const { return hival_; }
    const std::string& GetLookup() const { return lookup_; }
    // A new space over the base with hival + 1 entries of the table.
    void Set(std::shared_ptr<ColorSpace> base, int32_t hival, std::string lookup);

    void ComponentsToBytes(const float* components, uint8_t* bytes) const override;
    void BytesToComponents(const uint8_t* bytes, float* components) const override;
    uint32_t ToRgb(const float* components, int32_t intent) const override;
    void FromRgb(uint32_t, int32_t, float*) const override {}
    void SamplesToRgb(const uint8_t* samples, int32_t count, int32_t intent, uint8_t* rgb) const override;
    void SamplesFromRgb(const uint8_t*, int32_t, int32_t, uint8_t*) const override {}
    using ColorSpace::ToRgb;
    // count index bytes into count x base-count bytes of table entries;
    // indices past the table give zero bytes.
    void ExpandSamples(const uint8_t* indices, int32_t count, uint8_t* out) const;

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
    void DoUnload() override;

private:
    size_t BaseCount() const;
    std::shared_ptr<ColorSpace> base_;
    int32_t hival_ = -1;
    std::string lookup_;
};

class ColorSpacePattern : public ColorSpace {
public:
    // The process-wide plain Pattern space (no underlying space).
    static std::shared_ptr<ColorSpacePattern> Get();
    ColorSpacePattern() = default;
    explicit ColorSpacePattern(std::shared_ptr<ColorSpace> underlying) : underlying_(std::move(underlying)) {}
    int32_t GetFamily() const override { return Pattern; }
    int32_t GetComponentCount() const override { return 0; }
    float GetRangeMax(int32_t) const override { return 0.0f; }
    const std::shared_ptr<ColorSpace>& GetUnderlying() const { return underlying_; }

    void ComponentsToBytes(const float*, uint8_t*) const override {}
    void BytesToComponents(const uint8_t*, float*) const override {}
    uint32_t ToRgb(const float*, int32_t) const override { return 0; }
    void FromRgb(uint32_t, int32_t, float*) const override {}
    void SamplesToRgb(const uint8_t*, int32_t, int32_t, uint8_t*) const override {}
    void SamplesFromRgb(const uint8_t*, int32_t, int32_t, uint8_t*) const override {}
    using ColorSpace::ToRgb;

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;

private:
    std::shared_ptr<ColorSpace> underlying_;
};

class ColorSpaceSeparation : public ColorSpace {
public:
    int32_t GetFamily() const override { return Separation; }
    int32_t GetComponentCount() const override { return 1; }
    std::vector<float> GetInitialColor() const override { return {1.0f}; }
    const std::shared_ptr<ColorSpace>& GetAlternate() const { return alternate_; }
    const std::string& GetColorantName() const { return name_; }
    const std::shared_ptr<Function>& GetTintTransform() const { return tintTransform_; }
    void Set(std::string name, std::shared_ptr<ColorSpace> alternate, std::shared_ptr<Function> tintTransform);

    uint32_t ToRgb(const float* components, int32_t intent) const override;
    void FromRgb(uint32_t, int32_t, float*) const override {}
    void SamplesToRgb(const uint8_t* samples, int32_t count, int32_t intent, uint8_t* rgb) const override;
    void SamplesFromRgb(const uint8_t*, int32_t, int32_t, uint8_t*) const override {}
    using ColorSpace::ToRgb;
    // The tint through the tint transform into the alternate space; the
    // alternate's initial colour when the transform is missing or fails.
    void ToAlternate(const std::vector<float>& tint, std::vector<float>& out) const;
    void SamplesToAlternate(const uint8_t* tints, int32_t count, uint8_t* out) const;

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
    void DoUnload() override;

private:
    std::string name_;
    std::shared_ptr<ColorSpace> alternate_;
    std::shared_ptr<Function> tintTransform_;
};

class ColorSpaceDeviceN : public ColorSpace {
public:
    struct Attributes {
        int32_t subtype = 0; // 1 for NChannel
        std::map<std::string, std::shared_ptr<ColorSpace>> colorants;
        std::shared_ptr<ColorSpace> process;
        std::vector<std::string> processComponents;
    };

    int32_t GetFamily() const override { return DeviceN; }
    int32_t GetComponentCount() const override { return static_cast<int32_t>(names_.size()); }
    std::vector<float> GetInitialColor() const override { return std::vector<float>(names_.size(), 1.0f); }
    const std::shared_ptr<ColorSpace>& GetAlternate() const { return alternate_; }
    const std::vector<std::string>& GetColorantNames() const { return names_; }
    const std::shared_ptr<Attributes>& GetAttributes() const { return attributes_; }

    uint32_t ToRgb(const float* components, int32_t intent) const override;
    void FromRgb(uint32_t, int32_t, float*) const override {}
    void SamplesToRgb(const uint8_t* samples, int32_t count, int32_t intent, uint8_t* rgb) const override;
    void SamplesFromRgb(const uint8_t*, int32_t, int32_t, uint8_t*) const override {}
    using ColorSpace::ToRgb;

    std::shared_ptr<ColorSpace> GetTargetSpace() const;
    int32_t GetProcessIndex(int32_t component) const;
    // out has the target space's component count.
    void ToAlternate(const float* components, std::vector<float>& out) const;
    void SamplesToTarget(const uint8_t* samples, int32_t count, uint8_t* out) const;

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
    void DoUnload() override;

private:
    void LoadAttributes(PDFObject* object, Repository& repository);
    bool IsNChannel() const;

    std::vector<std::string> names_;
    std::shared_ptr<ColorSpace> alternate_;
    std::shared_ptr<Function> tintTransform_;
    std::shared_ptr<Attributes> attributes_;
    // The array the space was read from when it was a direct object, written
    // back unchanged.
    std::unique_ptr<PDFObject> source_;
};

} // namespace Core
