/*
 * Checks which collected files the clean-up may delete. CDeliveredFiles is built from a report's
 * contents and a flag saying whether the report reached its output path. whyKept then gives an
 * empty string when a file may go, or a reason it must stay. The required match level decides how
 * closely the file on disk must agree with the report's record: Held asks only that it be listed,
 * SameSize compares the size, and SameBytes also compares the hashes.
 */
#include "cleanup/delivered_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "archive/entry_digest.h"
#include "support/scoped_temp_folder.h"
#include "support/test_files.h"

namespace prt {

namespace {

// Builds an entry as the report would record these bytes: their size, a zlib CRC-32 seeded with 0,
// and a SHA-256 from CEntryDigest.
DeliveredEntry entryFor(const std::wstring& path, const std::string& bytes, EntrySource source = EntrySource::File)
{
    DeliveredEntry entry;
    entry.size = bytes.size();
    entry.crc = static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()),
        static_cast<uInt>(bytes.size())));
    CEntryDigest digest;
    digest.update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    entry.sha256 = digest.finish();
    entry.origin.source = source;
    entry.origin.path = path;
    return entry;
}

TEST(DeliveredFiles, OnlyWhatTheDeliveredReportHoldsMayGo)
{
    ScopedTempFolder folder;
    const std::wstring same = folder.path() + L"vossel.log";
    const std::wstring grown = folder.path() + L"vossel.log.1";
    const std::wstring rewritten = folder.path() + L"vossel.log.2";
    const std::wstring unreadable = folder.path() + L"vossel.log.3";
    const std::wstring absent = folder.path() + L"vossel.log.4";
    const std::wstring exported = folder.path() + L"export.xml";
    for (const auto& path : {same, grown, rewritten, unreadable, absent, exported}) {
        ASSERT_TRUE(writeFileBytes(path, "collected"));
    }
    // Rewritten after the loop so that grown holds 18 bytes against the 9 recorded, while
    // rewritten keeps 9 bytes with different content.
    ASSERT_TRUE(writeFileBytes(grown, "collected and more"));
    ASSERT_TRUE(writeFileBytes(rewritten, "COLLECTED"));

    ReportContents contents;
    // Spelt otherwise than the clean-up spells it: the same file all the same.
    std::wstring upper = same;
    // The entry uses an upper-case spelling of the path, so the lookup must ignore case as Windows
    // paths do.
    for (auto& c : upper) {
        c = static_cast<wchar_t>(towupper(c));
    }
    contents.entries = {entryFor(upper, "collected"), entryFor(grown, "collected"), entryFor(rewritten, "collected"),
        entryFor(exported, "collected", EntrySource::Exported)};
    // The unreadable file has no entry, only a left-out record, so its reason is the read failure
    // rather than absence.
    contents.leftOut = {{unreadable, LeftOutReason::CouldNotBeRead}};

    // true says the report was delivered. With false, every file is kept whatever the report
    // lists, as the last check shows.
    const CDeliveredFiles delivered(contents, true);
    // Traced: grown (18 bytes against 9) fails SameSize and SameBytes but passes Held. Rewritten
    // (9 bytes, other content) passes SameSize but fails SameBytes.
    const struct {
        const std::wstring& path;
        DeliveredMatch match;
        std::wstring why;
    } cases[] = {
        {same, DeliveredMatch::SameBytes, L""},
        {grown, DeliveredMatch::SameBytes, L"changed since it was collected"},
        {grown, DeliveredMatch::SameSize, L"changed since it was collected"},
        {grown, DeliveredMatch::Held, L""},
        {rewritten, DeliveredMatch::SameSize, L""},
        {rewritten, DeliveredMatch::SameBytes, L"changed since it was collected"},
        {unreadable, DeliveredMatch::Held, L"could not be read"},
        {absent, DeliveredMatch::Held, L"not in the report"},
        // An export names no file of the user's.
        {exported, DeliveredMatch::Held, L"not in the report"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(delivered.whyKept(c.path, c.match), c.why) << asciiText(c.path) << " " << static_cast<int>(c.match);
    }
    EXPECT_EQ(CDeliveredFiles(contents, false).whyKept(same, DeliveredMatch::Held), L"no report reached the output path");
}

} // namespace

} // namespace prt
