/*
 * Reads the client's enciphered crash trace, deciphers it with readSecureStringContent and hands
 * the text to the sink as a tool-made entry, erasing the wide copy afterwards.
 */
#include "report/raw_stack_trace.h"

#include <cstdint>

#include "base/diagnostic_log.h"
#include "platform/qskstorage/encrypt_file_utils.h"
#include "platform/vosselutils/file_utils.h"
#include "platform/vosselutils/text.h"
#include "report/secure_string_reader.h"

namespace prt {

void addRawStackTrace(IReportSink& sink)
{
    const std::string path = vosselutils::FileUtils::getLocalAppBaseDirectory() + "RawStackTrace.dat";
    qsk::SecureString trace;
    if (!qsk::storage::EncryptFileUtils::readDataFromFile(path, trace, qsk::storage::FileCategoryType::Diagnostics)
        || !trace) {
        writeLogLine(L"Could not read from RawStackTrace.dat");
        return;
    }
    const WipedBytes plain = readSecureStringContent(*trace);
    std::wstring text = vosselutils::toWideString(reinterpret_cast<const char*>(plain.bytes.data()));
    // Decoded from the client's enciphered store: the tool made this text.
    sink.addMemory(text.data(), static_cast<std::uint32_t>(text.size() * sizeof(wchar_t)), L"RawStackTrace.txt", L"",
        EntryOrigin{EntrySource::Generated, EntryTreatment::Generated, L""});
    // Erased only after addMemory returns, since addMemory was given a pointer into text.
    vosselutils::secureEraseString(text);
}

} // namespace prt
