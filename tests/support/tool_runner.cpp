/*
 * Starts programs for tests with a changed environment and chosen output files, and runs the tool
 * under test. environmentEntries builds the entry list; buildEnvironmentBlock packs it for
 * CreateProcessW in startProgramWithCommandLine, which every start and run function reaches.
 * StartedProgram owns the process handle and terminates a program still running when it is
 * destroyed or assigned over. Both runTool overloads create a DiagnosticLogHold before the tool
 * starts, so the diagnostic log stays on disk after the run.
 */
#include "support/tool_runner.h"

#include <windows.h>

#include <tlhelp32.h>

#include <cwchar>
#include <utility>
#include <vector>

#include "base/scoped_handle.h"

namespace prt {

namespace {

bool sameNameIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    // Ordinal comparison with case ignored, independent of locale: "tmp" and "TMP" name the same
    // variable.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
               static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::vector<wchar_t> buildEnvironmentBlock(const EnvironmentOverrides& overrides)
{
    std::vector<wchar_t> block;
    for (const auto& entry : environmentEntries(overrides)) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    // The block is a run of NUL-terminated strings closed by one more NUL, the layout
    // CreateProcessW expects with CREATE_UNICODE_ENVIRONMENT.
    block.push_back(L'\0');
    return block;
}

} // namespace

std::vector<std::wstring> environmentEntries(const EnvironmentOverrides& overrides)
{
    std::vector<std::wstring> entries;
    wchar_t* current = GetEnvironmentStringsW();
    // The walk stops at the empty string that ends the block; a null block leaves only the
    // overrides in the result.
    for (const wchar_t* entry = current; entry && *entry; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        // Entries such as "=C:=C:\\" start with "=": their name holds the first "=".
        const size_t equals = text.find(L'=', 1);
        // An entry with no "=" after its first character gives npos, and the whole entry is taken
        // as its name.
        const std::wstring name = text.substr(0, equals);
        bool overridden = false;
        for (const auto& [key, value] : overrides) {
            // An entry is dropped when any override names it, so each overridden name appears
            // once, at the end, with the override's value.
            overridden = overridden || sameNameIgnoringCase(name, key);
        }
        if (!overridden) {
            entries.push_back(text);
        }
    }
    if (current) {
        // The block from GetEnvironmentStringsW has to be released through
        // FreeEnvironmentStringsW.
        FreeEnvironmentStringsW(current);
    }
    for (const auto& [key, value] : overrides) {
        entries.push_back(key + L"=" + value);
    }
    return entries;
}

std::vector<std::wstring> toolEnvironmentEntries(const std::wstring& tempFolder)
{
    return environmentEntries(toolTempOverrides(tempFolder));
}

EnvironmentOverrides toolTempOverrides(const std::wstring& tempFolder)
{
    return {{L"TMP", tempFolder}, {L"TEMP", tempFolder}};
}

std::wstring testBinaryFolder()
{
    // 32768 characters is enough for the longest path Windows accepts, so the module path is not
    // cut short.
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    std::wstring path(buffer.data(), length);
    // Keeps the final backslash; with no backslash, npos + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::vector<unsigned long> childProcesses(unsigned long parent, const wchar_t* name)
{
    std::vector<unsigned long> children;
    ScopedFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    // A failed snapshot skips the walk and yields an empty list; only direct children match, with
    // the file name compared without regard to case.
    for (bool more = snapshot && Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ParentProcessID == parent && _wcsicmp(entry.szExeFile, name) == 0) {
            children.push_back(entry.th32ProcessID);
        }
    }
    return children;
}

StartedProgram::StartedProgram(void* process, unsigned long processId)
    : process_(process), processId_(processId)
{
}

StartedProgram::~StartedProgram()
{
    terminate();
}

StartedProgram::StartedProgram(StartedProgram&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)), processId_(other.processId_)
{
}

StartedProgram& StartedProgram::operator=(StartedProgram&& other) noexcept
{
    if (this != &other) {
        // The program this object owned is ended before it takes over the other's.
        terminate();
        process_ = std::exchange(other.process_, nullptr);
        processId_ = other.processId_;
    }
    return *this;
}

bool StartedProgram::isRunning() const
{
    // A zero wait tests the handle without blocking: WAIT_TIMEOUT means not yet signalled, so
    // still running.
    return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

std::optional<unsigned long> StartedProgram::wait(unsigned long timeoutMs)
{
    // A timeout, a failed wait and an empty object all give nothing; the program is left running.
    if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process_, &exitCode);
    return exitCode;
}

void StartedProgram::terminate()
{
    if (!process_) {
        return;
    }
    if (isRunning()) {
        // TerminateProcess returns before the process is gone; the wait of up to 10 s lets it end
        // and release its files before the handle is closed.
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 10000);
    }
    CloseHandle(process_);
    process_ = nullptr;
}

