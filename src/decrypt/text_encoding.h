#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace prt {

// Text as the report holds it, turned into UTF-8 for printing, and paths to and from UTF-8.

// The code points of strictly valid UTF-8 (no overlong forms, surrogates or values past U+10FFFF);
// false for anything else.
[[nodiscard]] bool decodeUtf8(std::string_view text, std::u32string& codePoints);
bool isUtf8(std::string_view text);
std::string encodeUtf8(char32_t codePoint);

// The text of an entry: UTF-16 little-endian after its byte-order mark (the tool's comment,
// metadata and GDI files) or without one (the crash trace), UTF-8 (a byte-order mark dropped), or
// else one byte per character as the system-information file is written.
std::string entryText(std::string_view bytes);

// Whether a code point steers a terminal or the direction of text rather than showing a character:
// the C0 and C1 controls, DEL, the line and paragraph separators and the bidirectional controls.
// A name holding one can clear a screen, fake a line or show its characters in another order.
bool isControlCodePoint(char32_t codePoint);

// UTF-16 little-endian without a byte-order mark (the client's crash trace is kept so), told from
// the first bytes of a text: most of the high bytes of its first characters are zero, and none of
// the low ones.
bool looksLikeUtf16(std::string_view start);
// Bytes as text: themselves when they are UTF-8, else one byte per character.
std::string bytesAsText(std::string_view bytes);
// A-Z as a-z, the rest as it is: file names as Windows compares them, for the ASCII names that matter.
std::string asciiLowered(std::string text);

// Text from inside a report, safe to print on a terminal or a page: the one way every name and
// text of a report is shown. Controls are shown escaped ("\x1B", "\u009B", "\u202E"), as is each
// byte that is not UTF-8 ("\xFF"); a tab becomes a space, and line ends stay when keepLines.
std::string printable(std::string_view text, bool keepLines = false);

// JSON text with the controls that JSON itself leaves as they are (C1, the separators, the bidi
// controls) written as \u escapes: the same value to any JSON reader, and inert on a terminal.
std::string jsonSafeForTerminal(std::string_view json);

std::filesystem::path pathFromUtf8(const std::string& text);
std::string utf8OfPath(const std::filesystem::path& path);

} // namespace prt
