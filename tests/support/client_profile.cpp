/*
 * Keeps the client's profile folders empty around a test. The constructor removes the Ormel trees
 * under local and roaming application data, then remakes the local base so files can be put into
 * it. The destructor removes both trees again. All paths come from the client's own file
 * utilities, converted to wide strings, so what put and putStackTrace write lands where the tool
 * looks.
 */
#include "support/client_profile.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/lumocoreutils/text.h"
#include "platform/qskstorage/encrypt_file_utils.h"
#include "platform/vosselutils/file_utils.h"
#include "support/test_files.h"

namespace prt {

namespace {

// The folder string is appended to as it is, so the result names the "Ormel" tree only when
// userFolder already ends in a separator.
std::wstring clientRoot(const std::string& userFolder)
{
    return LumoCoreUtils::toWideString(userFolder) + L"Ormel";
}

} // namespace

ScopedClientProfile::ScopedClientProfile()
    : localBase_(LumoCoreUtils::toWideString(vosselutils::FileUtils::getLocalAppBaseDirectory()))
    , configFolder_(LumoCoreUtils::toWideString(vosselutils::FileUtils::getConfigDirectory()))
{
    removeClientFolders();
    // Errors are ignored here. A folder that cannot be made shows up later, when a write into it
    // aborts.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(localBase_), ignored);
}

ScopedClientProfile::~ScopedClientProfile()
{
    removeClientFolders();
}

void ScopedClientProfile::removeClientFolders()
{
    removeFolderTree(clientRoot(vosselutils::FileUtils::getUserLocalAppDir()));
    removeFolderTree(clientRoot(vosselutils::FileUtils::getUserRoamingDir()));
}

void ScopedClientProfile::put(const std::wstring& path, const std::string& bytes)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // Aborts rather than failing the test, since a test missing its files would check something
    // else.
    if (!writeFileBytes(path, bytes)) {
        std::fputs("client profile: cannot write a file\n", stderr);
        std::abort();
    }
}

void ScopedClientProfile::putStackTrace(const std::string& trace) const
{
    // Stored through the client's own encrypted file writer, under the diagnostics category. The
    // wide path is converted back to a narrow string for it.
    if (!qsk::storage::EncryptFileUtils::writeDataToFile(LumoCoreUtils::toString(localBase_ + L"RawStackTrace.dat"),
            trace, qsk::storage::FileCategoryType::Diagnostics)) {
        std::fputs("client profile: cannot store the stack trace\n", stderr);
        std::abort();
    }
}

} // namespace prt
