// The zip reader over any bytes: the central directory, every entry read whole (at most the first
// few dozen), a dump-like reader going back and forth in the first entry, and verify over it all
// (the manifest read as it inflates).

#include <cstddef>
#include <cstdint>
#include <string>

#include "decrypt/byte_source.h"
#include "decrypt/report_budget.h"
#include "decrypt/report_verification.h"
#include "decrypt/zip_entries.h"
#include "decrypt/zip_entry_source.h"

namespace prt {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CMemorySource source(bytes);
    CReportBudget budget;
    CZipReader archive;
    std::string error;
    if (!archive.open(source, error, &budget)) {
        return 0;
    }
    for (std::size_t i = 0; i < archive.entries().size() && i < 64; ++i) {
        static_cast<void>(archive.read(i, [](const char*, std::size_t) { return true; }));
    }
    if (!archive.entries().empty()) {
        CZipEntrySource entry(archive, 0);
        char buffer[64];
        const std::uint64_t end = entry.size();
        for (const std::uint64_t at : {end / 2, std::uint64_t{0}, end > 8 ? end - 8 : 0, end / 3}) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof(buffer), end - at));
            static_cast<void>(entry.readAt(at, buffer, count));
        }
    }
    verifyReport(archive, &budget);
    return 0;
}

} // namespace prt
