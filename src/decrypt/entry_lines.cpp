/*
 * Splits an archive entry or a string into UTF-8 lines, whatever the text's encoding.
 * CTextLineSplitter holds the first kDecidingBytes to choose between UTF-16LE and single bytes,
 * then builds each line in line_ and hands it to onLine_, whose false stops all further input.
 * finish() must follow the last add: it decides for short text, ends a pending surrogate and
 * delivers a last line without a newline. readEntryLines feeds it from an entry, firstEntryLines
 * stops after count lines, and textLines splits a string.
 */
#include "decrypt/entry_lines.h"

#include <cstring>

#include "decrypt/text_encoding.h"

namespace prt {

namespace {

// Enough of the start to tell UTF-16 by its shape, as looksLikeUtf16 samples it.
constexpr std::size_t kDecidingBytes = 512;

} // namespace

bool CTextLineSplitter::add(const char* data, std::size_t count)
{
    if (stopped_) {
        return false;
    }
    if (encoding_ == Encoding::undecided) {
        // Only the bytes still missing from the sample are held; if input ends before the sample
        // is whole, add returns true and waits, and after the decision the remainder goes on to
        // the chosen path.
        const std::size_t take = std::min(count, kDecidingBytes - start_.size());
        start_.append(data, take);
        data += take;
        count -= take;
        if (start_.size() < kDecidingBytes) {
            return true;
        }
        decide();
        if (stopped_) {
            return false;
        }
    }
    return encoding_ == Encoding::utf16 ? addUtf16(data, count) : addBytes(data, count);
}

void CTextLineSplitter::decide()
{
    // Moving the sample into a local leaves start_ empty, so the held bytes are fed exactly once.
    std::string start = std::move(start_);
    start_.clear();
    std::string_view view = start;
    // FF FE is the UTF-16LE byte-order mark; it chooses UTF-16 and is dropped, as is the UTF-8
    // mark EF BB BF on the byte path.
    const bool marked = view.size() >= 2 && view[0] == '\xFF' && view[1] == '\xFE';
    if (marked || looksLikeUtf16(view)) {
        encoding_ = Encoding::utf16;
        view.remove_prefix(marked ? 2 : 0);
        addUtf16(view.data(), view.size());
        return;
    }
    encoding_ = Encoding::bytes;
    if (view.substr(0, 3) == "\xEF\xBB\xBF") {
        view.remove_prefix(3);
    }
    addBytes(view.data(), view.size());
}

bool CTextLineSplitter::addBytes(const char* data, std::size_t count)
{
    while (count > 0 && !stopped_) {
        const auto* end = static_cast<const char*>(std::memchr(data, '\n', count));
        const std::size_t length = end ? static_cast<std::size_t>(end - data) : count;
        // Bytes past kLongestLine are dropped and cut_ marks the line as cut; the rest of the line
        // is still read up to its newline.
        const std::size_t room = kLongestLine - std::min(kLongestLine, line_.size());
        line_.append(data, std::min(length, room));
        cut_ = cut_ || length > room;
        if (!end) {
            break;
        }
        // The 1 skips the newline itself.
        data += length + 1;
        count -= length + 1;
        endLine();
    }
    return !stopped_;
}

bool CTextLineSplitter::addUtf16(const char* data, std::size_t count)
{
    for (std::size_t at = 0; at < count && !stopped_; ++at) {
        // Input can split a code unit between calls, so a lone first byte waits in pendingByte_;
        // the bytes 41 00 make the unit U+0041.
        if (pendingByte_ < 0) {
            pendingByte_ = static_cast<unsigned char>(data[at]);
            continue;
        }
        char32_t unit = static_cast<char32_t>(pendingByte_) | (static_cast<char32_t>(static_cast<unsigned char>(data[at])) << 8);
        pendingByte_ = -1;
        if (pendingHigh_ != 0) {
            const char32_t high = pendingHigh_;
            pendingHigh_ = 0;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                // A surrogate pair joins: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                append(encodeUtf8(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00)));
                continue;
            }
            // A high surrogate not followed by a low one becomes U+FFFD, and the present unit is
            // then read on its own.
            append(encodeUtf8(U'\uFFFD'));
        }
        if (unit == 0) {
            // A C string's end, as the client stores its crash trace: nothing after it is text.
            finish();
            stopped_ = true;
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            pendingHigh_ = unit;
        } else if (unit == '\n') {
            endLine();
        } else {
            // A low surrogate without its high one becomes U+FFFD.
            append(encodeUtf8(unit >= 0xDC00 && unit <= 0xDFFF ? U'\uFFFD' : unit));
        }
    }
    return !stopped_;
}

