/*
 * Reads a report's manifest as a stream of SAX events instead of a parsed tree. Bytes come from a
 * pull callback into CJsonInput, which caps the total size and the length of any one token, and
 * ends the stream early when either cap is passed. nlohmann's sax_parse turns that stream into
 * events for CManifestEvents. CManifestEvents keeps a stack of frames to know where each value
 * stands. It fills the header, options, left-out files and stages of a ReportManifest, and hands
 * each finished entry to a callback. readManifestText ranks the reasons for failure with input
 * problems first; readManifestEntry feeds it from an archive entry, and parseManifest from text in
 * memory.
 */
#include "decrypt/report_manifest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <istream>
#include <streambuf>

namespace prt {

namespace {

using Json = nlohmann::json;
using Pull = std::function<long long(char*, std::size_t)>;

// The manifest's text as the JSON parser reads it, pulled in pieces. It also ends the text where
// the parser would hold too much at once: nlohmann's lexer keeps every character since the start
// of the last string, number or literal (structure and white space included), so a run past the
// longest token the manifest may have, or more bytes than it may have in all, ends the input there.
class CJsonInput final : public std::streambuf {
public:
    // left_ is the number of bytes still allowed in all, and it falls with each piece pulled; the
    // 64 KiB buffer bounds each pull, not the manifest.
    CJsonInput(Pull pull, std::uint64_t mostBytes) : pull_(std::move(pull)), left_(mostBytes), buffer_(64 * 1024) {}

    bool tooLong() const { return tooLong_; }
    bool tooLarge() const { return tooLarge_; }
    bool failed() const { return failed_; }

protected:
    // Refills only once the parser has used every byte of the last piece. After any flag is set,
    // every later call gives end of input, so the parser stops at the cut and raises a parse
    // error; readManifestText then reports the flag instead of that error.
    int_type underflow() override
    {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (tooLong_ || tooLarge_ || failed_) {
            return traits_type::eof();
        }
        // A negative count is a read failure, and zero is the end of the text.
        const long long read = pull_(buffer_.data(), buffer_.size());
        if (read < 0) {
            failed_ = true;
            return traits_type::eof();
        }
        if (read == 0) {
            return traits_type::eof();
        }
        // The whole piece is refused when it would pass the byte cap, not just the part that does
        // not fit. For example, with 100 bytes left, a 200-byte piece ends the input with none of
        // its bytes given.
        if (static_cast<std::uint64_t>(read) > left_) {
            tooLarge_ = true;
            return traits_type::eof();
        }
        left_ -= static_cast<std::uint64_t>(read);
        const std::size_t usable = scan(static_cast<std::size_t>(read));
        // Only the bytes before the one that made the run too long are handed on; when that is the
        // first byte, nothing is usable and the input ends here.
        setg(buffer_.data(), buffer_.data(), buffer_.data() + usable);
        return usable == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

private:
    // How much of the piece may go to the parser before the current token grows too long.
    std::size_t scan(std::size_t count)
    {
        // run_ counts the bytes the lexer would hold. A quote or a scalar's first character starts
        // it at 1, and every other byte, inside a string or out, adds one, so white space and
        // punctuation after a token lengthen the run until the next token starts. Example: "ab", 1
        // gives runs 1 to 4 for the string, 5 for the comma, 6 for the space, and 1 again at the
        // digit.
        for (std::size_t i = 0; i < count; ++i) {
            const char c = buffer_[i];
            // The escape flag stops the byte after a backslash, such as an escaped quote, from
            // closing the string.
            if (inString_) {
                if (escaped_) {
                    escaped_ = false;
                } else if (c == '\\') {
                    escaped_ = true;
                } else if (c == '"') {
                    inString_ = false;
                }
                ++run_;
            } else if (c == '"') {
                inString_ = true;
                run_ = 1;
            } else if (c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n') {
                // A scalar character that follows one still open carries on the run instead of
                // restarting it, so a long number such as -12345 counts as one token.
                run_ = inScalar_ ? run_ + 1 : 1;
                inScalar_ = true;
            } else {
                // A scalar stays open through bytes such as the r, u and e of true or the e of
                // 1e5, and it ends at a comma, bracket, brace, colon or white space; the run grows
                // either way.
                inScalar_ = inScalar_ && c != ',' && c != ']' && c != '}' && c != ' ' && c != '\n' && c != '\r'
                    && c != '\t' && c != ':';
                ++run_;
            }
            // kLongestToken is 1 << 20, so the 1,048,577th byte of one run is the first one
            // refused.
            if (run_ > ManifestLimits::kLongestToken) {
                tooLong_ = true;
                return i;
            }
        }
        return count;
    }

    Pull pull_;
    std::uint64_t left_;
    std::vector<char> buffer_;
    // The scan state lives in members, so a token split across two pulls is still counted whole.
    std::size_t run_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    bool inScalar_ = false;
    // These flags say why the input ended, and nothing clears them.
    bool tooLong_ = false;
    bool tooLarge_ = false;
    bool failed_ = false;
};

// The manifest's events, kept to what the companion reads. Each container opened is one frame;
// keys nobody reads have their values skipped, however they are shaped, within the depth limit.
class CManifestEvents final : public nlohmann::json_sax<Json> {
public:
    // Keeps references to limits, manifest and onEntry, so they must outlive the handler; the
    // manifest is filled in place as events arrive.
    CManifestEvents(const ManifestLimits& limits, ReportManifest& manifest,
        const std::function<void(ManifestEntry&&)>& onEntry)
        : limits_(limits), manifest_(manifest), onEntry_(onEntry) {}

