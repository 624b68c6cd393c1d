/*
 * Bounds-checked reads over bytes in memory, and a read-ahead window that serves small reads of
 * another source from one cached block.
 */
#include "decrypt/byte_source.h"

#include <algorithm>
#include <cstring>

namespace prt {

bool CMemorySource::readAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    // Compared as count > size - offset rather than offset + count > size, so a huge count cannot
    // wrap around and pass.
    if (offset > bytes_.size() || count > bytes_.size() - offset) {
        return false;
    }
    if (count > 0) {
        std::memcpy(buffer, bytes_.data() + offset, count);
    }
    return true;
}

bool CReadAheadSource::readAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    if (count >= kWindowBytes) {
        return source_.readAt(offset, buffer, count);
    }
    // Refills when the read starts before or past the window or runs beyond it; with a window at 0
    // holding 65536 bytes, a 10-byte read at 65530 has only 6 left, so the window refills from
    // 65530.
    if (offset < windowStart_ || offset - windowStart_ > windowBytes_ || count > windowBytes_ - (offset - windowStart_)) {
        const std::uint64_t total = source_.size();
        if (offset > total || count > total - offset) {
            return false;
        }
        if (!window_) {
            window_.reset(new char[kWindowBytes]);
        }
        windowBytes_ = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, total - offset));
        windowStart_ = offset;
        if (!source_.readAt(offset, window_.get(), windowBytes_)) {
            // A failed fill leaves an empty window, so the next read refills instead of using
            // stale bytes.
            windowBytes_ = 0;
            return false;
        }
    }
    if (count > 0) {
        std::memcpy(buffer, window_.get() + (offset - windowStart_), count);
    }
    return true;
}

} // namespace prt
