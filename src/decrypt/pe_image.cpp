/*
 * Reads a loaded PE image out of dump memory to find the function that holds an address and the
 * named export at or before it. The constructor follows the headers to the export and exception
 * directories, and sets loaded_ only when those headers read. functionAt binary-searches the
 * exception directory's 12-byte function entries. exportBefore reads the export table once, on
 * first use, into a sorted list of (address, name index) pairs. Each table rva is checked with
 * inImage before the memory at base plus that rva is read.
 */
#include "decrypt/pe_image.h"

#include <algorithm>

namespace prt {

namespace {

// From the image format's documentation.
constexpr std::uint32_t kPeSignature = 0x00004550; // "PE\0\0"
constexpr std::uint16_t kOptionalHeader32 = 0x10B;
constexpr std::uint16_t kOptionalHeader64 = 0x20B;
constexpr std::uint32_t kExportDirectory = 0;
constexpr std::uint32_t kExceptionDirectory = 3;
constexpr std::uint32_t kFunctionEntryBytes = 12;
// More exports than any module has; a table claiming more is searched this far.
constexpr std::uint32_t kMostExports = 1u << 16;
constexpr std::size_t kLongestExportName = 256;

} // namespace

CPeImage::CPeImage(CDumpMemory& memory, std::uint64_t base, std::uint32_t moduleSize)
    : memory_(memory), base_(base), size_(moduleSize)
{
    std::uint64_t headerAt = 0;
    std::uint64_t signature = 0;
    std::uint64_t optionalSize = 0;
    std::uint64_t magic = 0;
    // The header's offset is read at base + 0x3C and limited to 4096. The signature, the optional
    // header's size and its magic are then read relative to it.
    if (!memory_.readNumber(base + 0x3C, 4, headerAt) || headerAt > 4096
        || !memory_.readNumber(base + headerAt, 4, signature) || signature != kPeSignature
        || !memory_.readNumber(base + headerAt + 20, 2, optionalSize)
        || !memory_.readNumber(base + headerAt + 24, 2, magic)) {
        return;
    }
    const std::uint64_t optional = base + headerAt + 24;
    // The data directories follow a fixed part of 112 bytes for the 64-bit magic and 96 bytes
    // otherwise. The directory count is the 4 bytes just before them.
    const std::uint64_t directories = optional + (magic == kOptionalHeader64 ? 112 : 96);
    std::uint64_t directoryCount = 0;
    if ((magic != kOptionalHeader32 && magic != kOptionalHeader64)
        || !memory_.readNumber(directories - 4, 4, directoryCount)) {
        return;
    }
    const auto directory = [&](std::uint32_t index, std::uint32_t& rva, std::uint32_t& size) {
        std::uint64_t readRva = 0;
        std::uint64_t readSize = 0;
        // An entry is taken only if its index is under the stated count, it ends within the
        // optional header's stated size (index 3 needs directories + 32 <= optional +
        // optionalSize), and its range is inside the image. Otherwise rva and size keep their
        // values.
        if (index < directoryCount && directories + 8 * (index + 1) <= optional + optionalSize
            && memory_.readNumber(directories + 8 * index, 4, readRva)
            && memory_.readNumber(directories + 8 * index + 4, 4, readSize) && inImage(readRva, readSize)) {
            rva = static_cast<std::uint32_t>(readRva);
            size = static_cast<std::uint32_t>(readSize);
        }
    };
    directory(kExportDirectory, exportTable_, exportTableSize_);
    directory(kExceptionDirectory, functionTable_, functionTableSize_);
    loaded_ = true;
}

std::optional<ImageFunction> CPeImage::functionEntryAt(std::uint32_t rva)
{
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::uint64_t unwind = 0;
    if (!inImage(rva, kFunctionEntryBytes) || !memory_.readNumber(base_ + rva, 4, begin)
        || !memory_.readNumber(base_ + rva + 4, 4, end) || !memory_.readNumber(base_ + rva + 8, 4, unwind)) {
        return std::nullopt;
    }
    return ImageFunction{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end),
        static_cast<std::uint32_t>(unwind)};
}