    // Every value event, containers included, passes value() first, so mostValues bounds the whole
    // document, including the parts that are skipped.
    bool null() override { return value() && scalar(); }
    bool boolean(bool) override { return value() && scalar(); }
    bool number_integer(number_integer_t number) override
    {
        return value() && numberValue(static_cast<double>(number), number, std::nullopt);
    }
    // nlohmann reports non-negative integers here and negative ones through number_integer, so
    // only a non-negative whole number can set an entry's size.
    bool number_unsigned(number_unsigned_t number) override
    {
        return value() && numberValue(static_cast<double>(number), static_cast<std::int64_t>(number), number);
    }
    bool number_float(number_float_t number, const string_t&) override
    {
        // A number with a fraction or exponent leaves whole and unsignedNumber empty, so it can
        // only set a stage's seconds.
        return value() && numberValue(number, std::nullopt, std::nullopt);
    }
    bool string(string_t& text) override { return value() && textValue(text); }
    bool binary(binary_t&) override { return value() && scalar(); }

    bool start_object(std::size_t) override { return value() && open(true); }
    bool start_array(std::size_t) override { return value() && open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    // Only the latest key is kept, and nothing restores it when a container closes. Every check
    // that reads it is made in an object frame, where a key always comes just before its value.
    bool key(string_t& name) override
    {
        key_ = std::move(name);
        return true;
    }

    // Any syntax error ends the parse with the generic reason. That includes the early end
    // CJsonInput makes at a cap, which readManifestText reports instead.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return fail("it is not a JSON object");
    }

    const std::string& why() const { return why_; }
    bool sawEntries() const { return sawEntries_; }

private:
    // skipped stands for a container nobody reads and for everything nested in it, because open()
    // gives a named frame only under root, entries, leftOut and stages.
    enum class Frame { root, options, entries, entry, leftOut, leftOutItem, stages, stage, skipped };

    // Keeps the first reason given: what went wrong first.
    [[nodiscard]] bool fail(const std::string& why)
    {
        if (why_.empty()) {
            why_ = why;
        }
        return false;
    }

    [[nodiscard]] bool value()
    {
        // Example: for 1000 entries mostValues is 68,096, so the 68,097th value of any kind fails
        // the parse.
        if (++values_ > limits_.mostValues) {
            return fail("it holds more than the " + std::to_string(limits_.mostValues)
                + " values a manifest of a report this size has");
        }
        return true;
    }

    Frame top() const { return frames_.back(); }

    // The frame a container opened here is, by where it stands.
    [[nodiscard]] bool open(bool object)
    {
        // The depth is checked before the push, so at most kDeepest containers are open at once.
        if (frames_.size() >= ManifestLimits::kDeepest) {
            return fail("it nests deeper than " + std::to_string(ManifestLimits::kDeepest)
                + " levels, which no manifest does");
        }
        if (frames_.empty()) {
            if (!object) {
                return fail("it is not a JSON object");
            }
            frames_.push_back(Frame::root);
            return true;
        }
        Frame frame = Frame::skipped;
        if (top() == Frame::root) {
            // Under the root, options is read only when it is an object, and entries, leftOut and
            // stages are refused unless they are arrays; a container under any other key is
            // skipped.
            if (key_ == "options" && object) {
                frame = Frame::options;
            } else if (key_ == "entries" || key_ == "leftOut" || key_ == "stages") {
                if (object) {
                    return fail(key_ == "entries" ? "it has no list of \"entries\""
                                                  : "its \"leftOut\" or \"stages\" is not a list");
                }
                frame = key_ == "entries" ? Frame::entries : key_ == "leftOut" ? Frame::leftOut : Frame::stages;
                // Only an entries array counts as the list of entries, and readManifestText fails
                // without one even when the JSON is otherwise well formed.
                sawEntries_ = sawEntries_ || frame == Frame::entries;
            }
        } else if (top() == Frame::entries) {
            if (!object) {
                return fail("an item of its \"entries\" has no name");
            }
            // Each entry starts from empty fields, so nothing of the previous item carries into
            // it.
            entry_ = ManifestEntry{};
            hasName_ = false;
            frame = Frame::entry;
        } else if (top() == Frame::leftOut && object) {
            leftOutItem_ = ManifestLeftOut{};
            frame = Frame::leftOutItem;
        } else if (top() == Frame::stages && object) {
            stage_ = ManifestStage{};
            frame = Frame::stage;
        }
        frames_.push_back(frame);
        return true;
    }

