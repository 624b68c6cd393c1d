/*
 * Reads back what a test checks in a dump held in memory, using dbghelp's stream reader rather
 * than the tool's parser. Completeness is the exception: it runs the tool's own check, through a
 * reader that copies out of the bytes. inspectMinidump checks size and signature first, then asks
 * for each stream in turn. inspectMinidumpFile reads the file first.
 */
#include "support/minidump_facts.h"

#include <windows.h>
#include <dbghelp.h>

#include <cstring>
#include <vector>

#include "support/test_files.h"
#include "sysinfo/minidump_check.h"

namespace prt {

namespace {

bool readStream(const std::string& bytes, ULONG type, void*& stream, ULONG& size)
{
    // Succeeds only for a stream that is present and not empty. The stream pointer points into
    // bytes, so it holds only while bytes lives unchanged.
    PMINIDUMP_DIRECTORY directory = nullptr;
    // The reader only reads; its interface merely lacks const.
    return MiniDumpReadDumpStream(const_cast<char*>(bytes.data()), type, &directory, &stream, &size)
        && stream && size > 0;
}

} // namespace

MinidumpFacts inspectMinidump(const std::string& bytes)
{
    MinidumpFacts facts;
    // Too short for a header, or no "MDMP": every fact keeps its default, signature included, and
    // no stream is read.
    if (bytes.size() < sizeof(MINIDUMP_HEADER) || bytes.compare(0, 4, "MDMP") != 0) {
        return facts;
    }
    facts.signature = true;
    facts.complete = isCompleteMinidumpBytes(bytes, true);

    void* stream = nullptr;
    ULONG size = 0;
    // Each stream's size is checked against its struct before the count is read, so a short stream
    // is never read past. The 32-bit list is asked for only when no usable 64-bit list is found.
    if (readStream(bytes, Memory64ListStream, stream, size) && size >= sizeof(MINIDUMP_MEMORY64_LIST)) {
        facts.memoryList = static_cast<const MINIDUMP_MEMORY64_LIST*>(stream)->NumberOfMemoryRanges > 0;
    } else if (readStream(bytes, MemoryListStream, stream, size) && size >= sizeof(MINIDUMP_MEMORY_LIST)) {
        facts.memoryList = static_cast<const MINIDUMP_MEMORY_LIST*>(stream)->NumberOfMemoryRanges > 0;
    }
    facts.exceptionStream = readStream(bytes, ExceptionStream, stream, size);
    if (readStream(bytes, MiscInfoStream, stream, size) && size >= sizeof(MINIDUMP_MISC_INFO)) {
        const auto* misc = static_cast<const MINIDUMP_MISC_INFO*>(stream);
        // Without this flag the process id stays empty, even though the field has a value.
        if (misc->Flags1 & MINIDUMP_MISC1_PROCESS_ID) {
            facts.processId = misc->ProcessId;
        }
    }
    if (readStream(bytes, SystemInfoStream, stream, size) && size >= sizeof(MINIDUMP_SYSTEM_INFO)) {
        facts.processorArchitecture = static_cast<const MINIDUMP_SYSTEM_INFO*>(stream)->ProcessorArchitecture;
    }
    return facts;
}

bool isCompleteMinidumpBytes(const std::string& bytes, bool withMemory)
{
    return isCompleteMinidump(bytes.size(),
        [&](std::uint64_t offset, void* buffer, std::size_t count) {
            // Compares count with what is left after offset, once offset is known to be in range,
            // so the sum cannot overflow. For example, with 100 bytes, offset 96 and count 8, 8 >
            // 4 is refused.
            if (offset > bytes.size() || count > bytes.size() - offset) {
                return false;
            }
            std::memcpy(buffer, bytes.data() + offset, count);
            return true;
        },
        withMemory);
}

MinidumpFacts inspectMinidumpFile(const std::wstring& path)
{
    const auto bytes = readFileBytes(path);
    // A file that cannot be read gives default facts.
    return bytes ? inspectMinidump(*bytes) : MinidumpFacts{};
}

} // namespace prt
