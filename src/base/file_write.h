#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace prt {

// Writes all count bytes at data to file, in pieces the system takes in one call. False, with
// the system's error code in error, as soon as a piece fails or is written short.
[[nodiscard]] bool writeWholeFile(HANDLE file, const void* data, std::uint64_t count, DWORD& error);

// For tests: from now on the disk takes only bytesLeft more bytes through writeWholeFile; the
// write that reaches the limit writes up to it and then fails with ERROR_DISK_FULL, as a full disk
// does. std::nullopt lifts the limit.
void limitFileWritesForTesting(std::optional<std::uint64_t> bytesLeft);

// For tests: whether writes to the file at path fail as on a full disk, because
// VOSSEL_PRT_TEST_FAILING_WRITE names its file name (without regard to case).
bool writeFailsForTesting(const std::wstring& path);

// Closes the handle that file owns, telling whether the system took the close: a file on a full
// or vanished disk can fail only there. error gets the system's code.
[[nodiscard]] bool closeFileChecked(HANDLE file, DWORD& error);

} // namespace prt
