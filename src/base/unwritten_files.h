#pragma once

#include <string>

namespace prt {

// The run's own files that it could not write whole (a full disk, a file it could not make): the
// collection leaves such a file out of the report, with the reason, rather than ship what is
// there. Both threads note into it.

void noteUnwrittenFile(const std::wstring& path);
// The file at path was written whole after all (written again).
void noteWrittenFile(const std::wstring& path);
bool isUnwrittenFile(const std::wstring& path);

} // namespace prt
