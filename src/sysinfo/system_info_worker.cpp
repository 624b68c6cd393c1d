#include "sysinfo/system_info_worker.h"

#include <windows.h>

#include <mutex>
#include <string>

#include "base/diagnostic_log.h"
#include "base/run_file_names.h"
#include "base/temp_folder.h"
#include "platform/vosselutils/thread_helper.h"
#include "sysinfo/system_info_writer.h"

namespace prt {

struct CSystemInfoWorker::SharedPath {
    mutable std::mutex mutex;
    std::wstring value;

    void set(const std::wstring& path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        value = path;
    }
};

namespace {

// The worker's body: sets the file path, logs it and writes the file.
void describeMachine(CSystemInfoWorker::SharedPath& path)
{
    try {
        const std::wstring file = plannedSystemInfoFilePath();
        path.set(file);
        writeLogLine(L"System info file: " + file);
        CSystemInfoWriter writer(file);
        writer.writeSystemInfo();
    } catch (...) {
        // Out of memory on the worker: the description stays short, the run goes on.
    }
}

} // namespace

CSystemInfoWorker::CSystemInfoWorker() : path_(std::make_shared<SharedPath>()) {}

CSystemInfoWorker::~CSystemInfoWorker()
{
    wait();
}

std::wstring CSystemInfoWorker::presetFilePath()
{
    const std::wstring path = plannedSystemInfoFilePath();
    path_->set(path);
    return path;
}

void CSystemInfoWorker::start()
{
    if (thread_) {
        wait();
    }
    // The thread holds the path with the object, so neither outlives the other's use of it.
    std::shared_ptr<SharedPath> path = path_;
    const auto started =
        vosselutils::ThreadHelper::executeOnNewThread([path] { describeMachine(*path); }, false);
    thread_.reset(started.first);
    runnable_.reset(started.second);
}

void CSystemInfoWorker::wait()
{
    if (!thread_) {
        return;
    }
    writeLogLine(L"Waiting for system info thread to finish.");
    // The standard output holds the closing line alone.
    if (WaitForSingleObject(thread_->getHandle(), INFINITE) == WAIT_FAILED) {
        writeLogLine(L"Error waiting for thread: " + std::to_wstring(GetLastError()));
    }
    // The thread object owns its handle and closes it as it goes.
    thread_.reset();
    runnable_.reset();
}

std::wstring plannedSystemInfoFilePath()
{
    return getTempFolder(MAX_PATH) + kSystemInfoFileName;
}

std::wstring CSystemInfoWorker::filePath() const
{
    std::lock_guard<std::mutex> lock(path_->mutex);
    return path_->value;
}

} // namespace prt
