/*
 * Presents one zip entry as a random-access byte source on top of CZipReader's forward-only
 * startReading/readNext. Reads are served from a window of at least 64 KiB. A read before the
 * current position restarts the entry from its beginning, and a read ahead of it inflates and
 * discards the bytes in between. The source and any other reader share the archive's single open
 * entry.
 */
#include "decrypt/zip_entry_source.h"

#include <algorithm>
#include <cstring>

namespace prt {

namespace {
constexpr std::size_t kWindowBytes = 64 * 1024;
}

// An index out of range gives size 0, so every read but an empty one at offset 0 is refused.
CZipEntrySource::CZipEntrySource(CZipReader& archive, std::size_t index)
    : archive_(archive), index_(index),
      size_(index < archive.entries().size() ? archive.entries()[index].size : 0)
{
}

CZipEntrySource::~CZipEntrySource()
{
    if (reading_) {
        archive_.stopReading();
    }
}

bool CZipEntrySource::restart()
{
    if (reading_) {
        archive_.stopReading();
    }
    reading_ = archive_.startReading(index_);
    position_ = 0;
    return reading_;
}

// The next count bytes of the entry, which must all come.
bool CZipEntrySource::fill(char* buffer, std::size_t count)
{
    while (count > 0) {
        const long long read = archive_.readNext(buffer, count);
        // A return of 0 counts as a failure too: the entry ended before the bytes that its
        // declared size promised.
        if (read <= 0) {
            return false;
        }
        buffer += read;
        count -= static_cast<std::size_t>(read);
        position_ += static_cast<std::uint64_t>(read);
    }
    return true;
}

bool CZipEntrySource::readAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    // Written so that offset + count cannot overflow.
    if (offset > size_ || count > size_ - offset) {
        return false;
    }
    if (offset >= windowStart_ && offset - windowStart_ + count <= window_.size()) {
        if (count > 0) {
            std::memcpy(buffer, window_.data() + (offset - windowStart_), count);
        }
        return true;
    }
    // Going back before the bytes already inflated, or reading after a failure, starts the entry
    // over from offset 0.
    if ((!reading_ || offset < position_) && !restart()) {
        return false;
    }
    std::string skipped(std::min<std::uint64_t>(kWindowBytes, offset - position_), '\0');
    while (position_ < offset) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(skipped.size(), offset - position_));
        if (!fill(skipped.data(), step)) {
            return false;
        }
    }
    // The window is at least kWindowBytes but stops at the entry's end. For example, with a size
    // of 100000, an offset of 90000 and a count of 10, the window is 10000 bytes.
    window_.assign(static_cast<std::size_t>(std::min<std::uint64_t>(std::max(count, kWindowBytes), size_ - offset)), '\0');
    windowStart_ = offset;
    if (!fill(window_.data(), window_.size())) {
        // A window that failed to fill is cleared, so the hit test above cannot serve its partial
        // bytes.
        window_.clear();
        return false;
    }
    if (count > 0) {
        std::memcpy(buffer, window_.data(), count);
    }
    return true;
}

} // namespace prt
