#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace prt {

// Bytes that can be read at any offset: a report file, an archive held in memory, one entry of an
// archive. Everything the companion parses is read through this, so that every read is checked
// against the size the source really has.
class CByteSource {
public:
    virtual ~CByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Copies count bytes from offset into buffer; false when they are not all there or cannot be read.
    [[nodiscard]] virtual bool readAt(std::uint64_t offset, void* buffer, std::size_t count) = 0;
};

// Bytes already in memory; the bytes must outlive the source.
class CMemorySource final : public CByteSource {
public:
    explicit CMemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    [[nodiscard]] bool readAt(std::uint64_t offset, void* buffer, std::size_t count) override;

private:
    std::string_view bytes_;
};

// Small reads of another source served from a window read ahead, so that walking many small
// records (local headers, short entries) costs one read of the file per window, not one per
// record. Reads of a window or more go straight through. The other source must outlive it.
class CReadAheadSource final : public CByteSource {
public:
    static constexpr std::size_t kWindowBytes = 64 * 1024;

    explicit CReadAheadSource(CByteSource& source) : source_(source) {}
    std::uint64_t size() const override { return source_.size(); }
    [[nodiscard]] bool readAt(std::uint64_t offset, void* buffer, std::size_t count) override;

private:
    CByteSource& source_;
    std::uint64_t windowStart_ = 0;
    std::size_t windowBytes_ = 0;
    std::unique_ptr<char[]> window_;
};

} // namespace prt
