/*
 * Keeps the set of paths whose latest noted write failed; a later whole write removes the path.
 */
#include "base/unwritten_files.h"

namespace prt {

void CUnwrittenFiles::noteWrite(const std::wstring& path, bool writtenWhole)
{
    if (writtenWhole) {
        paths_.erase(path);
    } else {
        paths_.insert(path);
    }
}

bool CUnwrittenFiles::contains(const std::wstring& path) const
{
    return paths_.count(path) != 0;
}

} // namespace prt
