/*
 * Converts a border effect between its dictionary and two plain values, writing only what differs
 * from the defaults.
 */
#include "annots/BorderEffect.h"

#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"

namespace Core {

namespace {

// The intensities a border effect can have.
constexpr float kMinBorderEffectIntensity = 0.0f;
constexpr float kMaxBorderEffectIntensity = 2.0f;

} // namespace

bool BorderEffect::LoadDictionary(const PDFObjectDictionary& dictionary, IPDFFile* file)
{
    if (const PDFObjectName* s = GetNameObject(dictionary.Get("S"), file)) {
        if (s->GetValue() == "S")
            style = NoEffect;
        else if (s->GetValue() == "C")
            style = Cloudy;
    }
    if (const PDFObject* i = GetNumberObject(dictionary.Get("I"), file)) {
        const float value = GetNumberValue(i);
        // Both ends count: 2 is taken, 2.5 is ignored, and a NaN fails both comparisons.
        if (value >= kMinBorderEffectIntensity && value <= kMaxBorderEffectIntensity)
            intensity = value;
    }
    return true;
}

// A key left out reads back as the default only into a fresh BorderEffect; loading the result into
// one that is already Cloudy keeps it Cloudy.
std::unique_ptr<PDFObjectDictionary> BorderEffect::SaveDictionary() const
{
    auto dictionary = std::make_unique<PDFObjectDictionary>();
    if (style == Cloudy)
        dictionary->Put("S", std::make_unique<PDFObjectName>("C"));
    if (intensity != 0.0f)
        dictionary->Put("I", std::make_unique<PDFObjectReal>(intensity));
    return dictionary;
}

} // namespace Core
