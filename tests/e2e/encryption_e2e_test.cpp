/*
 * End-to-end checks of report encryption. Each test writes a settings file that names a
 * certificate, runs the tool through the shared fixture, then reads the log, the output archive
 * and the temporary folder. A successful run must give an archive with exactly one .enc entry and
 * one .esk entry. Given the matching private key, the companion decryption program turns that
 * archive back into the plain report. One certificate is made when the suite starts and freed when
 * it ends; other tests make their own certificates, name none, or build a temporary folder too
 * deep for the report's file names.
 */
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <regex>
#include <string>
#include <vector>

#include "platform/lumocoreutils/text.h"
#include "support/test_certificate.h"
#include "support/zip_reader.h"
#include "tool_run_fixture.h"

namespace prt {

namespace {

using Messages = std::vector<std::string>;

// Fixture that holds the suite-wide certificate and adds helpers to write an encryption settings
// file and to list what a run left in the temporary folder.
class EncryptedReport : public ToolRunTest {
protected:
    // The certificate stays on the heap from suite start to suite end, so each test in the suite
    // sees the same key pair; TearDownTestSuite deletes it.
    static void SetUpTestSuite() { certificate_ = new TestCertificate(makeTestCertificate("Vossel PRT E2E Support")); }
    static void TearDownTestSuite() { delete certificate_; }

    void writeEncryptionIni(const std::string& certificateName)
    {
        // Turns encryption on, names the certificate, and adds an AdditionalPrtPaths section whose
        // one folder the test never creates.
        writeIni("[Config]\r\nEnablePRTEncryption=1\r\nPrtCertificateName=" + certificateName
            + "\r\n[AdditionalPrtPaths]\r\nNone=C:\\nowhere\r\n");
    }

