#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "base/scoped_stdio_file.h"

namespace prt {

// The system-information file opened for appending in text mode, created when missing; empty when
// it cannot be opened.
ScopedStdioFile openSystemInfoFile(const std::wstring& path);

// Writes text as one byte per character (a character above U+00FF, which has no byte of its own,
// as "?"); the text mode stores each line feed as CR LF. False when not all of it was written.
[[nodiscard]] bool writeSystemInfoText(std::FILE* file, std::wstring_view text);

// Closes the file; false when what was written did not all reach the disk.
[[nodiscard]] bool closeSystemInfoFile(ScopedStdioFile& file);

// What became of a side file's bytes.
enum class SideFileCopy {
    Appended,   // all its bytes, as far as they reached it, are in the file now
    Unreadable, // it could not be opened or read: nothing of it is in the file
    WriteFailed // the file could not take them all
};

// Appends the bytes of the file at from, as they are, to the file at to. from is a program's
// output, which the program may still hold open for writing when its time is up: it is opened so
// that the writer keeps its handle, and what it holds by then goes in. No line end is changed.
[[nodiscard]] SideFileCopy appendFileBytes(const std::wstring& to, const std::wstring& from);

} // namespace prt
