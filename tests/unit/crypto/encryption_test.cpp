/*
 * Checks the report encryption end to end: publicKeyEncryptToFile writes a .enc and .esk pair from
 * a base64 certificate, zipOf packs such files into an archive with the tool's own writer, and
 * decryptReport or the VosselPRTDecrypt program opens it again with the matching PEM private key.
 * Two test certificates are built once for the suite and shared by every test through static
 * pointers. The tests cover a round trip that gives new output each time, certificates that must
 * produce no files, damaged archives and wrong keys, the saved report of an encrypting run, and
 * the base64 form certificates take in the settings.
 */
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/zip_archive.h"
#include "settings/certificate_base64.h"
#include "crypto/report_saving.h"
#include "decrypt/report_decryption.h"
#include "platform/lumocoreutils/encryption_utils.h"
#include "platform/lumocoreutils/text.h"
#include "settings/ap_report_ini.h"
#include "support/scoped_temp_folder.h"
#include "support/test_certificate.h"
#include "support/test_files.h"
#include "support/tool_runner.h"
#include "support/zip_reader.h"

namespace prt {

namespace {

using LumoCoreUtils::EncryptionUtils;

// Turns DER certificate bytes into the base64 text that publicKeyEncryptToFile and the encryption
// settings take.
std::string base64Of(const std::string& der)
{
    return encodeCertificateBase64(reinterpret_cast<const unsigned char*>(der.data()), static_cast<unsigned long>(der.size()));
}

// Settings as a run with encryption on would have them, with the certificate it found.
class EncryptionOn : public CApReportIni {
public:
    // Only the two encryption values are set; everything else keeps the defaults of CApReportIni.
    explicit EncryptionOn(const std::string& certificate)
    {
        values().prtEncryptionEnabled = true;
        values().encryptionCertificate = certificate;
    }
};

// An archive written by the tool's own writer from named byte blocks.
std::string zipOf(const std::vector<std::pair<std::wstring, std::string>>& entries)
{
    CZipArchive archive;
    EXPECT_TRUE(archive.beginArchive());
    for (const auto& [name, bytes] : entries) {
        static_cast<void>(archive.addMemoryToArchive(bytes.data(), static_cast<std::uint32_t>(bytes.size()), name, L""));
    }
    // Finishing writes the end of the archive; only after it does data() hold a readable zip,
    // which the returned string takes byte for byte.
    archive.finishArchive();
    return std::string(reinterpret_cast<const char*>(archive.data().buffer()), archive.data().length());
}

class Encryption : public ::testing::Test {
protected:
    // Both certificates are made once for the whole suite, so every test shares the same key
    // pairs; other_ serves only as a key that does not match.
    static void SetUpTestSuite()
    {
        certificate_ = new TestCertificate(makeTestCertificate("Vossel PRT Unit Encryption"));
        other_ = new TestCertificate(makeTestCertificate("Vossel PRT Unit Other"));
    }
    static void TearDownTestSuite()
    {
        delete certificate_;
        delete other_;
    }

    // Encrypts data to base.enc and base.esk with certificate_, then packs the two files into an
    // archive whose entry names share the stem Vossel-Win-test.zip, which decryptReport gives back
    // as the report name. A file that could not be read becomes an empty entry through value_or.
    std::string sealedPair(const std::string& data, const std::wstring& base)
    {
        EXPECT_TRUE(EncryptionUtils::publicKeyEncryptToFile(base64Of(certificate_->der), LumoCoreUtils::toString(base), data));
        return zipOf({{L"Vossel-Win-test.zip.enc", readFileBytes(base + L".enc").value_or("")},
            {L"Vossel-Win-test.zip.esk", readFileBytes(base + L".esk").value_or("")}});
    }

