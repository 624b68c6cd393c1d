#pragma once

#include <string>

#include "settings/ap_report_ini.h"

namespace prt {

// Settings made up from the running client and the user's standard folders, for a run that found
// no settings file (typically one started from a command line).
class CApReportIniDefault {
public:
    CApReportIniDefault();

    // Writes the made-up values into settings (a further path already named there keeps its
    // folder). False, changing nothing, when no client process runs.
    [[nodiscard]] bool generateDefaultSettings(CApReportIni& settings) const;

private:
    std::wstring localFolder_;
    std::wstring roamingFolder_;
    std::wstring tempFolder_;
};

} // namespace prt
