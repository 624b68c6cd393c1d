/*
 * Text helpers: strict UTF-8 decoding, code-point encoding, a UTF-16LE guess, turning report bytes
 * into UTF-8 text, and escaping control characters for terminals and JSON. decodeOne is the
 * decoder the validity check and both escapers share, so they agree on what is valid. It rejects
 * overlong forms, surrogates and values above 0x10FFFF. Paths convert to and from UTF-8 strings,
 * and asciiLowered lowers ASCII letters only.
 */
#include "decrypt/text_encoding.h"

#include <algorithm>
#include <cstdio>

namespace prt {

namespace {

// The length of the UTF-8 sequence at text[at] and its code point, or 0 when it is not valid.
std::size_t decodeOne(std::string_view text, std::size_t at, char32_t& codePoint)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // For C3 A9: the lead gives length 2 and value 3, and A9 & 3F is 0x29, so the value is (3
        // << 6) | 0x29 = 0xE9. smallest rejects overlong forms such as C0 80.
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    codePoint = value;
    return length;
}

} // namespace

bool decodeUtf8(std::string_view text, std::u32string& codePoints)
{
    codePoints.clear();
    for (std::size_t at = 0; at < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = decodeOne(text, at, codePoint);
        if (length == 0) {
            return false;
        }
        codePoints += codePoint;
        at += length;
    }
    return true;
}

bool isUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        // ASCII bytes skip the decoder; only lead bytes of 0x80 and up need a full check.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = decodeOne(text, at, codePoint);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string encodeUtf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

bool looksLikeUtf16(std::string_view bytes)
{
    // Samples up to 256 two-byte units. A zero low byte ends the test: true only after at least
    // one unit, when its high byte is zero too (a 0x0000 end) and every earlier unit had a zero
    // high byte. Otherwise true when three quarters of the sampled units have a zero high byte, as
    // ASCII text in UTF-16LE does: "A\0B\0" gives 2 of 2.
    const std::size_t sample = std::min<std::size_t>(bytes.size() / 2, 256);
    std::size_t zeroHigh = 0;
    for (std::size_t i = 0; i < sample; ++i) {
        if (bytes[2 * i] == '\0') {
            return i > 0 && bytes[2 * i + 1] == '\0' && zeroHigh == i; // the text's end
        }
        zeroHigh += bytes[2 * i + 1] == '\0' ? 1 : 0;
    }
    return sample > 0 && zeroHigh * 4 >= sample * 3;
}

std::string bytesAsText(std::string_view bytes)
{
    if (isUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    for (const char c : bytes) {
        // Text that is not UTF-8 is read as Latin-1, one code point per byte, so byte 0xE9 becomes
        // C3 A9.
        out += encodeUtf8(static_cast<unsigned char>(c));
    }
    return out;
}

std::string entryText(std::string_view bytes)
{
    std::string out;
    const bool marked = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xFE;
    if (marked || looksLikeUtf16(bytes)) {
        // Reads little-endian units while a full unit remains; an odd last byte is dropped.
        for (std::size_t at = marked ? 2 : 0; at + 1 < bytes.size(); at += 2) {
            char32_t unit = static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
            if (unit == 0) {
                break; // a C string's end, as the client stores its crash trace
            }
            if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < bytes.size()) {
                const char32_t low = static_cast<unsigned char>(bytes[at + 2]) | (static_cast<unsigned char>(bytes[at + 3]) << 8);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
                    // surrogate without its partner becomes U+FFFD.
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    at += 2;
                }
            }
            out += encodeUtf8(unit >= 0xD800 && unit <= 0xDFFF ? U'\uFFFD' : unit);
        }
        return out;
    }
    // A UTF-8 byte order mark is removed before the UTF-8 check.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    return bytesAsText(bytes);
}

bool isControlCodePoint(char32_t c)
{
    // C0 and C1 controls and DEL, plus the line and paragraph separators and the marks and
    // embeddings that change text direction.
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x061C || c == 0x200E || c == 0x200F
        || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string printable(std::string_view text, bool keepLines)
{
    std::string out;
    out.reserve(text.size());
    char escape[16];
    for (std::size_t at = 0; at < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = decodeOne(text, at, codePoint);
        if (length == 0) {
            // An invalid byte is escaped on its own, and decoding restarts at the next byte.
            std::snprintf(escape, sizeof(escape), "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[at])));
            out += escape;
            ++at;
            continue;
        }
        const bool lineEnd = codePoint == '\n' || codePoint == '\r';
        if (codePoint == '\t') {
            out += ' ';
        } else if (lineEnd && keepLines) {
            out += static_cast<char>(codePoint);
        } else if (isControlCodePoint(codePoint)) {
            std::snprintf(escape, sizeof(escape), codePoint < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(codePoint));
            out += escape;
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

std::string jsonSafeForTerminal(std::string_view json)
{
    std::string out;
    out.reserve(json.size());
    char escape[8];
    for (std::size_t at = 0; at < json.size();) {
        char32_t codePoint = 0;
        const std::size_t length = decodeOne(json, at, codePoint);
        // Only multi-byte controls are escaped here, since the JSON dump has already escaped the
        // ASCII ones. Invalid bytes are copied one at a time.
        if (length > 1 && isControlCodePoint(codePoint)) {
            std::snprintf(escape, sizeof(escape), "\\u%04X", static_cast<unsigned>(codePoint));
            out += escape;
        } else {
            out.append(json.substr(at, length == 0 ? 1 : length));
        }
        at += length == 0 ? 1 : length;
    }
    return out;
}

std::filesystem::path pathFromUtf8(const std::string& text)
{
    // The bytes are taken as UTF-8 through u8string, whatever the system's narrow encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8OfPath(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string asciiLowered(std::string text)
{
    for (char& c : text) {
        // Only A to Z change; all other bytes, including non-ASCII ones, stay as they are.
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
}

} // namespace prt
