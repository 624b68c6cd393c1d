#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "decrypt/zip_entries.h"

namespace prt {

// A text entry read as lines while it inflates, so that what the companion keeps of it is what
// the page shows, never the entry: a report of 64 MB of empty lines costs one line's memory.
//
// The encoding is told from the entry's first bytes, as the tool and the client write their text:
// UTF-16 little-endian after its byte-order mark, or without one when it has the shape (the
// client's crash trace, which ends at a null character); else UTF-8 (a byte-order mark dropped),
// a line that is not UTF-8 being read one byte per character (the system-information file).

// Each line as UTF-8, without its line end, cut after kLongestLine bytes.
inline constexpr std::size_t kLongestLine = 4096;

class CTextLineSplitter {
public:
    explicit CTextLineSplitter(std::function<bool(std::string_view)> onLine) : onLine_(std::move(onLine)) {}
    // False once onLine asked to stop (or the text ended at a null character).
    bool add(const char* data, std::size_t count);
    // The last line, when the text does not end with a line end.
    void finish();

private:
    enum class Encoding { undecided, utf16, bytes };
    void decide();
    bool addBytes(const char* data, std::size_t count);
    bool addUtf16(const char* data, std::size_t count);
    bool append(std::string_view encoded);
    bool endLine();

    std::function<bool(std::string_view)> onLine_;
    Encoding encoding_ = Encoding::undecided;
    std::string start_; // the first bytes, until the encoding is decided
    std::string line_;
    std::string converted_; // a line read one byte per character
    bool cut_ = false;
    bool stopped_ = false;
    int pendingByte_ = -1;      // half a UTF-16 unit
    char32_t pendingHigh_ = 0;  // a high surrogate waiting for its low half
};

// The entry of that name read through a splitter; false when the report has no such entry.
bool readEntryLines(CZipReader& archive, std::string_view name, const std::function<bool(std::string_view)>& onLine);

// Its first count lines (fewer when it has fewer; none when it is missing).
std::vector<std::string> firstEntryLines(CZipReader& archive, std::string_view name, std::size_t count);

// Text held in memory, split the same way (readers' tests).
std::vector<std::string> textLines(std::string_view text);

} // namespace prt