StartedProgram startProgram(const std::wstring& program, const std::wstring& args,
    const EnvironmentOverrides& overrides, const std::wstring& outputPath)
{
    return startProgram(program, args, overrides, ProgramStreams{outputPath, L"", false});
}

StartedProgram startProgram(const std::wstring& program, const std::wstring& args,
    const EnvironmentOverrides& overrides, const ProgramStreams& streams)
{
    // The program path is quoted so a path with blanks stays one argument; args are passed on as
    // written.
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!args.empty()) {
        commandLine += L" " + args;
    }
    return startProgramWithCommandLine(program, commandLine, overrides, streams);
}

StartedProgram startProgramWithCommandLine(const std::wstring& program, const std::wstring& commandLine,
    const EnvironmentOverrides& overrides, const std::wstring& outputPath)
{
    return startProgramWithCommandLine(program, commandLine, overrides, ProgramStreams{outputPath, L"", false});
}

StartedProgram startProgramWithCommandLine(const std::wstring& program, const std::wstring& commandLine,
    const EnvironmentOverrides& overrides, const ProgramStreams& streams)
{
    // CreateProcessW may write into the command line buffer, so it gets a writable copy ending in
    // NUL.
    std::vector<wchar_t> mutableCommandLine(commandLine.begin(), commandLine.end());
    mutableCommandLine.push_back(L'\0');
    std::vector<wchar_t> environment = buildEnvironmentBlock(overrides);

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    const auto openStream = [&inheritable](const std::wstring& path) {
        // Inheritable so the child can write through it; CREATE_ALWAYS empties an existing file,
        // and FILE_SHARE_READ lets the test read it while the program runs. An empty path gives an
        // invalid handle and no file.
        return ScopedFileHandle(path.empty() ? INVALID_HANDLE_VALUE
                                             : CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                   &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    };
    ScopedFileHandle output = openStream(streams.outputPath);
    ScopedFileHandle error = openStream(streams.errorPath);
    // Without an output file nothing is passed, so an errorPath alone has no effect; a detached
    // program gets no handles either.
    const bool passHandles = !streams.detached && output.isValid();
    if (passHandles) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output.get();
        startup.hStdError = error.isValid() ? error.get() : output.get();
    }
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (streams.detached ? DETACHED_PROCESS : 0);
    PROCESS_INFORMATION info = {};
    // Handles are inherited only when passHandles is set, so any other start passes on none of the
    // test's inheritable handles.
    if (!CreateProcessW(program.c_str(), mutableCommandLine.data(), nullptr, nullptr, passHandles,
            flags, environment.data(), nullptr, &startup, &info)) {
        // A default object: no handle and process id 0, so wait gives nothing.
        return {};
    }
    // Only the process handle is kept; the thread handle is not needed.
    CloseHandle(info.hThread);
    return StartedProgram(info.hProcess, info.dwProcessId);
}

std::optional<unsigned long> runProgram(const std::wstring& program, const std::wstring& args,
    const EnvironmentOverrides& overrides, unsigned long timeoutMs)
{
    // When the wait times out, the destructor of started terminates the program as this returns.
    StartedProgram started = startProgram(program, args, overrides);
    return started.wait(timeoutMs);
}

DiagnosticLogHold::DiagnosticLogHold(const std::wstring& folder)
    : file_(CreateFileW((folder + L"PRT.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))
{
}

DiagnosticLogHold::~DiagnosticLogHold()
{
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
    }
}

std::optional<unsigned long> runTool(const std::wstring& args, const std::wstring& tempFolder,
    const std::wstring& outputPath, unsigned long timeoutMs)
{
    // The hold is taken before the tool starts and released only after runToolAsIs returns, when
    // the tool has ended or been terminated.
    DiagnosticLogHold log(tempFolder);
    return runToolAsIs(args, tempFolder, outputPath, timeoutMs);
}

std::optional<unsigned long> runToolAsIs(const std::wstring& args, const std::wstring& tempFolder,
    const std::wstring& outputPath, unsigned long timeoutMs)
{
    // The tool built beside the test program, started with only TMP and TEMP changed.
    StartedProgram tool = startProgram(testBinaryFolder() + L"VosselPRT.exe", args,
        toolTempOverrides(tempFolder), outputPath);
    return tool.wait(timeoutMs);
}

std::optional<unsigned long> runTool(const std::wstring& args, const std::wstring& tempFolder,
    const ProgramStreams& streams, unsigned long timeoutMs)
{
    // Declared before tool, so it is destroyed after the tool has ended or been terminated.
    DiagnosticLogHold log(tempFolder);
    StartedProgram tool = startProgram(testBinaryFolder() + L"VosselPRT.exe", args,
        toolTempOverrides(tempFolder), streams);
    return tool.wait(timeoutMs);
}

} // namespace prt
