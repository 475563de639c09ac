// Core::BorderEffect: an annotation's border effect dictionary (/BE) in
// memory: no effect, or a cloudy border of some intensity. The shape
// annotations read and write it; none of them draws the cloudy border.
//
//   auto effect = std::make_shared<Core::BorderEffect>();
//   effect->LoadDictionary(*be, file);
//   annotation->Put("BE", effect->SaveDictionary());
#pragma once

#include <cstdint>
#include <memory>

namespace Core {

class IPDFFile;
class PDFObjectDictionary;

struct BorderEffect {
    // The codes of /S: S (no effect) and C (cloudy).
    enum Style : int32_t { NoEffect = 0, Cloudy = 1 };

    // Reads /S and /I, references resolved through the file (which may be
    // null). An /S other than the names S and C, and an /I that is no number
    // from 0 to 2, leave their values as they were. Always true.
    bool LoadDictionary(const PDFObjectDictionary& dictionary, IPDFFile* file);
    // A new dictionary: /S /C for the cloudy style only, /I only when the
    // intensity is not 0.
    std::unique_ptr<PDFObjectDictionary> SaveDictionary() const;

    int32_t style = NoEffect;
    float intensity = 0.0f;
};

} // namespace Core
