/*
 * Tests the archive writer end to end. Entries are added from files or from memory into an
 * in-memory archive, which is finished, saved to a temporary folder and read back by an
 * independent zip reader. The fixture records the local time and the length of the diagnostic log
 * before each test, so a test can check the entries' date and the log lines written since. Other
 * tests walk the saved bytes at zip header offsets, run one and several compression threads, make
 * reads fail through environment variables, and cap the reservation so that entries which do not
 * fit are left out.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "archive/data_stream.h"
#include "archive/memory_file.h"
#include "archive/parallel_deflate.h"
#include "archive/zip_archive.h"
#include "base/diagnostic_log.h"
#include "base/little_endian.h"
#include "support/scoped_temp_folder.h"
#include "support/test_files.h"
#include "support/zip_reader.h"

namespace prt {

namespace {

using Messages = std::vector<std::string>;

// Builds one archive with the archive writer, saves it and reads it back independently. The
// diagnostic log lines written meanwhile are kept.
class ArchiveWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log file outlives a test, so its current lines are counted and newLogLines returns
        // only the lines after them.
        logLinesBefore_ = readLogMessages(getLogFilePath()).size();
        SYSTEMTIME now = {};
        // The time is read before beginArchive, so the archive's date can be checked to be no
        // earlier than it.
        GetLocalTime(&now);
        before_ = now;
        ASSERT_TRUE(archive_.beginArchive());
    }

    std::vector<ZipEntry> finishAndRead()
    {
        // finishArchive comes before writeArchiveFile, so the saved data holds the central
        // directory and end record.
        archive_.finishArchive();
        const std::wstring path = temp_.path() + L"report.zip";
        EXPECT_TRUE(archive_.writeArchiveFile(path));
        // minizip's reader cannot open an archive whose end record stands at offset 0, so an
        // archive without entries is checked byte for byte.
        if (archive_.data().length() == 22) {
            EXPECT_EQ(readFileBytes(path), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
            return {};
        }
        auto entries = readZipArchive(path);
        EXPECT_TRUE(entries.has_value()) << "the archive does not read back";
        // When the read fails, the expectation above records it and an empty list lets the test
        // continue.
        return entries.value_or(std::vector<ZipEntry>{});
    }

    Messages newLogLines() const
    {
        const Messages all = readLogMessages(getLogFilePath());
        return Messages(all.begin() + static_cast<long>(logLinesBefore_), all.end());
    }

    std::wstring file(const std::wstring& name, const std::string& bytes)
    {
        const std::wstring path = temp_.path() + name;
        EXPECT_TRUE(writeFileBytes(path, bytes));
        return path;
    }

    // Cuts each wchar_t to one char. It builds expected names and log lines from wide paths.
    static std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

    // An entry is deflated when that makes it smaller, and stored as it is otherwise, as zip does.
    static void expectDeflatedUnlessItDoesNotShrink(const ZipEntry& entry)
    {
        // Method 8 is deflate and method 0 is stored.
        if (entry.method == 8) {
            EXPECT_LT(entry.compressedSize, entry.bytes.size()) << entry.name;
        } else {
            EXPECT_EQ(entry.method, 0) << entry.name;
            EXPECT_EQ(entry.compressedSize, entry.bytes.size()) << entry.name;
        }
    }

    ScopedTempFolder temp_;
    CZipArchive archive_;
    SYSTEMTIME before_ = {};
    size_t logLinesBefore_ = 0;
};

TEST_F(ArchiveWriter, FilesAndMemoryBlocksComeBackInOrderWithTheirNamesBytesAndDate)
{
    const std::wstring settings = file(L"VosselPRT.ini", "[Config]\r\nProductMode=x\r\n");
    const std::wstring empty = file(L"empty.log", "");
    const std::wstring info = file(L"SystemInfo.txt", std::string(5000, 's'));
    const std::wstring text = L"<config>caf\u00e9</config>";

    static_cast<void>(archive_.addFileToArchive(settings));
    // Passes the path through the const wchar_t* overload.
    static_cast<void>(archive_.addFileToArchive(empty.c_str()));
    // The second argument is a folder prefix joined before the file's name, which gives
    // SystemInfo\\SystemInfo.txt.
    static_cast<void>(archive_.addFileToArchive(info, L"SystemInfo\\"));
    // The size is in bytes, two per wchar_t here, so the entry holds the UTF-16 bytes unchanged.
    static_cast<void>(archive_.addMemoryToArchive(text.data(), static_cast<std::uint32_t>(text.size() * 2),
        L"vosselAllConfig.xml", L"Config\\"));
    // A name with backslashes added from memory keeps only its last part, inner.bin, while its log
    // line shows the full name.
    static_cast<void>(archive_.addMemoryToArchive("abc", 3, L"some\\folder\\inner.bin", L""));
    const auto entries = finishAndRead();

    EXPECT_EQ(entryNames(entries), (std::vector<std::string>{"VosselPRT.ini", "empty.log",
                                       "SystemInfo\\SystemInfo.txt", "Config\\vosselAllConfig.xml", "inner.bin"}));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].bytes, "[Config]\r\nProductMode=x\r\n");
    EXPECT_EQ(entries[1].bytes, "");
    EXPECT_EQ(entries[2].bytes, std::string(5000, 's'));
    EXPECT_EQ(entries[3].bytes, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    EXPECT_EQ(entries[4].bytes, "abc");
    EXPECT_EQ(entries[1].method, 0); // nothing to shrink
    EXPECT_EQ(entries[2].method, 8);
    EXPECT_EQ(entries[4].method, 0); // three bytes do not shrink

    // Every entry carries one date taken at beginArchive, and earliest is the DOS date of before_.
    const unsigned long date = entries[0].dosDate;
    const unsigned long earliest = toDosDate(before_.wYear, before_.wMonth, before_.wDay, before_.wHour,
        before_.wMinute, before_.wSecond);
    EXPECT_GE(date, earliest);
    EXPECT_LE(date, earliest + 2); // taken when the archive began, within the zip format's 2 seconds
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.dosDate, date) << entry.name;
        expectDeflatedUnlessItDoesNotShrink(entry);
        EXPECT_EQ(entry.flag, 0x0800u) << entry.name; // names are UTF-8, and nothing else is set
        EXPECT_EQ(entry.extraLength, 0u) << entry.name;
        EXPECT_EQ(entry.commentLength, 0u) << entry.name;
    }

    // One line per entry in the order added: file entries log their path and memory entries their
    // name.
    EXPECT_EQ(newLogLines(), (Messages{"Adding " + narrow(settings) + " to zip stream.",
                                 "Adding " + narrow(empty) + " to zip stream.",
                                 "Adding " + narrow(info) + " to zip stream.",
                                 "Adding vosselAllConfig.xml from memory to zip stream.",
                                 "Adding some\\folder\\inner.bin from memory to zip stream."}));
}

// A small archive keeps the classic form byte for byte: no zip64 field or record anywhere.
TEST_F(ArchiveWriter, SmallArchivesKeepTheClassicFormWithUtf8Names)
{
    // A non-ASCII file name in a non-ASCII folder, to check that names are written as UTF-8.
    const std::wstring umlaut = file(L"\u00e4.txt", "umlaut");
    static_cast<void>(archive_.addFileToArchive(umlaut, L"\u00dcber\\"));
    static_cast<void>(archive_.addMemoryToArchive("abc", 3, L"plain.txt", L""));
    const auto entries = finishAndRead();
    ASSERT_EQ(entryNames(entries), (std::vector<std::string>{"\xC3\x9C" "ber\\\xC3\xA4.txt", "plain.txt"}));

    const std::string bytes = readFileBytes(temp_.path() + L"report.zip").value_or("");
    const auto little = [&](size_t at, int count) {
        return static_cast<unsigned long>(readLittleEndian(reinterpret_cast<const unsigned char*>(bytes.data()) + at, count));
    };
    // Neither zip64 record signature appears anywhere in the file.
    EXPECT_EQ(bytes.find("PK\x06\x06"), std::string::npos);
    EXPECT_EQ(bytes.find("PK\x06\x07"), std::string::npos);
    ASSERT_GE(bytes.size(), 22u);
    // The archive has no comment, so the end record is the last 22 bytes. Offset 10 holds the
    // entry count and offset 16 the central directory's offset.
    const size_t end = bytes.size() - 22;
    EXPECT_EQ(little(end, 4), 0x06054b50ul);
    EXPECT_EQ(little(end + 10, 2), 2ul);
    size_t central = little(end + 16, 4);
    for (int entry = 0; entry < 2; ++entry) {
        ASSERT_EQ(little(central, 4), 0x02014b50ul);
        EXPECT_EQ(little(central + 4, 2), 0ul);      // made by, as the classic call writes it
        EXPECT_EQ(little(central + 6, 2), 20ul);     // needed to extract: no zip64
        EXPECT_EQ(little(central + 8, 2), 0x800ul);  // UTF-8 names
        EXPECT_EQ(little(central + 30, 2), 0ul);     // no extra field
        const size_t local = little(central + 42, 4);
        EXPECT_EQ(little(local, 4), 0x04034b50ul);
        EXPECT_EQ(little(local + 4, 2), 20ul);
        EXPECT_EQ(little(local + 6, 2), 0x800ul);
        EXPECT_EQ(little(local + 28, 2), 0ul);
        // The next central header follows 46 fixed bytes and the name. This step relies on empty
        // extra and comment fields.
        central += 46 + little(central + 28, 2);
    }
}

TEST_F(ArchiveWriter, EveryEntryTellsItsSizeChecksumAndDigest)
{
    const ZipEntryResult memory = archive_.addMemoryToArchive("abc", 3, L"abc.txt", L"");
    const ZipEntryResult empty = archive_.addFileToArchive(file(L"empty.bin", ""), L"Sub\\");
    // A missing file reports Missing instead of an entry.
    const ZipEntryResult missing = archive_.addFileToArchive(temp_.path() + L"missing.bin");
    finishAndRead();

    EXPECT_EQ(memory.outcome, ZipEntryOutcome::Added);
    EXPECT_EQ(memory.name, "abc.txt");
    EXPECT_EQ(memory.size, 3u);
    // The CRC-32 that zlib computes for the three bytes abc.
    EXPECT_EQ(memory.crc, 0x352441C2u);
    EXPECT_EQ(digestHex(memory.sha256), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(empty.name, "Sub\\empty.bin");
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(digestHex(empty.sha256), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(missing.outcome, ZipEntryOutcome::Missing);
}

TEST_F(ArchiveWriter, MissingFilesAndEmptyNamesMakeNoEntry)
{
    // Four additions that make no entry: a missing file, an empty path, a null path and a memory
    // block with an empty name. Only the last one logs a line, and its empty name leaves two
    // spaces between add and to.
    static_cast<void>(archive_.addFileToArchive(temp_.path() + L"missing.dmp"));
    static_cast<void>(archive_.addFileToArchive(std::wstring()));
    static_cast<void>(archive_.addFileToArchive(static_cast<const wchar_t*>(nullptr)));
    static_cast<void>(archive_.addMemoryToArchive("abc", 3, L"", L"Config\\"));
    const auto entries = finishAndRead();

    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(newLogLines(), Messages{"Failed to add  to the zip stream."});
}

TEST_F(ArchiveWriter, ArchiveWithoutEntriesIsTheEndRecordAlone)
{
    EXPECT_TRUE(finishAndRead().empty());
    // 22 bytes is the end record alone.
    EXPECT_EQ(archive_.data().length(), 22u);
}

TEST_F(ArchiveWriter, ArchivePassing16MiBInsideAnEntryStaysWholeAndValid)
{
    // Random bytes do not compress: the archive passes 16 MiB in the middle of this entry.
    std::string big(20 * 1024 * 1024, '\0');
    // Seeded noise: the entry goes in stored at about 20 MiB, so the data passes the first 16 MiB
    // step while it is written.
    std::mt19937 random(7);
    for (auto& c : big) {
        c = static_cast<char>(random());
    }
    const std::wstring before = file(L"before.txt", "first entry");
    const std::wstring dump = file(L"fulldump.dmp", big);
    const std::wstring after = file(L"after.txt", "last entry");
    // The buffer is taken before any entry is added, so an equal pointer afterwards shows that the
    // stream never moved.
    const unsigned char* buffer = archive_.data().buffer();
    static_cast<void>(archive_.addFileToArchive(before));
    static_cast<void>(archive_.addFileToArchive(dump));
    static_cast<void>(archive_.addFileToArchive(after));
    const auto entries = finishAndRead();

    // The buffer grew in place.
    EXPECT_EQ(archive_.data().buffer(), buffer);
    EXPECT_GT(archive_.data().length(), 20u * 1024 * 1024);
    ASSERT_EQ(entryNames(entries), (std::vector<std::string>{"before.txt", "fulldump.dmp", "after.txt"}));
    EXPECT_EQ(entries[0].bytes, "first entry");
    // EXPECT_TRUE on == keeps a failure from printing 20 MiB of bytes.
    EXPECT_TRUE(entries[1].bytes == big);
    EXPECT_EQ(entries[2].bytes, "last entry");
}

// Each archive owns its bytes: two open at once, their entries added in turns, read back as two
// archives, each with only its own entries; freeing one leaves the other whole.
TEST_F(ArchiveWriter, TwoArchivesOpenAtOnceKeepTheirOwnEntries)
{
    CZipArchive second;
    ASSERT_TRUE(second.beginArchive());
    const std::string big(3 * 1024 * 1024, 'b');
    static_cast<void>(archive_.addMemoryToArchive("first one", 9, L"one.txt", L""));
    static_cast<void>(second.addMemoryToArchive("second one", 10, L"one.txt", L""));
    static_cast<void>(second.addMemoryToArchive(big.data(), static_cast<std::uint32_t>(big.size()), L"big.bin", L""));
    static_cast<void>(archive_.addMemoryToArchive("first two", 9, L"two.txt", L""));
    // The two archives have distinct buffers and share no storage.
    EXPECT_NE(second.data().buffer(), archive_.data().buffer());
    second.finishArchive();
    const std::wstring secondPath = temp_.path() + L"second.zip";
    ASSERT_TRUE(second.writeArchiveFile(secondPath));
    // The second archive's bytes are freed after saving. The first archive, finished after this,
    // must still read back whole.
    second.releaseData();
    EXPECT_EQ(second.data().buffer(), nullptr);

    const auto firstEntries = finishAndRead();
    ASSERT_EQ(entryNames(firstEntries), (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(firstEntries[0].bytes, "first one");
    EXPECT_EQ(firstEntries[1].bytes, "first two");
    const auto secondEntries = readZipArchive(secondPath);
    ASSERT_TRUE(secondEntries.has_value());
    ASSERT_EQ(entryNames(*secondEntries), (std::vector<std::string>{"one.txt", "big.bin"}));
    EXPECT_EQ((*secondEntries)[0].bytes, "second one");
    EXPECT_TRUE((*secondEntries)[1].bytes == big);
}

TEST_F(ArchiveWriter, SavingToAFolderThatDoesNotExistWritesNothing)
{
    archive_.finishArchive();
    const std::wstring path = temp_.path() + L"missing\\report.zip";
    EXPECT_FALSE(archive_.writeArchiveFile(path));
    EXPECT_FALSE(fileExists(path));
}

// Material that is partly text, partly repeated structure and partly noise, as logs and dumps are.
std::string mixedBytes(size_t size, unsigned seed)
{
    // The same three 40000-byte stretches as in the deflate engine test, but the noise comes from
    // a seed passed in.
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (size_t i = 0; i < size; ++i) {
        const size_t stretch = (i / 40000) % 3;
        bytes[i] = stretch == 0 ? static_cast<char>('a' + (i * 7 + i / 97) % 26)
                 : stretch == 1 ? static_cast<char>(i % 251)
                                : static_cast<char>(random());
    }
    return bytes;
}

// Restores the number of compression threads when a test ends.
class ArchiveWriterThreads : public ArchiveWriter {
protected:
    // The thread count holds for the process, so TearDown returns it to 0.
    void TearDown() override { setDeflateThreads(0); }
};

TEST_F(ArchiveWriterThreads, EntriesAroundThePieceSizeReadBackWithOneThreadAndWithSeveral)
{
    std::string noise(3 * kDeflatePieceBytes + 17, '\0');
    std::mt19937 random(5);
    for (auto& c : noise) {
        c = static_cast<char>(random());
    }
    // What deflate does not shrink goes in stored (method 0), from a file read again or from memory.
    const struct {
        const char* what;
        std::string bytes;
        int method;
    } inputs[] = {
        {"empty", "", 0},
        {"one byte", "x", 0},
        {"exactly one piece", mixedBytes(kDeflatePieceBytes, 1), 8},
        {"one piece and a byte", mixedBytes(kDeflatePieceBytes + 1, 2), 8},
        {"many pieces", mixedBytes(9 * kDeflatePieceBytes + 4321, 3), 8},
        {"incompressible", noise, 0},
        {"short and incompressible", noise.substr(0, 50000), 0},
        {"highly repetitive", std::string(5 * kDeflatePieceBytes + 3, 'z'), 8},
    };
    std::vector<std::string> expectedNames;
    std::vector<std::string> contents;
    std::vector<int> methods;
    // Each of the 8 inputs is added from a file and from memory under each thread count, so the
    // archive ends with 32 entries.
    for (unsigned threads : {1u, 4u}) {
        setDeflateThreads(threads);
        int row = 0;
        for (const auto& input : inputs) {
            // Names such as 4-2.bin tell the two passes apart.
            const std::wstring name = std::to_wstring(threads) + L"-" + std::to_wstring(row++) + L".bin";
            const ZipEntryResult added = archive_.addFileToArchive(file(name, input.bytes));
            EXPECT_EQ(added.size, input.bytes.size()) << input.what;
            // The same bytes from memory take the same way.
            static_cast<void>(archive_.addMemoryToArchive(input.bytes.data(), static_cast<std::uint32_t>(input.bytes.size()),
                L"mem-" + name, L"Memory\\"));
            expectedNames.push_back(narrow(name));
            expectedNames.push_back("Memory\\mem-" + narrow(name));
            // Two expected contents and methods per input, in the order added: the file first,
            // then the memory copy.
            for (int copy = 0; copy < 2; ++copy) {
                contents.push_back(input.bytes);
                methods.push_back(input.method);
            }
        }
    }
    const auto entries = finishAndRead();
    ASSERT_EQ(entryNames(entries), expectedNames);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_TRUE(entries[i].bytes == contents[i]) << entries[i].name;
        EXPECT_EQ(entries[i].method, methods[i]) << entries[i].name;
        expectDeflatedUnlessItDoesNotShrink(entries[i]);
        EXPECT_EQ(entries[i].flag, 0x0800u) << entries[i].name; // the default level's flag bits, stored or not
    }
}

// An entry stored as it is still tells the checksum and digest of its bytes, and its header says
// method 0 in the central directory.
TEST_F(ArchiveWriter, AStoredEntryTellsItsChecksumAndDigestAndMethodZero)
{
    // Three bytes do not shrink under deflate, so this entry is stored.
    const ZipEntryResult stored = archive_.addMemoryToArchive("abc", 3, L"abc.txt", L"");
    finishAndRead();
    EXPECT_EQ(stored.crc, 0x352441C2u);
    EXPECT_EQ(digestHex(stored.sha256), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const std::string bytes = readFileBytes(temp_.path() + L"report.zip").value_or("");
    ASSERT_GE(bytes.size(), 22u);
    const auto little = [&](size_t at, int count) {
        return static_cast<unsigned long>(readLittleEndian(reinterpret_cast<const unsigned char*>(bytes.data()) + at, count));
    };
    // The central directory's offset, read from offset 16 of the end record.
    const size_t central = little(bytes.size() - 22 + 16, 4);
    ASSERT_EQ(little(central, 4), 0x02014b50ul);
    EXPECT_EQ(little(central + 10, 2), 0ul); // method
    EXPECT_EQ(little(central + 20, 4), 3ul); // compressed size
    EXPECT_EQ(little(central + 24, 4), 3ul); // size
    // Offset 16 holds the CRC-32, the same value that the call returned.
    EXPECT_EQ(little(central + 16, 4), 0x352441C2ul);
}

TEST_F(ArchiveWriterThreads, CompressesAsWellAsOneStreamAtTheDefaultLevel)
{
    // Text logs are the bulk of a report: the blocks must cost next to nothing in size.
    std::string log;
    std::mt19937 random(11);
    // Log-like lines with random numbers, repeated until the text covers at least six pieces.
    while (log.size() < 6 * kDeflatePieceBytes) {
        log += "2026-12-09 10:11:12,345 [" + std::to_string(random() % 64) + "] INFO  SipStack - call "
            + std::to_string(random() % 1000000) + " state " + std::to_string(random() % 16) + "\r\n";
    }
    std::vector<std::uint32_t> sizes;
    for (unsigned threads : {1u, 2u}) {
        setDeflateThreads(threads);
        // The difference between the written ends before and after an add is the entry's size,
        // headers included.
        const std::uint32_t before = archive_.writtenEndForTesting();
        static_cast<void>(archive_.addMemoryToArchive(log.data(), static_cast<std::uint32_t>(log.size()),
            L"log" + std::to_wstring(threads) + L".txt", L""));
        sizes.push_back(archive_.writtenEndForTesting() - before);
    }
    // Two threads may cost at most half a percent over one: if one thread wrote 2,000,000 bytes,
    // two may write 2,010,000.
    EXPECT_LE(sizes[1], sizes[0] + sizes[0] / 200) << sizes[0] << " " << sizes[1];
    // And within half a percent of zlib's one stream at the default level (the entry's size also
    // holds its headers, which are less than the slack).
    z_stream stream = {};
    ASSERT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives room for the whole output, so one Z_FINISH call must end the stream.
    std::vector<unsigned char> out(deflateBound(&stream, static_cast<uLong>(log.size())));
    stream.next_in = reinterpret_cast<unsigned char*>(log.data());
    stream.avail_in = static_cast<uInt>(log.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    const uLong oneStream = stream.total_out;
    deflateEnd(&stream);
    for (const std::uint32_t size : sizes) {
        // The slack is half a percent plus 100 bytes for the entry's headers.
        EXPECT_LE(size, oneStream + oneStream / 200 + 100) << size << " against " << oneStream;
    }
    EXPECT_EQ(finishAndRead().size(), 2u);
}

// A read that fails part-way through a file (the test hook makes it fail at an offset, as a bad
// sector would) leaves no entry behind: neither the bytes before the failure nor a name.
TEST_F(ArchiveWriter, AFileWhoseReadFailsPartWayLeavesNoEntry)
{
    struct Case {
        const char* what;
        std::string bytes;
        const wchar_t* failsAt;
    };
    // The failing offset is passed as text: 2097152 is 2 MiB and 0 fails the first read. The noise
    // case would otherwise go in stored.
    const std::vector<Case> cases = {
        {"deflated, failing after 2 MiB", std::string(3355000, 'v'), L"2097152"},
        {"stored, failing after 2 MiB", noiseBytes(3355000, 5), L"2097152"},
        {"short, failing at its first read", std::string(244000, 's'), L"0"},
    };
    const std::wstring before = file(L"before.txt", "before");
    const std::wstring after = file(L"after.txt", "after");
    // The failing read is tied to a file name. before.txt, added while the variable is set, still
    // goes in.
    SetEnvironmentVariableW(L"VOSSEL_PRT_TEST_FAILING_READ", L"vossel.log");
    std::vector<std::wstring> paths;
    static_cast<void>(archive_.addFileToArchive(before));
    for (const Case& c : cases) {
        SetEnvironmentVariableW(L"VOSSEL_PRT_TEST_FAILING_READ_AT", c.failsAt);
        // Every failing file has the same name, so each case gets a folder of its own.
        const std::wstring folder = temp_.path() + std::wstring(c.failsAt) + std::to_wstring(paths.size()) + L"\\";
        CreateDirectoryW(folder.c_str(), nullptr);
        paths.push_back(folder + L"vossel.log");
        ASSERT_TRUE(writeFileBytes(paths.back(), c.bytes));
        const ZipEntryResult result = archive_.addFileToArchive(paths.back());
        // Each case fails with ReadFailed, whether its bytes would have gone in deflated or
        // stored.
        EXPECT_EQ(result.outcome, ZipEntryOutcome::ReadFailed) << c.what;
    }
    // Both variables are cleared, so after.txt and later tests read normally.
    SetEnvironmentVariableW(L"VOSSEL_PRT_TEST_FAILING_READ", nullptr);
    SetEnvironmentVariableW(L"VOSSEL_PRT_TEST_FAILING_READ_AT", nullptr);
    EXPECT_TRUE(archive_.addFileToArchive(after).added());

    const auto entries = finishAndRead();
    ASSERT_EQ(entryNames(entries), (std::vector<std::string>{"before.txt", "after.txt"}));
    EXPECT_EQ(entries[1].bytes, "after");
    const Messages lines = newLogLines();
    for (const auto& path : paths) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed to read from " + narrow(path)), lines.end()) << narrow(path);
    }
}

// A stream capped far below what one entry needs: that entry is left out, the rest stays whole.
class ArchiveWriterOutOfRoom : public ::testing::Test {
protected:
    // A 24 MiB cap for every stream in these tests, removed again in TearDown.
    void SetUp() override { CDataStream::limitReservation(24 * 1024 * 1024); }
    void TearDown() override { CDataStream::limitReservation(0); }
    ScopedTempFolder temp_;
};

TEST_F(ArchiveWriterOutOfRoom, AnEntryThatDoesNotFitIsLeftOutWithOneLogLine)
{
    // 30 MiB of noise goes in stored and needs more than the 24 MiB cap, so it is left out both
    // from the file and from memory.
    std::string noise(30 * 1024 * 1024, '\0');
    std::mt19937 random(3);
    for (auto& c : noise) {
        c = static_cast<char>(random());
    }
    const std::wstring first = temp_.path() + L"first.txt";
    const std::wstring dump = temp_.path() + L"fulldump.dmp";
    const std::wstring last = temp_.path() + L"last.txt";
    ASSERT_TRUE(writeFileBytes(first, "first entry"));
    ASSERT_TRUE(writeFileBytes(dump, noise));
    ASSERT_TRUE(writeFileBytes(last, std::string(100000, 'l')));
    const size_t linesBefore = readLogMessages(getLogFilePath()).size();

    CZipArchive archive;
    ASSERT_TRUE(archive.beginArchive());
    static_cast<void>(archive.addFileToArchive(first));
    static_cast<void>(archive.addFileToArchive(dump));
    static_cast<void>(archive.addMemoryToArchive(noise.data(), static_cast<std::uint32_t>(noise.size()), L"copy.bin", L""));
    static_cast<void>(archive.addFileToArchive(last));
    archive.finishArchive();
    const std::wstring path = temp_.path() + L"report.zip";
    // Saving succeeds although two entries were left out.
    ASSERT_TRUE(archive.writeArchiveFile(path));

    const auto entries = readZipArchive(path);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entryNames(*entries), (std::vector<std::string>{"first.txt", "last.txt"}));
    EXPECT_EQ((*entries)[0].bytes, "first entry");
    EXPECT_EQ((*entries)[1].bytes, std::string(100000, 'l'));
    const auto all = readLogMessages(getLogFilePath());
    const auto narrowPath = [](const std::wstring& text) { return std::string(text.begin(), text.end()); };
    // Each entry left out logs its Adding line followed by a Not enough memory line, while the
    // others log Adding only.
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(linesBefore), all.end()),
        (std::vector<std::string>{"Adding " + narrowPath(first) + " to zip stream.",
            "Adding " + narrowPath(dump) + " to zip stream.",
            "Not enough memory to add " + narrowPath(dump) + " to the zip stream.",
            "Adding copy.bin from memory to zip stream.", "Not enough memory to add copy.bin to the zip stream.",
            "Adding " + narrowPath(last) + " to zip stream."}));
}

// Room kept for an entry still to come (the manifest) is room no entry before it may take: one that
// would is left out as one that does not fit, and the entry the room was kept for goes in.
TEST_F(ArchiveWriterOutOfRoom, RoomKeptForALaterEntryStaysFree)
{
    const std::string noise = noiseBytes(18 * 1024 * 1024, 7);
    // Adds the first size bytes of noise and returns only the outcome.
    const auto add = [](CZipArchive& archive, const std::string& bytes, std::size_t size, const wchar_t* name) {
        return archive.addMemoryToArchive(bytes.data(), static_cast<std::uint32_t>(size), name, L"").outcome;
    };
    constexpr std::size_t kMiB = 1024 * 1024;
    CZipArchive archive;
    ASSERT_TRUE(archive.beginArchive());
    // Keeps 3 MiB of the 24 MiB cap for last.bin until releaseKeptRoom.
    archive.keepRoomForEntry("last.bin", 3 * kMiB);
    EXPECT_EQ(add(archive, noise, 18 * kMiB, L"first.bin"), ZipEntryOutcome::Added);
    // 18 + 4 MiB would fit in the 24 MiB; with the 3 MiB kept it does not.
    EXPECT_EQ(add(archive, noise, 4 * kMiB, L"second.bin"), ZipEntryOutcome::NoRoom);
    // 1024 bytes still fit beside the kept room.
    EXPECT_EQ(add(archive, noise, 1024, L"small.bin"), ZipEntryOutcome::Added);
    // Once released, the kept room goes to the entry it was kept for.
    archive.releaseKeptRoom();
    EXPECT_EQ(add(archive, noise, 3 * kMiB, L"last.bin"), ZipEntryOutcome::Added);
    archive.finishArchive();
    const std::wstring path = temp_.path() + L"report.zip";
    ASSERT_TRUE(archive.writeArchiveFile(path));
    const auto entries = readZipArchive(path);
    ASSERT_TRUE(entries.has_value());
    // second.bin is left out, and the rest stay in the order added.
    EXPECT_EQ(entryNames(*entries), (std::vector<std::string>{"first.bin", "small.bin", "last.bin"}));
}

} // namespace

} // namespace prt