    [[nodiscard]] bool close()
    {
        const Frame closing = top();
        frames_.pop_back();
        // An entry goes to onEntry only when it closes, once all its fields are in, and only if it
        // had a string name.
        if (closing == Frame::entry) {
            if (!hasName_) {
                return fail("an item of its \"entries\" has no name");
            }
            onEntry_(std::move(entry_));
        } else if (closing == Frame::leftOutItem) {
            // Left-out items past kMostKept are counted in leftOutNotKept; stages past it are
            // dropped without a count.
            if (manifest_.leftOut.size() < ReportManifest::kMostKept) {
                manifest_.leftOut.push_back(std::move(leftOutItem_));
            } else {
                ++manifest_.leftOutNotKept;
            }
        } else if (closing == Frame::stage && manifest_.stages.size() < ReportManifest::kMostKept) {
            manifest_.stages.push_back(std::move(stage_));
        }
        return true;
    }

    // A scalar where the shape wants a container ends the manifest.
    [[nodiscard]] bool scalar()
    {
        // Gives the same reasons open() gives when a scalar stands where the document, entries,
        // leftOut, stages or an item of entries should be a container.
        if (frames_.empty()) {
            return fail("it is not a JSON object");
        }
        if (top() == Frame::entries) {
            return fail("an item of its \"entries\" has no name");
        }
        if (top() == Frame::root && key_ == "entries") {
            return fail("it has no list of \"entries\"");
        }
        if (top() == Frame::root && (key_ == "leftOut" || key_ == "stages")) {
            return fail("its \"leftOut\" or \"stages\" is not a list");
        }
        return true;
    }

    [[nodiscard]] bool numberValue(double number, std::optional<std::int64_t> whole,
        std::optional<std::uint64_t> unsignedNumber)
    {
        if (!scalar()) {
            return false;
        }
        // format takes any whole number, size only a non-negative whole number, and seconds any
        // number; a number of the wrong kind leaves the field as it was.
        if (top() == Frame::root && key_ == "format" && whole) {
            manifest_.format = *whole;
        } else if (top() == Frame::entry && key_ == "size" && unsignedNumber) {
            entry_.size = *unsignedNumber;
        } else if (top() == Frame::stage && key_ == "seconds") {
            stage_.seconds = number;
        }
        return true;
    }

    [[nodiscard]] bool textValue(std::string& text)
    {
        if (!scalar()) {
            return false;
        }
        switch (top()) {
        case Frame::root: {
            // Each header key maps to its member; an unknown key matches none and its text is
            // dropped.
            static const std::pair<const char*, std::string ReportManifest::*> kTexts[] = {{"tool", &ReportManifest::tool},
                {"toolVersion", &ReportManifest::toolVersion}, {"clientVersion", &ReportManifest::clientVersion},
                {"report", &ReportManifest::report}, {"started", &ReportManifest::started},
                {"ended", &ReportManifest::ended}};
            for (const auto& [name, member] : kTexts) {
                if (key_ == name) {
                    manifest_.*member = std::move(text);
                }
            }
            break;
        }
        case Frame::options:
            // Only options with text values are kept, in document order, up to kMostKept; numbers,
            // booleans and nested values under options are ignored.
            if (manifest_.options.size() < ReportManifest::kMostKept) {
                manifest_.options.emplace_back(key_, std::move(text));
            }
            break;
        case Frame::entry: {
            static const std::pair<const char*, std::string ManifestEntry::*> kFields[] = {{"name", &ManifestEntry::name},
                {"crc32", &ManifestEntry::crc32}, {"sha256", &ManifestEntry::sha256},
                {"source", &ManifestEntry::source}, {"treatment", &ManifestEntry::treatment}};
            for (const auto& [name, member] : kFields) {
                if (key_ == name) {
                    // A name key with a string value marks the entry as named, even when the text
                    // is empty.
                    hasName_ = hasName_ || member == &ManifestEntry::name;
                    entry_.*member = std::move(text);
                }
            }
            break;
        }
        case Frame::leftOutItem:
            if (key_ == "path") {
                leftOutItem_.path = std::move(text);
            } else if (key_ == "reason") {
                leftOutItem_.reason = std::move(text);
            }
            break;
        case Frame::stage:
            if (key_ == "name") {
                stage_.name = std::move(text);
            }
            break;
        default:
            break;
        }
        return true;
    }

