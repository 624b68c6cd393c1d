#pragma once

#include <string>
#include <vector>

namespace prt {

// Files written beside a final name until they are whole (a dump, a report copied across volumes)
// belong to the run that made them; a run that was killed leaves them behind. Removes, beside each
// of finalPaths, every such file of the tool's own naming whose run has ended, with one log line
// each; those of a run still going, and every other file, stay.
void removeLeftoverStagingFiles(const std::vector<std::wstring>& finalPaths);

} // namespace prt
