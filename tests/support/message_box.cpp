/*
 * Finds a visible dialog-class window owned by a given process. It walks the top-level windows
 * with a callback that takes the process id in, and hands the found window out, through one
 * struct.
 */
#include "support/message_box.h"

#include <string>

namespace prt {

namespace {

struct MessageBoxSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK findMessageBoxWindow(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<MessageBoxSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    // "#32770" is the system's dialog class, which message boxes use. Returning FALSE stops the
    // walk at the first match.
    if (owner == search->processId && std::wstring(className) == L"#32770" && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

HWND findMessageBoxOf(DWORD processId)
{
    MessageBoxSearch search = {processId, nullptr};
    EnumWindows(findMessageBoxWindow, reinterpret_cast<LPARAM>(&search));
    // Stays null when no window matched, since the search starts with nullptr.
    return search.found;
}

} // namespace prt