bool CTextLineSplitter::append(std::string_view encoded)
{
    // Once a line is cut, every later character of it is dropped whole, so no character is split
    // at the limit.
    if (cut_ || line_.size() + encoded.size() > kLongestLine) {
        cut_ = true;
        return false;
    }
    line_.append(encoded);
    return true;
}

bool CTextLineSplitter::endLine()
{
    std::string_view line = line_;
    // The carriage return is removed only from a whole line, since a cut line's last byte is not
    // its real end.
    if (!cut_ && !line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (encoding_ == Encoding::bytes && !isUtf8(line)) {
        // A line cut in the middle of a character is read up to that character; any other line
        // that is not UTF-8 is one byte per character.
        std::string_view whole = line;
        // At most 3 bytes are trimmed, the most an unfinished UTF-8 character leaves behind.
        for (int trimmed = 0; cut_ && trimmed < 3 && !whole.empty() && !isUtf8(whole); ++trimmed) {
            whole.remove_suffix(1);
        }
        if (isUtf8(whole)) {
            line = whole;
        } else {
            // converted_ is a member so the view handed to onLine_ stays valid while the callback
            // runs.
            converted_ = bytesAsText(line);
            line = converted_;
        }
    }
    stopped_ = !onLine_(line);
    line_.clear();
    cut_ = false;
    return !stopped_;
}

void CTextLineSplitter::finish()
{
    if (stopped_) {
        return;
    }
    // Text shorter than kDecidingBytes is decided only here.
    if (encoding_ == Encoding::undecided) {
        decide();
    }
    if (pendingHigh_ != 0) {
        pendingHigh_ = 0;
        append(encodeUtf8(U'\uFFFD'));
    }
    // A last line without a newline is delivered; nothing is delivered after a final newline.
    if (!stopped_ && !line_.empty()) {
        endLine();
    }
}

bool readEntryLines(CZipReader& archive, std::string_view name, const std::function<bool(std::string_view)>& onLine)
{
    const std::size_t index = archive.find(name);
    // A missing entry gives an index past the end, and then no line is read.
    if (index >= archive.entries().size()) {
        return false;
    }
    CTextLineSplitter splitter(onLine);
    // A damaged entry gives the lines before the damage, as many as can be shown; telling damage
    // is verify's work, so how the read ended changes nothing here.
    static_cast<void>(
        archive.read(index, [&](const char* data, std::size_t count) { return splitter.add(data, count); }));
    splitter.finish();
    return true;
}

std::vector<std::string> firstEntryLines(CZipReader& archive, std::string_view name, std::size_t count)
{
    std::vector<std::string> lines;
    if (count == 0) {
        return lines;
    }
    readEntryLines(archive, name, [&](std::string_view line) {
        lines.emplace_back(line);
        // Returning false after the count-th line stops the split and with it the entry's read.
        return lines.size() < count;
    });
    return lines;
}

std::vector<std::string> textLines(std::string_view text)
{
    std::vector<std::string> lines;
    CTextLineSplitter splitter([&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    });
    // The callback always returns true, so only a UTF-16 null unit stops the split early.
    splitter.add(text.data(), text.size());
    splitter.finish();
    return lines;
}

} // namespace prt
