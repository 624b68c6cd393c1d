#pragma once

#include <string>

namespace prt {

// The user's temporary folder as GetTempPathW gives it (ending in a backslash), read through a
// buffer of bufferChars characters. The tool uses 260 in some places and 512 in others; a folder
// that does not fit, a failing call, a folder that does not exist, and the system's fallback when
// neither TMP nor TEMP is set (the profile or the Windows folder) give empty text.
std::wstring getTempFolder(unsigned bufferChars);

} // namespace prt
