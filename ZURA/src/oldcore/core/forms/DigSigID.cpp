#include "forms/DigSigID.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace Core {

namespace {

// The largest answer taken from a host: a certificate or a signature is a
// few kilobytes; a size beyond this is a fault of the host, not a buffer to
// allocate.
constexpr uint32_t kMaxHostAnswerSize = 1u << 24;

} // namespace

_DigSigID::~_DigSigID()
{
    if (record_.release)
        record_.release(record_.context);
}

std::string _DigSigID::GetEncodedCertificate()
{
    if (!record_.getCertificate)
        return {};
    uint32_t size = 0;
    if (record_.getCertificate(record_.context, nullptr, 0, &size) != kAFSignerSizeWritten || size == 0
        || size > kMaxHostAnswerSize)
        return {};
    std::vector<uint8_t> buffer(size, 0);
    uint32_t written = 0;
    if (record_.getCertificate(record_.context, buffer.data(), size, &written) != 0)
        return {};
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

bool _DigSigID::Sign(const uint8_t* data, size_t length, std::string& signature)
{
    if (!record_.sign || length > std::numeric_limits<uint32_t>::max())
        return false;
    const auto dataLength = static_cast<uint32_t>(length);
    uint32_t size = 0;
    if (record_.sign(record_.context, data, dataLength, nullptr, 0, &size) != kAFSignerSizeWritten || size == 0
        || size > kMaxHostAnswerSize)
        return false;
    std::vector<uint8_t> buffer(size, 0);
    uint32_t written = 0;
    if (record_.sign(record_.context, data, dataLength, buffer.data(), size, &written) != 0)
        return false;
    signature.assign(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    return true;
}

} // namespace Core
