#include "base/unwritten_files.h"

#include <mutex>
#include <set>

#include "base/no_destructor.h"

namespace prt {

namespace {

struct UnwrittenFiles {
    std::mutex mutex;
    std::set<std::wstring> paths;
};

// Never destroyed: the worker may note a file while the process runs its exit.
UnwrittenFiles& unwrittenFiles()
{
    static NoDestructor<UnwrittenFiles> files;
    return *files;
}

} // namespace

void noteUnwrittenFile(const std::wstring& path)
{
    UnwrittenFiles& files = unwrittenFiles();
    std::lock_guard<std::mutex> lock(files.mutex);
    files.paths.insert(path);
}

void noteWrittenFile(const std::wstring& path)
{
    UnwrittenFiles& files = unwrittenFiles();
    std::lock_guard<std::mutex> lock(files.mutex);
    files.paths.erase(path);
}

bool isUnwrittenFile(const std::wstring& path)
{
    UnwrittenFiles& files = unwrittenFiles();
    std::lock_guard<std::mutex> lock(files.mutex);
    return files.paths.count(path) != 0;
}

} // namespace prt
