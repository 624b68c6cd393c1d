#pragma once

#include <string>

namespace prt {

// Base64 of bytes, without line breaks.
std::string encodeCertificateBase64(const unsigned char* bytes, unsigned long length);

} // namespace prt
