/*
 * Writes every entry of an opened problem report into a folder as separate files, refusing any
 * entry whose name could land outside that folder or pass through a link. Each entry name goes
 * through safeComponents to be split and checked, then makeFolders builds its parent folders one
 * at a time. The entry's bytes then stream from the archive into a COutputFile, which is finished
 * only when the read succeeded. The report's budget is checked before each entry; once it is
 * exceeded the loop stops and the command fails, saying how many files were already written.
 */
#include <filesystem>
#include <system_error>

#include "decrypt/command_messages.h"
#include "decrypt/companion_commands.h"
#include "decrypt/output_file.h"
#include "decrypt/output_name.h"
#include "decrypt/report_opening.h"
#include "decrypt/text_encoding.h"

namespace prt {

namespace {

// The components of an entry's name, each a plain file name; empty when any is not (so the entry
// would land outside the folder, on a device, or under a name Windows reads differently).
std::vector<std::string> safeComponents(const std::string& name, bool& folder)
{
    std::vector<std::string> components;
    std::size_t start = 0;
    // A trailing separator of either kind marks a folder entry; it is removed so the last
    // component is the folder's own name.
    folder = !name.empty() && (name.back() == '\\' || name.back() == '/');
    const std::string path = folder ? name.substr(0, name.size() - 1) : name;
    // Splits on both separators. For "logs/a.txt" this gives "logs" then "a.txt", and the loop
    // ends when end reaches the size and start passes it. Because the test is <=, an empty name or
    // a doubled separator still yields an empty component for checking.
    for (std::size_t end; start <= path.size(); start = end + 1) {
        end = path.find_first_of("\\/", start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string component = path.substr(start, end - start);
        // A single bad component refuses the whole name, so nothing of it is created.
        if (!isPlainFileName(component)) {
            return {};
        }
        components.push_back(component);
    }
    return components;
}

// Makes the folders on the way to a file below root; none of them may be a link, which could
// lead out of root.
[[nodiscard]] bool makeFolders(const std::filesystem::path& root, const std::vector<std::string>& components,
    std::size_t count)
{
    // Builds the path downward one component at a time, so every folder on the way is inspected,
    // not only the last.
    std::filesystem::path folder = root;
    for (std::size_t i = 0; i < count; ++i) {
        folder /= pathFromUtf8(components[i]);
        std::error_code error;
        // symlink_status looks at a link itself rather than where it points, so a link planted in
        // the tree is seen and refused.
        const auto status = std::filesystem::symlink_status(folder, error);
        if (std::filesystem::is_symlink(status)) {
            return false;
        }
        if (!std::filesystem::exists(status) && !std::filesystem::create_directory(folder, error)) {
            return false;
        }
        // Checked again after creating or finding the name, so an existing plain file with that
        // name fails here instead of being treated as a folder.
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error))) {
            return false;
        }
    }
    return true;
}

} // namespace

int extractCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    VerbArguments split;
    // Two words are the report and the output folder. Three words add a middle word, which goes to
    // openReportArgument together with the report.
    if (!splitArguments(arguments, {"--overwrite"}, {}, split) || split.words.size() < 2 || split.words.size() > 3) {
        printUsage(err);
        return kExitUsage;
    }
    const bool overwrite = split.has("--overwrite");
    const std::filesystem::path root = pathFromUtf8(split.words.back());
    COpenedReport report;
    std::string why;
    if (!openReportArgument(report, split.words[0], split.words.size() == 3 ? &split.words[1] : nullptr, err, why)) {
        return failWith(err, why + "; nothing was written");
    }
    std::error_code error;
    // The error is ignored on purpose: the is_directory test below decides, and it also accepts a
    // folder that already existed.
    std::filesystem::create_directories(root, error);
    if (!std::filesystem::is_directory(root, error)) {
        return failWith(err, "cannot make the folder " + split.words.back() + "; nothing was written");
    }
    CZipReader& archive = report.archive();
    std::size_t written = 0;
    std::size_t files = 0;
    bool allWritten = true;
    for (std::size_t i = 0; i < archive.entries().size() && !report.budget().exceeded(); ++i) {
        const std::string& name = archive.entries()[i].name;
        bool folder = false;
        const std::vector<std::string> components = safeComponents(name, folder);
        // Every file entry counts toward the total in the final line, including refused ones, so
        // "wrote 3 of 5" shows the two that failed.
        files += folder ? 0 : 1;
        if (components.empty()) {
            err << "VosselPRTDecrypt: refused \"" << printable(name) << "\": not a plain name inside the folder\n";
            allWritten = false;
            continue;
        }
        // A folder entry creates all its components; a file entry creates every component except
        // the last, which is the file itself.
        if (!makeFolders(root, components, folder ? components.size() : components.size() - 1)) {
            err << "VosselPRTDecrypt: refused \"" << printable(name) << "\": its folder cannot be made inside "
                << split.words.back() << "\n";
            allWritten = false;
            continue;
        }
        if (folder) {
            continue;
        }
        std::filesystem::path target = root;
        for (const std::string& component : components) {
            target /= pathFromUtf8(component);
        }
        const auto file = COutputFile::begin(target, overwrite);
        if (!file) {
            err << "VosselPRTDecrypt: not written: " << utf8OfPath(target)
                << (pathExists(target) ? " exists (--overwrite replaces it)" : " cannot be made") << "\n";
            allWritten = false;
            continue;
        }
        const EntryRead read = archive.read(i, [&](const char* data, std::size_t count) { return file->write(data, count); });
        // finish is called only when the read succeeded, because the || stops at a failed read.
        if (!read.ok || !file->finish()) {
            err << "VosselPRTDecrypt: not written: \"" << printable(name) << "\" "
                << (read.ok ? std::string("could not be written") : read.why) << "\n";
            allWritten = false;
            continue;
        }
        ++written;
    }
    if (report.budget().exceeded()) {
        return failWith(err, report.budget().exceededLine() + "; " + std::to_string(written)
            + " files were written before, each of them whole");
    }
    out << "VosselPRTDecrypt: wrote " << written << " of " << files << " files into " << split.words.back() << "\n";
    // Reports success only when no entry was refused or left unwritten.
    return allWritten ? kExitDone : kExitFailed;
}

} // namespace prt
