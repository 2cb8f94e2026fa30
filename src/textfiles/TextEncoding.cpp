#include "TextEncoding.h"

#include <algorithm>
#include <cstring>

#include "FileSystem.h"
#include "Tools.h"

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Windows-1252 0x80..0x9F; the five unassigned codes map to the C1 controls, as Windows does.
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// UTF-16 code units straight to UTF-8, in one pass: the same text Utf16ToUtf8 gives for
// these units, an odd trailing byte a U+FFFD of its own. A tracking file is almost all ASCII,
// so a run of ASCII units is found eight bytes at a time and copied as one block; anything
// else goes character by character.
std::string Utf16BytesToUtf8(const std::vector<std::uint8_t>& bytes, std::size_t start, bool bigEndian) {
    const std::uint8_t* b = bytes.data();
    const std::size_t n = bytes.size();
    const std::size_t hiAt = bigEndian ? 0 : 1, loAt = bigEndian ? 1 : 0;
    auto unitAt = [&](std::size_t i) { return static_cast<char32_t>((b[i + hiAt] << 8) | b[i + loAt]); };
    // The bits of four units in a row that are all clear when all four are ASCII: whole high
    // bytes, the top bit of low bytes. Made as bytes, so the host's byte order does not matter.
    std::uint64_t nonAscii;
    {
        std::uint8_t mask[8];
        for (std::size_t k = 0; k < 8; k += 2) {
            mask[k + hiAt] = 0xFF;
            mask[k + loAt] = 0x80;
        }
        std::memcpy(&nonAscii, mask, sizeof nonAscii);
    }
    std::string out;
    out.reserve((n - start) / 2); // the size when all is ASCII; other characters grow it
    std::size_t i = start;
    while (i + 1 < n) {
        std::size_t end = i;
        for (std::uint64_t four; end + 8 <= n; end += 8) {
            std::memcpy(&four, b + end, sizeof four);
            if (four & nonAscii) break;
        }
        while (end + 1 < n && b[end + hiAt] == 0 && b[end + loAt] < 0x80) end += 2;
        if (end > i) {
            const std::size_t at = out.size();
            out.resize(at + (end - i) / 2);
            char* to = out.data() + at;
            for (; i < end; i += 2) *to++ = static_cast<char>(b[i + loAt]);
            continue;
        }
        char32_t unit = unitAt(i);
        i += 2;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n && unitAt(i) >= 0xDC00 && unitAt(i) <= 0xDFFF) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i) - 0xDC00);
            i += 2;
        }
        AppendUtf8(out, unit); // a lone surrogate becomes U+FFFD there
    }
    if (i < n) AppendUtf8(out, Replacement); // odd trailing byte
    return out;
}

// Where the first line end (CR or LF) of text lies; text.size() when it has none. Each
// block is searched for an LF and, before it, a CR, both by memchr: several times faster than
// looking at every character, and a text with only one kind of line end is still read through
// only once.
std::size_t LineEndIn(std::string_view text) {
    constexpr std::size_t Block = 4096;
    for (std::size_t at = 0; at < text.size(); at += Block) {
        const std::string_view block = text.substr(at, Block);
        const std::size_t lf = block.find('\n');
        const std::size_t cr = block.substr(0, lf).find('\r');
        if (cr != std::string_view::npos) return at + cr;
        if (lf != std::string_view::npos) return at + lf;
    }
    return text.size();
}

} // namespace

void AppendUtf8(std::string& out, char32_t code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = Replacement;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
    char32_t code;
    std::size_t length;
    DecodeUtf8(text, pos, code, length);
    return length;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) { // ASCII, the most of any file
            ++pos;
            continue;
        }
        char32_t code;
        std::size_t length;
        if (!DecodeUtf8(text, pos, code, length)) return false;
        pos += length;
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t code;
        std::size_t length;
        DecodeUtf8(text, pos, code, length);
        pos += length;
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, unit); // a lone surrogate becomes U+FFFD there
        }
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0x9F)
            AppendUtf8(out, Cp1252High[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

std::string DecodeTextBytes(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        std::string_view body(reinterpret_cast<const char*>(bytes.data()) + 3, bytes.size() - 3);
        return IsValidUtf8(body) ? std::string(body) : Utf16ToUtf8(Utf8ToUtf16(body));
    }
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return Utf16BytesToUtf8(bytes, 2, false);
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return Utf16BytesToUtf8(bytes, 2, true);
    std::string_view body(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return IsValidUtf8(body) ? std::string(body) : Cp1252ToUtf8(body);
}

bool TakeLine(std::string_view& text, std::string_view& line) {
    if (text.empty()) return false;
    std::size_t end = LineEndIn(text);
    line = text.substr(0, end);
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end; // CR LF
    text.remove_prefix(std::min(end + 1, text.size()));
    return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::string_view line; TakeLine(text, line);) lines.emplace_back(line);
    return lines;
}

std::vector<std::uint8_t> EncodeTextLines(const std::vector<std::string>& lines) {
    std::vector<std::uint8_t> bytes{0xFF, 0xFE};
    auto put = [&](char16_t unit) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    for (const std::string& line : lines) {
        for (char16_t unit : Utf8ToUtf16(line)) put(unit);
        put(u'\r');
        put(u'\n');
    }
    return bytes;
}

bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    // The file's bytes are let go as soon as they are decoded: in UTF-16 they take twice the
    // text's room.
    std::vector<std::uint8_t> bytes;
    if (!vexo::platform::ReadFileBytes(path, bytes, error)) return false;
    text = DecodeTextBytes(bytes);
    return true;
}

bool ReadTextFileLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    lines.clear();
    std::string text;
    if (!ReadTextFile(path, text, error)) return false;
    lines = SplitLines(text);
    return true;
}

bool WriteTextFileLines(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
    return vexo::platform::ReplaceFileWhole(path, EncodeTextLines(lines), error);
}
