// Text entries and the facts the summary reads from them, over any bytes: the line splitter (its
// encodings), the machine description, the diagnostic log's process counts, the client logs' error
// lines and their chart, the one sanitiser every name is printed through and the output-name check.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "decrypt/client_log_errors.h"
#include "decrypt/diagnostic_log_facts.h"
#include "decrypt/entry_lines.h"
#include "decrypt/machine_facts.h"
#include "decrypt/output_name.h"
#include "decrypt/text_encoding.h"

namespace prt {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMachineFactsReader machine;
    CProcessObjectCountsReader processes;
    CClientLogErrors errors;
    std::size_t lines = 0;
    CTextLineSplitter splitter([&](std::string_view line) {
        machine.addLine(line);
        processes.addLine(line);
        errors.addLine("vossel.log", line);
        printable(line);
        if (lines++ == 0) {
            isPlainFileName(std::string(line));
            defaultOutputName(std::string(line));
        }
        return true;
    });
    // In two pieces, as an entry comes, so that a character or a line end may straddle them.
    const auto* text = reinterpret_cast<const char*>(data);
    splitter.add(text, size / 2);
    splitter.add(text + size / 2, size - size / 2);
    splitter.finish();
    machine.facts();
    processes.processes();
    errors.newest();
    errors.overTime();
    jsonSafeForTerminal(std::string_view(text, size));
    return 0;
}

} // namespace prt
