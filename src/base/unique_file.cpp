/*
 * Names staging files finalPath.<pid>-<n>.partial, with n taken from a counter shared by every
 * call in the process, and parses such names back to their pid so that a later run can tell whose
 * file it is. createFileBeside relies on CREATE_NEW to refuse any name that exists, so it never
 * opens a file that was already there. stagingFileOwner accepts only that exact shape.
 */
#include "base/unique_file.h"

#include <atomic>
#include <string_view>

namespace prt {

UniqueFile createFileBeside(const std::wstring& finalPath, DWORD access, DWORD share)
{
    // Shared by all calls and threads, so no two calls in one process try the same number.
    static std::atomic<unsigned> counter{0};
    UniqueFile made;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::wstring path = finalPath + L"." + std::to_wstring(GetCurrentProcessId()) + L"-"
            + std::to_wstring(++counter) + L".partial";
        made.file.reset(CreateFileW(path.c_str(), access, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (made.file) {
            made.path = path;
            made.error = ERROR_SUCCESS;
            return made;
        }
        made.error = GetLastError();
        // Only a name collision moves on to the next number; any other error, such as a missing
        // folder or no access, stops at once with made.path empty and made.error set.
        if (made.error != ERROR_FILE_EXISTS && made.error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    return made;
}

namespace {

// The digits at the start of text, as a number no larger than a process id may be; none when
// there are none.
std::optional<unsigned long> leadingNumber(std::wstring_view text, std::size_t& used)
{
    used = 0;
    unsigned long long value = 0;
    // At most 10 digits, so value stays below 10^10 and cannot overflow; 4294967296 is ten digits
    // but above 0xFFFFFFFF, so it is refused.
    while (used < text.size() && text[used] >= L'0' && text[used] <= L'9' && used < 10) {
        value = value * 10 + static_cast<unsigned long long>(text[used] - L'0');
        ++used;
    }
    if (used == 0 || value > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    return static_cast<unsigned long>(value);
}

} // namespace

std::optional<unsigned long> stagingFileOwner(const std::wstring& name, const std::wstring& finalName)
{
    constexpr std::wstring_view kEnding = L".partial";
    if (finalName.empty() || name.size() <= finalName.size() + 1 + kEnding.size()
        || CompareStringOrdinal(name.data(), static_cast<int>(finalName.size()), finalName.data(),
               static_cast<int>(finalName.size()), TRUE) != CSTR_EQUAL
        || name[finalName.size()] != L'.') {
        return std::nullopt;
    }
    std::wstring_view rest = std::wstring_view(name).substr(finalName.size() + 1);
    std::size_t used = 0;
    const std::optional<unsigned long> owner = leadingNumber(rest, used);
    if (!owner || used >= rest.size() || rest[used] != L'-') {
        return std::nullopt;
    }
    rest.remove_prefix(used + 1);
    if (!leadingNumber(rest, used)) {
        return std::nullopt;
    }
    const std::wstring_view ending = rest.substr(used);
    if (ending.size() != kEnding.size()
        || CompareStringOrdinal(ending.data(), static_cast<int>(ending.size()), kEnding.data(),
               static_cast<int>(kEnding.size()), TRUE) != CSTR_EQUAL) {
        return std::nullopt;
    }
    return owner;
}

} // namespace prt
