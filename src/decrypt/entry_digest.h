#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace prt {

// The SHA-256 of bytes that come in pieces, as 64 lower-case hex digits.
class CSha256 {
public:
    CSha256();
    ~CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    void add(const char* data, std::size_t count);
    std::string hex();
    // The digest's 32 bytes, all zeros when hashing failed; like hex(), once.
    std::array<unsigned char, 32> digest();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Bytes as lower-case hex digits.
std::string hexOf(const unsigned char* bytes, std::size_t count);

// A CRC-32 as the manifest writes it: 8 lower-case hex digits.
std::string crcHex(unsigned long crc);

} // namespace prt
