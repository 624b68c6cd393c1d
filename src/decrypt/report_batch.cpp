#include "decrypt/report_batch.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "decrypt/file_access.h"
#include "decrypt/report_opening.h"
#include "decrypt/text_encoding.h"

namespace prt {

namespace {

// Enough of a file's start to tell a zip archive or a PEM text from anything else.
std::string fileStart(const std::filesystem::path& path, std::size_t count)
{
    const std::unique_ptr<CByteSource> file = openFileSource(path);
    if (!file) {
        return "";
    }
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, file->size())), '\0');
    return file->readAt(0, bytes.data(), bytes.size()) ? bytes : "";
}

bool isFolder(const std::string& word)
{
    std::error_code error;
    return std::filesystem::is_directory(pathFromUtf8(word), error);
}

bool isKeyFile(const std::string& word)
{
    if (isFolder(word)) {
        return false;
    }
    const std::string start = fileStart(pathFromUtf8(word), 64);
    const std::size_t text = start.find_first_not_of(" \t\r\n");
    return text != std::string::npos && start.compare(text, 10, "-----BEGIN") == 0;
}

// A local header, or the end record of an empty archive.
bool isZipArchive(const std::string& word)
{
    const std::string start = fileStart(pathFromUtf8(word), 4);
    return start == std::string("PK\x03\x04", 4) || start == std::string("PK\x05\x06", 4);
}

bool endsWithZip(const std::filesystem::path& path)
{
    return asciiLowered(utf8OfPath(path.extension())) == ".zip";
}

// Every report the tool makes holds its diagnostic log, and since long its metadata and manifest;
// a zip archive with none of them is something else that happens to lie among the reports.
bool isProblemReport(const CZipReader& archive)
{
    for (const char* name : {"manifest.json", "metadata.txt", "PRT.txt"}) {
        if (archive.find(name) < archive.entries().size()) {
            return true;
        }
    }
    return false;
}

// The report read and rendered on a worker; any failure, an exception included, is said in why.
ReportOutcome readOne(std::size_t index, const std::filesystem::path& path,
    const std::optional<std::filesystem::path>& key, const RenderReport& render)
{
    ReportOutcome outcome;
    try {
        outcome.path = path;
        outcome.file = utf8OfPath(path.filename());
        COpenedReport report;
        if (!report.open(path, key, outcome.why)) {
            return outcome;
        }
        if (!isProblemReport(report.archive())) {
            outcome.why = "a zip archive but not a problem report: it holds none of manifest.json, metadata.txt, PRT.txt";
            return outcome;
        }
        const TriageSummary summary = summariseReport(report);
        if (report.budget().exceeded()) {
            outcome.why = report.budget().exceededLine();
            return outcome;
        }
        outcome.reportName = summary.reportName;
        outcome.time = summary.ended.empty() ? summary.started : summary.ended;
        outcome.clientVersion = summary.clientVersion;
        outcome.signature = summary.signature;
        outcome.encrypted = summary.encrypted;
        outcome.ok = render(index, summary, outcome.output, outcome.why);
    } catch (const std::bad_alloc&) {
        outcome.why = "not enough memory to read it";
    } catch (const std::exception& failure) {
        outcome.why = std::string("cannot go on with it: ") + failure.what();
    }
    return outcome;
}

} // namespace

bool splitManyReportWords(const std::vector<std::string>& words, std::vector<std::string>& reports,
    std::optional<std::string>& key)
{
    const bool anyFolder = std::any_of(words.begin(), words.end(), isFolder);
    const bool many = anyFolder || words.size() > 2
        || (words.size() == 2 && !isKeyFile(words[1]) && isZipArchive(words[1]));
    if (!many) {
        return false;
    }
    reports = words;
    key.reset();
    if (words.size() >= 2 && isKeyFile(words.back())) {
        key = words.back();
        reports.pop_back();
    }
    return true;
}

bool findReportFiles(const std::vector<std::string>& words, std::vector<std::filesystem::path>& files, std::string& why)
{
    for (const std::string& word : words) {
        const std::filesystem::path path = pathFromUtf8(word);
        if (!isFolder(word)) {
            if (!pathExists(path)) {
                why = "nothing is named " + word;
                return false;
            }
            files.push_back(path);
            continue;
        }
        std::error_code failure;
        for (std::filesystem::directory_iterator it(path, failure), end; !failure && it != end; it.increment(failure)) {
            std::error_code ignored;
            if (endsWithZip(it->path()) && it->is_regular_file(ignored)) {
                files.push_back(it->path());
            }
        }
        if (failure) {
            why = "cannot list the folder " + word + ": " + failure.message();
            return false;
        }
    }
    std::sort(files.begin(), files.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
        const std::string nameA = utf8OfPath(a.filename());
        const std::string nameB = utf8OfPath(b.filename());
        return nameA != nameB ? nameA < nameB : a < b;
    });
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return true;
}

unsigned reportWorkers(std::size_t reports)
{
    unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    // Each report may hold its whole budget at once: a 32-bit process's 2 GiB hold four of them
    // beside the program, however many processors the machine has.
    if (sizeof(void*) == 4) {
        workers = std::min(workers, 4u);
    }
    return static_cast<unsigned>(std::min<std::size_t>(workers, std::max<std::size_t>(reports, 1)));
}

void readReports(const std::vector<std::filesystem::path>& files, const std::optional<std::filesystem::path>& key,
    const RenderReport& render, const TakeOutcome& take)
{
    const unsigned workers = reportWorkers(files.size());
    // The queue is the list itself: each worker takes the next index until none is left. What is
    // done waits in its slot until every report before it is taken, so that output keeps the
    // files' order; a worker runs at most a few reports ahead of the one printed next, so that a
    // slow report never leaves every later report's page waiting in memory.
    std::size_t next = 0;
    std::size_t taken = 0;
    std::size_t ahead = 2 * static_cast<std::size_t>(workers);
    std::vector<std::optional<ReportOutcome>> done(files.size());
    std::mutex lock;
    std::condition_variable finished;
    std::condition_variable room;
    const auto work = [&] {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock<std::mutex> guard(lock);
                room.wait(guard, [&] { return next >= files.size() || next < taken + ahead; });
                if (next >= files.size()) {
                    return;
                }
                index = next++;
            }
            ReportOutcome outcome = readOne(index, files[index], key, render);
            const std::lock_guard<std::mutex> guard(lock);
            done[index] = std::move(outcome);
            finished.notify_one();
        }
    };
    // Joined on every way out, so a failure to print never leaves a worker running unjoined.
    struct CWorkers {
        std::vector<std::thread> threads;
        ~CWorkers()
        {
            for (std::thread& thread : threads) {
                thread.join();
            }
        }
    } pool;
    for (unsigned i = 0; i < workers; ++i) {
        try {
            pool.threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // the system gives no more threads: the ones it gave share the work
        }
    }
    if (pool.threads.empty()) {
        ahead = files.size(); // read here, before anything is printed
        work();
    }
    for (std::size_t index = 0; index < files.size(); ++index) {
        std::unique_lock<std::mutex> guard(lock);
        finished.wait(guard, [&] { return done[index].has_value(); });
        ReportOutcome outcome = std::move(*done[index]);
        done[index].reset();
        taken = index + 1;
        guard.unlock();
        room.notify_all();
        take(std::move(outcome));
    }
}

} // namespace prt
