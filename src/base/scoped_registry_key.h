/*
 * Owns one registry key through ScopedGeneric; null means none, and any other key goes to
 * RegCloseKey.
 */
#pragma once

#include <windows.h>

#include "base/scoped_generic.h"

namespace prt {

struct RegistryKeyTraits {
    using Type = HKEY;
    static Type invalid() noexcept { return nullptr; }
    static void release(Type key) noexcept { RegCloseKey(key); }
};
using ScopedRegistryKey = ScopedGeneric<RegistryKeyTraits>;

} // namespace prt
