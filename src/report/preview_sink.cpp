/*
 * Lists what a report would hold without writing one: each add call becomes a DeliveredEntry or a
 * LeftOutMaterial in contents_, named as the archive would name it. Names pass through takeName,
 * which asks names_ (seeded with the kept names in the constructor) for a prefix and then takes
 * the name, so entries are named in the order the collection adds them. The client's files are
 * opened but not read, to sort out missing, unreadable and non-disk files. The tool's working
 * files are listed only when their folded path is in planned_.
 */
#include "report/preview_sink.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwctype>

#include "archive/source_file.h"
#include "archive/zip_archive.h"
#include "base/full_path.h"
#include "platform/vosselutils/text.h"

namespace prt {

namespace {

// Lower-cases each character so that planned and asked paths compare without regard to case, e.g.
// C:\Work\Comment.txt and c:\work\comment.txt both become c:\work\comment.txt.
std::wstring folded(std::wstring path)
{
    std::transform(path.begin(), path.end(), path.begin(), [](wchar_t c) { return std::towlower(c); });
    return path;
}

// The size the file at path has now, as the entry's; unknown when the system cannot say.
void noteSizeNow(const std::wstring& path, DeliveredEntry& entry)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (GetFileAttributesExW(longPathForm(path).c_str(), GetFileExInfoStandard, &data)) {
        // The two 32-bit halves joined: high 1 and low 5 give 4294967301 bytes.
        entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    } else {
        entry.sizeKnown = false;
    }
}

} // namespace

CPreviewSink::CPreviewSink(std::set<std::wstring> plannedWorkingFiles, const std::vector<std::wstring>& keptNames)
{
    for (const auto& path : plannedWorkingFiles) {
        planned_.insert(folded(path));
    }
    for (const auto& name : keptNames) {
        names_.keepFor(name);
    }
}

std::string CPreviewSink::takeName(const std::wstring& entryPath, const std::wstring& prefix, const EntryOrigin& origin,
    const std::wstring& label, bool chosenByUser)
{
    const std::wstring fileName = PathFindFileNameW(entryPath.c_str());
    // Only the file-name part is used; prefixFor chooses the folder from prefix, the origin's
    // label and whether the user chose the file.
    const std::wstring named = names_.prefixFor(prefix, fileName, entryLabelFor(origin, label), chosenByUser);
    std::string name = CZipArchive::entryName(entryPath.c_str(), named);
    // The name is taken in its UTF-8 form turned back to wide, right after it is formed, so the
    // next name is chosen with this one already taken.
    names_.take(vosselutils::toWideString(name));
    return name;
}

void CPreviewSink::addFile(const std::wstring& path, const std::wstring& prefix, EntryTreatment treatment,
    FileFound found)
{
    // No label, and not chosen by the user.
    addNamedFile(path, prefix, treatment, L"", false, found);
}

void CPreviewSink::addChosenFile(const std::wstring& path, const std::wstring& prefix, const std::wstring& label,
    FileFound found)
{
    addNamedFile(path, prefix, EntryTreatment::Copied, label, true, found);
}

void CPreviewSink::addEarlierRunFile(const std::wstring& path, const std::wstring& entryName,
    const std::wstring& account)
{
    DeliveredEntry entry;
    noteSizeNow(path, entry);
    entry.origin = {EntrySource::EarlierRun, EntryTreatment::Generated, path, account};
    // The folder part of entryName serves as prefix, and entryName itself stands as the path whose
    // file name is used.
    entry.name = takeName(entryName, folderOfPath(entryName), entry.origin, L"", false);
    contents_.entries.push_back(entry);
}

void CPreviewSink::addNamedFile(const std::wstring& path, const std::wstring& prefix, EntryTreatment treatment,
    const std::wstring& label, bool chosenByUser, FileFound found)
{
    // An empty path adds nothing and is not reported as left out.
    if (path.empty()) {
        return;
    }
    DeliveredEntry entry;
    if (treatment == EntryTreatment::Generated) {
        // A working file the run would not make is not listed; one it would make has no size yet,
        // so sizeKnown is false.
        if (planned_.count(folded(path)) == 0) {
            return;
        }
        entry.sizeKnown = false;
        entry.origin = {EntrySource::Generated, treatment, path};
        entry.name = takeName(path, prefix, entry.origin, label, chosenByUser);
        contents_.entries.push_back(entry);
        return;
    }
    // Opened the way the report opens it, so that what could not be read is told now; not read.
    SourceFileProblem problem = SourceFileProblem::None;
    ScopedStdioFile file = openReportSourceFile(path.c_str(), &problem);
    switch (problem) {
    case SourceFileProblem::Missing:
        // Only a file a listing returned is reported; missing optional material at a fixed place
        // drops out silently.
        if (found == FileFound::ByListing) {
            leftOut(path, LeftOutReason::NotOpenableByName);
        }
        return;
    case SourceFileProblem::Unreadable:
        return leftOut(path, LeftOutReason::CouldNotBeRead);
    case SourceFileProblem::NotADiskFile:
        return leftOut(path, LeftOutReason::NotADiskFile);
    case SourceFileProblem::None:
        break;
    }
    // The size is taken after the open succeeded, so it is that of a file that could be opened.
    noteSizeNow(path, entry);
    entry.origin = {EntrySource::File, treatment, path};
    entry.name = takeName(path, prefix, entry.origin, label, chosenByUser);
    contents_.entries.push_back(entry);
}

void CPreviewSink::addMemory(const void*, std::uint32_t length, const std::wstring& name, const std::wstring& prefix,
    const EntryOrigin& origin)
{
    if (name.empty()) {
        return;
    }
    DeliveredEntry entry;
    // data is never read: only length counts, as the entry's size.
    entry.name = takeName(name, prefix, origin, L"", false);
    entry.size = length;
    entry.origin = origin;
    contents_.entries.push_back(entry);
}

void CPreviewSink::leftOut(const std::wstring& path, LeftOutReason reason)
{
    contents_.leftOut.push_back({path, reason});
}

void CPreviewSink::addGenerated(const std::wstring& name)
{
    DeliveredEntry entry;
    // Named directly, not through names_, with an empty prefix.
    entry.name = CZipArchive::entryName(name.c_str(), L"");
    entry.sizeKnown = false;
    entry.origin = {EntrySource::Generated, EntryTreatment::Generated, L""};
    contents_.entries.push_back(entry);
}

} // namespace prt
