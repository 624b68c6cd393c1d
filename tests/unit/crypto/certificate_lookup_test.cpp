/*
 * Tests how CApReportIni::findCertificate picks an encryption certificate from a named system
 * store by subject text, using test certificates added to the store during each test. A match
 * stores the certificate's DER bytes as Base64 text in encryptionCertificate, and decodeBase64
 * turns that back for comparison. forgetCertificate clears the stored value so a following lookup
 * is judged on its own. Skips and warnings go to the diagnostic log, and the tests count its lines
 * before a lookup to see only what that lookup wrote.
 */
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diagnostic_log.h"
#include "settings/ap_report_ini.h"
#include "support/test_certificate.h"
#include "support/test_files.h"

namespace prt {

namespace {

std::string decodeBase64(const std::string& text)
{
    DWORD size = 0;
    // First call with a null buffer only learns the size needed.
    CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr);
    std::string bytes(size, '\0');
    CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64, reinterpret_cast<BYTE*>(bytes.data()), &size, nullptr, nullptr);
    // The second call sets size to the bytes actually written, which can be fewer, so the string
    // is trimmed to it.
    bytes.resize(size);
    return bytes;
}

// Settings whose found certificate a test can forget, to see what the next lookup finds.
class LookupUnderTest : public CApReportIni {
public:
    // Clears the stored value through values(), so a later failed lookup can be seen to leave it
    // empty.
    void forgetCertificate() { values().encryptionCertificate.clear(); }
};

TEST(CertificateLookup, SubjectMatchesWithoutRegardToCaseAndGivesTheEncodedCertificate)
{
    const TestCertificate certificate = makeTestCertificate("Vossel PRT Lookup Alpha");
    ScopedStoreCertificate inRoot(L"Root", certificate.der);

    LookupUnderTest settings;
    // The subject text differs in case from the certificate's name.
    ASSERT_TRUE(settings.findCertificate(L"Root", "vossel prt LOOKUP alpha"));
    const std::string text = settings.encryptionCertificate();
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    // No line breaks and a length that is a multiple of 4: one unbroken, padded Base64 string.
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_TRUE(decodeBase64(text) == certificate.der);

    settings.forgetCertificate();
    // A certificate placed in Root is not found in Trust.
    EXPECT_FALSE(settings.findCertificate(L"Trust", "Vossel PRT Lookup Alpha"));
    EXPECT_FALSE(settings.findCertificate(L"Root", "Vossel PRT Lookup Nobody"));
    // After the failed lookups, the value stays empty.
    EXPECT_EQ(settings.encryptionCertificate(), "");
}

TEST(CertificateLookup, FirstMatchInStoreOrderWins)
{
    const TestCertificate one = makeTestCertificate("Vossel PRT Shared One");
    const TestCertificate two = makeTestCertificate("Vossel PRT Shared Two");
    ScopedStoreCertificate first(L"Trust", one.der);
    ScopedStoreCertificate second(L"Trust", two.der);
    // firstInStoreOrder says which of the two the store lists first, since the order of adding
    // does not settle it. The lookup must return that one.
    const std::string expected = firstInStoreOrder(L"Trust", {one.der, two.der});
    ASSERT_FALSE(expected.empty());

    LookupUnderTest settings;
    // The text only has to appear within the subject, ignoring case: "prt shared" fits both names.
    ASSERT_TRUE(settings.findCertificate(L"Trust", "prt shared"));
    EXPECT_TRUE(decodeBase64(settings.encryptionCertificate()) == expected);
    settings.forgetCertificate();
}

TEST(CertificateLookup, NonAsciiSubjectIsFoundInTrust)
{
    const std::string name = "Z\xc3\xbcrich Support Desk Unit";
    const TestCertificate certificate = makeTestCertificate(name);
    ScopedStoreCertificate inTrust(L"Trust", certificate.der);

    LookupUnderTest settings;
    // Placed only in Trust, so Root finds nothing.
    EXPECT_FALSE(settings.findCertificate(L"Root", name));
    ASSERT_TRUE(settings.findCertificate(L"Trust", name));
    EXPECT_TRUE(decodeBase64(settings.encryptionCertificate()) == certificate.der);
    settings.forgetCertificate();
    // Without regard to case (Wine folds the case of ASCII letters only).
    ASSERT_TRUE(settings.findCertificate(L"Trust", "z\xc3\xbcRICH support DESK"));
    EXPECT_TRUE(decodeBase64(settings.encryptionCertificate()) == certificate.der);
    settings.forgetCertificate();
}

TEST(CertificateLookup, AMatchWithoutAnRsaKeyIsSkippedForTheNextOne)
{
    const std::string name = "Vossel PRT Unit Pair";
    const TestCertificate rsa = makeTestCertificate(name + " RSA");
    ScopedStoreCertificate rsaInTrust(L"Trust", rsa.der);
    // Put before the RSA certificate in the store, so it is the first match the lookup meets.
    const auto ecInTrust = addEllipticCertificateBefore(L"Trust", name + " EC", rsa.der);
    ASSERT_NE(ecInTrust, nullptr);
    // Lines counted before the lookup, so only the lines it adds are compared.
    const size_t linesBefore = readLogMessages(getLogFilePath()).size();

    LookupUnderTest settings;
    ASSERT_TRUE(settings.findCertificate(L"Trust", name));
    EXPECT_TRUE(decodeBase64(settings.encryptionCertificate()) == rsa.der);
    settings.forgetCertificate();
    const auto lines = readLogMessages(getLogFilePath());
    // Exactly one line is added: the skip notice naming the EC certificate.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(linesBefore), lines.end()),
        std::vector<std::string>{"Skipping certificate without an RSA key: " + name + " EC"});

    // Only EC matches: nothing is found.
    EXPECT_FALSE(settings.findCertificate(L"Trust", name + " EC"));
    // The EC-only search fails and leaves the value empty.
    EXPECT_EQ(settings.encryptionCertificate(), "");
}

TEST(CertificateLookup, ExpiredOrShortKeysAreUsedWithAWarning)
{
    struct Case {
        std::string name;
        TestCertificateOptions options;
        std::string warning;
    };
    TestCertificateOptions expired;
    expired.expired = true;
    TestCertificateOptions shortKey;
    shortKey.rsaBits = 1024;
    // Expired and 1024-bit certificates are still returned, each with one warning line. The sound
    // certificate adds no line at all.
    const std::vector<Case> cases = {
        {"Vossel PRT Unit Expired", expired, "Warning: the certificate Vossel PRT Unit Expired has expired"},
        {"Vossel PRT Unit Short Key", shortKey, "Warning: the certificate Vossel PRT Unit Short Key has a key of only 1024 bits"},
        {"Vossel PRT Unit Sound", TestCertificateOptions{}, ""},
    };
    for (const auto& c : cases) {
        const TestCertificate certificate = makeTestCertificate(c.name, c.options);
        // Each case gets its own certificate in Root under its own subject.
        ScopedStoreCertificate inRoot(L"Root", certificate.der);
        const size_t linesBefore = readLogMessages(getLogFilePath()).size();
        LookupUnderTest settings;
        ASSERT_TRUE(settings.findCertificate(L"Root", c.name)) << c.name;
        EXPECT_TRUE(decodeBase64(settings.encryptionCertificate()) == certificate.der) << c.name;
        settings.forgetCertificate();
        const auto lines = readLogMessages(getLogFilePath());
        const std::vector<std::string> added(lines.begin() + static_cast<long>(linesBefore), lines.end());
        EXPECT_EQ(added, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning}) << c.name;
    }
}

} // namespace

} // namespace prt
