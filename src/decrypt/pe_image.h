#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "decrypt/dump_memory.h"
#include "decrypt/report_budget.h"

namespace prt {

// A module's image as the process had it loaded, read from the dump's memory: its headers, its
// function table (.pdata, the x64 unwind data's index) and its export table. Every value in them
// is the dump's and checked before use: a table or an entry that points outside the image is
// treated as missing.
struct ImageFunction {
    std::uint32_t begin = 0; // relative to the image's base
    std::uint32_t end = 0;
    std::uint32_t unwindInfo = 0;
};

struct ImageExport {
    std::string name;
    std::uint32_t rva = 0;
};

class CPeImage {
public:
    // Reads the headers at base; loaded() says whether the dump holds them and they are an image's.
    CPeImage(CDumpMemory& memory, std::uint64_t base, std::uint32_t moduleSize);

    bool loaded() const { return loaded_; }
    std::uint64_t base() const { return base_; }
    std::uint32_t size() const { return size_; }
    bool hasFunctionTable() const { return functionTableSize_ >= 12; }

    // The function table's entry for rva, when the table is in the dump and lists one. floor, when
    // given, is where rva's function may begin at the earliest: the entry's begin, or for a leaf
    // function (which has no entry) the end of the entry before it.
    std::optional<ImageFunction> functionAt(std::uint32_t rva, std::uint32_t* floor = nullptr);
    // A function table entry at rva (chained unwind info names one by its place); null when it
    // lies outside the image or the dump.
    std::optional<ImageFunction> functionEntryAt(std::uint32_t rva);
    // The named export at or before rva and at or after floor, the nearest one; none when the
    // export table is not in the dump or names none there. The first call reads the table's named
    // functions in order, kept (and charged to budget, when given) for the calls after it.
    std::optional<ImageExport> exportBefore(std::uint32_t rva, std::uint32_t floor, CReportBudget* budget);

private:
    void readExports(CReportBudget* budget);
    bool inImage(std::uint64_t rva, std::uint64_t count) const { return rva <= size_ && count <= size_ - rva; }

    CDumpMemory& memory_;
    std::uint64_t base_;
    std::uint32_t size_;
    bool loaded_ = false;
    std::uint32_t exportTable_ = 0;
    std::uint32_t exportTableSize_ = 0;
    std::uint32_t functionTable_ = 0;
    std::uint32_t functionTableSize_ = 0;
    bool exportsRead_ = false;
    std::uint64_t exportNames_ = 0; // where the table of their names lies, relative to the base
    std::vector<std::pair<std::uint32_t, std::uint32_t>> exports_; // address and name's index, sorted
};

} // namespace prt
