/*
 * Keeps one report's running counts of bytes held and bytes inflated against fixed limits. The
 * first limit crossed sets line_, so exceeded() then stays true and every later hold or inflate
 * call refuses at once without counting.
 */
#include "decrypt/report_budget.h"

namespace prt {

namespace {

std::string mebibytes(std::uint64_t bytes)
{
    // Whole mebibytes, rounded down: kHeldBytes, 192 << 20, prints as "192 MiB".
    return std::to_string(bytes >> 20) + " MiB";
}

} // namespace

void CReportBudget::allowInflating(std::uint64_t declaredBytes)
{
    // Saturates: an archive's reader refuses sizes it cannot hold long before this matters.
    constexpr std::uint64_t kMost = 1ull << 60;
    // Compares before adding so the sum never wraps: with declared_ at 2^60 - 10 and 20 more
    // declared, declared_ stops at 2^60.
    declared_ = declaredBytes > kMost - declared_ ? kMost : declared_ + declaredBytes;
}

bool CReportBudget::hold(std::uint64_t bytes, std::string_view what)
{
    if (exceeded()) {
        return false;
    }
    held_ += bytes;
    if (held_ > kHeldBytes) {
        line_ = "the report exceeds the companion's memory budget of " + mebibytes(kHeldBytes) + " ("
            + std::string(what) + ")";
        return false;
    }
    return true;
}

bool CReportBudget::inflate(std::uint64_t bytes)
{
    if (exceeded()) {
        return false;
    }
    inflated_ += bytes;
    // Example: entries declaring 100 MiB in all allow 2 * 100 + 256 = 456 MiB inflated before the
    // line is set.
    const std::uint64_t allowed = 2 * declared_ + kInflatedFloor;
    if (inflated_ > allowed) {
        line_ = "the report exceeds the companion's inflation budget of " + mebibytes(allowed)
            + " (twice what its entries declare, plus " + mebibytes(kInflatedFloor) + ")";
        return false;
    }
    return true;
}

} // namespace prt