    // Returns bare file names, without their folder, that match a wildcard in the temporary
    // folder; a search that finds nothing gives an empty list, which the tests read as nothing
    // left behind.
    std::vector<std::wstring> filesInTemp(const std::wstring& pattern) const
    {
        std::vector<std::wstring> found;
        WIN32_FIND_DATAW data = {};
        HANDLE find = FindFirstFileW((temp() + pattern).c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                found.push_back(data.cFileName);
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        return found;
    }

    static TestCertificate* certificate_;
};
// Null until SetUpTestSuite runs.
TestCertificate* EncryptedReport::certificate_ = nullptr;

TEST_F(EncryptedReport, IsFoundInRootOrTrustAndOpensWithTheCompanion)
{
    // One pass with the certificate in the Root store and one with it in the Trust store; the
    // lookup must succeed from either.
    for (const wchar_t* store : {L"Root", L"Trust"}) {
        ScopedStoreCertificate installed(store, certificate_->der);
        // The log is removed before each pass so that only this run's lines are checked.
        DeleteFileW((temp() + L"PRT.txt").c_str());
        // The configured name differs in case from the certificate's subject, so the lookup must
        // ignore case.
        writeEncryptionIni("vossel prt e2e SUPPORT");
        const std::wstring output = temp() + L"report.zip";
        runTool(L"/flushed /file \"" + output + L"\"");

        const Messages lines = logMessages();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Finished reading report ini"), lines.end()) << store;
        // Each failure message of the encryption path is matched by prefix, and none may appear.
        for (const char* failure : {"Failed to retrieve", "Failed to encrypt", "Failed to write", "Failed to rename"}) {
            EXPECT_FALSE(hasMessageStartingWith(lines, failure)) << store << ": " << failure;
        }

        const auto entries = readZipArchive(output);
        ASSERT_TRUE(entries.has_value()) << store;
        ASSERT_EQ(entries->size(), 2u) << store;
        // Drops the four-character extension of the first entry, so "X.zip.enc" gives "X.zip"; the
        // regex then requires the version, an 8-digit date and a 6-digit time.
        const std::string name = (*entries)[0].name.substr(0, (*entries)[0].name.size() - 4);
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(Vossel-Win-1\.0\.0\.1-\d{8}_\d{6}-[^ ]*\.zip)"))) << name;
        // The two entries share that inner name and come in this order: .enc, then .esk.
        EXPECT_EQ(entryNames(*entries), (std::vector<std::string>{name + ".enc", name + ".esk"}));
        // The encrypted, key and unencrypted working files must all be gone from the temporary
        // folder.
        EXPECT_TRUE(filesInTemp(L"*.enc").empty());
        EXPECT_TRUE(filesInTemp(L"*.esk").empty());
        EXPECT_TRUE(filesInTemp(L"Vossel-Win-*").empty());

        ASSERT_TRUE(writeFileBytes(temp() + L"key.pem", certificate_->privateKeyPem));
        const std::wstring opened = temp() + L"opened.zip";
        // The companion program takes the archive, the PEM private key and an output path, and
        // must exit with 0 within the 60000 limit it is given.
        EXPECT_EQ(runProgram(testBinaryFolder() + L"VosselPRTDecrypt.exe",
                      L"\"" + output + L"\" \"" + temp() + L"key.pem\" \"" + opened + L"\"", {}, 60000),
            0u);
        const auto plain = readZipArchive(opened);
        ASSERT_TRUE(plain.has_value()) << store;
        EXPECT_EQ(entryNames(*plain), (std::vector<std::string>{"VosselPRT.ini", "SystemInfo\\SystemInfo.txt", "user-comment.txt", "metadata.txt",
                                   "PRT.txt", "manifest.json"}));
        // Removes both archives so that the next pass starts without them.
        DeleteFileW(output.c_str());
        DeleteFileW(opened.c_str());
    }
}

// The client writes its settings file in UTF-16. The certificate's subject lies outside ASCII, and
// the first certificate that matches it has an EC key, which cannot be used: the next one is.
TEST_F(EncryptedReport, NonAsciiSubjectAndAnEllipticMatchBeforeTheRsaOne)
{
    // The subject is written as UTF-8 bytes and holds one non-ASCII character.
    const std::string subject = "Z\xc3\xbcrich Support Desk E2E";
    const TestCertificate rsa = makeTestCertificate(subject + " RSA");
    ScopedStoreCertificate rsaInTrust(L"Trust", rsa.der);
    // An EC certificate whose subject starts the same way is placed ahead of the RSA one, so the
    // tool meets it first and must skip it.
    const auto ecInTrust = addEllipticCertificateBefore(L"Trust", subject + " EC", rsa.der);
    ASSERT_NE(ecInTrust, nullptr);

    const std::wstring ini = LumoCoreUtils::toWideString("[Config]\r\nEnablePRTEncryption=1\r\nPrtCertificateName="
        + subject + "\r\n[AdditionalPrtPaths]\r\nNone=C:\\nowhere\r\n");
    // UTF-16LE with a byte-order mark: FF FE, then each character's low byte and high byte, so 'A'
    // (0x41) becomes 41 00.
    std::string bytes = "\xFF\xFE";
    for (const wchar_t c : ini) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    writeIni(bytes);
    const std::wstring output = temp() + L"report.zip";
    runTool(L"/flushed /file \"" + output + L"\"");

    const Messages lines = logMessages();
    // The log holds one byte per character.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Skipping certificate without an RSA key: Z\xfcrich Support Desk E2E EC"),
        lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Finished reading report ini"), lines.end());
    const auto entries = readZipArchive(output);
    ASSERT_TRUE(entries.has_value());
    // Two entries means the RSA certificate was found and used.
    ASSERT_EQ(entries->size(), 2u);

    ASSERT_TRUE(writeFileBytes(temp() + L"key.pem", rsa.privateKeyPem));
    const std::wstring opened = temp() + L"opened.zip";
    EXPECT_EQ(runProgram(testBinaryFolder() + L"VosselPRTDecrypt.exe",
                  L"\"" + output + L"\" \"" + temp() + L"key.pem\" \"" + opened + L"\"", {}, 60000),
        0u);
    const auto plain = readZipArchive(opened);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(entryNames(*plain), (std::vector<std::string>{"VosselPRT.ini", "SystemInfo\\SystemInfo.txt",
                                  "user-comment.txt", "metadata.txt", "PRT.txt", "manifest.json"}));
}

TEST_F(EncryptedReport, WithoutACertificateNothingReachesTheOutput)
{
    // Each case pairs a configured name with the log line its failed lookup should produce: one
    // name that no store holds, and one empty name.
    struct Case {
        std::string name;
        std::string lookupLine;
    };
    const std::vector<Case> cases = {
        {"Vossel PRT Nobody Has This", "Read certificate Trust store failed"},
        {"", "No certificate name provided by config"},
    };
    for (const auto& c : cases) {
        DeleteFileW((temp() + L"PRT.txt").c_str());
        writeEncryptionIni(c.name);
        const std::wstring output = temp() + L"report.zip";
        runTool(L"/flushed /file \"" + output + L"\"");

        const Messages lines = logMessages();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.lookupLine), lines.end()) << c.name;
        // Reading the settings never finishes, yet the run goes on to a rename that fails, and
        // neither the output nor any working file is left.
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "Finished reading report ini"), lines.end()) << c.name;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed to retrieve the certificate for encryption"), lines.end());
        EXPECT_TRUE(hasMessageStartingWith(lines, "Failed to rename file from ")) << c.name;
        EXPECT_FALSE(fileExists(output)) << c.name;
        EXPECT_TRUE(filesInTemp(L"Vossel-Win-*").empty()) << c.name;
        EXPECT_TRUE(filesInTemp(L"*.enc").empty()) << c.name;
    }
}

