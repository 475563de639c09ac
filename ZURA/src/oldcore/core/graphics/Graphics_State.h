// Core::CGraphics_State: a graphics-state parameter dictionary named by "gs"
// (resource kind 0). It records which keys the dictionary had and their
// values, applies them to an element's graphics state, and is built anew by
// the content writer for the transparency and overprint parameters it must
// set. Core::SoftMask is the "SMask" entry.
//
// A dictionary read from the file is written back as it was read (its
// reference, or for a direct dictionary the dictionary itself), keeping the
// keys this class does not model (halftones, transfer and generation
// functions, fonts) until one of its values is changed in memory.
#pragma once

#include "base/Matrix.h"
#include "resources/Resource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Core {

class CCore_Font;
class CElement_Graphics_State;
class Color;
class Function;
class XObject;

// The blend modes by number, 0 Normal to 15 Luminosity; a name not in the
// table is Normal, and a number outside it writes as "Normal".
int32_t BlendModeFromName(const std::string& name);
const char* BlendModeName(int32_t mode);

class SoftMask {
public:
    SoftMask() = default;
    ~SoftMask();
    SoftMask(const SoftMask&) = delete;
    SoftMask& operator=(const SoftMask&) = delete;

    // A soft-mask dictionary (a reference resolved); anything else leaves
    // the mask as constructed.
    void Load(PDFObject* object, Repository& repository);
    // The object that stands for the mask in an ExtGState: the reference or
    // dictionary it was read from, else a new object; null without a group.
    std::unique_ptr<PDFObject> Save(Repository& repository);
    // The same mask placed under another matrix: the mask's group is drawn
    // in the coordinate system in force when "gs" set it, so one ExtGState
    // used under two matrices gives two placements of one mask.
    std::shared_ptr<SoftMask> PlacedAt(const Math::Matrix& ctm) const;

    // A mask without /S is a luminosity mask: the more common kind, and the
    // one a group whose alpha is uniform would make pointless.
    bool luminosity = true;
    std::shared_ptr<XObject> group;
    std::shared_ptr<Color> backdrop;
    // The transfer function as it stood in the file.
    std::shared_ptr<PDFObject> transfer;
    // The transfer function made from TR, or set in memory; empty for none
    // and for the name Identity. Saving writes it when `transfer` is empty.
    std::shared_ptr<Function> transferFunction;
    Math::Matrix matrix;

    // Forgets the object the mask was read from, so that saving writes the
    // values held now; called after a value is changed in memory.
    void MarkChanged();

private:
    std::unique_ptr<PDFObjectReference> reference_;
    std::unique_ptr<PDFObjectDictionary> source_;
};

class CGraphics_State : public Resource {
public:
    // The presence bits of the keys.
    enum Key : int32_t {
        LW = 0,
        ML = 1,
        LC = 2,
        LJ = 3,
        D = 4,
        RI = 5,
        OP = 6,
        op = 7,
        OPM = 8,
        Font = 9,
        BG = 10,
        UCR = 11,
        TR = 12,
        FL = 14,
        SM = 15,
        SA = 16,
        BM = 17,
        SMask = 18,
        CA = 19,
        ca = 20,
        AIS = 21,
        TK = 22,
    };

    CGraphics_State();
    ~CGraphics_State() override;

    bool Has(Key key) const { return (flags_ & (1u << key)) != 0; }
    uint32_t GetFlags() const { return flags_; }

    // Copies every present value that belongs to the element state into it.
    void ApplyTo(CElement_Graphics_State& state) const;

    // The setters the content writer uses: each stores the value and sets
    // the key's flag.
    void SetSoftMask(std::shared_ptr<SoftMask> mask) { SetAndMark(softMask, std::move(mask), SMask); }
    void SetStrokeAdjustment(bool value) { SetAndMark(strokeAdjustment, value, SA); }
    void SetBlendMode(int32_t value) { SetAndMark(blendMode, value, BM); }
    void SetStrokeAlpha(float value) { SetAndMark(strokeAlpha, value, CA); }
    void SetFillAlpha(float value) { SetAndMark(fillAlpha, value, ca); }
    void SetAlphaIsShape(bool value) { SetAndMark(alphaIsShape, value, AIS); }
    void SetStrokeOverprint(bool value) { SetAndMark(strokeOverprint, value, OP); }
    void SetFillOverprint(bool value) { SetAndMark(fillOverprint, value, op); }
    void SetOverprintMode(int32_t value) { SetAndMark(overprintMode, value, OPM); }
    void SetSmoothness(float value) { SetAndMark(smoothness, value, SM); }

    float lineWidth = 1.0f;
    float miterLimit = 10.0f;
    int32_t lineCap = 0;
    int32_t lineJoin = 0;
    std::vector<float> dashArray;
    float dashPhase = 0;
    int32_t renderingIntent = 1;
    bool strokeOverprint = false;
    bool fillOverprint = false;
    int32_t overprintMode = 0;
    std::shared_ptr<CCore_Font> font;
    // The generation, undercolour-removal and transfer functions as they
    // stood in the file ("BG2", "UCR2", "TR2" before the older keys).
    std::shared_ptr<PDFObject> blackGeneration;
    std::shared_ptr<PDFObject> undercolorRemoval;
    std::shared_ptr<PDFObject> transfer;
    float flatness = 1.0f;
    float smoothness = 0.01f;
    bool strokeAdjustment = false;
    int32_t blendMode = 0;
    std::shared_ptr<SoftMask> softMask;
    float strokeAlpha = 1.0f;
    float fillAlpha = 1.0f;
    bool alphaIsShape = false;
    bool textKnockout = true;

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
    void DoUnload() override;

private:
    void Mark(Key key)
    {
        flags_ |= 1u << key;
        changed_ = true;
    }
    // Every setter: the value goes in and its key counts as present and
    // changed, so the dictionary is rebuilt on save.
    template <typename T, typename V>
    void SetAndMark(T& field, V&& value, Key key)
    {
        field = std::forward<V>(value);
        Mark(key);
    }
    std::unique_ptr<PDFObjectDictionary> BuildDictionary(Repository& repository);

    uint32_t flags_ = 0;
    // The dictionary as read, written back while nothing was changed.
    std::unique_ptr<PDFObjectDictionary> source_;
    bool changed_ = false;
};

} // namespace Core
