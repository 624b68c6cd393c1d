// Writes fixture reports for the scripts that run the companion outside its tests:
//   companion_fixture REPORT.zip     the demo-like report, for the browser test of the HTML page
//   companion_fixture --crafted DIR  every crafted report of the budget tests, one folder each
//                                    (NN-name), with the companion's arguments in "arguments"
//                                    and what the run may write in "outputs", one per line
//   companion_fixture --many DIR N   a folder of N reports (one in five encrypted for key.pem,
//                                    written beside DIR), with a damaged and a foreign file; prints
//                                    how many reports each crash has, most first

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <string>

#include "crafted_reports.h"
#include "fixture_batch.h"
#include "fixture_encryption.h"
#include "fixture_report.h"
#include "scratch_folder.h"

using namespace prt;

namespace {

int writeCrafted(const std::filesystem::path& root)
{
    int index = 0;
    for (const CraftedCase& c : craftedCases()) {
        std::string name;
        for (const char ch : c.name) {
            name += (std::isalnum(static_cast<unsigned char>(ch)) ? ch : '-');
        }
        char prefix[16];
        std::snprintf(prefix, sizeof(prefix), "%02d-", ++index);
        const std::filesystem::path folder = root / (prefix + name);
        std::filesystem::create_directories(folder);
        const CraftedRun run = c.make(folder);
        std::string arguments;
        for (const std::string& argument : run.arguments) {
            arguments += argument + "\n";
        }
        std::string outputs;
        for (const std::string& output : run.outputs) {
            outputs += output + "\n";
        }
        if (!writeBytes(folder / "arguments", arguments) || !writeBytes(folder / "outputs", outputs)
            || !writeBytes(folder / "expected", std::to_string(c.exitCode) + "\n" + c.expected + "\n")) {
            return 1;
        }
        std::printf("%s\n", folder.string().c_str());
    }
    return 0;
}

int writeMany(const std::filesystem::path& folder, const std::string& count)
{
    std::filesystem::create_directories(folder);
    BatchFolder batch;
    if (!writeBatchFolder(folder, std::stoul(count), batch)
        || !writeBytes(folder.parent_path() / "key.pem", testKey().privateKeyPem)) {
        return 1;
    }
    std::vector<std::size_t> counts = crashCounts(batch);
    std::sort(counts.begin(), counts.end(), std::greater<>());
    for (const std::size_t n : counts) {
        std::printf("%zu\n", n);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--crafted") {
        return writeCrafted(argv[2]);
    }
    if (argc == 4 && std::string(argv[1]) == "--many") {
        return writeMany(argv[2], argv[3]);
    }
    if (argc != 2) {
        std::fputs("usage: companion_fixture REPORT.zip | --crafted DIR | --many DIR N\n", stderr);
        return 2;
    }
    return writeZip(argv[1], demoLikeReport("Vossel-Win-12.6.0.1234-20261209_115959-Windows_10_Enterprise.zip")) ? 0 : 1;
}
