#pragma once

#include <string>

#include "base/scoped_certificate.h"

namespace prt {

// A certificate found in a store of the current user, held with its store (the certificate goes
// first).
struct FoundCertificate {
    ScopedCertStore store;
    ScopedCertContext certificate;
};

// The first certificate with an RSA key whose subject contains subject (UTF-8, without regard to
// case) in the current user's system store storeName; a match without an RSA key is logged and
// passed over, and a weak or outdated one is used with a warning in the log. No certificate when
// the store cannot be opened or holds none.
FoundCertificate lookUpCertificate(const std::wstring& storeName, const std::string& subject);

} // namespace prt
