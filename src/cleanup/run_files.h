#pragma once

#include <optional>
#include <string>
#include <vector>

namespace prt {

class CApReportIni;

// The files a run makes and may delete, known in one place: the room check before anything is
// written, the output guard, the preview and the clean-up all ask here, and compare paths by what
// the file system says they name, never by their text.

enum class RunFileKind {
    Working, // a working file of the run (comment, metadata, GDI census, machine description and its
             // programs' outputs, the screenshot prefix), deleted at the end of every run
    Dump,    // a dump the run makes or uses, deleted only when the delivered report holds it whole
    Log,     // the diagnostic log, deleted only when the delivered report holds it
};

struct RunFile {
    std::wstring path;
    RunFileKind kind = RunFileKind::Working;
};

// Whether temporaryFolder (as the temporary-folder lookup gives it, ending in a backslash) was
// found at all and can take every name the run gives a file there within the classic path limit.
// Without such a folder every one of those files would be a bare name, in whatever folder the run
// was started from.
bool canHoldRunFiles(const std::wstring& temporaryFolder);

// Whether the report, under reportName in temporaryFolder (and the encrypted report's two side
// files when it is encrypted), fits within the classic path limit as well.
bool hasRoomForReport(const std::wstring& temporaryFolder, const std::wstring& reportName, bool encrypted);

// Every file this run's clean-up may delete, once settings are read; the machine description's
// and the dumps' paths as the stages that make them will name them.
std::vector<RunFile> runFiles(const CApReportIni& settings);

// The run file that path names, however it is spelt; none when it names none of them.
std::optional<RunFile> runFileAt(const CApReportIni& settings, const std::wstring& path);

} // namespace prt
