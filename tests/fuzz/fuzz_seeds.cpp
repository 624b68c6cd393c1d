// Writes the fuzz targets' seeds from the companion tests' own fixtures (nothing is stored in the
// repository): fuzz_seeds DIR makes DIR/<target>/ for each target, and DIR/decrypt-key.pem, the
// private key the encrypted seeds were made for.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture_encryption.h"
#include "fixture_layouts.h"
#include "fixture_report.h"
#include "minidump_builder.h"
#include "scratch_folder.h"

using namespace prt;

namespace fs = std::filesystem;

namespace {

// Makes the folder and its parents, then writes each seed under its own name. It stops at the
// first write that fails and returns false, keeping the seeds already written. The
// create_directories overload used here throws, rather than returning false, when the folder
// cannot be made.
bool writeSeeds(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& seeds)
{
    fs::create_directories(folder);
    for (const auto& [name, bytes] : seeds) {
        if (!writeBytes(folder / name, bytes)) {
            return false;
        }
    }
    return true;
}

// One-entry archive built from the same data. The central record points at the local header
// through the value addLocal returns, and repeats its CRC and sizes, so the two records agree.
std::string smallZip64()
{
    CZipAssembler zip;
    const std::string data = "2026-12-09 10:10:00,123 [  12] ERROR SipStack - one\n";
    zip.addCentral("vossel.log", zip.addLocal("vossel.log", data, 0, crcOf(data), data.size()), 0, crcOf(data),
        data.size(), data.size(), true);
    return zip.finish(true);
}

} // namespace

int main(int argc, char** argv)
{
    // Takes exactly one argument. A wrong call exits with 2, which keeps it apart from 1, the exit
    // code for a failed write.
    if (argc != 2) {
        std::fputs("usage: fuzz_seeds DIR\n", stderr);
        return 2;
    }
    const fs::path root = argv[1];
    fs::create_directories(root);
    const std::string reportName = "Vossel-Win-12.6.0.1234-20261209_115959-Windows_10_Enterprise.zip";
    const std::vector<FixtureEntry> entries = demoLikeEntries();
    const std::string report = zipBytes(demoLikeReport(reportName), root);
    // A small two-entry archive, used only as the payload sealed into the decrypt seed below.
    const std::string plain = zipBytes({{"PRT.txt", "[2026-12-09 10:59:50,001] Saving\r\n"}, {"gdi.txt", "census"}}, root);
    MinidumpSpec crashed;
    crashed.exception = true;

    std::vector<std::pair<std::string, std::string>> texts;
    // Every fixture entry whose name holds no ".dmp" becomes a text seed. Its path becomes one
    // flat file name, with each backslash turned into '-', so "Logs\vossel.log" is written as
    // "Logs-vossel.log".
    for (const FixtureEntry& entry : entries) {
        if (entry.name.find(".dmp") == std::string::npos) {
            std::string name = entry.name;
            for (char& c : name) {
                c = c == '\\' ? '-' : c;
            }
            texts.emplace_back(name, entry.bytes);
        }
    }
    // The && chain stops at the first folder that fails, so later folders are not written and the
    // program exits with 1. The key file comes last, the same testKey that sealed the decrypt
    // seed.
    const bool written = writeSeeds(root / "zip", {{"report.zip", report}, {"older.zip", zipBytes(entries, root)},
                                                      {"zip64.zip", smallZip64()}})
        && writeSeeds(root / "minidump", {{"crashed.dmp", buildMinidump(crashed)}, {"quiet.dmp", buildMinidump({})},
                                             {"stack.dmp", buildStackDump(exampleStackDump(0x140000000, true))},
                                             {"scanned.dmp", buildStackDump(exampleStackDump(0x140000000, false))}})
        && writeSeeds(root / "manifest", {{"manifest.json", manifestFor(entries, reportName)},
                                             {"empty.json", "{\"format\":1,\"entries\":[],\"leftOut\":[],\"stages\":[]}"}})
        && writeSeeds(root / "text", texts)
        && writeSeeds(root / "decrypt", {{"sealed.zip", zipBytes(encryptedEntries(reportName, plain, testKey()), root)}})
        && writeBytes(root / "decrypt-key.pem", testKey().privateKeyPem);
    return written ? 0 : 1;
}
