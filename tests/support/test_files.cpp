/*
 * File and log helpers for tests: reading and writing whole files as bytes, polling until a file
 * disappears, deleting a folder tree without waiting, splitting the tool's diagnostic log into
 * messages, and building text and noise payloads. readLogMessages reads through readFileBytes and
 * cuts prefixes only from lines that hasLogLineShape accepts; the other helpers stand alone.
 */
#include "support/test_files.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <random>
#include <regex>

#include "base/scoped_find_handle.h"

namespace prt {

std::optional<std::string> readFileBytes(const std::wstring& path)
{
    // Binary mode keeps CR LF pairs and NUL bytes as they are, which readLogMessages and
    // byte-for-byte comparisons depend on.
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFileBytes(const std::wstring& path, const std::string& bytes)
{
    // trunc drops any longer earlier content; the result is false when the file could not be
    // opened or the write failed.
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool fileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool fileGoneWithin(const std::wstring& path, unsigned long timeoutMs)
{
    // Polls every 10 ms; with timeoutMs 0 a file still present gives false at the first check.
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (fileExists(path)) {
        if (GetTickCount64() >= end) {
            return false;
        }
        Sleep(10);
    }
    return true;
}

void removeFolderTree(const std::wstring& folder)
{
    // With the trailing backslash, base + "*" and base + name form valid paths whether or not the
    // caller ended folder with one.
    const std::wstring base = !folder.empty() && folder.back() != L'\\' ? folder + L'\\' : folder;
    WIN32_FIND_DATAW found = {};
    ScopedFindHandle search(FindFirstFileW((base + L"*").c_str(), &found));
    for (bool more = static_cast<bool>(search); more; more = FindNextFileW(search.get(), &found)) {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const std::wstring path = base + name;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // A read-only file cannot be deleted, so its attributes are cleared first; failures
            // are ignored and the walk goes on.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            RemoveDirectoryW(path.c_str());
        } else {
            removeFolderTree(path);
        }
    }
    // The search handle on the folder is closed before the folder itself is removed.
    search.reset();
    RemoveDirectoryW(base.c_str());
}

bool hasLogLineShape(const std::string& line)
{
    static const std::regex shape(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3}\] [\s\S]*$)");
    return std::regex_match(line, shape);
}

std::vector<std::string> readLogMessages(const std::wstring& path)
{
    std::vector<std::string> messages;
    const auto bytes = readFileBytes(path);
    if (!bytes) {
        return messages;
    }
    // 1 for "[", 23 for "YYYY-MM-DD hh:mm:ss,mmm" and 2 for "] ": 26 bytes are cut from each
    // matching line.
    constexpr size_t kPrefix = 1 + 23 + 2;
    size_t start = 0;
    while (start < bytes->size()) {
        size_t end = bytes->find("\r\n", start);
        if (end == std::string::npos) {
            end = bytes->size();
        }
        const std::string line = bytes->substr(start, end - start);
        messages.push_back(hasLogLineShape(line) ? line.substr(kPrefix) : line);
        // Skips the two bytes of CR LF; a file ending in CR LF leaves start equal to its size, so
        // no empty last message is added.
        start = end + 2;
    }
    return messages;
}

// Each ASCII byte is followed by a zero byte: "AB" becomes "A\0B\0".
std::string utf16Bytes(const std::string& ascii)
{
    std::string bytes;
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

std::string asciiText(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::string noiseBytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (auto& c : bytes) {
        // Only the low eight bits of each 32-bit draw are kept; the same seed gives the same
        // sequence.
        c = static_cast<char>(random());
    }
    return bytes;
}

std::wstring unixDriveSpelling(const std::wstring& path)
{
    using UnixFileName = char*(WINAPI*)(const wchar_t*);
    // The Wine export is looked up at run time; outside Wine it is absent and the result is empty.
    // Under Wine it returns a heap string, freed with HeapFree below: "/tmp/a" becomes "Z:\tmp\a".
    const auto toUnix = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) {
        return {};
    }
    char* unix = toUnix(path.c_str());
    if (!unix) {
        return {};
    }
    std::wstring spelt = L"Z:";
    for (const char* c = unix; *c; ++c) {
        // Each byte is widened on its own, so only ASCII paths keep their characters.
        spelt += *c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    HeapFree(GetProcessHeap(), 0, unix);
    return spelt;
}

} // namespace prt
