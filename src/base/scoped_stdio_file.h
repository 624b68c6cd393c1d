/*
 * Owns one C stdio stream through ScopedGeneric; null means none, and any other stream is closed
 * with fclose.
 */
#pragma once

#include <cstdio>

#include "base/scoped_generic.h"

namespace prt {

struct StdioFileTraits {
    using Type = std::FILE*;
    static Type invalid() noexcept { return nullptr; }
    static void release(Type file) noexcept { std::fclose(file); }
};
using ScopedStdioFile = ScopedGeneric<StdioFileTraits>;

} // namespace prt
