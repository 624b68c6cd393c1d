#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace prt {

// SHA-256 on the processor's SHA instructions (SHA-NI), where it has them. The libcrypto the tool
// links is built without assembly, and its portable SHA-256 would add two thirds to the processor
// time of compressing the same bytes; these instructions are five times as fast.

// Whether this processor has the SHA instructions and the SSE levels they come with.
bool processorHasShaInstructions();

// Callable only where processorHasShaInstructions() is true.
class CSha256Instructions {
public:
    CSha256Instructions();
    void update(const unsigned char* data, std::size_t size);
    std::array<std::uint8_t, 32> finish();

private:
    std::uint32_t state_[8];
    unsigned char pending_[64];
    std::size_t pendingSize_ = 0;
    std::uint64_t totalBytes_ = 0;
};

} // namespace prt