TEST_F(EncryptedReport, TemporaryFolderTooLongForTheReportNameMakesNoReport)
{
    // The deepest folder that still holds the working files: its longest, "SystemInfo-systeminfo.txt",
    // ends at the last character MAX_PATH allows. Every archive file name of a report is longer than
    // that one (more than 30 characters), so with it the path passes 260. The length is made exact,
    // whatever the length of the test's own folder (its name holds the process id).
    const std::size_t deepest = MAX_PATH - 1 - std::wcslen(L"SystemInfo-systeminfo.txt");
    std::wstring deep = temp();
    // At least two characters must stay free to add one folder level.
    ASSERT_LT(deep.size() + 2, deepest);
    // Each pass adds step-1 'n's and a backslash. For example, with 31 characters left, step 30
    // would leave 1, so it drops to 29; the 2 that remain become "n\".
    while (deep.size() < deepest) {
        std::size_t step = std::min<std::size_t>(deepest - deep.size(), 30);
        if (deepest - deep.size() - step == 1) {
            --step; // a name and its backslash take two characters at the least
        }
        deep += std::wstring(step - 1, L'n') + L"\\";
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    }
    ASSERT_EQ(deep.size(), deepest);
    // A minimal settings file in the deep folder, where this run reads its settings and writes its
    // log.
    ASSERT_TRUE(writeFileBytes(deep + L"VosselPRT.ini", "[Config]\r\n"));
    const std::wstring output = temp() + L"report.zip";
    const auto exitCode = prt::runTool(L"/flushed /file \"" + output + L"\"", deep);
    ASSERT_TRUE(exitCode.has_value());
    // The run still exits with 0 although it makes no report.
    EXPECT_EQ(*exitCode, 0u);

    const Messages lines = readLogMessages(deep + L"PRT.txt");
    EXPECT_TRUE(hasMessageStartingWith(lines, "Temporary report path too long: "));
    // Known before anything was collected or dumped.
    EXPECT_FALSE(hasMessageStartingWith(lines, "Adding "));
    EXPECT_FALSE(hasMessageStartingWith(lines, "Creating dump file"));
    EXPECT_FALSE(fileExists(output));
    WIN32_FIND_DATAW data = {};
    // No working report file may exist in the deep folder.
    HANDLE find = FindFirstFileW((deep + L"Vossel-Win-*").c_str(), &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE) {
        FindClose(find);
    }
}

} // namespace

} // namespace prt
