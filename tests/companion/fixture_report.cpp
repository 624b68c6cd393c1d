/*
 * Builds the zip archives of test reports with minizip, and the content that goes into them.
 * writeZip takes the entries in order: minizip deflates an entry's bytes itself, or, when deflated
 * is set, copies those deflate bytes unchanged and records the size and CRC-32 the entry gives.
 * zipBytes goes through a file in the scratch folder to return the archive as a string.
 * demoLikeReport adds a manifest that manifestFor computes from the finished demo entries.
 */
#include "fixture_report.h"

#include <minizip/zip.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include "decrypt/entry_digest.h"
#include "decrypt/text_encoding.h"
#include "minidump_builder.h"
#include "scratch_folder.h"

namespace prt {

// Writes the count low bytes of value, least significant first, over bytes already in the string,
// which is never grown, so at + count must not exceed its size; value 0x1234 with count 2 writes
// 0x34, then 0x12.
void putLittleEndian(std::string& bytes, std::size_t at, std::uint64_t value, int count)
{
    for (int i = 0; i < count; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Grows by count zero bytes and then patches them, so a value wider than count bytes keeps only
// its low bytes.
void appendLittleEndian(std::string& bytes, std::uint64_t value, int count)
{
    bytes.append(static_cast<std::size_t>(count), '\0');
    putLittleEndian(bytes, bytes.size() - static_cast<std::size_t>(count), value, count);
}

bool writeZip(const std::filesystem::path& path, const std::vector<FixtureEntry>& entries)
{
    zipFile zip = zipOpen64(utf8OfPath(path).c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        return false;
    }
    bool ok = true;
    for (const FixtureEntry& entry : entries) {
        zip_fileinfo info = {};
        if (!entry.deflated.empty()) {
            // Handed over raw, as the tool hands over what its engine deflated, zip64 where the
            // sizes need it.
            const int zip64 = entry.size >= 0xFFFFFFFFu ? 1 : 0;
            // The 1 after the level is minizip's raw mode, which writes the deflate bytes as
            // given; zipCloseFileInZipRaw64 then records the entry's own size and CRC-32. Each
            // call runs only while ok is still true, so after one failure no later entry is
            // written.
            ok = ok
                && zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                       Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1 << 11,
                       zip64) == ZIP_OK
                && zipWriteInFileInZip(zip, entry.deflated.data(), static_cast<unsigned>(entry.deflated.size())) == ZIP_OK
                && zipCloseFileInZipRaw64(zip, entry.size, entry.crc32) == ZIP_OK;
            continue;
        }
        // Bit 11: the names are UTF-8, as the tool marks them.
        ok = ok
            && zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                   entry.stored ? 0 : Z_DEFLATED, entry.stored ? 0 : 6, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                   nullptr, 0, 0, 1 << 11, 0) == ZIP_OK
            && (entry.bytes.empty()
                || zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size())) == ZIP_OK)
            && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose comes first in the expression, so the archive is closed even after a failed entry;
    // the result is true only if closing and every entry succeeded.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

std::string zipBytes(const std::vector<FixtureEntry>& entries, const std::filesystem::path& scratch)
{
    const std::filesystem::path path = scratch / "fixture-zip.tmp";
    // A failed write gives the empty string rather than a partial archive.
    const std::string bytes = writeZip(path, entries) ? readBytes(path) : std::string();
    std::filesystem::remove(path);
    return bytes;
}

std::string manifestFor(const std::vector<FixtureEntry>& entries, const std::string& reportName)
{
    nlohmann::json list = nlohmann::json::array();
    for (const FixtureEntry& entry : entries) {
        CSha256 sha;
        sha.add(entry.bytes.data(), entry.bytes.size());
        // Size, CRC-32 and SHA-256 are taken from bytes, the content before compression, which is
        // what a reader gets back after inflating.
        const auto crc = ::crc32(0, reinterpret_cast<const Bytef*>(entry.bytes.data()), static_cast<uInt>(entry.bytes.size()));
        list.push_back({{"name", entry.name}, {"size", entry.bytes.size()}, {"crc32", crcHex(crc)}, {"sha256", sha.hex()},
            {"source", "generated"}, {"treatment", "generated"}, {"laterKey", true}});
    }
    const nlohmann::json manifest = {
        {"format", 1},
        {"tool", "VosselPRT"},
        {"toolVersion", "1.0.0.1"},
        {"clientVersion", "12.6.0.1234"},
        {"report", reportName},
        {"started", "2026-12-09T10:59:50Z"},
        {"ended", "2026-12-09T10:59:59Z"},
        {"options", {{"/file", "C:\\reports\\r.zip"}, {"/ProblemArea", "audio"}}},
        {"entries", list},
        {"leftOut", {{{"path", "C:\\Users\\jo\\Logs\\locked.log"}, {"reason", "could not be read"}}}},
        {"stages", {{{"name", "process dumps"}, {"seconds", 1.25}}}},
    };
    // dump(1) indents by one space per level, so the manifest spans many lines.
    return manifest.dump(1);
}

std::string unicodeText(const std::string& ascii, bool marked)
{
    // Adding a zero high byte to each character is UTF-16 little-endian only for ASCII input. "Hi"
    // marked gives FF FE 48 00 69 00; unmarked it gives 48 00 69 00 00 00, whose last two zeros
    // are the null character.
    std::string bytes = marked ? "\xFF\xFE" : "";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return marked ? bytes : bytes + std::string(2, '\0');
}

std::vector<FixtureEntry> demoLikeEntries()
{
    std::string log;
    // Thirty lines, for minutes 10 to 39. i % 7 == 3 holds for i = 3, 10, 17 and 24, so four lines
    // are ERROR; the padded "INFO " keeps every line's columns the same width.
    for (int i = 0; i < 30; ++i) {
        const std::string minute = std::to_string(10 + i);
        const char* level = i % 7 == 3 ? "ERROR" : "INFO ";
        log += "2026-12-09 10:" + minute + ":05,123 [  12] " + level + " SipStack - call " + std::to_string(1000 + i)
            + (i % 7 == 3 ? " dropped: no media" : " state 2") + "\r\n";
    }
    log += "2026-12-09 11:02:44,001 [  12] FATAL SipStack - transport lost\r\n";
    MinidumpSpec dump;
    dump.exception = true;
    // Entries given only a name and bytes are deflated by writeZip, not stored. The crash trace
    // uses the unmarked UTF-16 form, and the other unicodeText entries use the marked form.
    return {
        {"Config\\vossel.properties", "server=sip.example.invalid\r\npassword=********\r\n"},
        {"RawStackTrace.txt",
            unicodeText("Exception 0xc0000005 at 0x00007ffd12345678\nOrmelVossel.exe!CallManager::onHold+0x42\n", false)},
        {"fulldump.dmp", buildMinidump(dump)},
        {"SystemInfo\\SystemInfo.txt",
            "\r\n\r\nEnvironment Variables\r\n\r\nNUMBER_OF_PROCESSORS=4\r\nOS=Windows_NT\r\n"
            "PROCESSOR_IDENTIFIER=Intel64 Family 6 Model 85 Stepping 7, GenuineIntel\r\n\r\n"
            "Windows IP Configuration\r\n\r\nHost Name:                 DESK-42\r\n"
            "OS Name:                   Microsoft Windows 10 Enterprise\r\n"
            "OS Version:                10.0.19045 N/A Build 19045\r\n"
            "Total Physical Memory:     16,234 MB\r\n\r\nMonitor Resolution: {Width=1920, Height=1080} DPI: 96\r\n"
            "\r\nAudio Devices\r\n\tName:\tSpeakers (High Definition Audio)\r\n\tStatus:\tOK\r\n\r\n"
            "\r\nVideo Devices\r\n\tName:\tWine Adapter\r\n\r\n\r\nDesktop Monitor\r\n\tName:\tGeneric PnP Monitor\r\n\r\n"
            "\r\nUSB Devices\r\n"},
        {"user-comment.txt", unicodeText("Calls drop after a minute\r\nStarted after the last update\r\njo@example.invalid\r\n")},
        {"metadata.txt", unicodeText("jo.doe,audio,0,12.6.0.1234,demo,Work\nVossel Version: 12.6.0.1234 (Build 7)")},
        {"gdi.txt", unicodeText("Handle,Type,Kernel address\n0x1,Bitmap,0xf1\n0x2,Bitmap,0xf2\n0x3,DC,0xf3\n")},
        {"vossel.log", log},
        {"vossel.log.1", "2026-12-09 09:59:59,000 [   4] ERROR UI - window lost\r\n"},
        {"PRT.txt",
            "[2026-12-09 10:59:50,001] Creating dump file for processID: 0x1f4, file:fulldump.dmp\r\n"
            "[2026-12-09 10:59:50,002] Handle count: 812\r\n[2026-12-09 10:59:50,003] GDI handle count: 311\r\n"
            "[2026-12-09 10:59:50,004] USER object count: 97\r\n"},
    };
}

std::vector<FixtureEntry> demoLikeReport(const std::string& reportName)
{
    std::vector<FixtureEntry> entries = demoLikeEntries();
    // The manifest is computed before it is appended, so it never lists itself.
    entries.push_back({"manifest.json", manifestFor(entries, reportName)});
    return entries;
}

} // namespace prt
