/*
 * Puts each report entry into the zip archive under a name that no other entry has, and records in
 * contents what went in and what stayed out, with the reason. Every add first gets a prefix from
 * the names kept for fixed entries, then keeps manifest room for the larger of the two possible
 * outcomes, then hands the material to the archive, and record turns the archive's outcome into a
 * delivered entry or a left-out one. manifestRoom_ grows only with what actually happened, and the
 * archive's kept room is set again from it after each step. addManifest must come last: it
 * releases the kept room and writes the manifest into it.
 */
#include "report/archive_sink.h"

#include <windows.h>
#include <shlwapi.h>

#include "base/diagnostic_log.h"
#include "base/full_path.h"
#include "platform/vosselutils/text.h"
#include "report/manifest.h"

namespace prt {

CArchiveSink::CArchiveSink(CZipArchive& archive, ReportContents& contents, const std::vector<std::wstring>& keptNames,
    std::uint64_t manifestFrame)
    : archive_(archive), contents_(contents), manifestRoom_(manifestFrame)
{
    for (const auto& name : keptNames) {
        names_.keepFor(name);
    }
    // Keeps the manifest's frame at once, so entries added from here on cannot use the space the
    // manifest will need, even if nothing is ever recorded.
    keepManifestRoom(0);
}

void CArchiveSink::keepManifestRoom(std::uint64_t extra)
{
    // extra is a cost not yet settled in manifestRoom_; a call with 0 keeps room for exactly what
    // has been recorded so far.
    archive_.keepRoomForEntry(vosselutils::toString(kManifestEntryName), manifestRoom_ + extra);
}

std::wstring CArchiveSink::namedPrefix(const std::wstring& prefix, const std::wstring& fileName,
    const EntryOrigin& origin, const std::wstring& label, bool chosenByUser)
{
    const std::wstring named = names_.prefixFor(prefix, fileName, entryLabelFor(origin, label), chosenByUser);
    // This entry may go in, or stay out: the manifest needs room for whichever it comes to.
    DeliveredEntry prospective;
    prospective.name = vosselutils::toString(named + fileName);
    prospective.origin = origin;
    // Room for both outcomes at once, because whether the archive takes the entry is not yet
    // known: the delivered line under its final name, plus the left-out line under its path, or
    // under its entry name when it has no path, as addMemory names it.
    keepManifestRoom(manifestEntryRoom(prospective) + manifestLeftOutRoom(origin.path.empty() ? named + fileName
                                                                                             : origin.path));
    return named;
}

void CArchiveSink::addNamedFile(const std::wstring& prefix, const EntryOrigin& origin, const std::wstring& label,
    bool chosenByUser, FileFound found)
{
    // Only the last path component; the folder part of the entry name comes from the prefix.
    const std::wstring fileName = PathFindFileNameW(origin.path.c_str());
    const std::wstring named = namedPrefix(prefix, fileName, origin, label, chosenByUser);
    record(archive_.addFileToArchive(origin.path, named), origin, origin.path, prefix, named, fileName, found);
}

void CArchiveSink::addFile(const std::wstring& path, const std::wstring& prefix, EntryTreatment treatment,
    FileFound found)
{
    // Generated treatment marks the run's own files; every other treatment is recorded as a plain
    // file.
    const EntrySource source = treatment == EntryTreatment::Generated ? EntrySource::Generated : EntrySource::File;
    addNamedFile(prefix, EntryOrigin{source, treatment, path, L""}, L"", false, found);
}

void CArchiveSink::addChosenFile(const std::wstring& path, const std::wstring& prefix, const std::wstring& label,
    FileFound found)
{
    addNamedFile(prefix, EntryOrigin{EntrySource::File, EntryTreatment::Copied, path, L""}, label, true, found);
}

void CArchiveSink::addEarlierRunFile(const std::wstring& path, const std::wstring& entryName,
    const std::wstring& account)
{
    // The file was set aside under the entry's own name: the entry's folder is the prefix.
    addNamedFile(folderOfPath(entryName), EntryOrigin{EntrySource::EarlierRun, EntryTreatment::Generated, path, account}, L"", false,
        FileFound::AtFixedPlace);
}

void CArchiveSink::addMemory(const void* data, std::uint32_t length, const std::wstring& name,
    const std::wstring& prefix, const EntryOrigin& origin)
{
    const std::wstring fileName = PathFindFileNameW(name.c_str());
    const std::wstring named = namedPrefix(prefix, fileName, origin, L"", false);
    // Material without a file of its own is named by its entry when it stays out.
    const std::wstring what = origin.path.empty() ? named + fileName : origin.path;
    record(archive_.addMemoryToArchive(data, length, name, named), origin, what, prefix, named, fileName);
}

void CArchiveSink::leftOut(const std::wstring& path, LeftOutReason reason)
{
    contents_.leftOut.push_back({path, reason});
    manifestRoom_ += manifestLeftOutRoom(path);
    keepManifestRoom(0);
}

void CArchiveSink::record(const ZipEntryResult& result, const EntryOrigin& origin, const std::wstring& what,
    const std::wstring& prefix, const std::wstring& named, const std::wstring& fileName, FileFound found)
{
    switch (result.outcome) {
    case ZipEntryOutcome::Added:
    {
        // A prefix other than the one asked for means the asked-for name was already taken or
        // kept, and the line records the rename.
        if (named != prefix) {
            writeLogLine(L"An entry named " + prefix + fileName + L" is in the report already or is kept for one, so "
                + (origin.path.empty() ? L"another " + prefix + fileName : origin.path) + L" goes in as " + named
                + fileName);
        }
        DeliveredEntry entry;
        entry.name = result.name;
        entry.size = result.size;
        entry.crc = result.crc;
        entry.sha256 = result.sha256;
        entry.origin = origin;
        contents_.entries.push_back(entry);
        // The name the archive actually used is taken, so a later entry that asks for it is given
        // another prefix.
        names_.take(vosselutils::toWideString(result.name));
        // The room now kept moves from the prospective worst case to this entry's real cost.
        manifestRoom_ += manifestEntryRoom(entry);
        keepManifestRoom(0);
    }
        return;
    case ZipEntryOutcome::Missing:
        // A file missing at a fixed place is passed over with no log line and no left-out record.
        // Only a file that a folder listing named but that could not be opened is logged and
        // listed.
        if (found == FileFound::ByListing) {
            writeLogLine(L"Could not open " + what + L" by the name its folder lists, it is left out of the report.");
            leftOut(what, LeftOutReason::NotOpenableByName);
        }
        return;
    case ZipEntryOutcome::Unreadable:
    case ZipEntryOutcome::ReadFailed:
        // The zip engine does not say that a file which is there stays out for it.
        writeLogLine(L"Could not read " + what + L", it is left out of the report.");
        return leftOut(what, LeftOutReason::CouldNotBeRead);
    case ZipEntryOutcome::NotADiskFile:
        return leftOut(what, LeftOutReason::NotADiskFile);
    case ZipEntryOutcome::NoRoom:
        return leftOut(what, LeftOutReason::NoRoom);
    case ZipEntryOutcome::Failed:
        return leftOut(what, LeftOutReason::NotWritten);
    }
}

void CArchiveSink::addManifest(const std::string& text)
{
    // Released first, so the room kept for the manifest throughout the collection is free for it
    // now.
    archive_.releaseKeptRoom();
    const ZipEntryResult result =
        archive_.addMemoryToArchive(text.data(), static_cast<std::uint32_t>(text.size()), kManifestEntryName, L"");
    if (result.added()) {
        return;
    }
    // Any outcome other than NoRoom counts as not written.
    const LeftOutReason reason = result.outcome == ZipEntryOutcome::NoRoom ? LeftOutReason::NoRoom
                                                                           : LeftOutReason::NotWritten;
    // Said after the diagnostic log went in: the closing line on the console says it too.
    writeLogLine(std::wstring(L"The report has no ") + kManifestEntryName + L": " + leftOutReasonText(reason));
    // Pushed directly rather than through leftOut, which would keep manifest room again after it
    // has been released.
    contents_.leftOut.push_back({kManifestEntryName, reason});
    contents_.manifestMissing = reason;
}

} // namespace prt