    static TestCertificate* certificate_;
    static TestCertificate* other_;
    ScopedTempFolder temp_;
};
// Null until SetUpTestSuite runs; the tests use them only between suite set-up and tear-down.
TestCertificate* Encryption::certificate_ = nullptr;
TestCertificate* Encryption::other_ = nullptr;

TEST_F(Encryption, RoundTripsAndUsesAFreshKeyAndNonceEachTime)
{
    // The companion takes decrypted bytes only when they form a zip archive.
    const std::string data = zipOf({{L"PRT.txt", std::string(1000, '\0') + "report bytes"}});
    // The first pair stays in the temporary folder so it can be compared with the second below.
    const std::string first = sealedPair(data, temp_.path() + L"first");
    const DecryptedReport opened = decryptReport(first, certificate_->privateKeyPem);
    ASSERT_TRUE(opened.ok) << opened.why;
    EXPECT_EQ(opened.plainZip, data);
    EXPECT_EQ(opened.name, "Vossel-Win-test.zip");

    // Same data, second pair: the encrypted bytes and the key file must both differ from the
    // first, which shows a new key and nonce each time.
    sealedPair(data, temp_.path() + L"second");
    EXPECT_NE(readFileBytes(temp_.path() + L"first.enc"), readFileBytes(temp_.path() + L"second.enc"));
    EXPECT_NE(readFileBytes(temp_.path() + L"first.esk"), readFileBytes(temp_.path() + L"second.esk"));
    // The .enc file must be exactly 28 bytes (12 + 16) longer than the plaintext: for an archive
    // of N bytes it holds N + 28 bytes, and no other growth is allowed.
    EXPECT_EQ(readFileBytes(temp_.path() + L"first.enc").value_or("").size(), 12 + data.size() + 16);
}

TEST_F(Encryption, CertificatesWithoutAnRsaKeyWriteNothing)
{
    // The false argument makes a certificate that the test treats as holding no RSA key.
    const TestCertificate elliptic = makeTestCertificate("Vossel PRT Unit Elliptic", false);
    // Four inputs that must all fail: text that is not base64, four base64 characters too short
    // for a certificate, a certificate without an RSA key, and an empty string; each round neither
    // output file may appear.
    for (const std::string& certificate : {std::string("not base64!"), std::string("QUJD"), base64Of(elliptic.der), std::string()}) {
        const std::wstring base = temp_.path() + L"report";
        EXPECT_FALSE(EncryptionUtils::publicKeyEncryptToFile(certificate, LumoCoreUtils::toString(base), "data"));
        EXPECT_FALSE(fileExists(base + L".enc"));
        EXPECT_FALSE(fileExists(base + L".esk"));
    }
}

TEST_F(Encryption, DamagedReportsAndWrongKeysAreRefused)
{
    const std::string data = "plain report";
    // One good sealed archive and its two raw files are the material every damaged case below is
    // built from.
    const std::string sealed = sealedPair(data, temp_.path() + L"good");
    const std::string enc = readFileBytes(temp_.path() + L"good.enc").value_or("");
    const std::string esk = readFileBytes(temp_.path() + L"good.esk").value_or("");
    std::string flipped = enc;
    // Flips one bit of byte 14; the length and the archive stay intact, so only the integrity
    // check can catch it.
    flipped[14] ^= 1;

    struct Case {
        const char* what;
        std::string report;
        std::string key;
    };
    // Every case must be refused with a non-empty reason and no plaintext: a key that does not
    // match, text that is no key, the data cut to 20 bytes or short by its last byte, one flipped
    // bit, a missing .esk entry, entries whose stems differ, and input that is no archive.
    const std::vector<Case> cases = {
        {"wrong key", sealed, other_->privateKeyPem},
        {"no key", sealed, "not a key"},
        {"truncated data", zipOf({{L"r.zip.enc", enc.substr(0, 20)}, {L"r.zip.esk", esk}}), certificate_->privateKeyPem},
        {"data cut short", zipOf({{L"r.zip.enc", enc.substr(0, enc.size() - 1)}, {L"r.zip.esk", esk}}), certificate_->privateKeyPem},
        {"changed data", zipOf({{L"r.zip.enc", flipped}, {L"r.zip.esk", esk}}), certificate_->privateKeyPem},
        {"missing key entry", zipOf({{L"r.zip.enc", enc}}), certificate_->privateKeyPem},
        {"names that differ", zipOf({{L"a.zip.enc", enc}, {L"b.zip.esk", esk}}), certificate_->privateKeyPem},
        {"not a zip", "just text", certificate_->privateKeyPem},
    };
    for (const auto& c : cases) {
        const DecryptedReport result = decryptReport(c.report, c.key);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_FALSE(result.why.empty()) << c.what;
        EXPECT_TRUE(result.plainZip.empty()) << c.what;
    }
}

TEST_F(Encryption, SavedReportDecryptsToThePlainArchiveByteForByte)
{
    // Encryption is on with certificate_, so saveReportArchive must write only the encrypted form.
    const EncryptionOn settings(base64Of(certificate_->der));
    CZipArchive archive;
    EXPECT_TRUE(archive.beginArchive());
    // 3 MiB of one byte makes a large entry, so the round trip covers more than a small buffer.
    const std::string dump(3 * 1024 * 1024, 'd');
    static_cast<void>(archive.addMemoryToArchive(dump.data(), static_cast<std::uint32_t>(dump.size()), L"fulldump.dmp", L""));
    static_cast<void>(archive.addMemoryToArchive("ini", 3, L"VosselPRT.ini", L""));
    archive.finishArchive();
    const std::string plain(reinterpret_cast<const char*>(archive.data().buffer()), archive.data().length());

    const SavedReport report = saveReportArchive(archive, L"Vossel-Win-0-20240131_235959-Windows.zip", settings);
    EXPECT_TRUE(report.saved);
    const std::wstring saved = report.path;
    ASSERT_FALSE(saved.empty());
    // The file name after the last backslash; with no backslash find_last_of gives npos, and npos
    // + 1 wraps to 0, so the whole path is taken.
    const std::wstring name = saved.substr(saved.find_last_of(L'\\') + 1);
    // The .enc and .esk files are only intermediate: neither may remain beside the saved report,
    // which holds them as its two entries.
    EXPECT_FALSE(fileExists(saved + L".enc"));
    EXPECT_FALSE(fileExists(saved + L".esk"));
    const auto entries = readZipArchive(saved);
    ASSERT_TRUE(entries.has_value());
    // Narrowing by truncating each wide character keeps only ASCII names intact.
    const std::string narrowName(name.begin(), name.end());
    EXPECT_EQ(entryNames(*entries), (std::vector<std::string>{narrowName + ".enc", narrowName + ".esk"}));

    // The companion program, as support staff run it.
    ASSERT_TRUE(writeFileBytes(temp_.path() + L"key.pem", certificate_->privateKeyPem));
    const std::wstring output = temp_.path() + L"opened.zip";
    // Arguments are the report, the private key file and the output path, each quoted for spaces;
    // exit code 0 within 60 seconds means success, and the output must equal the plain archive
    // byte for byte.
    EXPECT_EQ(runProgram(testBinaryFolder() + L"VosselPRTDecrypt.exe",
                  L"\"" + saved + L"\" \"" + temp_.path() + L"key.pem\" \"" + output + L"\"", {}, 60000),
        0u);
    EXPECT_TRUE(readFileBytes(output) == plain);

    // A wrong key: a clear message, a failing exit and nothing written.
    ASSERT_TRUE(writeFileBytes(temp_.path() + L"other.pem", other_->privateKeyPem));
    const std::wstring refused = temp_.path() + L"refused.zip";
    const std::wstring messages = temp_.path() + L"messages.txt";
    // startProgram captures the program's messages in a file; wait gives the exit code after at
    // most 60 seconds.
    const auto exitCode = startProgram(testBinaryFolder() + L"VosselPRTDecrypt.exe",
        L"\"" + saved + L"\" \"" + temp_.path() + L"other.pem\" \"" + refused + L"\"", {}, messages).wait(60000);
    EXPECT_EQ(exitCode, 1u);
    EXPECT_NE(readFileBytes(messages).value_or("").find("private key does not open this report"), std::string::npos);
    EXPECT_FALSE(fileExists(refused));
    // No half-written output with a .partial suffix may remain either.
    EXPECT_FALSE(fileExists(refused + L".partial"));
    // The saved report lies where saveReportArchive put it, so it is removed here by hand.
    DeleteFileW(saved.c_str());
}

TEST(CertificateText, IsBase64WithoutLineBreaks)
{
    // 200 bytes make 67 groups of three, the last one short, so 268 characters: a multiple of four
    // once padded.
    const std::string bytes(200, '\xAB');
    const std::string text = encodeCertificateBase64(reinterpret_cast<const unsigned char*>(bytes.data()), 200);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    // Five bytes leave the last group one byte short, so one '=' pads the end.
    EXPECT_EQ(encodeCertificateBase64(reinterpret_cast<const unsigned char*>("hello"), 5), "aGVsbG8=");
}

} // namespace

} // namespace prt