    const ManifestLimits& limits_;
    ReportManifest& manifest_;
    const std::function<void(ManifestEntry&&)>& onEntry_;
    std::vector<Frame> frames_;
    std::string key_;
    std::uint64_t values_ = 0;
    bool sawEntries_ = false;
    bool hasName_ = false;
    ManifestEntry entry_;
    ManifestLeftOut leftOutItem_;
    ManifestStage stage_;
    std::string why_;
};

// Runs one parse and turns its outcome into a single reason. Input problems are tested first
// because each of them also ends the parse with an error: a failed read, then the byte cap, then
// the token cap, then the handler's first reason, and last a document with no entries list.
// manifest is reset first, so even on failure it holds only what this parse found.
[[nodiscard]] bool readManifestText(Pull pull, const ManifestLimits& limits, ReportManifest& manifest,
    const std::function<void(ManifestEntry&&)>& onEntry, std::string& why, const std::string& readWhy)
{
    manifest = ReportManifest{};
    CJsonInput input(std::move(pull), limits.mostBytes);
    std::istream stream(&input);
    CManifestEvents events(limits, manifest, onEntry);
    const bool parsed = Json::sax_parse(stream, &events);
    if (input.failed()) {
        why = "it cannot be read: " + readWhy;
    } else if (input.tooLarge()) {
        why = "it is longer than the " + std::to_string(limits.mostBytes) + " bytes a manifest of a report this size has";
    } else if (input.tooLong()) {
        why = "it holds a value or a run of white space and punctuation longer than "
            + std::to_string(ManifestLimits::kLongestToken) + " bytes, which no manifest does";
    } else if (!parsed || !events.why().empty()) {
        why = events.why().empty() ? "it is not a JSON object" : events.why();
    } else if (!events.sawEntries()) {
        why = "it has no list of \"entries\"";
    } else {
        return true;
    }
    return false;
}

} // namespace

// Example: for 1000 entries, mostBytes is 1,048,576 + 8,192,000 = 9,240,576 and mostValues is 4096
// + 64,000 = 68,096. The count is widened to 64 bits before multiplying.
ManifestLimits manifestLimitsFor(std::size_t reportEntries)
{
    ManifestLimits limits;
    const std::uint64_t entries = reportEntries;
    limits.mostBytes = (1ull << 20) + entries * 8192;
    limits.mostValues = 4096 + entries * 64;
    return limits;
}

std::string manifestSizeProblem(const ManifestLimits& limits, std::uint64_t declaredBytes)
{
    // A declared size equal to the cap passes.
    if (declaredBytes <= limits.mostBytes) {
        return {};
    }
    return "it declares " + std::to_string(declaredBytes) + " bytes, more than the " + std::to_string(limits.mostBytes)
        + " a manifest of a report this size has";
}

bool readManifestEntry(CZipReader& archive, std::size_t index, ReportManifest& manifest,
    const std::function<void(ManifestEntry&&)>& onEntry, std::string& why)
{
    const ManifestLimits limits = manifestLimitsFor(archive.entries().size());
    if (index >= archive.entries().size()) {
        why = "it is not in the report";
        return false;
    }
    // The declared size is checked before anything is inflated; the bytes actually pulled are
    // counted separately against the same cap by CJsonInput.
    why = manifestSizeProblem(limits, archive.entries()[index].size);
    if (!why.empty()) {
        manifest = ReportManifest{};
        return false;
    }
    if (!archive.startReading(index)) {
        manifest = ReportManifest{};
        why = "it cannot be read: " + archive.why();
        return false;
    }
    const bool read = readManifestText([&](char* buffer, std::size_t count) { return archive.readNext(buffer, count); },
        limits, manifest, onEntry, why, archive.why());
    // The entry is closed after the parse whatever its outcome; it is not closed when startReading
    // failed.
    archive.stopReading();
    return read;
}

bool parseManifest(std::string_view text, ReportManifest& manifest, std::string& why, const ManifestLimits& limits)
{
    std::size_t at = 0;
    const auto pull = [&](char* buffer, std::size_t count) {
        // step becomes 0 once at reaches the end of text, which CJsonInput takes as the end of the
        // manifest.
        const std::size_t step = std::min(count, text.size() - at);
        std::copy(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(at + step), buffer);
        at += step;
        return static_cast<long long>(step);
    };
    // Entries are pushed into parsed itself. readManifestText resets parsed before the parse
    // begins, so the pushes come after that reset. manifest receives whatever was parsed even when
    // ok is false.
    ReportManifest parsed;
    const bool ok = readManifestText(pull, limits, parsed,
        [&](ManifestEntry&& entry) { parsed.entries.push_back(std::move(entry)); }, why, std::string());
    manifest = std::move(parsed);
    return ok;
}

} // namespace prt
