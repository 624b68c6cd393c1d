/*
 * Shows the run's progress on standard error. stageStarted writes one line per stage, and
 * entryProgress feeds each large entry's byte counts into a CEntryProgressMeter, which decides
 * what text is due. The meter holds only state: the caller passes the clock and whether the stream
 * is a console, then writes whatever text comes back. The archive reader reports from another
 * thread, so the meter is used under mutex_, and the text is written after the lock is released.
 */
#include "app/console/console_progress.h"

#include <windows.h>

#include <mutex>

#include "app/console/console_output.h"

namespace prt {

namespace {

std::wstring progressText(std::wstring_view name, int percent)
{
    return L"  " + std::wstring(name) + L" " + std::to_wstring(percent) + L"%";
}

} // namespace

std::wstring stageText(RunStage stage)
{
    switch (stage) {
    case RunStage::Settings: return L"Reading the settings";
    case RunStage::Handshake: return L"Asking the running client to flush its material";
    case RunStage::Dumps: return L"Taking the memory dumps";
    case RunStage::MachineDescription: return L"Describing the machine";
    case RunStage::Collection: return L"Collecting the report";
    case RunStage::Saving: return L"Saving the report";
    case RunStage::CleanUp: return L"Cleaning up";
    }
    return L"";
}

std::wstring CEntryProgressMeter::update(std::wstring_view name, std::uint64_t done,
    std::uint64_t total, std::uint64_t nowMs, bool console)
{
    // Entries of 16 MiB or less produce no text and leave the meter's state untouched.
    if (total <= kShownAbove) {
        return L"";
    }
    std::wstring text;
    // A new name, or done going backwards under the same name, counts as a new entry and resets
    // the percentage.
    if (name != name_ || done < lastDone_) {
        // A new entry; a line the previous one left open is closed first.
        text = finishLine();
        name_ = name;
        lastPercent_ = -1;
    }
    lastDone_ = done;
    const bool finished = done >= total;
    // The percentage rounds down: 50331647 of 100663296 bytes gives 49.
    const int percent = finished ? 100 : static_cast<int>(done * 100 / total);
    bool due = false;
    if (console) {
        // A console redraws only on a changed percentage, and only if it is the first, the last,
        // or 250 ms have passed since the previous redraw.
        due = percent != lastPercent_ && (finished || lastPercent_ < 0 || nowMs - lastMs_ >= kConsoleIntervalMs);
    } else {
        // Redirected, a line is due at the first update and whenever the tens digit rises. Updates
        // at 7, 12, 13 and 25 print lines at 7, 12 and 25, but not at 13; 100 always prints.
        due = lastPercent_ < 0 || percent / 10 > lastPercent_ / 10;
    }
    if (!due) {
        return text;
    }
    lastPercent_ = percent;
    lastMs_ = nowMs;
    if (!console) {
        return text + progressText(name, percent) + L"\r\n";
    }
    // The trailing blanks wipe what a longer earlier text left on the line.
    text += L"\r" + progressText(name, percent) + L"  ";
    // The console line stays open until 100 %, so anything written before then needs finishLine to
    // start on a fresh line.
    lineOpen_ = !finished;
    if (finished) {
        text += L"\r\n";
    }
    return text;
}

std::wstring CEntryProgressMeter::finishLine()
{
    if (!lineOpen_) {
        return L"";
    }
    lineOpen_ = false;
    return L"\r\n";
}

CConsoleProgress::~CConsoleProgress()
{
    // Only an object that was shown clears the listener.
    if (shown_) {
        setRunProgressListener(nullptr);
    }
}

void CConsoleProgress::show()
{
    setRunProgressListener(this);
    shown_ = true;
}

void CConsoleProgress::stageStarted(RunStage stage)
{
    finishLine();
    writeConsoleText(STD_ERROR_HANDLE, stageText(stage) + L"\r\n");
}

void CConsoleProgress::entryProgress(std::wstring_view name, std::uint64_t done, std::uint64_t total)
{
    // This is the meter's own size test, made before the stream kind is looked up, so small
    // entries return at once.
    if (total <= CEntryProgressMeter::kShownAbove) {
        return;
    }
    const ConsoleStreamKind kind = consoleStreamKind(STD_ERROR_HANDLE);
    if (kind == ConsoleStreamKind::None) {
        return;
    }
    std::wstring text;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // GetTickCount64 supplies the milliseconds that the meter compares against its 250 ms
        // interval.
        text = meter_.update(name, done, total, GetTickCount64(), kind == ConsoleStreamKind::Console);
    }
    // Writing after mutex_ is released means the meter's lock is never held while the console
    // mutex is taken.
    writeConsoleText(STD_ERROR_HANDLE, text);
}

void CConsoleProgress::finishLine()
{
    std::wstring text;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        text = meter_.finishLine();
    }
    writeConsoleText(STD_ERROR_HANDLE, text);
}

} // namespace prt
