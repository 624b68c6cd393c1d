#pragma once

#include <string>

namespace prt {

struct TriageSummary;

// The report's crash reduced to one line that is the same for the same crash on any machine and
// at any load address, so that reports can be grouped by it: the exception code (or "hang" for a
// dump without one), the module it happened in and the first frames of the crashing thread by
// name. Empty when the report holds no readable dump: "no crash". For example
// "0xC0000005 ormelvossel.exe: ormelvossel.exe!OrmelCrashTouch < ormelvossel.exe!OrmelCrashDeliver <
// ormelvossel.exe!OrmelCrashDispatch", innermost first, frames of the system's own modules passed
// over where the client's frames follow; "hang" for a dump without an exception.
std::string crashSignature(const TriageSummary& summary);

} // namespace prt
