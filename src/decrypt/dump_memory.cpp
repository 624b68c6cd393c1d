/*
 * Reads the crashed process's memory by address from a dump file. rangeAt finds the one memory
 * range holding an address, read turns the address into a file offset inside that range, and
 * readFile copies from a cache of file windows aligned to kWindowBytes, reused in turn once
 * kWindows are held. readNumber and readText are built on read. ranges_ is a reference to the
 * facts' list, so the MinidumpFacts must outlive this object.
 */
#include "decrypt/dump_memory.h"

#include <algorithm>
#include <cstring>

#include "base/little_endian.h"

namespace prt {

CDumpMemory::CDumpMemory(CByteSource& dump, const MinidumpFacts& facts) : dump_(dump), ranges_(facts.memory) {}

const MinidumpMemoryRange* CDumpMemory::rangeAt(std::uint64_t address) const
{
    // Sorted by address; where ranges overlap (a damaged dump), the one starting last before the
    // address is asked, so the answer costs one search whatever the list holds.
    auto after = std::upper_bound(ranges_.begin(), ranges_.end(), address,
        [](std::uint64_t value, const MinidumpMemoryRange& range) { return value < range.address; });
    // upper_bound gives the first range starting after address; if that is the first range, every
    // range starts after it and nothing holds the address.
    if (after == ranges_.begin()) {
        return nullptr;
    }
    const MinidumpMemoryRange& range = *(after - 1);
    // The unsigned difference also covers addresses past the range's end: a range at 0x1000 of
    // size 0x100 holds 0x10FF but not 0x1100.
    return address - range.address < range.size ? &range : nullptr;
}

bool CDumpMemory::read(std::uint64_t address, void* buffer, std::size_t count)
{
    const MinidumpMemoryRange* range = rangeAt(address);
    // The count is compared with the room left in the range rather than adding address and count,
    // so a huge count cannot wrap around.
    if (!range || count > range->size - (address - range->address)) {
        return false;
    }
    return readFile(range->offset + (address - range->address), static_cast<char*>(buffer), count);
}

bool CDumpMemory::readFile(std::uint64_t offset, char* buffer, std::size_t count)
{
    while (count > 0) {
        // Windows start at multiples of kWindowBytes: offset 0x4100 falls in the window starting
        // at 0x4000.
        const std::uint64_t start = offset - offset % kWindowBytes;
        auto window = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.offset == start; });
        if (window == windows_.end()) {
            Window fresh;
            fresh.offset = start;
            // The window at the end of the file holds only the bytes left there, so it can be
            // shorter than kWindowBytes.
            fresh.bytes.assign(static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, dump_.size() - start)), '\0');
            if (!dump_.readAt(start, fresh.bytes.data(), fresh.bytes.size())) {
                return false;
            }
            if (windows_.size() < kWindows) {
                windows_.push_back(std::move(fresh));
                window = windows_.end() - 1;
            } else {
                // With all windows in use, nextWindow_ cycles through the slots 0 to 31, so the
                // window filled longest ago is replaced.
                window = windows_.begin() + static_cast<std::ptrdiff_t>(nextWindow_);
                *window = std::move(fresh);
                nextWindow_ = (nextWindow_ + 1) % kWindows;
            }
        }
        const std::size_t inWindow = static_cast<std::size_t>(offset - start);
        // An offset beyond a short last window means the file ends before the bytes asked for.
        if (inWindow >= window->bytes.size()) {
            return false;
        }
        // A read crossing a window's end copies what this window holds and loops to the next
        // window for the rest.
        const std::size_t step = std::min(count, window->bytes.size() - inWindow);
        std::memcpy(buffer, window->bytes.data() + inWindow, step);
        buffer += step;
        offset += step;
        count -= step;
    }
    return true;
}

bool CDumpMemory::readNumber(std::uint64_t address, int width, std::uint64_t& value)
{
    // The zero fill lets a width below 8 decode as a smaller number from the low bytes alone.
    unsigned char bytes[8] = {};
    if (width < 1 || width > 8 || !read(address, bytes, static_cast<std::size_t>(width))) {
        return false;
    }
    value = readLittleEndian(bytes, width);
    return true;
}

bool CDumpMemory::readText(std::uint64_t address, std::size_t most, std::string& text)
{
    text.clear();
    // Byte by byte, so each byte must lie in a range; false also when no null character comes
    // within most bytes.
    for (std::size_t i = 0; i < most; ++i) {
        char c = 0;
        if (!read(address + i, &c, 1)) {
            return false;
        }
        if (c == '\0') {
            return true;
        }
        text += c;
    }
    return false;
}

} // namespace prt