std::optional<ImageFunction> CPeImage::functionAt(std::uint32_t rva, std::uint32_t* floor)
{
    std::uint32_t below = 0;
    // The table is sorted by address, as the loader requires; a damaged one just finds nothing.
    std::uint32_t low = 0;
    // An empty exception directory gives high 0, so nothing is found and floor is set to 0.
    std::uint32_t high = functionTableSize_ / kFunctionEntryBytes;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const std::optional<ImageFunction> entry = functionEntryAt(functionTable_ + middle * kFunctionEntryBytes);
        if (!entry) {
            return std::nullopt;
        }
        if (rva < entry->begin) {
            high = middle;
        } else if (rva >= entry->end) {
            low = middle + 1;
            // below becomes the largest end among entries lying wholly before rva. On a miss that
            // value goes to floor; on a hit, floor is the function's begin.
            below = std::max(below, entry->end);
        } else {
            below = entry->begin;
            if (floor) {
                *floor = below;
            }
            return entry;
        }
    }
    if (floor) {
        *floor = below;
    }
    return std::nullopt;
}

void CPeImage::readExports(CReportBudget* budget)
{
    exportsRead_ = true;
    const std::uint64_t table = base_ + exportTable_;
    std::uint64_t functions = 0;
    std::uint64_t names = 0;
    std::uint64_t functionsAt = 0;
    std::uint64_t ordinalsAt = 0;
    if (exportTableSize_ < 40 || !memory_.readNumber(table + 20, 4, functions) || !memory_.readNumber(table + 24, 4, names)
        || !memory_.readNumber(table + 28, 4, functionsAt) || !memory_.readNumber(table + 32, 4, exportNames_)
        || !memory_.readNumber(table + 36, 4, ordinalsAt)) {
        return;
    }
    // The name count is capped at 65536 before the budget is charged, so one table cannot ask for
    // more.
    names = std::min<std::uint64_t>(names, kMostExports);
    if (budget && !budget->hold(names * sizeof(exports_[0]), "a module's export table")) {
        return;
    }
    // Only named exports give a frame a name: each name names a function by its ordinal.
    for (std::uint64_t i = 0; i < names; ++i) {
        std::uint64_t ordinal = 0;
        std::uint64_t function = 0;
        if (!inImage(ordinalsAt + 2 * i, 2) || !memory_.readNumber(base_ + ordinalsAt + 2 * i, 2, ordinal)
            || ordinal >= functions || !inImage(functionsAt + 4 * ordinal, 4)
            || !memory_.readNumber(base_ + functionsAt + 4 * ordinal, 4, function)) {
            // Stops at the first unreadable ordinal or function address, keeping the exports found
            // so far.
            break;
        }
        // An address inside the export table is a forwarder to another module, not code.
        const bool forwarder = function >= exportTable_ && function - exportTable_ < exportTableSize_;
        if (!forwarder && function < size_) {
            exports_.emplace_back(static_cast<std::uint32_t>(function), static_cast<std::uint32_t>(i));
        }
    }
    // Sorting the (address, name index) pairs groups equal addresses with the lowest name index
    // first.
    std::sort(exports_.begin(), exports_.end());
}

std::optional<ImageExport> CPeImage::exportBefore(std::uint32_t rva, std::uint32_t floor, CReportBudget* budget)
{
    // readExports sets exportsRead_ first, so a table that fails to read is never retried.
    if (!exportsRead_) {
        readExports(budget);
    }
    // The last export at or before rva; of several at one address, the first by name index.
    auto after = std::upper_bound(exports_.begin(), exports_.end(), rva,
        [](std::uint32_t value, const std::pair<std::uint32_t, std::uint32_t>& item) { return value < item.first; });
    if (after == exports_.begin()) {
        return std::nullopt;
    }
    const std::uint32_t address = (after - 1)->first;
    // lower_bound over the range up to after finds the first pair at that address, which is the
    // one with the lowest name index.
    auto first = std::lower_bound(exports_.begin(), after, address,
        [](const std::pair<std::uint32_t, std::uint32_t>& item, std::uint32_t value) { return item.first < value; });
    std::uint64_t nameAt = 0;
    std::string name;
    // Exports below floor are not given. For example, with floor 0x1200 from functionAt and the
    // nearest export at 0x1000, nothing is returned. An empty or unreadable name also gives
    // nothing.
    if (address < floor || !inImage(exportNames_ + 4 * std::uint64_t{first->second}, 4)
        || !memory_.readNumber(base_ + exportNames_ + 4 * std::uint64_t{first->second}, 4, nameAt)
        || !inImage(nameAt, 1) || !memory_.readText(base_ + nameAt, kLongestExportName, name) || name.empty()) {
        return std::nullopt;
    }
    return ImageExport{name, address};
}

} // namespace prt
