// The manifest reader over any text, within the limits of a report of a few entries.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decrypt/report_manifest.h"

namespace prt {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ReportManifest manifest;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static_cast<void>(parseManifest(text, manifest, error, manifestLimitsFor(16)));
    return 0;
}

} // namespace prt
