/*
 * Writes manifest.json with nlohmann's ordered_json, so keys appear in the order they are set. It
 * also gives upper bounds of the manifest's size, so that the archive can keep room for it. Those
 * bounds dump the same pieces manifestJson uses (entryJson, leftOutJson, and the whole frame with
 * empty lists), widened to the worst case, so the estimates follow the real format.
 */
#include "report/manifest.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "archive/entry_digest.h"
#include "platform/vosselutils/text.h"

namespace prt {

namespace {

std::string utf8(const std::wstring& text)
{
    return vosselutils::toString(text);
}

std::string crcText(std::uint32_t crc)
{
    // Eight hex digits and the terminating zero: 0x1234 gives "00001234".
    char text[9] = {};
    std::snprintf(text, sizeof(text), "%08x", crc);
    return text;
}

using nlohmann::ordered_json;

ordered_json entryJson(const DeliveredEntry& entry, bool withHashes)
{
    ordered_json item;
    item["name"] = entry.name;
    // An unknown size is written as JSON null.
    item["size"] = entry.sizeKnown ? ordered_json(entry.size) : ordered_json(nullptr);
    if (withHashes) {
        item["crc32"] = crcText(entry.crc);
        item["sha256"] = digestHex(entry.sha256);
    }
    item["source"] = utf8(sourceText(entry.origin));
    item["treatment"] = treatmentText(entry.origin.treatment);
    return item;
}

ordered_json leftOutJson(const std::wstring& path, const std::string& reason)
{
    return {{"path", utf8(path)}, {"reason", reason}};
}

// Text that is no valid UTF-8 (a name the system gave in another form) is replaced, never thrown on.
std::string dumped(const ordered_json& value)
{
    // Indents by 2 with ensure_ascii off, so non-ASCII text stays as UTF-8 bytes.
    return value.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

// An item of the manifest's lists as it stands there: two levels further in, every line four
// spaces more, and the comma and line end that part it from the next.
std::uint64_t listItemRoom(const ordered_json& item)
{
    const std::string text = dumped(item);
    // Lines are the newline count plus one. An item of 40 bytes over 3 lines needs 40 + 12 + 2 =
    // 54.
    const auto lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    return text.size() + 4 * lines + 2;
}

// Whatever a stage's time prints as, and a little for the stages that end before the manifest.
constexpr std::uint64_t kStageRoom = 96;
// Added to leftOut items, which are measured with an empty reason. It must stay at least as long
// as any text from leftOutReasonText.
constexpr std::uint64_t kLongestReason = 64;

} // namespace

std::uint64_t manifestFrameRoom(const ManifestFacts& facts)
{
    // Stages are taken out and counted one by one. Empty contents give the frame with both lists
    // empty, and 64 bytes are added as slack.
    ManifestFacts bare = facts;
    bare.stages.clear();
    std::uint64_t room = manifestJson(ReportContents{}, bare, true).size() + 64;
    for (const auto& stage : facts.stages) {
        // Each stage counts its name's UTF-8 bytes plus kStageRoom for the rest of its item.
        room += utf8(stage.stage).size() + kStageRoom;
    }
    // The stages that end before the manifest is written: the collection, and room for one more.
    return room + 2 * (32 + kStageRoom);
}

std::uint64_t manifestEntryRoom(const DeliveredEntry& entry)
{
    DeliveredEntry widest = entry;
    // The largest 64-bit value prints with the most digits (20), so any real size fits. sizeKnown
    // is set so that null is not measured instead.
    widest.size = ~std::uint64_t(0);
    widest.sizeKnown = true;
    return listItemRoom(entryJson(widest, true));
}

std::uint64_t manifestLeftOutRoom(const std::wstring& path)
{
    return listItemRoom(leftOutJson(path, std::string())) + kLongestReason;
}

std::map<std::wstring, std::wstring> manifestOptions(const std::map<std::wstring, std::wstring>& options)
{
    std::map<std::wstring, std::wstring> listed = options;
    // Keys that are absent are simply not erased.
    for (const wchar_t* own : {L"/summary", L"/comments", L"/contact"}) {
        listed.erase(own);
    }
    return listed;
}

std::string utcTimestamp(const SYSTEMTIME& time)
{
    char text[32] = {};
    // The fields are printed as given; no time zone conversion happens here, so the caller must
    // pass UTC.
    std::snprintf(text, sizeof(text), "%04u-%02u-%02uT%02u:%02u:%02uZ", time.wYear, time.wMonth, time.wDay,
        time.wHour, time.wMinute, time.wSecond);
    return text;
}

const char* treatmentText(EntryTreatment treatment)
{
    switch (treatment) {
    case EntryTreatment::Copied: return "copied";
    case EntryTreatment::Scrubbed: return "scrubbed";
    case EntryTreatment::WholeFileHidden: return "whole file hidden";
    case EntryTreatment::Generated: return "generated";
    }
    // Only an out-of-range value reaches this and gets an empty text.
    return "";
}

std::wstring sourceText(const EntryOrigin& origin)
{
    switch (origin.source) {
    case EntrySource::File: return origin.path;
    case EntrySource::Generated: return L"generated";
    case EntrySource::Exported: return L"exported";
    // An entry from an earlier run shows its account rather than a path.
    case EntrySource::EarlierRun: return origin.account;
    }
    return L"";
}

std::string manifestJson(const ReportContents& contents, const ManifestFacts& facts, bool withHashes)
{
    ordered_json manifest;
    manifest["format"] = kManifestFormat;
    manifest["tool"] = "VosselPRT";
    manifest["toolVersion"] = utf8(facts.toolVersion);
    manifest["clientVersion"] = utf8(facts.clientVersion);
    manifest["report"] = utf8(facts.reportName);
    manifest["started"] = utcTimestamp(facts.startedUtc);
    manifest["ended"] = utcTimestamp(facts.endedUtc);
    ordered_json options = ordered_json::object();
    for (const auto& [name, value] : facts.options) {
        options[utf8(name)] = utf8(value);
    }
    manifest["options"] = options;

    ordered_json entries = ordered_json::array();
    for (const auto& entry : contents.entries) {
        entries.push_back(entryJson(entry, withHashes));
    }
    manifest["entries"] = entries;

    ordered_json leftOut = ordered_json::array();
    for (const auto& left : contents.leftOut) {
        leftOut.push_back(leftOutJson(left.path, utf8(leftOutReasonText(left.reason))));
    }
    manifest["leftOut"] = leftOut;

    ordered_json stages = ordered_json::array();
    for (const auto& stage : facts.stages) {
        stages.push_back({{"name", utf8(stage.stage)}, {"seconds", stage.seconds}});
    }
    manifest["stages"] = stages;
    // The closing newline is part of the text, and the frame measured by manifestFrameRoom
    // includes it.
    return dumped(manifest) + "\n";
}

} // namespace prt
