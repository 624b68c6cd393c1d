/*
 * Lets ScopedGeneric own a libdeflate compressor and free it with libdeflate_free_compressor when
 * the owner lets go.
 */
#pragma once

#include <libdeflate.h>

#include "base/scoped_generic.h"

namespace prt {

// Owner of one libdeflate compressor.
struct DeflateCompressorTraits {
    using Type = libdeflate_compressor*;
    // Null marks an owner that holds nothing.
    static Type invalid() { return nullptr; }
    static void release(Type compressor) { libdeflate_free_compressor(compressor); }
};
using ScopedDeflateCompressor = ScopedGeneric<DeflateCompressorTraits>;

} // namespace prt
