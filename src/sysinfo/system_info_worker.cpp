#include "sysinfo/system_info_worker.h"

#include <windows.h>

#include <mutex>
#include <optional>
#include <string>

#include "base/diagnostic_log.h"
#include "base/run_file_names.h"
#include "base/temp_folder.h"
#include "base/unwritten_files.h"
#include "platform/vosselutils/thread_helper.h"
#include "sysinfo/system_info_writer.h"

namespace prt {

struct CSystemInfoWorker::SharedState {
    mutable std::mutex mutex;
    std::wstring path;
    bool writtenWhole = true;

    void setPath(const std::wstring& value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        path = value;
    }
};

namespace {

// The worker's body: sets the file path, logs it and writes the file.
void describeMachine(CSystemInfoWorker::SharedState& state)
{
    std::optional<CSystemInfoWriter> writer;
    try {
        const std::wstring file = plannedSystemInfoFilePath();
        state.setPath(file);
        writeLogLine(L"System info file: " + file);
        writer.emplace(file);
        writer->writeSystemInfo();
    } catch (...) {
        // Out of memory on the worker: the description stays short, the run goes on.
    }
    // A writer that never began wrote nothing to leave out.
    std::lock_guard<std::mutex> lock(state.mutex);
    state.writtenWhole = !writer || writer->writtenWhole();
}

} // namespace

CSystemInfoWorker::CSystemInfoWorker(CUnwrittenFiles& unwritten)
    : unwritten_(unwritten), state_(std::make_shared<SharedState>())
{
}

CSystemInfoWorker::~CSystemInfoWorker()
{
    wait();
}

std::wstring CSystemInfoWorker::presetFilePath()
{
    const std::wstring path = plannedSystemInfoFilePath();
    state_->setPath(path);
    return path;
}

void CSystemInfoWorker::start()
{
    if (thread_) {
        wait();
    }
    // The thread holds its state with the object, so neither outlives the other's use of it.
    std::shared_ptr<SharedState> state = state_;
    const auto started =
        vosselutils::ThreadHelper::executeOnNewThread([state] { describeMachine(*state); }, false);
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
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->path.empty()) {
        unwritten_.noteWrite(state_->path, state_->writtenWhole);
    }
}

std::wstring plannedSystemInfoFilePath()
{
    return getTempFolder(MAX_PATH) + kSystemInfoFileName;
}

std::wstring CSystemInfoWorker::filePath() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->path;
}

} // namespace prt
