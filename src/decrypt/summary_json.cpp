/*
 * Turns a TriageSummary into JSON. pageJson builds one object with report, user, machine, dumps,
 * signature, crash trace, GDI and client-log parts, and dumpJson builds each dump's entry inside
 * it. summaryJson prints that object indented by two spaces. summaryJsonLine prints it on one line
 * with the report file's name added, so a run over many reports gives one line per report.
 * problemJsonLine gives the one-line record for a report that could not be read, and every result
 * passes through jsonText, so each ends in a newline.
 */
#include <nlohmann/json.hpp>

#include "decrypt/exception_names.h"
#include "decrypt/text_encoding.h"
#include "decrypt/triage_summary.h"

namespace prt {

namespace {

using Json = nlohmann::json;

// Text the report did not record is null rather than an empty string.
Json textOrNull(const std::string& text)
{
    return text.empty() ? Json(nullptr) : Json(text);
}

Json dumpJson(const SummaryDump& dump)
{
    // An unreadable dump carries only entry, size, readable (false) and problem; the other keys
    // are absent rather than null, so a reader must look at "readable" first.
    Json item = {{"entry", dump.entry}, {"size", dump.size}, {"readable", dump.facts.ok}};
    if (!dump.facts.ok) {
        item["problem"] = dump.facts.why;
        return item;
    }
    item["kind"] = minidumpKind(dump.facts);
    item["threads"] = dump.facts.threads;
    item["modules"] = dump.facts.modules.size();
    item["processId"] = dump.facts.processId ? Json(*dump.facts.processId) : Json(nullptr);
    if (const auto& exception = dump.facts.exception) {
        // The module is looked up by the exception's address. When no module holds it, both
        // "module" and "offset" are null. The offset is a plain number, not hex: address 0x1400 in
        // a module based at 0x1000 gives 1024.
        const MinidumpModule* module = moduleAt(dump.facts, exception->address);
        item["exception"] = {{"code", hex32(exception->code)}, {"name", textOrNull(exceptionName(exception->code))},
            {"address", hex64(exception->address)}, {"thread", exception->threadId},
            {"module", module ? Json(moduleFileName(module->name)) : Json(nullptr)},
            {"offset", module ? Json(exception->address - module->base) : Json(nullptr)}};
    } else {
        item["exception"] = nullptr;
    }
    Json stacks = Json::array();
    for (const StackWalk& walk : dump.stacks) {
        Json frames = Json::array();
        for (const StackFrame& frame : walk.frames) {
            frames.push_back({{"name", frameName(frame)}, {"address", hex64(frame.address)},
                {"module", textOrNull(frame.module)}, {"function", textOrNull(frame.function)},
                {"offset", frame.module.empty() ? Json(nullptr) : Json(frame.offset)}, {"scanned", frame.scanned}});
        }
        stacks.push_back({{"thread", walk.threadId}, {"frames", frames}, {"end", walk.end}});
    }
    item["stacks"] = stacks;
    item["walkProblem"] = textOrNull(dump.walkProblem);
    return item;
}

Json pageJson(const TriageSummary& s)
{
    Json leftOut = Json::array();
    for (const ManifestLeftOut& item : s.leftOut) {
        leftOut.push_back({{"path", item.path}, {"reason", item.reason}});
    }
    Json dumps = Json::array();
    for (const SummaryDump& dump : s.dumps) {
        dumps.push_back(dumpJson(dump));
    }
    // Each GDI type becomes a key of one JSON object; if the same type name came twice, the later
    // count would replace the earlier one.
    Json gdiTypes = Json::object();
    for (const auto& [type, count] : s.gdiTypes) {
        gdiTypes[type] = count;
    }
    Json processes = Json::array();
    for (const ProcessObjectCounts& process : s.processCounts) {
        processes.push_back({{"processId", process.processId}, {"dumpFile", process.dumpFile},
            {"gdi", process.gdi}, {"user", process.user}, {"handles", process.handles}});
    }
    Json lastErrors = Json::array();
    for (const LogErrorLine& line : s.lastErrors) {
        lastErrors.push_back({{"log", line.log}, {"time", textOrNull(line.time)}, {"text", line.text}});
    }
    Json overTime = Json::array();
    for (const auto& [period, count] : s.errorsOverTime) {
        overTime.push_back({{"period", period}, {"errors", count}});
    }
    // "leftOut" is null, not an empty list, when the report has no manifest, so "nothing was left
    // out" stays distinct from "not recorded". "windows" falls back to the version read from a
    // dump when the machine facts hold none.
    const Json page = {
        {"report", {{"name", s.reportName}, {"encrypted", s.encrypted}, {"manifest", s.hasManifest},
                       {"manifestProblem", textOrNull(s.manifestProblem)}, {"tool", textOrNull(s.tool)},
                       {"toolVersion", textOrNull(s.toolVersion)}, {"clientVersion", textOrNull(s.clientVersion)},
                       {"started", textOrNull(s.started)}, {"ended", textOrNull(s.ended)}, {"entries", s.entries},
                       {"contentBytes", s.contentBytes}, {"fileBytes", s.archiveBytes},
                       {"leftOut", s.hasManifest ? leftOut : Json(nullptr)}, {"leftOutNotShown", s.leftOutNotShown}}},
        {"user", {{"summary", textOrNull(s.userSummary)}, {"comments", textOrNull(s.userComments)},
                     {"contact", textOrNull(s.userContact)}, {"problemArea", textOrNull(s.problemArea)}}},
        {"machine", {{"windows", textOrNull(s.machine.windows.empty() ? s.windowsFromDump : s.machine.windows)},
                        {"memory", textOrNull(s.machine.memory)}, {"processor", textOrNull(s.machine.processor)},
                        {"monitor", textOrNull(s.machine.monitor)}, {"monitors", s.machine.monitors},
                        {"audio", s.machine.audio}, {"video", s.machine.video}}},
        {"dumps", dumps},
        {"dumpsNotRead", s.dumpsNotRead},
        {"signature", textOrNull(s.signature)},
        {"crashTrace", s.crashTrace},
        {"gdi", {{"clientObjects", s.gdiObjects}, {"clientByType", gdiTypes}, {"processes", processes},
                    {"processesNotShown", s.processesNotShown}}},
        {"clientLogs", {{"logs", s.clientLogs}, {"logsNotListed", s.clientLogsNotListed}, {"errorLines", s.errorLines},
                           {"lastErrors", lastErrors}, {"errorsOverTime", overTime}}},
    };
    return page;
}

// Text from the report that is not UTF-8 is replaced, never a reason to fail; the controls JSON
// leaves as they are are escaped too, so the page is inert on a terminal. Indented, or one line.
std::string jsonText(const Json& page, int indent)
{
    // Indent -1 puts the whole page on one line. With ensure_ascii false, non-ASCII text stays as
    // UTF-8 bytes, and replace turns invalid bytes into U+FFFD. jsonSafeForTerminal then escapes
    // the multi-byte control code points that dump leaves alone.
    return jsonSafeForTerminal(page.dump(indent, ' ', false, Json::error_handler_t::replace)) + "\n";
}

} // namespace

std::string summaryJson(const TriageSummary& s)
{
    return jsonText(pageJson(s), 2);
}

std::string summaryJsonLine(const std::string& file, const TriageSummary& s)
{
    Json page = pageJson(s);
    // The file name lets each line of a stream name its report. nlohmann's default object keeps
    // its keys sorted, so adding the key after the build does not change where it lands.
    page["file"] = file;
    page["signature"] = textOrNull(s.signature);
    return jsonText(page, -1);
}

std::string problemJsonLine(const std::string& file, const std::string& problem)
{
    // Only this record has a top-level "problem" key, which is how a reader of the stream tells an
    // unread report from a summary line.
    return jsonText({{"file", file}, {"problem", problem}}, -1);
}

} // namespace prt
