// Core::CElement_Graphics_State: the complete graphics state a drawable page
// element was drawn with: its matrix and its Core::GraphicsParameters. The
// clip list, the colours and the soft mask are shared between copies (a
// clip list is copied before it is changed); the dash array and the
// scalars are copied.
//
// WriteOperators is the delta writer: it writes only what turns the state
// last written (the written-state stack's top) into this one, and wraps
// clipping in "q" ... "Q" so that dropping a clip is a plain "Q".
#pragma once

#include "base/Matrix.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Core {

class CClipping;
class Color;
class OutputBuffer;
class PageRepository;
class PDFFile;
class SoftMask;
struct StateEntry;
using WrittenStateStack = std::deque<StateEntry>;

// Every field of an element's graphics state but its matrix. Elements hold
// their matrix apart and share one of these (copy on write) with the
// elements drawn under the same state: the matrix of text changes with
// every string shown, the rest seldom.
class GraphicsParameters {
public:
    GraphicsParameters();
    GraphicsParameters(const GraphicsParameters&) = default;
    GraphicsParameters& operator=(const GraphicsParameters&) = default;
    ~GraphicsParameters();

    // The operators that turn the state on the stack's top into this one;
    // leaves a copy of this state (with the top's text state) on the top.
    // The matrix is not written: elements write their own.
    void WriteOperators(OutputBuffer& out, WrittenStateStack& stack, PDFFile* file,
        const std::shared_ptr<PageRepository>& repository) const;

    // No clip list, or an empty one.
    bool HasClip() const;

    std::shared_ptr<CClipping> clip;
    std::shared_ptr<Color> fillColor;
    std::shared_ptr<Color> strokeColor;
    float lineWidth = 1.0f;
    float miterLimit = 10.0f;
    int32_t lineCap = 0;
    int32_t lineJoin = 0;
    std::vector<float> dashArray;
    float dashPhase = 0;
    int32_t renderingIntent = 1; // RelativeColorimetric
    bool strokeAdjustment = false;
    int32_t blendMode = 0; // Normal
    std::shared_ptr<SoftMask> softMask;
    float strokeAlpha = 1.0f;
    float fillAlpha = 1.0f;
    bool alphaIsShape = false;
    bool strokeOverprint = false;
    bool fillOverprint = false;
    int32_t overprintMode = 0;
    float flatness = 1.0f;
    float smoothness = 0.01f;
};

// The whole record: the parameters and the matrix (the CTM while content
// is parsed, an element's own matrix when it describes one).
class CElement_Graphics_State : public GraphicsParameters {
public:
    CElement_Graphics_State() = default;
    // Copies never carry the matrix observer.
    CElement_Graphics_State(const CElement_Graphics_State& other) : GraphicsParameters(other), matrix(other.matrix) {}
    CElement_Graphics_State(const GraphicsParameters& parameters, const Math::Matrix& matrixValues)
        : GraphicsParameters(parameters), matrix(matrixValues)
    {
    }
    // Keeps this record's matrix observer and notifies it.
    CElement_Graphics_State& operator=(const CElement_Graphics_State& other);
    ~CElement_Graphics_State();

    // The matrix values (without observer), the shared members and every
    // other field.
    void CopyFrom(const CElement_Graphics_State& other);

    Math::Matrix matrix;
};

} // namespace Core
