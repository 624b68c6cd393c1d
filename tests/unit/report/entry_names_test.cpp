// Names of a report's entries kept apart, and the room the manifest is given for them.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vosselutils/text.h"
#include "report/entry_names.h"
#include "report/manifest.h"

namespace prt {

namespace {

// One CEntryNames is filled with two kept names and three taken ones, then prefixFor is asked
// which folder prefix each new entry needs. An empty prefix means the entry keeps its plain name.
// A non-empty prefix is the folder label followed by a backslash.
TEST(EntryNames, ASecondEntryOfOneNameGoesIntoAFolderNamedForWhereItCameFrom)
{
    CEntryNames names;
    names.keepFor(L"PRT.txt");
    names.keepFor(L"vossel.log");
    names.take(L"metadata.txt");
    names.take(L"Config\\ldap.properties");
    names.take(L"Attached\\notes.txt");

    // chosenByUser tells prefixFor whether the user picked the file. As the cases show, a name
    // kept for an entry is free only to an entry that was not chosen.
    struct Case {
        const char* what;
        std::wstring prefix, fileName, label;
        bool chosenByUser;
        std::wstring expected;
    };
    // Names compare without regard to case. A name taken inside a folder, such as
    // Attached\notes.txt, does not block the same name at the root. A forward slash in the prefix
    // stays as written but still clashes with the backslash form, so Config/ plus ldap.properties
    // is taken.
    const std::vector<Case> cases = {
        {"a free name stays", L"", L"notes.txt", L"Attached", true, L""},
        {"a taken name, chosen", L"", L"metadata.txt", L"Attached", true, L"Attached\\"},
        {"a taken name in another case", L"", L"METADATA.TXT", L"Attached", true, L"Attached\\"},
        {"a name kept for the run's own entry, chosen", L"", L"PRT.txt", L"Attached", true, L"Attached\\"},
        {"the run's own entry takes its kept name", L"", L"PRT.txt", L"Generated", false, L""},
        {"a client log takes its kept name", L"", L"vossel.log", L"Logs", false, L""},
        {"a kept name in another case, chosen", L"", L"Vossel.LOG", L"Downloads", true, L"Downloads\\"},
        {"taken only in a folder: free at the root", L"", L"notes.txt", L"Attached", false, L""},
        {"a slash is a backslash", L"Config/", L"ldap.properties", L"accounts", false, L"Config/accounts\\"},
        {"below a prefix", L"Config\\", L"ldap.properties", L"accounts", false, L"Config\\accounts\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names.prefixFor(c.prefix, c.fileName, c.label, c.chosenByUser), c.expected) << c.what;
    }

    names.take(L"notes.txt");
    EXPECT_EQ(names.prefixFor(L"", L"notes.txt", L"Attached", true), L"Attached 2\\");
    names.take(L"Attached 2\\notes.txt");
    EXPECT_EQ(names.prefixFor(L"", L"Notes.txt", L"Attached", true), L"Attached 3\\");
}

// folderLabelOf returns the name of the last folder before the file and strips trailing dots from
// it. With no folder, or only "..", it returns the fallback. A drive root gives the drive letter,
// so C:\x.txt is labelled C.
TEST(EntryNames, TheFolderLabelIsTheNameOfTheFolderThatHeldTheFile)
{
    struct Case {
        std::wstring path, expected;
    };
    const std::vector<Case> cases = {
        {L"C:\\Users\\jo\\Downloads\\vossel.log", L"Downloads"},
        {L"C:\\Users\\jo\\Config\\accounts\\ldap.properties", L"accounts"},
        {L"C:/data/more/x.txt", L"more"},
        {L"C:\\x.txt", L"C"},
        {L"\\\\server\\share\\x.txt", L"share"},
        {L"x.txt", L"Elsewhere"},
        {L"C:\\trailing dots...\\x.txt", L"trailing dots"},
        {L"C:\\..\\x.txt", L"Elsewhere"},
    };
    for (const Case& c : cases) {
        // The path is converted to a narrow string only for the failure message.
        EXPECT_EQ(folderLabelOf(c.path, L"Elsewhere"), c.expected) << vosselutils::toString(c.path);
    }
}

// The archive keeps room for the manifest from the entries as they go in: the room must never be
// smaller than the manifest that is then written, whatever the names, paths and numbers are.
TEST(ManifestRoom, BoundsTheManifestWhateverItLists)
{
    // The facts are filled with quotes, backslashes, a non-Latin letter and numbers with long
    // fractions, so escaping and number formatting must fit inside the frame room.
    ManifestFacts facts;
    facts.toolVersion = L"1.0.0.0";
    facts.clientVersion = L"12.6.0.1234";
    facts.reportName = L"Vossel-Win-12.6.0.1234-20240131_235959-Windows_10_Enterprise.zip";
    facts.options = {{L"/file", L"C:\\reports\\\"quoted\"\\report.zip"}, {L"/attach", L"C:\\a\\\u00e4.txt"}};
    facts.stages = {{L"settings", 0.0123456789012345}, {L"process dumps", 123456.78901234567}};

    std::uint64_t room = manifestFrameRoom(facts);
    ReportContents contents;
    // The names include control characters, a quote with a backslash, a 300-character name and a
    // lone high surrogate. The JSON writer must escape or replace each of them within its room.
    const std::vector<std::wstring> names = {L"a.txt", L"Config\\\u00e4\u672c.properties", L"tab\there\x01\x1f.txt",
        L"quote\"back\\slash", std::wstring(300, L'n'), L"\xD800lone surrogate.txt"};
    // Sizes step by 1000003 and the CRC is the index times 2654435761 wrapped to 32 bits, so
    // many-digit numbers appear. The origin alternates source and treatment and points at the next
    // name.
    for (std::size_t i = 0; i < 400; ++i) {
        DeliveredEntry entry;
        entry.name = vosselutils::toString(names[i % names.size()]);
        entry.size = i * 1000003;
        entry.crc = static_cast<std::uint32_t>(i * 2654435761u);
        entry.origin = EntryOrigin{i % 3 == 0 ? EntrySource::Generated : EntrySource::File,
            i % 2 == 0 ? EntryTreatment::WholeFileHidden : EntryTreatment::Copied,
            L"C:\\Users\\jo\\AppData\\" + names[(i + 1) % names.size()]};
        room += manifestEntryRoom(entry);
        contents.entries.push_back(entry);
        // Every seventh entry also adds a left-out path, alternating between the two reasons, and
        // its room is added the same way.
        if (i % 7 == 0) {
            const std::wstring path = L"C:\\left\\" + names[i % names.size()];
            room += manifestLeftOutRoom(path);
            contents.leftOut.push_back({path, i % 2 == 0 ? LeftOutReason::BelowConfigFolder : LeftOutReason::NoRoom});
        }
    }
    // The room was fixed before this stage and the end time existed, so the frame room has to
    // cover values it was computed without.
    facts.stages.push_back({L"collection", 1.0 / 3.0});
    GetSystemTime(&facts.endedUtc);
    const std::string manifest = manifestJson(contents, facts, true);
    EXPECT_LE(manifest.size(), room);
    // A bound, not a guess far above: the room stays within a fraction of what it stands for.
    EXPECT_LE(room, manifest.size() + manifest.size() / 4);
}

} // namespace

} // namespace prt
