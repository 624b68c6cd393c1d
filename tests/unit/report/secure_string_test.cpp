/*
 * Checks the path a protected crash trace takes through the code. It is written with
 * EncryptFileUtils in the Diagnostics category, read back into a qsk::SecureString, and unpacked
 * by readSecureStringContent into WipedBytes. The tests expect the bytes on disk not to hold the
 * trace, and the unpacked buffer to be the trace plus one trailing null. Empty content should
 * unpack to a lone null, and reading a missing or unprotected file should fail. A FreedMemoryWatch
 * around the read-and-widen steps checks that neither the narrow nor the wide form of the trace
 * reaches freed heap memory unwiped.
 */
#include "report/secure_string_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "freed_memory_watch.h"
#include "platform/lumocoreutils/text.h"
#include "platform/qskstorage/encrypt_file_utils.h"
#include "platform/vosselutils/text.h"
#include "support/scoped_temp_folder.h"
#include "support/test_files.h"

namespace prt {

namespace {

using qsk::storage::EncryptFileUtils;
using qsk::storage::FileCategoryType;

TEST(SecureString, StoredTraceComesBackByteForByte)
{
    ScopedTempFolder temp;
    const std::string path = LumoCoreUtils::toString(temp.path() + L"RawStackTrace.dat");
    // Three shapes of trace: a typical stack line, a 100000-byte one, and one that starts with a
    // multibyte UTF-8 sequence. Together they show that both length and non-ASCII bytes survive
    // the round trip.
    for (const std::string& trace : {std::string("0x7ffd1234 OrmelVossel.exe!CallManager::onHold+0x42\n"), std::string(100000, 'x'),
             std::string("\xc3\xa4 UTF-8 frame")}) {
        ASSERT_TRUE(EncryptFileUtils::writeDataToFile(path, trace, FileCategoryType::Diagnostics));
        // Protected on disk: the trace is not there in the clear.
        EXPECT_EQ(readFileBytes(LumoCoreUtils::toWideString(path)).value_or("").find(trace.substr(0, 10)), std::string::npos);

        qsk::SecureString secure;
        ASSERT_TRUE(EncryptFileUtils::readDataFromFile(path, secure, FileCategoryType::Diagnostics));
        // The SecureString must test true before it is dereferenced on the next line.
        ASSERT_TRUE(secure);
        const WipedBytes plain = readSecureStringContent(*secure);
        // The unpacked size is one more than the trace. For example, the 100000-character trace
        // gives 100001 bytes, the last being the null checked below.
        ASSERT_EQ(plain.bytes.size(), trace.size() + 1);
        // Only the first trace.size() bytes are compared, so the trailing null is left to its own
        // check.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.bytes.data()), trace.size()), trace);
        EXPECT_EQ(plain.bytes.back(), '\0');
    }
}

TEST(SecureString, EmptyMissingAndForeignFiles)
{
    ScopedTempFolder temp;
    const std::string path = LumoCoreUtils::toString(temp.path() + L"RawStackTrace.dat");
    // Writing empty content succeeds, and reading it back unpacks to one null byte rather than to
    // nothing.
    ASSERT_TRUE(EncryptFileUtils::writeDataToFile(path, "", FileCategoryType::Diagnostics));
    qsk::SecureString secure;
    ASSERT_TRUE(EncryptFileUtils::readDataFromFile(path, secure, FileCategoryType::Diagnostics));
    EXPECT_EQ(readSecureStringContent(*secure).bytes, std::vector<unsigned char>(1, '\0'));

    qsk::SecureString missing;
    // A path that does not exist fails the read. The same SecureString is then reused for a file
    // written in the clear with writeFileBytes, which must fail too.
    EXPECT_FALSE(EncryptFileUtils::readDataFromFile(path + ".missing", missing, FileCategoryType::Diagnostics));
    ASSERT_TRUE(writeFileBytes(temp.path() + L"plain.dat", "not protected"));
    EXPECT_FALSE(EncryptFileUtils::readDataFromFile(LumoCoreUtils::toString(temp.path() + L"plain.dat"), missing,
        FileCategoryType::Diagnostics));
}

// The trace is read, turned into wide text and let go as the crash-trace step does it: no buffer
// that held it, narrow or wide, goes back to the heap unwiped.
TEST(SecureString, NoCopyOfThePlainTraceIsFreedUnwiped)
{
    ScopedTempFolder temp;
    const std::string path = LumoCoreUtils::toString(temp.path() + L"RawStackTrace.dat");
    // The marker sits at both ends, so the watch can spot a surviving copy of either the start or
    // the end of the trace.
    const std::string marker = "TRACE-MARKER-7f3a";
    const std::string trace = marker + std::string(5000, 'x') + marker;
    ASSERT_TRUE(EncryptFileUtils::writeDataToFile(path, trace, FileCategoryType::Diagnostics));
    qsk::SecureString secure;
    ASSERT_TRUE(EncryptFileUtils::readDataFromFile(path, secure, FileCategoryType::Diagnostics));
    // The marker as it lies in the bytes of a wide string: each ASCII character followed by a zero
    // byte.
    std::string wideMarker;
    for (char c : marker) {
        wideMarker += c;
        wideMarker += '\0';
    }

    bool readBack = false;
    bool wideReadBack = false;
    {
        // The watch spans only the inner scope, so the buffers of plain and text are freed while
        // it is active. The results are kept in bools and asserted only after the watch is gone.
        FreedMemoryWatch watch(marker, wideMarker);
        {
            const WipedBytes plain = readSecureStringContent(*secure);
            readBack = plain.bytes.size() == trace.size() + 1 && std::memcmp(plain.bytes.data(), trace.data(), trace.size()) == 0;
            std::wstring text = vosselutils::toWideString(reinterpret_cast<const char*>(plain.bytes.data()));
            // The trace is plain ASCII, so widening gives one character per byte and the length
            // equals trace.size().
            wideReadBack = text.size() == trace.size() && text[0] == L'T';
            // The wide copy is wiped before it leaves scope. Without this, its freed buffer would
            // still hold wideMarker and sawPattern would report it.
            vosselutils::secureEraseString(text);
        }
        EXPECT_FALSE(watch.sawPattern());
    }
    EXPECT_TRUE(readBack);
    EXPECT_TRUE(wideReadBack);
}

} // namespace

} // namespace prt
