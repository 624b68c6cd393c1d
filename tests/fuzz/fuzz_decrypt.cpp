// Opening an encrypted report over any bytes: its two entries, the key unwrapped with the private
// key the seeds were made for (VOSSEL_PRT_FUZZ_KEY names its PEM file), the data deciphered into a
// temporary file with its tag, and the plain archive that comes out of it read whole.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "decrypt/byte_source.h"
#include "decrypt/file_access.h"
#include "decrypt/report_budget.h"
#include "decrypt/report_decryption.h"
#include "decrypt/zip_entries.h"

namespace prt {

namespace {
std::string privateKey;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* path = std::getenv("VOSSEL_PRT_FUZZ_KEY")) {
        std::ifstream in(path, std::ios::binary);
        privateKey.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CMemorySource source(bytes);
    CReportBudget budget;
    CZipReader archive;
    std::string error;
    if (!archive.open(source, error, &budget)) {
        return 0;
    }
    const auto plain = CCreatedFile::createTemporary(temporaryFolder());
    if (!plain || !decryptReport(archive, privateKey, *plain).ok) {
        return 0;
    }
    CZipReader plainArchive;
    if (plainArchive.open(*plain, error, &budget)) {
        for (std::size_t i = 0; i < plainArchive.entries().size() && i < 64; ++i) {
            static_cast<void>(plainArchive.read(i, [](const char*, std::size_t) { return true; }));
        }
    }
    return 0;
}

} // namespace prt
