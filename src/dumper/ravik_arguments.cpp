/*
 * Checks the two arguments strictly, accepting the identifier only as plain decimal digits, and
 * returns nothing on any other input so that main can exit with the usage line.
 */
#include "ravik_arguments.h"

#include <cstdint>

namespace prt {

std::optional<RavikArguments> parseRavikArguments(int argc, const wchar_t* const* argv)
{
    if (argc != 3) {
        return std::nullopt;
    }
    const std::wstring identifier = argv[1];
    // At most 10 digits keeps the accumulated value within 64 bits, so the range check below sees
    // the true number.
    if (identifier.empty() || identifier.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const wchar_t digit : identifier) {
        if (digit < L'0' || digit > L'9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(digit - L'0');
    }
    // Zero and values above 0xFFFFFFFF are refused.
    if (value == 0 || value > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    RavikArguments arguments;
    arguments.processId = static_cast<unsigned long>(value);
    arguments.dumpFilePath = argv[2];
    if (arguments.dumpFilePath.empty()) {
        return std::nullopt;
    }
    return arguments;
}

} // namespace prt
