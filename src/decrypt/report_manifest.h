#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decrypt/zip_entries.h"

namespace prt {

// The manifest the tool writes as the last entry of a report, "manifest.json": what every entry is,
// where it came from, what was left out and how long each stage took. Unknown keys are ignored
// (later formats add some); a report without one is an older report.
inline constexpr std::string_view kManifestEntryName = "manifest.json";

struct ManifestEntry {
    std::string name;
    std::optional<std::uint64_t> size;
    std::string crc32;  // 8 lower-case hex digits
    std::string sha256; // 64 lower-case hex digits
    std::string source;
    std::string treatment;
};

struct ManifestLeftOut {
    std::string path;
    std::string reason;
};

struct ManifestStage {
    std::string name;
    double seconds = 0;
};

struct ReportManifest {
    static constexpr std::size_t kMostKept = 1000; // options, left-out files and stages each

    std::int64_t format = 0;
    std::string tool;
    std::string toolVersion;
    std::string clientVersion;
    std::string report;
    std::string started;
    std::string ended;
    std::vector<std::pair<std::string, std::string>> options; // the options whose value is text
    std::vector<ManifestEntry> entries;                        // filled by parseManifest only
    std::vector<ManifestLeftOut> leftOut;
    std::size_t leftOutNotKept = 0; // past kMostKept
    std::vector<ManifestStage> stages;
};

// What a manifest may be: the tool's manifest of a report of N entries is a few hundred bytes per
// entry, nests three levels deep and holds no text longer than a path.
struct ManifestLimits {
    std::uint64_t mostBytes = 0;
    std::uint64_t mostValues = 0;
    static constexpr std::size_t kDeepest = 32;
    static constexpr std::size_t kLongestToken = 1 << 20;
};
ManifestLimits manifestLimitsFor(std::size_t reportEntries);
// Why a manifest entry that declares that many bytes is none, or empty when it may be one.
std::string manifestSizeProblem(const ManifestLimits& limits, std::uint64_t declaredBytes);

// Reads the manifest entry of the archive as it inflates, without building a tree of it: the
// header, options, left-out files and stages go into manifest, and each item of "entries" to
// onEntry as it comes, so no list of entries is held. False, with why, when it is not JSON, not a
// manifest of this shape, or past the limits for a report of the archive's size.
[[nodiscard]] bool readManifestEntry(CZipReader& archive, std::size_t index, ReportManifest& manifest,
    const std::function<void(ManifestEntry&&)>& onEntry, std::string& why);

// The same for text held in memory, every entry kept in manifest.entries (tests, fuzzing).
[[nodiscard]] bool parseManifest(std::string_view text, ReportManifest& manifest, std::string& why,
    const ManifestLimits& limits = manifestLimitsFor(1000));

} // namespace prt
