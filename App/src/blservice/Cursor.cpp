/*
 * Keeps the application's cursor shape: the one last set, and a queue of the shapes set since they
 * were last taken. Setting a shape updates both; reading the current one leaves the queue alone,
 * and taking copies the queue out in the order set and empties it. One mutex guards both.
 */
#include "Cursor.h"

#include <bl/details/ApplicationCursor.h>

#include <service-common/ServiceObjectImpl.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace blservice {
namespace {

// Shapes kept until taken: a driver that never takes them keeps the last
// ones only.
constexpr size_t kMostShapes = 1024;

class CursorImpl {
public:
    int32_t SetCursor(int32_t shape)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = shape;
        // A full queue drops its oldest shape, so after 1025 sets without a take the second shape
        // comes first.
        if (shapes_.size() == kMostShapes) {
            shapes_.erase(shapes_.begin());
        }
        shapes_.push_back(shape);
        return SO_OK;
    }
    int32_t GetCursor(int32_t* shape)
    {
        if (shape == nullptr) {
            return SO_BAD_PARAMETER;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        *shape = current_;
        return SO_OK;
    }
    int32_t TakeShapes(int32_t* shapes, uint32_t capacity, uint32_t* count)
    {
        if (count == nullptr) {
            return SO_BAD_PARAMETER;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        *count = static_cast<uint32_t>(shapes_.size());
        // Nothing is taken here, but the count is already filled in: a caller can pass null to
        // learn it, then call again with room.
        if (shapes == nullptr || capacity < shapes_.size()) {
            return SO_SUCCESS_9;
        }
        std::copy(shapes_.begin(), shapes_.end(), shapes);
        shapes_.clear();
        return SO_OK;
    }

private:
    std::mutex mutex_;
    int32_t current_ = 1;
    std::vector<int32_t> shapes_;
};

using CursorObject = SODetails::ServiceObjectCppTheConcrete<BLApplicationCursorApi::Interface<CursorImpl>, CursorImpl>;
static_assert(CursorObject::Interface::tableSize == BLApplicationCursorApi::kTableSize);

} // namespace

SODetails::BasicServiceObjectPtr ApplicationCursor()
{
    // Made on first use and kept until the module unloads.
    static SODetails::BasicServiceObjectPtr cursor = CursorObject::Create();
    return cursor;
}

} // namespace blservice
