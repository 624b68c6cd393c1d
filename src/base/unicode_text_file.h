#pragma once

#include <string>

namespace prt {

// Writes text as a Unicode text file: bytes FF FE, then UTF-16 little-endian code units, no
// terminator. An empty text writes nothing, so an existing file keeps its content. Every write and
// the close are checked: a file that cannot be made or written whole is one log line and false,
// which the caller notes among the run's unwritten files, so that the report leaves it out.
[[nodiscard]] bool writeUnicodeTextFile(const std::wstring& path, const std::wstring& text);

} // namespace prt
