// The graphics-state entries (a stand-alone copy of the state an element is
// drawn with, read and changed field by field) and the function entries.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"

#include "graphics/Function.h"
#include "graphics/Graphics_State.h"

#include <algorithm>
#include <iterator>

namespace Docgraph {

namespace {

// Lets a client read and change a graphics-state record one field at a time, and lets it query and
// run a function object. A state handle comes from PDEGStateCreate or PDEGStateClone. The plain
// fields then pass through the Get and Set templates, which take a pointer to member, while
// colours go through GetColor and SetColor because they are exchanged as handles. Dash arrays and
// the soft-mask matrix have bodies of their own, since they are converted to and from fixed
// records. Results are PD_ codes, except that the two makers answer with a handle or null.
constexpr int32_t kDashValues = static_cast<int32_t>(std::size(PDEDashRec{}.values));

// Reads one field through a pointer to member, so a single body serves floats, integers and flags
// alike. The cast turns the field's own type into the one the entry hands out, for example a flag
// into PDBool. On PD_BAD_ARGUMENT `*out` is left as it was.
template <class Value, class Field>
int32_t Get(PDEGState state, Value* out, Field field)
{
    if (state == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = static_cast<Value>(state->state.*field);
    return PD_OK;
}

// Counterpart of Get: stores the value as given through a pointer to member. `Value` is deduced
// from the argument, so a flag entry must reduce its integer to a bool before the call.
template <class Value, class Field>
int32_t Set(PDEGState state, Value value, Field field)
{
    if (state == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    state->state.*field = value;
    return PD_OK;
}

// Makes a new colour record on every call, so two reads of the same field give two different
// handles. The allocation can throw, which is why this runs inside Guarded while Get does not.
int32_t GetColor(PDEGState state, PDEColor* out, std::shared_ptr<Core::Color> Core::CElement_Graphics_State::*field)
{
    return Guarded("PDEGStateGetColor", [&]() -> int32_t {
        if (state == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // An unset colour is not an error: the caller gets PD_OK and a null handle, so it must
        // test the handle as well as the code.
        const std::shared_ptr<Core::Color>& color = state->state.*field;
        *out = color ? new _PDEColorRec(color) : nullptr;
        return PD_OK;
    });
}

// Copies the handle's shared pointer, so the state keeps the colour alive by itself once the
// handle is gone. A null handle is a valid argument and clears the field, which GetColor then
// reports as null.
int32_t SetColor(PDEGState state, PDEColor color, std::shared_ptr<Core::Color> Core::CElement_Graphics_State::*field)
{
    if (state == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    state->state.*field = color != nullptr ? color->color : nullptr;
    return PD_OK;
}

using State = Core::CElement_Graphics_State;

} // namespace

int32_t ZURA_STDCALL PDEFunctionGetNumInputs(PDEFunction function, int32_t* out)
{
    // A handle that holds no function is refused just like a null handle; the inner pointer has to
    // be tested before it is followed.
    if (function == nullptr || out == nullptr || !function->function) {
        return PD_BAD_ARGUMENT;
    }
    *out = function->function->m;
    return PD_OK;
}

int32_t ZURA_STDCALL PDEFunctionGetNumOutputs(PDEFunction function, int32_t* out)
{
    if (function == nullptr || out == nullptr || !function->function) {
        return PD_BAD_ARGUMENT;
    }
    *out = function->function->n;
    return PD_OK;
}

// No array lengths are passed, so the caller sizes `inputs` and `outputs` from
// PDEFunctionGetNumInputs and PDEFunctionGetNumOutputs first. With counts of 1 and 3, that means
// one float to read and room for three.
int32_t ZURA_STDCALL PDEFunctionEval(PDEFunction function, const float* inputs, float* outputs)
{
    return Guarded("PDEFunctionEval", [&]() -> int32_t {
        if (function == nullptr || !function->function || inputs == nullptr || outputs == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        function->function->Evaluate(inputs, outputs);
        return PD_OK;
    });
}

// Answers with a handle and not a result code, so it catches and logs here in place of using
// Guarded. No exception may leave through the entry; a failure shows up as null.
PDEGState ZURA_STDCALL PDEGStateCreate()
{
    try {
        return new _PDEGStateRec();
    } catch (...) {
        LogCaughtFailure("PDEGStateCreate");
        return nullptr;
    }
}

// Null comes back both for a null argument and for a failed copy; only the second is logged.
PDEGState ZURA_STDCALL PDEGStateClone(PDEGState state)
{
    if (state == nullptr) {
        return nullptr;
    }
    try {
        return new _PDEGStateRec(state->state);
    } catch (...) {
        LogCaughtFailure("PDEGStateClone");
        return nullptr;
    }
}

int32_t ZURA_STDCALL PDEGStateGetFillColor(PDEGState state, PDEColor* out)
{
    return GetColor(state, out, &State::fillColor);
}

int32_t ZURA_STDCALL PDEGStateGetStrokeColor(PDEGState state, PDEColor* out)
{
    return GetColor(state, out, &State::strokeColor);
}

int32_t ZURA_STDCALL PDEGStateGetLineWidth(PDEGState state, float* out)
{
    return Get(state, out, &State::lineWidth);
}

int32_t ZURA_STDCALL PDEGStateGetLineCap(PDEGState state, int32_t* out)
{
    return Get(state, out, &State::lineCap);
}

int32_t ZURA_STDCALL PDEGStateGetLineJoin(PDEGState state, int32_t* out)
{
    return Get(state, out, &State::lineJoin);
}

int32_t ZURA_STDCALL PDEGStateGetMiterLimit(PDEGState state, float* out)
{
    return Get(state, out, &State::miterLimit);
}

// A dash of more than eleven values (possible in a state read from a file)
// is cut to the eleven the record holds.
int32_t ZURA_STDCALL PDEGStateGetDashArray(PDEGState state, PDEDashRec* out)
{
    if (state == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    const std::vector<float>& values = state->state.dashArray;
    // Bounds the copy by the record's capacity: 14 stored values give a count of 11, and 3 stored
    // values give 3. Slots of `out->values` past the count are not written, so a reader must go by
    // `count`.
    const int32_t count = std::min(static_cast<int32_t>(values.size()), kDashValues);
    out->phase = state->state.dashPhase;
    out->count = count;
    std::copy_n(values.begin(), count, out->values);
    return PD_OK;
}

int32_t ZURA_STDCALL PDEGStateGetRenderingIntent(PDEGState state, int32_t* out)
{
    return Get(state, out, &State::renderingIntent);
}

int32_t ZURA_STDCALL PDEGStateGetStrokeAdjust(PDEGState state, PDBool* out)
{
    return Get(state, out, &State::strokeAdjustment);
}

int32_t ZURA_STDCALL PDEGStateGetBlendMode(PDEGState state, int32_t* out)
{
    return Get(state, out, &State::blendMode);
}

// A state without a soft mask still answers PD_OK, with the default-constructed matrix, so the
// result does not tell whether a mask is set.
int32_t ZURA_STDCALL PDEGStateGetSoftMaskMatrix(PDEGState state, PDEMatrix* out)
{
    if (state == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    const Math::Matrix m = state->state.softMask ? Math::Matrix(state->state.softMask->matrix) : Math::Matrix();
    *out = PDEMatrix{m.a, m.b, m.c, m.d, m.e, m.f};
    return PD_OK;
}

int32_t ZURA_STDCALL PDEGStateGetFillAlpha(PDEGState state, float* out)
{
    return Get(state, out, &State::fillAlpha);
}

int32_t ZURA_STDCALL PDEGStateGetStrokeAlpha(PDEGState state, float* out)
{
    return Get(state, out, &State::strokeAlpha);
}

int32_t ZURA_STDCALL PDEGStateGetAlphaIsShape(PDEGState state, PDBool* out)
{
    return Get(state, out, &State::alphaIsShape);
}

int32_t ZURA_STDCALL PDEGStateGetFillOverprint(PDEGState state, PDBool* out)
{
    return Get(state, out, &State::fillOverprint);
}

int32_t ZURA_STDCALL PDEGStateGetStrokeOverprint(PDEGState state, PDBool* out)
{
    return Get(state, out, &State::strokeOverprint);
}

int32_t ZURA_STDCALL PDEGStateGetOverprintMode(PDEGState state, int32_t* out)
{
    return Get(state, out, &State::overprintMode);
}

int32_t ZURA_STDCALL PDEGStateGetFlatness(PDEGState state, float* out)
{
    return Get(state, out, &State::flatness);
}

int32_t ZURA_STDCALL PDEGStateGetSmoothness(PDEGState state, float* out)
{
    return Get(state, out, &State::smoothness);
}

int32_t ZURA_STDCALL PDEGStateSetFillColor(PDEGState state, PDEColor color)
{
    return SetColor(state, color, &State::fillColor);
}

int32_t ZURA_STDCALL PDEGStateSetStrokeColor(PDEGState state, PDEColor color)
{
    return SetColor(state, color, &State::strokeColor);
}

int32_t ZURA_STDCALL PDEGStateSetLineWidth(PDEGState state, float value)
{
    return Set(state, value, &State::lineWidth);
}

int32_t ZURA_STDCALL PDEGStateSetLineCap(PDEGState state, int32_t value)
{
    return Set(state, value, &State::lineCap);
}

int32_t ZURA_STDCALL PDEGStateSetLineJoin(PDEGState state, int32_t value)
{
    return Set(state, value, &State::lineJoin);
}

int32_t ZURA_STDCALL PDEGStateSetMiterLimit(PDEGState state, float value)
{
    return Set(state, value, &State::miterLimit);
}

// At most eleven values: the record has no room for more.
int32_t ZURA_STDCALL PDEGStateSetDashArray(PDEGState state, const PDEDashRec* dash)
{
    return Guarded("PDEGStateSetDashArray", [&]() -> int32_t {
        if (state == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // A null record means a solid line: the array is emptied and the phase goes back to 0, so
        // no old phase lingers for a later dash.
        if (dash == nullptr) {
            state->state.dashArray.clear();
            state->state.dashPhase = 0;
            return PD_OK;
        }
        // Tested before the state is touched, so a refused record leaves the old dash in place.
        // Counts 0 to 11 pass; 0 stores an empty array but keeps the phase given.
        if (dash->count < 0 || dash->count > kDashValues) {
            return PD_BAD_ARGUMENT;
        }
        state->state.dashArray.assign(dash->values, dash->values + dash->count);
        state->state.dashPhase = dash->phase;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEGStateSetRenderingIntent(PDEGState state, int32_t value)
{
    return Set(state, value, &State::renderingIntent);
}

// Only the low byte of the flag counts: 0x100 stores false, while 1 and 0x101 store true. The
// other flag setters below use the same mask, so keep them alike.
int32_t ZURA_STDCALL PDEGStateSetStrokeAdjust(PDEGState state, int32_t value)
{
    return Set(state, (value & 0xFF) != 0, &State::strokeAdjustment);
}

int32_t ZURA_STDCALL PDEGStateSetBlendMode(PDEGState state, int32_t value)
{
    return Set(state, value, &State::blendMode);
}

int32_t ZURA_STDCALL PDEGStateSetFillAlpha(PDEGState state, float value)
{
    return Set(state, value, &State::fillAlpha);
}

int32_t ZURA_STDCALL PDEGStateSetStrokeAlpha(PDEGState state, float value)
{
    return Set(state, value, &State::strokeAlpha);
}

int32_t ZURA_STDCALL PDEGStateSetAlphaIsShape(PDEGState state, int32_t value)
{
    return Set(state, (value & 0xFF) != 0, &State::alphaIsShape);
}

int32_t ZURA_STDCALL PDEGStateSetFillOverprint(PDEGState state, int32_t value)
{
    return Set(state, (value & 0xFF) != 0, &State::fillOverprint);
}

int32_t ZURA_STDCALL PDEGStateSetStrokeOverprint(PDEGState state, int32_t value)
{
    return Set(state, (value & 0xFF) != 0, &State::strokeOverprint);
}

int32_t ZURA_STDCALL PDEGStateSetOverprintMode(PDEGState state, int32_t value)
{
    return Set(state, value, &State::overprintMode);
}

int32_t ZURA_STDCALL PDEGStateSetFlatness(PDEGState state, float value)
{
    return Set(state, value, &State::flatness);
}

int32_t ZURA_STDCALL PDEGStateSetSmoothness(PDEGState state, float value)
{
    return Set(state, value, &State::smoothness);
}

} // namespace Docgraph
