// The module-wide values of the document models: the paper-size table, the
// current user's name, and the "BLCursor" object's cell.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace domainset {

struct PaperSize {
    int32_t id;
    float width;  // millimetres
    float height; // millimetres
    const char16_t* name;
};

inline constexpr int32_t kPaperSizeCount = 119;

// The row of the id, or null when the table has none.
const PaperSize* FindPaperSize(int32_t id) noexcept;

// The paper's width and height in points (millimetres times 2.834627,
// rounded half away from zero); nothing for an id outside the table.
std::optional<std::pair<float, float>> PaperSizeToPoints(int32_t id) noexcept;

// The name of the user the process runs as, asked of "SLWinServices" the
// first time it is needed and kept from then on; empty when the query
// failed (each failure is logged).
const std::u16string& CurrentUserName();

// "BLCursor": a shared cell through which clients agree on the cursor.
class BLCursorImpl {
public:
    int32_t SetCursor(int32_t value)
    {
        cursor_ = value;
        return 0;
    }
    int32_t GetCursor(int32_t* out);

private:
    int32_t cursor_ = 1;
};

} // namespace domainset
