#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/zip_archive.h"
#include "report/entry_names.h"
#include "report/report_contents.h"
#include "report/report_sink.h"

namespace prt {

// The report's own sink: every entry goes into the zip archive under a name no other entry has,
// and what went in or stayed out is kept in contents. The archive keeps room free, all along, for
// the manifest that accounts for it all.
class CArchiveSink : public IReportSink {
public:
    // archive must have begun; both must outlive the sink. keptNames: the names of the entries the
    // collection makes from fixed places (material the user chose never takes one); manifestFrame:
    // what the manifest needs besides its lists (manifestFrameRoom).
    CArchiveSink(CZipArchive& archive, ReportContents& contents, const std::vector<std::wstring>& keptNames,
        std::uint64_t manifestFrame);

    void addFile(const std::wstring& path, const std::wstring& prefix, EntryTreatment treatment,
        FileFound found) override;
    void addChosenFile(const std::wstring& path, const std::wstring& prefix, const std::wstring& label,
        FileFound found) override;
    void addEarlierRunFile(const std::wstring& path, const std::wstring& entryName,
        const std::wstring& account) override;
    void addMemory(const void* data, std::uint32_t length, const std::wstring& name, const std::wstring& prefix,
        const EntryOrigin& origin) override;
    void leftOut(const std::wstring& path, LeftOutReason reason) override;

    // The manifest, last: with the room kept for it, it goes in; if it still does not, contents
    // say so (manifestMissing) and one log line does.
    void addManifest(const std::string& text);

private:
    void addNamedFile(const std::wstring& prefix, const EntryOrigin& origin, const std::wstring& label,
        bool chosenByUser, FileFound found);
    // The prefix under which the entry gets a name of its own; keeps the manifest's room for it.
    std::wstring namedPrefix(const std::wstring& prefix, const std::wstring& fileName, const EntryOrigin& origin,
        const std::wstring& label, bool chosenByUser);
    // what names the material in the left-out list; the entry was asked for as prefix + fileName
    // and went in as named + fileName.
    void record(const ZipEntryResult& result, const EntryOrigin& origin, const std::wstring& what,
        const std::wstring& prefix, const std::wstring& named, const std::wstring& fileName,
        FileFound found = FileFound::AtFixedPlace);
    void keepManifestRoom(std::uint64_t extra);

    CZipArchive& archive_;
    ReportContents& contents_;
    CEntryNames names_;
    // Upper bound of the manifest's text for what the report holds and left out so far.
    std::uint64_t manifestRoom_ = 0;
};

} // namespace prt
