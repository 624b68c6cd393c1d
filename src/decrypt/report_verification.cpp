/*
 * Checks a report against its manifest. verifyReport first reads every entry whole, hashes it with
 * SHA-256, and keeps its size, CRC-32 and outcome in a ReadEntry. CNameIndex gives a name-sorted
 * view of the entries, which is used to find duplicate names and look names up. The manifest is
 * then streamed through readManifestEntry, and each item it lists is compared with the first
 * report entry of that name. Last, names listed more than once and entries the manifest omits are
 * reported in name order, each through ReportVerification::add.
 */
#include "decrypt/report_verification.h"

#include <algorithm>
#include <array>
#include <map>

#include "decrypt/entry_digest.h"
#include "decrypt/report_manifest.h"
#include "decrypt/text_encoding.h"

namespace prt {

namespace {

struct ReadEntry {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t listed = 0; // times the manifest lists its name (kept on the first of a name)
    std::array<unsigned char, 32> sha256 = {};
    bool ok = false;
    bool repeated = false; // an earlier entry has its name
};

std::string quotedName(const std::string& name)
{
    return "\"" + printable(name) + "\"";
}

// The entries by name, each name's first entry first, to look names up without a second copy.
class CNameIndex {
public:
    // stable_sort keeps entries with equal names in archive order, so the first of each name in
    // order_ is its earliest entry. Example: names b, a, b give the order 1, 0, 2.
    explicit CNameIndex(const std::vector<ZipDirectoryEntry>& entries) : entries_(entries), order_(entries.size())
    {
        for (std::size_t i = 0; i < order_.size(); ++i) {
            order_[i] = i;
        }
        std::stable_sort(order_.begin(), order_.end(),
            [&](std::size_t a, std::size_t b) { return entries_[a].name < entries_[b].name; });
    }

    // The first entry of that name, or entries.size().
    std::size_t find(const std::string& name) const
    {
        // lower_bound lands on the earliest entry of that name, or on a different name or the end,
        // and then entries.size() is returned.
        const auto found = std::lower_bound(order_.begin(), order_.end(), name,
            [&](std::size_t index, const std::string& wanted) { return entries_[index].name < wanted; });
        return found != order_.end() && entries_[*found].name == name ? *found : entries_.size();
    }

