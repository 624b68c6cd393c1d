#pragma once

#include <memory>
#include <string>

namespace qsk {
class Runnable;
class Thread;
} // namespace qsk

namespace prt {

class CUnwrittenFiles;

// The worker that describes the machine in "SystemInfo.txt" beside the main thread's work. The
// run owns one: the settings reader starts it, the collection (or the end of a run that made no
// report) joins it, and only then is the file read or deleted. It is joined at the latest when the
// object goes, so the thread never outlives what it writes into. A file the worker could not write
// whole is noted in unwritten as it is joined.
class CSystemInfoWorker {
public:
    explicit CSystemInfoWorker(CUnwrittenFiles& unwritten);
    ~CSystemInfoWorker();

    CSystemInfoWorker(const CSystemInfoWorker&) = delete;
    CSystemInfoWorker& operator=(const CSystemInfoWorker&) = delete;

    // Starts the worker on a new thread. A worker still held from an earlier start is joined first.
    void start();

    // Returns when the worker has ended, notes how its file was written and releases it; does
    // nothing, and logs nothing, when none was started or it was already joined.
    void wait();

    // Sets the system-information file path as the worker would, without starting it, and returns
    // it. For a run that only looks.
    std::wstring presetFilePath();

    // The system-information file the worker writes; empty until it has begun.
    std::wstring filePath() const;

    // What the thread shares with the object: the path it sets as it begins, and whether it wrote
    // that file whole.
    struct SharedState;

private:
    CUnwrittenFiles& unwritten_;
    std::shared_ptr<SharedState> state_;
    std::unique_ptr<qsk::Thread> thread_;
    std::unique_ptr<qsk::Runnable> runnable_;
};

// The file the worker writes, known before it has begun: the temporary folder + "SystemInfo.txt".
std::wstring plannedSystemInfoFilePath();

} // namespace prt
