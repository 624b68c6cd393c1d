/*
 * Maps each LeftOutReason to the short text support staff read, and sorts reasons into lost
 * material and deliberate exclusions.
 */
#include "report/report_sink.h"

namespace prt {

const wchar_t* leftOutReasonText(LeftOutReason reason)
{
    switch (reason) {
    case LeftOutReason::CouldNotBeRead: return L"could not be read";
    case LeftOutReason::NotADiskFile: return L"not a disk file";
    case LeftOutReason::NoRoom: return L"no room";
    case LeftOutReason::NotWritten: return L"could not be written";
    case LeftOutReason::BelowConfigFolder: return L"below the client's configuration folder";
    case LeftOutReason::ContactsNotCollected: return L"contacts not collected";
    case LeftOutReason::WholeDrive: return L"names a whole drive";
    case LeftOutReason::SettingsLineCutShort: return L"settings line cut short";
    case LeftOutReason::NotOpenableByName: return L"could not be opened by its name";
    }
    // Reached only for a value outside the enumeration, which gets empty text.
    return L"";
}

bool isLostMaterial(LeftOutReason reason)
{
    // The three refusals the collection makes on purpose are not lost; every other reason is.
    return reason != LeftOutReason::BelowConfigFolder && reason != LeftOutReason::ContactsNotCollected
        && reason != LeftOutReason::WholeDrive;
}

} // namespace prt
