/*
 * Fills a string from getrandom, asking again until the whole count has arrived.
 */
#include "crypt/RandomBytes.h"

#include "base/Core_Exception.h"

#include <cerrno>
#include <stdexcept>
#include <sys/random.h>

std::string RandomBytes(size_t count)
{
    std::string bytes(count, '\0');
    size_t done = 0;
    while (done < count) {
        const ssize_t got = getrandom(bytes.data() + done, count - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw Core::CCore_Exception(Core::ECE_RandomSourceUnavailable, "RandomBytes: no secure random source");
        }
        // A short read is kept: 256 of 300 bytes leaves 44 for the next call.
        done += size_t(got);
    }
    return bytes;
}
