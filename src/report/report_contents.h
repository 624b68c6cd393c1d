#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/entry_digest.h"
#include "report/report_sink.h"

namespace prt {

// What the report archive came to hold, entry by entry, and what it was meant to hold but does
// not: the clean-up, the closing line and support staff go by it.

struct DeliveredEntry {
    std::string name; // as in the archive, UTF-8
    std::uint64_t size = 0;
    bool sizeKnown = true; // a preview does not know what the run would make
    std::uint32_t crc = 0;
    Sha256Digest sha256 = {};
    EntryOrigin origin;
};

struct LeftOutMaterial {
    std::wstring path;
    LeftOutReason reason = LeftOutReason::CouldNotBeRead;
};

struct ReportContents {
    std::vector<DeliveredEntry> entries;
    std::vector<LeftOutMaterial> leftOut;
    // Why the report holds no manifest, when it was meant to and could not; it is then also the
    // last of the left-out material, under the manifest's entry name.
    std::optional<LeftOutReason> manifestMissing;
};

} // namespace prt
