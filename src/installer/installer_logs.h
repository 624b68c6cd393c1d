#pragma once

#include <string>

namespace prt {

// The client installer's logs that a report takes, found once for the report that holds this
// object: what the report names up front and what it collects are the same files.
class CInstallerLogs {
public:
    // The client installer's own log: the temporary folder + "OrmelVosselInstaller.LOG", computed
    // on first use. Whether the file exists is not checked.
    std::wstring getInstallerLogPath();

    // The newest Windows Installer log of the client's installation in the temporary folder; empty
    // when there is none. Only a search that found a log is kept; one that found none runs again
    // at the next call.
    std::wstring findInstallerMsiLog();

private:
    std::wstring installerLogPath_;
    std::wstring msiLogPath_;
};

} // namespace prt
