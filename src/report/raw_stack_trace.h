#pragma once

#include "report/report_sink.h"

namespace prt {

// Writes the client's stored crash trace, deciphered from "RawStackTrace.dat" in its local
// application folder, to sink as "RawStackTrace.txt"; a trace that cannot be read is logged.
void addRawStackTrace(IReportSink& sink);

} // namespace prt
