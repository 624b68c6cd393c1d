#pragma once

#include <set>
#include <string>
#include <vector>

#include "report/entry_names.h"
#include "report/report_contents.h"
#include "report/report_sink.h"

namespace prt {

// A sink that writes nothing: it lists what a report made now would hold, with each entry's source,
// size and treatment, and what it would leave out and why. The client's files are looked at as
// they are now (opened to see that they can be read, never read); the tool's own working files,
// which only the run makes, are listed when the run would make them.
class CPreviewSink : public IReportSink {
public:
    // plannedWorkingFiles: the paths of the working files the run would make (comment, metadata,
    // machine description, dumps, the diagnostic log), compared case-insensitively. keptNames: the
    // entry names the run keeps for material from fixed places, so that an entry of the user's
    // material is named here as the report would name it.
    CPreviewSink(std::set<std::wstring> plannedWorkingFiles, const std::vector<std::wstring>& keptNames);

    void addFile(const std::wstring& path, const std::wstring& prefix, EntryTreatment treatment,
        FileFound found) override;
    void addChosenFile(const std::wstring& path, const std::wstring& prefix, const std::wstring& label,
        FileFound found) override;
    // Listed under entryName, with the size the file at path has now.
    void addEarlierRunFile(const std::wstring& path, const std::wstring& entryName,
        const std::wstring& account) override;
    void addMemory(const void* data, std::uint32_t length, const std::wstring& name, const std::wstring& prefix,
        const EntryOrigin& origin) override;
    void leftOut(const std::wstring& path, LeftOutReason reason) override;
    bool makesReport() const override { return false; }

    // Lists an entry that the run makes after the collection (the manifest).
    void addGenerated(const std::wstring& name);

    const ReportContents& contents() const { return contents_; }

private:
    void addNamedFile(const std::wstring& path, const std::wstring& prefix, EntryTreatment treatment,
        const std::wstring& label, bool chosenByUser, FileFound found);
    // The entry's name as the report would give it, taken.
    std::string takeName(const std::wstring& entryPath, const std::wstring& prefix, const EntryOrigin& origin,
        const std::wstring& label, bool chosenByUser);

    std::set<std::wstring> planned_;
    CEntryNames names_;
    ReportContents contents_;
};

} // namespace prt
