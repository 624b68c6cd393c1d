/*
 * Tests the name rules used to pick log files for clean-up, and the folders where engine logs are
 * searched. isDeletableClientLogName and isEngineLogName match a name anywhere in the file name
 * and respect case. engineLogFolders turns a map of named paths into a list of folders.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cleanup/log_selection.h"

namespace prt {

namespace {

TEST(LogSelection, NamesAreMatchedAnywhereWithTheirCase)
{
    // client and engine are the expected answers of the two predicates. In every case here, a name
    // the client rule takes is taken by the engine rule too.
    const struct {
        const wchar_t* name;
        bool client;
        bool engine;
    } cases[] = {
        {L"vossel.log", true, true}, {L"vossel.log.1", true, true}, {L"old-vossel.log.bak", true, true},
        {L"vossel_ui.log", false, true}, {L"Vossel.log", false, true}, {L"clientSideLogs.zip", false, true},
        {L"clientsidelogs.zip", false, false}, {L"a.LOG", false, false}, {L"b.txt", false, false},
    };
    for (const auto& c : cases) {
        const std::string name(c.name, c.name + wcslen(c.name));
        EXPECT_EQ(isDeletableClientLogName(c.name), c.client) << name;
        EXPECT_EQ(isEngineLogName(c.name), c.engine) << name;
    }
}

TEST(LogSelection, EngineFoldersComeOnlyFromPathsThatNameTheVirtualisationFolder)
{
    // The map orders keys, so the result follows A, B, C, D. A is dropped because its lower-case
    // spelling does not match. D is kept because the folder name only has to appear in the path.
    const std::map<std::wstring, std::wstring> paths = {
        {L"B", L"C:\\Users\\jo\\AppData\\Local\\Ormel\\Merovan\\Virtualisation"},
        {L"A", L"C:\\logs\\virtualisation"},
        {L"C", L"C:\\Virtualisation\\"},
        {L"D", L"C:\\x\\Virtualisations"},
    };
    // Each kept path gives three folders: itself with a backslash added, and two sub-folders. A
    // trailing backslash is not trimmed first, so C yields a doubled separator.
    EXPECT_EQ(engineLogFolders(paths),
        (std::vector<std::wstring>{L"C:\\Users\\jo\\AppData\\Local\\Ormel\\Merovan\\Virtualisation\\",
            L"C:\\Users\\jo\\AppData\\Local\\Ormel\\Merovan\\Virtualisation\\Skerrit\\",
            L"C:\\Users\\jo\\AppData\\Local\\Ormel\\Merovan\\Virtualisation\\VirtualChannel\\",
            L"C:\\Virtualisation\\\\", L"C:\\Virtualisation\\\\Skerrit\\", L"C:\\Virtualisation\\\\VirtualChannel\\",
            L"C:\\x\\Virtualisations\\", L"C:\\x\\Virtualisations\\Skerrit\\", L"C:\\x\\Virtualisations\\VirtualChannel\\"}));
    // An empty path names no folder, so nothing comes back.
    EXPECT_TRUE(engineLogFolders({{L"E", L""}}).empty());
}

} // namespace

} // namespace prt
