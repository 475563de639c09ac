#pragma once
// Base of the pull-style byte filters (Flate, LZW). A derived filter supplies
// the undecoded bytes through GetRawByte; this base undoes the PNG or TIFF
// predictor of /DecodeParms row by row on the way out.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Core::detail {
class ByteSink;
}

class CPredictor_Filter {
public:
    CPredictor_Filter(int32_t predictor, int32_t columns, int32_t colors, int32_t bitsPerComponent);
    virtual ~CPredictor_Filter();
    CPredictor_Filter(const CPredictor_Filter&) = delete;
    CPredictor_Filter& operator=(const CPredictor_Filter&) = delete;

    // The next byte before the predictor is undone (0..255), or -1 at the end.
    virtual int GetRawByte() = 0;

    // The next decoded byte, or -1 when no further byte (or row) can be made.
    int GetByte();
    // Copies up to `count` decoded bytes (the ones GetByte would give) and
    // returns how many; fewer than asked only at the end.
    int32_t GetBytes(uint8_t* dest, int32_t count);

    // True when a predictor is applied (parameters given and valid).
    bool HasPredictor() const { return state_ != nullptr; }
    // True when a declared row was too long to be decoded within the output
    // limit; the filter then ends without output.
    bool RowRejected() const { return rowRejected_; }

    // Decodes everything into the sink, asking for at least minimumChunk
    // bytes of room at a time. The room left is filled before the sink
    // grows (doubling): asking for more at once would replace its first
    // block at once. A decoder with output left past the sink's bound marks
    // the sink overflowed.
    void DrainTo(Core::detail::ByteSink& sink, size_t minimumChunk);

protected:
    // Bulk form of GetRawByte; derived filters override it to avoid a call per
    // byte. Returns the count copied, fewer than asked only at the end.
    virtual int32_t GetRawBytes(uint8_t* dest, int32_t count);

private:
    struct PredictorState;
    bool DecodeRow();

    std::unique_ptr<PredictorState> state_;
    bool rowRejected_ = false;
};
