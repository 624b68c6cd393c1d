/*
 * Writes the tool's console text to the standard output and standard error streams. Each stream's
 * kind is found once through GetStdHandle, GetFileType and GetConsoleMode and cached in a
 * process-wide map. writeToStream then sends Unicode to a console with WriteConsoleW and bytes to
 * a redirected handle with WriteFile, making the bytes only when needed. One mutex guards both the
 * cache and each write. escapeConsoleControls stands apart: it only rewrites text that callers
 * pass in before writing.
 */
#include "app/console/console_output.h"

#include <cwchar>
#include <map>
#include <mutex>

#include "base/no_destructor.h"

namespace prt {

namespace {

// The standard streams are the process's: what they are is looked at once, and kept while any
// thread may still write.
std::mutex& consoleMutex()
{
    static NoDestructor<std::mutex> mutex;
    return *mutex;
}

std::map<DWORD, ConsoleStreamKind>& streamKinds()
{
    static NoDestructor<std::map<DWORD, ConsoleStreamKind>> kinds;
    return *kinds;
}

ConsoleStreamKind lookAtStream(DWORD stdHandleId)
{
    // A null or INVALID_HANDLE_VALUE handle means the process has no such stream, and then neither
    // GetFileType nor GetConsoleMode is called.
    const HANDLE handle = GetStdHandle(stdHandleId);
    const bool handleSet = handle != nullptr && handle != INVALID_HANDLE_VALUE;
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, which is what tells a console window from
    // a redirected one.
    return classifyConsoleStream(handleSet, handleSet ? GetFileType(handle) : FILE_TYPE_UNKNOWN,
        handleSet && GetConsoleMode(handle, &mode));
}

} // namespace

ConsoleStreamKind classifyConsoleStream(bool handleSet, DWORD fileType, bool consoleModeRead)
{
    if (!handleSet) {
        return ConsoleStreamKind::None;
    }
    // Console mode is tested before the file type, since a console handle also reports
    // FILE_TYPE_CHAR.
    if (consoleModeRead) {
        return ConsoleStreamKind::Console;
    }
    // A handle copied from a parent's console into a process that has none reads as unknown.
    if (fileType == FILE_TYPE_DISK || fileType == FILE_TYPE_PIPE || fileType == FILE_TYPE_CHAR) {
        // FILE_TYPE_CHAR at this point is a character device without console mode, such as the NUL
        // device.
        return ConsoleStreamKind::Redirected;
    }
    return ConsoleStreamKind::None;
}

ConsoleStreamKind consoleStreamKind(DWORD stdHandleId)
{
    // The lock makes the first look and its cache entry happen once even when two threads ask
    // together. Later calls return the cached kind, so a standard handle replaced afterwards is
    // not seen.
    std::lock_guard<std::mutex> lock(consoleMutex());
    std::map<DWORD, ConsoleStreamKind>& kinds = streamKinds();
    const auto found = kinds.find(stdHandleId);
    if (found != kinds.end()) {
        return found->second;
    }
    return kinds[stdHandleId] = lookAtStream(stdHandleId);
}

std::string encodeForRedirectedStream(std::wstring_view text, UINT codePage)
{
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    // The first call only measures the output size in bytes; the second fills the buffer.
    const int size = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        // When the code page cannot convert the text at all, one '?' stands in per UTF-16 unit, so
        // a surrogate pair gives two.
        return std::string(text.size(), '?');
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

namespace {

// Writes text to a console window as Unicode, or bytes (encoded on demand) to a redirected stream.
template <typename RedirectedBytes>
void writeToStream(DWORD stdHandleId, std::wstring_view text, RedirectedBytes&& redirectedBytes)
{
    const ConsoleStreamKind kind = consoleStreamKind(stdHandleId);
    // The kind is looked up before the lock is taken, because consoleStreamKind locks the same
    // non-recursive mutex.
    if (kind == ConsoleStreamKind::None || text.empty()) {
        return;
    }
    const HANDLE handle = GetStdHandle(stdHandleId);
    std::lock_guard<std::mutex> lock(consoleMutex());
    DWORD written = 0;
    if (kind == ConsoleStreamKind::Console) {
        WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    // The bytes are made only for a redirected stream, inside the lock.
    const std::string bytes = redirectedBytes();
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

} // namespace

std::wstring escapeConsoleControls(std::wstring_view text)
{
    std::wstring shown;
    shown.reserve(text.size());
    for (const wchar_t c : text) {
        // Tab, CR and LF count as controls as well, so text carrying its own line ends would have
        // them escaped.
        const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
        // The line and paragraph separators, LRM and RLM, the embeddings and overrides U+202A to
        // U+202E, the isolates U+2066 to U+2069 and the Arabic letter mark.
        const bool steering = c == 0x2028 || c == 0x2029 || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
            || (c >= 0x2066 && c <= 0x2069) || c == 0x061C;
        if (!control && !steering) {
            shown.push_back(c);
            continue;
        }
        wchar_t escaped[8] = {};
        if (c < 0x80) {
            swprintf(escaped, 8, L"\\x%02X", static_cast<unsigned>(c));
        } else {
            swprintf(escaped, 8, L"\\u%04X", static_cast<unsigned>(c));
        }
        shown += escaped;
    }
    return shown;
}

void writeConsoleText(DWORD stdHandleId, std::wstring_view text)
{
    writeToStream(stdHandleId, text, [&] {
        // Whoever reads the file back at this console ("type", a script) reads it in its code page.
        const UINT consoleCodePage = GetConsoleOutputCP();
        // GetConsoleOutputCP returns 0 when the process has no console, and UTF-8 is used then.
        return encodeForRedirectedStream(text, consoleCodePage ? consoleCodePage : CP_UTF8);
    });
}

void writeConsoleUtf8(DWORD stdHandleId, const std::string& utf8)
{
    std::wstring text;
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    // UTF-8 that converts to nothing leaves text empty, and writeToStream then writes nothing, not
    // even to a redirected stream.
    if (length > 0) {
        text.resize(static_cast<size_t>(length));
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
    }
    // A redirected stream gets the caller's bytes unchanged, without re-encoding to the console's
    // code page.
    writeToStream(stdHandleId, text, [&] { return utf8; });
}

} // namespace prt
