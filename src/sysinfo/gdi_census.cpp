/*
 * Opens the client process for querying and reading its memory, sees it through the WOW64 process
 * source and hands it to the shared census reader. The census text is then either written as a
 * Unicode text file or only tested for being empty.
 */
#include "sysinfo/gdi_census.h"

#include <windows.h>

#include "base/scoped_handle.h"
#include "base/unicode_text_file.h"
#include "sysinfo/gdi_handle_table.h"
#include "sysinfo/wow64_process_source.h"

namespace prt {

std::wstring readGdiHandleTable(unsigned long processId)
{
    ScopedKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    // A process that cannot be opened gives the empty census, which collectGdiHandles treats as
    // nothing to write.
    if (!process) {
        return {};
    }
    CWow64ProcessSource source(process.get());
    return readGdiHandleTable(source, processId);
}

bool collectGdiHandles(unsigned long processId, const std::wstring& path)
{
    return writeUnicodeTextFile(path, readGdiHandleTable(processId));
}

bool collectGdiHandles(CGdiProcessSource& source, unsigned long processId, const std::wstring& path)
{
    return writeUnicodeTextFile(path, readGdiHandleTable(source, processId));
}

bool gdiCensusWouldWrite(unsigned long processId)
{
    return !readGdiHandleTable(processId).empty();
}

} // namespace prt
