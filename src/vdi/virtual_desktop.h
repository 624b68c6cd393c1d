#pragma once

#include <functional>
#include <optional>
#include <string>

namespace prt {

// The hosted virtual desktop, as the virtual-desktop client's libraries "Quillet" and "Skerrit"
// see it. Each call finds the client's folder, loads the library, calls it, frees it and logs
// every step; nothing is remembered between calls.

// True when the tool runs on a hosted virtual desktop ("GetEnvironment" gives 2).
bool IsVirtualisedEnv();

// True when the virtual-desktop agent accepts this client version ("VerifyVersion" gives 0).
bool VerifyVersion(const std::string& version);

// Has the media engine write its logs into the user's local application data folder +
// "\Ormel\Merovan\Virtualisation\". A status that the user must hear about is shown in a message
// box, and the run waits until it is closed; beforeMessageBox runs just before the box is made.
// Returns the status "CollectLogs" gave (0 is success), or nothing when it could not be asked.
[[nodiscard]] std::optional<int> collectVirtualDesktopLogs(const std::function<void()>& beforeMessageBox);

// Has the media engine delete its logs.
void deleteVirtualDesktopLogs();

} // namespace prt
