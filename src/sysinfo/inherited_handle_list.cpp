/*
 * Builds a one-entry attribute list naming a single handle and fills start-up information that
 * points at it. When the list could not be made, it falls back to plain start-up information.
 */
#include "sysinfo/inherited_handle_list.h"

namespace prt {

CInheritedHandleList::CInheritedHandleList(HANDLE& handle) : handle_(handle)
{
    SIZE_T size = 0;
    // This first call only reports the size the list needs and fails by design, so its result is
    // not checked.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (size > 0 && InitializeProcThreadAttributeList(list, 1, 0, &size)) {
        initialized_ = true;
        if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &handle, sizeof(handle), nullptr,
                nullptr)) {
            list_ = list;
        }
    }
}

CInheritedHandleList::~CInheritedHandleList()
{
    // The list is deleted whenever it was initialized, even when adding the handle to it failed.
    if (initialized_) {
        DeleteProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data()));
    }
}

STARTUPINFOEXW CInheritedHandleList::startupInfo(bool alsoStandardError) const
{
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = list_ ? sizeof(startup) : sizeof(startup.StartupInfo);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = handle_;
    startup.StartupInfo.hStdError = alsoStandardError ? handle_ : nullptr;
    startup.lpAttributeList = list_;
    return startup;
}

} // namespace prt
