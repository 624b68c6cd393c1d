#pragma once

#include <string>

namespace prt {

class CGdiProcessSource;

// Writes the census of the client process's GDI objects to the GDI file at path. An empty census
// (any failure, or a client that is not a 32-bit process on 64-bit Windows) writes nothing, so an
// older file at that path stays as it was. False only when a census could not be written whole
// (with the writer's log line); nothing else is logged.
[[nodiscard]] bool collectGdiHandles(unsigned long processId, const std::wstring& path);

// Whether collectGdiHandles would write the GDI file now; nothing is written.
bool gdiCensusWouldWrite(unsigned long processId);

// The census of the process's GDI objects; empty on every failure.
std::wstring readGdiHandleTable(unsigned long processId);

// collectGdiHandles with the process seen through source and the file at path.
[[nodiscard]] bool collectGdiHandles(CGdiProcessSource& source, unsigned long processId, const std::wstring& path);

} // namespace prt
