#pragma once

#include <set>
#include <string>

namespace prt {

// The run's own files that it could not write whole (a full disk, a file it could not make): the
// collection leaves such a file out of the report, with the reason, rather than ship what is
// there. The run owns one, on its main thread: the writers of the comment, the metadata and the
// GDI census note how each write ended, and the machine description's worker has its outcome
// noted when it is joined.
class CUnwrittenFiles {
public:
    // Notes how the latest write of the file at path ended: a file written whole after all
    // (written again) is no longer unwritten.
    void noteWrite(const std::wstring& path, bool writtenWhole);

    bool contains(const std::wstring& path) const;

private:
    std::set<std::wstring> paths_;
};

} // namespace prt
