#pragma once

#include <optional>
#include <string>

#include "report/report_sink.h"

namespace prt {

// Hides every password of a configuration file's text. Files whose path ends in ".properties"
// (exactly, lower case) are scrubbed line by line, continuation lines included; every other file
// as XML elements <...key...>value</...key...>, where an uneven count of the key, or a pair of
// occurrences that is not such an element, hides the whole file behind a message that names path.
// wholeFileHidden, when given, tells whether the message stands for the whole file.
std::wstring hidePasswordsInText(const std::wstring& text, const std::wstring& path, bool* wholeFileHidden = nullptr);

// The file's scrubbed text, read as decodeConfigText reads it. None, with a log line, when the file
// cannot be opened or read whole; whyNot, when given, then tells why (could not be read, or no
// disk file).
[[nodiscard]] std::optional<std::wstring> hidePasswordsInFile(const std::wstring& path, bool* wholeFileHidden = nullptr,
    LeftOutReason* whyNot = nullptr);

// Writes the client's configuration files with the extension (no dot) to sink under "Config",
// passwords hidden; a file that cannot be read whole stays out, never an empty entry.
void copyConfigDirectory(IReportSink& sink, const std::wstring& extension);

} // namespace prt
