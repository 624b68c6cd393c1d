/*
 * Turns a configuration file's raw bytes into wide text. decodeBytes picks UTF-8 or UTF-16 from a
 * byte-order mark; without one it guesses UTF-16 from zero bytes, and otherwise maps each byte to
 * one character. decodeConfigText then drops the CR of every CR LF pair. The decoders take a start
 * offset, so that a mark is skipped.
 */
#include "report/config_text.h"

#include <windows.h>

namespace prt {

namespace {

std::wstring fromUtf16(const std::string& bytes, size_t start, bool littleEndian)
{
    std::wstring text;
    // Rounded up so that an odd last byte fits: 5 bytes after start reserve 3 characters.
    text.reserve((bytes.size() - start + 1) / 2);
    size_t i = start;
    for (; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // Little-endian puts the low byte first: bytes 0x41 0x00 give L'A' little-endian, but
        // 0x4100 big-endian.
        text += static_cast<wchar_t>(littleEndian ? first | (second << 8) : (first << 8) | second);
    }
    // The loop stops on the last byte when an odd count of bytes follows start.
    if (i < bytes.size()) {
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i])); // an odd last byte
    }
    return text;
}

std::wstring fromUtf8(const std::string& bytes, size_t start)
{
    const int size = static_cast<int>(bytes.size() - start);
    if (size <= 0) {
        return {};
    }
    // The first call only measures. A length of zero, whether on failure or for no output, leaves
    // the text empty. With flags 0, invalid sequences become U+FFFD rather than failing.
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + start, size, nullptr, 0);
    std::wstring text(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, bytes.data() + start, size, text.data(), length);
    }
    return text;
}

std::wstring decodeBytes(const std::string& bytes)
{
    // compare clamps to the string's size, so a file shorter than the mark compares unequal and is
    // never taken for it.
    const auto startsWith = [&](const char* mark, size_t length) { return bytes.compare(0, length, mark, length) == 0; };
    if (startsWith("\xEF\xBB\xBF", 3)) {
        return fromUtf8(bytes, 3);
    }
    if (startsWith("\xFF\xFE", 2)) {
        return fromUtf16(bytes, 2, true);
    }
    if (startsWith("\xFE\xFF", 2)) {
        return fromUtf16(bytes, 2, false);
    }
    // Text in a byte-per-character encoding holds no zero byte; UTF-16 of Latin text holds many,
    // in the high byte of each character.
    size_t zerosAtEven = 0;
    size_t zerosAtOdd = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0') {
            // A zero at an odd index is the high byte of a little-endian character: "A\0B\0" has
            // zeros at 1 and 3.
            ++(i % 2 == 0 ? zerosAtEven : zerosAtOdd);
        }
    }
    if (zerosAtEven + zerosAtOdd > 0) {
        // A tie goes to little-endian.
        return fromUtf16(bytes, 0, zerosAtOdd >= zerosAtEven);
    }
    std::wstring text(bytes.size(), L'\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        text[i] = static_cast<unsigned char>(bytes[i]);
    }
    return text;
}

} // namespace

std::wstring decodeConfigText(const std::string& bytes)
{
    const std::wstring decoded = decodeBytes(bytes);
    std::wstring text;
    text.reserve(decoded.size());
    for (size_t i = 0; i < decoded.size(); ++i) {
        // Only a CR directly followed by LF is dropped; a lone CR, or a CR as the last character,
        // stays.
        if (decoded[i] == L'\r' && i + 1 < decoded.size() && decoded[i + 1] == L'\n') {
            continue;
        }
        text += decoded[i];
    }
    return text;
}

} // namespace prt