    // Each name's entries after its first.
    template <typename F> void forEachRepeat(F&& f) const
    {
        for (std::size_t k = 1; k < order_.size(); ++k) {
            // Equal names sit next to each other in order_, so every index after the first of its
            // run is a repeat; in the example above, only index 2 is.
            if (entries_[order_[k]].name == entries_[order_[k - 1]].name) {
                f(order_[k]);
            }
        }
    }
    const std::vector<std::size_t>& order() const { return order_; }

private:
    const std::vector<ZipDirectoryEntry>& entries_;
    std::vector<std::size_t> order_;
};

void compareEntry(const ManifestEntry& expected, const ReadEntry& entry, ReportVerification& result)
{
    // A manifest item with no size is always reported as a mismatch.
    if (!expected.size || *expected.size != entry.size) {
        result.add(quotedName(expected.name) + ": the manifest gives "
            + (expected.size ? std::to_string(*expected.size) + " bytes" : std::string("no size")) + ", the entry holds "
            + std::to_string(entry.size));
    }
    // The digests are compared as exact text against the spelling crcHex and hexOf produce, so any
    // other spelling of the same value is reported.
    if (expected.crc32 != crcHex(entry.crc32)) {
        result.add(quotedName(expected.name) + ": the manifest's CRC-32 " + printable(expected.crc32)
            + " differs from the entry's " + crcHex(entry.crc32));
    }
    if (expected.sha256 != hexOf(entry.sha256.data(), entry.sha256.size())) {
        result.add(quotedName(expected.name) + ": its SHA-256 differs from the manifest's");
    }
}

} // namespace

void ReportVerification::add(std::string problem)
{
    ++problemCount;
    if (problems.size() < kMostProblemsShown) {
        problems.push_back(std::move(problem));
    }
}

ReportVerification verifyReport(CZipReader& archive, CReportBudget* budget)
{
    ReportVerification result;
    const std::vector<ZipDirectoryEntry>& entries = archive.entries();
    // The per-entry memory is held before it is allocated; when the budget refuses it, verify
    // returns an empty result at once.
    if (budget && !budget->hold(entries.size() * (sizeof(ReadEntry) + sizeof(std::size_t)), "what verify keeps of each entry")) {
        return result;
    }
    std::vector<ReadEntry> read(entries.size());
    const CNameIndex names(entries);
    names.forEachRepeat([&](std::size_t index) { read[index].repeated = true; });
    const std::size_t manifestIndex = archive.find(kManifestEntryName);
    const ManifestLimits limits = manifestLimitsFor(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (read[i].repeated) {
            result.add(quotedName(entries[i].name) + " is in the report more than once");
        }
        // Only the entry at manifestIndex has its declared size checked. An oversized one still
        // counts as the manifest but is left unread, so read[i].ok stays false and the comparison
        // below is skipped.
        const std::string tooLarge = i == manifestIndex ? manifestSizeProblem(limits, entries[i].size) : std::string();
        if (!tooLarge.empty()) {
            // No manifest is that large: it is not read at all, not even to check it.
            result.hasManifest = true;
            result.add(std::string(kManifestEntryName) + " is not a manifest: " + tooLarge);
            continue;
        }
        CSha256 sha;
        const EntryRead outcome = archive.read(i, [&](const char* data, std::size_t count) {
            sha.add(data, count);
            return true;
        });
        // Passing the budget while reading ends verify with the problems found so far.
        if (budget && budget->exceeded()) {
            return result;
        }
        if (!outcome.ok) {
            result.add(quotedName(entries[i].name) + " cannot be read whole: " + outcome.why);
        }
        read[i].ok = outcome.ok;
        read[i].size = outcome.bytes;
        read[i].crc32 = outcome.crc32;
        read[i].sha256 = sha.digest(); // 32 bytes, not 64 hex digits: a million entries keep 56 MB
        // Every entry with the manifest's name sets hasManifest, and none of those entries is
        // counted in entries.
        if (entries[i].name == kManifestEntryName) {
            result.hasManifest = true;
        } else {
            ++result.entries;
        }
    }
    if (!result.hasManifest || !read[manifestIndex].ok) {
        return result;
    }
    // Names the manifest lists that the report lacks, counted while they are few.
    std::map<std::string, std::uint32_t> missing;
    ReportManifest manifest;
    std::string why;
    const bool parsed = readManifestEntry(archive, manifestIndex, manifest, [&](ManifestEntry&& expected) {
        const std::size_t index = names.find(expected.name);
        if (index == entries.size()) {
            result.add("missing: " + quotedName(expected.name) + " is in the manifest but not in the report");
            // Once the map holds kMostProblemsShown names, new names are no longer counted, though
            // names already in it still are; each occurrence is still reported as missing.
            if (missing.size() < ReportVerification::kMostProblemsShown || missing.count(expected.name)) {
                ++missing[expected.name];
            }
        } else if (read[index].listed++ == 0 && read[index].ok) {
            compareEntry(expected, read[index], result);
        }
    }, why);
    if (budget && budget->exceeded()) {
        return result;
    }
    // When the manifest fails to parse, the problems the callback already added remain, but no
    // listed-twice or extra findings are made.
    if (!parsed) {
        result.add(std::string(kManifestEntryName) + " is not a manifest: " + why);
        return result;
    }
    // In name order, as each name's first entry.
    std::vector<std::pair<std::string, std::uint32_t>> listedTwice(missing.begin(), missing.end());
    for (const std::size_t index : names.order()) {
        if (!read[index].repeated && read[index].listed > 1) {
            listedTwice.emplace_back(entries[index].name, read[index].listed);
        }
    }
    // Missing and present names are merged before sorting, so the listed-twice lines come out in
    // one name order. Example: a missing name listed twice yields two missing lines and one
    // "listed 2 times" line.
    std::sort(listedTwice.begin(), listedTwice.end());
    for (const auto& [name, count] : listedTwice) {
        if (count > 1) {
            result.add(quotedName(name) + " is listed " + std::to_string(count) + " times in the manifest");
        }
    }
    for (const std::size_t index : names.order()) {
        // Only each name's first entry is checked, because listed is kept there; the manifest
        // itself is never reported as extra.
        if (!read[index].repeated && read[index].listed == 0 && entries[index].name != kManifestEntryName) {
            result.add("extra: " + quotedName(entries[index].name) + " is in the report but not in the manifest");
        }
    }
    return result;
}

} // namespace prt
