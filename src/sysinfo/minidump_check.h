#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace prt {

// Whether a dump file is whole. A dump cut short while it was written (a run that was killed, a
// full disk, a process that ended half-way) or a fragment of one copied keeps its header and
// directory at the front, so the sizes and places they name are checked against the file.

// Reads count bytes at offset into buffer; false when not all of them can be read.
using DumpBytesReader = std::function<bool(std::uint64_t offset, void* buffer, std::size_t count)>;

// True when the fileSize bytes that read gives are a complete minidump: the "MDMP" signature and
// the format's version, a stream directory inside the file, every stream inside the file, and
// inside the file too the memory that the memory lists and the threads point to. withMemory: a
// full dump, which must also hold memory ranges.
bool isCompleteMinidump(std::uint64_t fileSize, const DumpBytesReader& read, bool withMemory);

// The same for a file opened with read access, or for a path (false when it cannot be opened).
bool isCompleteMinidumpFile(HANDLE file, bool withMemory);
bool isCompleteMinidumpFile(const std::wstring& path, bool withMemory);

// Whether the fileSize bytes that read gives are a dump that carries the tool's own mark (see
// dump_mark.h), or the dump at path does.
bool hasToolDumpMark(std::uint64_t fileSize, const DumpBytesReader& read);
bool hasToolDumpMarkFile(const std::wstring& path);

// What a dump says of itself: when it was written (the header's time, seconds since 1970 UTC), the
// process it is of, the code of the exception it holds, and whether it carries the tool's own mark.
// Each is absent when the dump does not say, or when the bytes are no dump.
struct DumpFacts {
    std::optional<std::uint32_t> madeAt;
    std::optional<std::uint32_t> processId;
    std::optional<std::uint32_t> exceptionCode;
    bool toolMark = false;
};
DumpFacts readDumpFacts(std::uint64_t fileSize, const DumpBytesReader& read);
// The same for the dump at path (nothing when it cannot be opened).
DumpFacts readDumpFactsFile(const std::wstring& path);

// True when the dump just written to file (read access) is complete and holds memory, and process
// did not end before dumpFinished, the moment the dump writer returned: a process that ended while
// it was dumped leaves a dump that may read as whole but lacks what the process held, while one
// that ended afterwards (as a crashed client soon does) leaves a whole dump, which is kept.
bool isWholeDumpOf(HANDLE process, HANDLE file, const FILETIME& dumpFinished);

// The decision of isWholeDumpOf about the process: it ended before the dump was finished when it
// no longer runs and its exit time, when known, lies before dumpFinished. An exit time that cannot
// be read (exitTime empty) shows no such thing.
bool endedBeforeDumpFinished(bool stillRunning, const std::optional<FILETIME>& exitTime, const FILETIME& dumpFinished);

// The moment a dump writer returned, as the system dates a process's end.
FILETIME dumpFinishedNow();

} // namespace prt
