#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace prt {

// What one report may cost the companion, whatever it declares: the readers of its archive, its
// manifest, its text entries and its dumps are handed the report's budget and stop when it runs
// out, and the verb then ends the report with the one line of exceededLine() (exit status 1),
// writing nothing. Anyone holding the public certificate can make a report, so a few kilobytes
// must never buy gigabytes of memory, hours of work or a disk's worth of output.
//
// - Memory: what the companion keeps of a report (its entry list, what a verb learns of each
//   entry, a dump's modules and their names) is at most kHeldBytes; everything else streams
//   through pieces of at most 1 MiB, so that the process stays under kPeakBytes in all.
// - Inflating: the bytes inflated from the report's entries, restarts of a dump's reader included,
//   are at most twice what its entries declare plus kInflatedFloor. Every verb reads an entry
//   once; only a dump's reader goes back, and that is bounded here.
class CReportBudget {
public:
    static constexpr std::uint64_t kPeakBytes = 256ull << 20;
    static constexpr std::uint64_t kHeldBytes = 192ull << 20;
    static constexpr std::uint64_t kInflatedFloor = 256ull << 20;

    // An archive of the report declares that many bytes in its entries (called once per archive:
    // an encrypted report has two).
    void allowInflating(std::uint64_t declaredBytes);

    // Keeps bytes more of the report for what; false once the memory budget is exceeded.
    [[nodiscard]] bool hold(std::uint64_t bytes, std::string_view what);
    // Counts bytes more inflated; false once the inflation budget is exceeded.
    [[nodiscard]] bool inflate(std::uint64_t bytes);

    bool exceeded() const { return !line_.empty(); }
    // "the report exceeds the companion's memory budget of 256 MiB (...)", or empty.
    const std::string& exceededLine() const { return line_; }

    std::uint64_t held() const { return held_; }
    std::uint64_t inflated() const { return inflated_; }

private:
    std::uint64_t held_ = 0;
    std::uint64_t inflated_ = 0;
    std::uint64_t declared_ = 0;
    std::string line_;
};

} // namespace prt
