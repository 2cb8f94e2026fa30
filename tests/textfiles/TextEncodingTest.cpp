/*
 * Tests the conversion of file bytes to UTF-8 text and back, the splitting of text into lines, and
 * the platform file calls the text files rely on. Decoding is driven by a byte-order mark, or
 * failing one by whether the bytes are valid UTF-8; UTF-16 decoding and line splitting are each
 * checked against a simple reference written here, on fixed tables and, for UTF-16, on random
 * bytes. The file cases check exclusive opening against a holder's lock, reading files that report
 * no size, and replacing a file whole: through links, keeping its permissions, leaving no
 * temporary file, and refusing while another holder has it locked.
 */
#include "TextEncoding.h"

#include <gtest/gtest.h>

#include "FileSystem.h"
#include "TempDir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// The decoder takes bytes, so test strings are copied into a byte vector.
std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// A mark picks UTF-16 in either order or UTF-8, and is dropped from the text; without a mark,
// valid UTF-8 is kept as it is and anything else is read as Windows-1252, as the overlong case
// shows; broken UTF-16 yields U+FFFD. The strings with NULs are given explicit lengths so that
// they are not cut at the first NUL.
TEST(TextEncoding, DecodesByMarkOrByContent) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"UTF-16 LE mark",
         std::string("\xFF\xFE"
                     "A\0\xE4\0\x3D\xD8\x00\xDE",
                     10),
         "A\xC3\xA4\xF0\x9F\x98\x80"},
        {"UTF-16 BE mark", std::string("\xFE\xFF\0A\0\xE4", 6), "A\xC3\xA4"},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "a\xC3\xA4",
         "a\xC3\xA4"},
        {"valid UTF-8 without mark", "M\xC3\xBCller", "M\xC3\xBCller"},
        {"Windows-1252 without mark", "M\xFCller \x80 \x93x\x94",
         "M\xC3\xBCller \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
        {"overlong UTF-8 is no UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"lone low surrogate in UTF-16", std::string("\xFF\xFE\x00\xDC", 4), "\xEF\xBF\xBD"},
        {"odd trailing byte",
         std::string("\xFF\xFE"
                     "A\0B",
                     5),
         "A\xEF\xBF\xBD"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeTextBytes(Bytes(c.bytes)), c.text) << c.what;
}

// CR LF, a lone CR and a lone LF each end one line; a final end adds no empty line, "\n\r" is two
// ends, and an empty text has no lines.
TEST(TextEncoding, SplitsAtEveryLineEnd) {
    using L = std::vector<std::string>;
    struct Case {
        std::string text;
        L lines;
    } cases[] = {
        {"a\r\nb\rc\nd", L{"a", "b", "c", "d"}},
        {"a\r\n", L{"a"}},
        {"a\n\nb", L{"a", "", "b"}},
        {"\r\n\r\n", L{"", ""}},
        {"a\n\r", L{"a", ""}},
        {"", L{}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

// The reading before UTF-16 files were decoded in one pass: code units first, the odd last
// byte a U+FFFD unit of its own, then those units to UTF-8.
std::string DecodedUnitByUnit(const std::string& body, bool bigEndian) {
    std::u16string units;
    std::size_t i = 0;
    // Each pair of bytes forms one unit, with the high byte first in big endian and second in
    // little endian.
    for (; i + 1 < body.size(); i += 2) {
        const auto hi = static_cast<unsigned char>(body[bigEndian ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(body[bigEndian ? i + 1 : i]);
        units.push_back(static_cast<char16_t>(hi << 8 | lo));
    }
    // An odd last byte cannot form a unit, so it stands for one U+FFFD.
    if (i < body.size()) units.push_back(u'\xFFFD');
    return Utf16ToUtf8(units);
}

// Little-endian bytes of the units; bigEndian swaps every pair (an odd last byte stays).
std::string UnitBytes(const std::u16string& units, bool bigEndian, const std::string& oddByte = "") {
    std::string bytes;
    for (char16_t u : units) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes + oddByte;
}

// Every case is decoded in both byte orders, and the decoder's output must equal the reference's,
// whatever it holds.
TEST(TextEncoding, Utf16DecodesInOnePassAsUnitByUnit) {
    // ASCII runs are taken eight bytes at a time: runs that end at every place of such a block,
    // units whose low byte looks like ASCII, surrogates whole, cut and out of order.
    struct Case {
        const char* what;
        std::u16string units;
        std::string oddByte;
    } cases[] = {
        {"ASCII with CR LF and LF past a block", u"line one\r\nline two\nend", ""},
        {"block of exactly eight bytes", u"abcd", ""},
        {"non-ASCII after 1..5 ASCII units", u"a\u00E4ab\u00E4abc\u00E4abcd\u00E4abcde\u00E4", ""},
        {"NUL, U+007F and U+0080", std::u16string(u"x\0y\u007F\u0080z", 6), ""},
        {"high byte set, low byte ASCII", u"\x0141\x4100\x0A0D\x0D0A", ""},
        {"two and three byte UTF-8 limits", u"\u07FF\u0800\uFFFE\uFFFF", ""},
        {"surrogate pair inside and at the end", u"a\U0001F600b\U0001F600", ""},
        {"lone high surrogate before ASCII", u"\xD83D-abcdefgh", ""},
        {"lone high surrogate at the end", u"ab\xD83D", ""},
        {"lone low surrogate, pair reversed", u"\xDE00x\xDE00\xD83D", ""},
        {"two high surrogates then a low one", u"\xD83D\xD83D\xDE00", ""},
        {"odd byte after ASCII", u"abcdefgh", "A"},
        {"odd byte after a non-ASCII unit", u"\u00E4", "\x7F"},
        {"odd byte after a high surrogate", u"\xD83D", "\xDE"},
        {"only an odd byte", u"", std::string(1, '\0')},
        {"nothing after the mark", u"", ""},
    };
    for (const auto& c : cases)
        for (bool bigEndian : {false, true}) {
            const std::string body = UnitBytes(c.units, bigEndian, c.oddByte);
            const std::string mark = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
            EXPECT_EQ(DecodeTextBytes(Bytes(mark + body)), DecodedUnitByUnit(body, bigEndian))
                << c.what << (bigEndian ? " (big endian)" : "");
        }

    // And bytes drawn at random from those that matter to the decoder, for the mixes no table
    // thinks of.
    const unsigned char pool[] = {0x00, 0x0A, 0x0D, 0x41, 0x7F, 0x80, 0xD8, 0xDB, 0xDC, 0xDF, 0xE4, 0xFF};
    // A linear congruential generator with a fixed seed repeats the same rounds on each run, and
    // the shift drops its weaker low bits.
    std::uint32_t seed = 19;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 16; };
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 39, so odd lengths occur, and with them the odd-last-byte path;
        // ASSERT stops at the first round that differs so that one failure is reported.
        std::string body(next() % 40, '\0');
        for (char& b : body) b = static_cast<char>(pool[next() % sizeof pool]);
        for (bool bigEndian : {false, true})
            ASSERT_EQ(DecodeTextBytes(Bytes((bigEndian ? "\xFE\xFF" : "\xFF\xFE") + body)),
                      DecodedUnitByUnit(body, bigEndian))
                << "round " << round << (bigEndian ? " (big endian)" : "");
    }
}

TEST(TextEncoding, LineEndsAreFoundAcrossTheSearchBlocks) {
    // Line ends are searched for in blocks of 4096 characters (TakeLine, under SplitLines): a
    // CR LF cut by a block's edge is still one line end, and a text with only CRs or only LFs
    // splits as any other.
    auto oneByOne = [](const std::string& text) {
        std::vector<std::string> lines;
        std::string line;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r' && text[i] != '\n') {
                line += text[i];
                continue;
            }
            lines.push_back(line);
            line.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
        if (!line.empty()) lines.push_back(line);
        return lines;
    };
    // With 4095 characters before "\r\n", the CR is the block's last character and the LF the next
    // block's first; 8191 and 12000 also test blocks past the first.
    for (std::size_t length : {0u, 4094u, 4095u, 4096u, 4097u, 8191u, 12000u})
        for (const char* end : {"\r\n", "\n", "\r", "\n\r"}) {
            const std::string text =
                std::string(length, 'x') + end + "y" + end + end + std::string(length, 'z');
            EXPECT_EQ(SplitLines(text), oneByOne(text)) << length << " characters, end " << int(end[0]);
        }
}

// Each line is followed by CR LF, the last and empty ones too: 2 bytes of mark, 2 characters and 2
// CR LF pairs at two bytes each make 2+4+8=14 bytes.
TEST(TextEncoding, WritesUtf16WithMarkAndCrLfAfterEveryLine) {
    auto bytes = EncodeTextLines({"a\xC3\xA4", ""});
    std::string expected("\xFF\xFE"
                         "a\0\xE4\0\r\0\n\0\r\0\n\0",
                         14);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

// A NUL inside a line and an empty line must both survive writing and reading.
TEST(TextEncoding, FileRoundTripKeepsEveryCharacter) {
    TempDir dir;
    std::vector<std::string> lines{"plain", "", "\xE2\x82\xAC \xF0\x9F\x98\x80 \xC3\xBF",
                                   std::string("nul\0in", 6)};
    std::string error;
    ASSERT_TRUE(WriteTextFileLines(dir / "f.txt", lines, error)) << error;
    std::vector<std::string> back;
    ASSERT_TRUE(ReadTextFileLines(dir / "f.txt", back, error)) << error;
    EXPECT_EQ(back, lines);
}

TEST(TextEncoding, Utf8Utf16ConversionsReplaceBrokenInput) {
    // A character outside the BMP needs a surrogate pair in UTF-16, and it must come back as the
    // same four UTF-8 bytes.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("x\xF0\x9F\x98\x80y")), "x\xF0\x9F\x98\x80y");
    EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\xFFFD\xFFFD"); // one per stray byte
    // UTF-8 that encodes a surrogate or a code point above U+10FFFF is refused, while the highest
    // code point is accepted.
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));           // an encoded surrogate
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));       // past U+10FFFF
    EXPECT_TRUE(IsValidUtf8("\xF4\x8F\xBF\xBF"));
}

// Exclusive open succeeds on a file no one holds and fails on a missing file; it fails while
// THeldFile holds the file and succeeds again after Release.
TEST(FileSystem, ExclusiveOpenSeesAnotherHoldersLock) {
    TempDir dir;
    WriteBytes(dir / "held.tsv", "x");
    EXPECT_TRUE(vexo::platform::CanOpenExclusive(dir / "held.tsv"));
    EXPECT_FALSE(vexo::platform::CanOpenExclusive(dir / "missing.tsv"));
    THeldFile held(dir / "held.tsv");
    ASSERT_TRUE(held.Held());
    EXPECT_FALSE(vexo::platform::CanOpenExclusive(dir / "held.tsv"));
    held.Release();
    EXPECT_TRUE(vexo::platform::CanOpenExclusive(dir / "held.tsv"));
}

#ifdef __linux__
TEST(FileSystem, AFileThatTellsNoSizeIsReadToItsEnd) {
    // Files under /proc say they are empty; the read must not believe it.
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(vexo::platform::ReadFileBytes("/proc/self/status", bytes, error)) << error;
    // Finding a line from the file's content proves that the read went past the reported size of
    // zero.
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("VmRSS:"), std::string::npos);
}
#endif

#ifndef _WIN32 // POSIX permissions and symbolic links
// Replacing through a link writes the file the link points to, leaves the link a link, keeps mode
// 0640, and leaves only the two entries behind.
TEST(FileSystem, ReplaceKeepsPermissionsAndFollowsLinks) {
    TempDir dir;
    WriteBytes(dir / "real.ini", "old");
    std::filesystem::permissions(dir.Path / "real.ini", std::filesystem::perms(0640));
    std::filesystem::create_symlink(dir.Path / "real.ini", dir.Path / "link.ini");
    std::string error;
    ASSERT_TRUE(vexo::platform::ReplaceFileWhole(dir / "link.ini", {'n', 'e', 'w'}, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path / "link.ini"));
    EXPECT_EQ(ReadBytes(dir / "real.ini"), Bytes("new"));
    EXPECT_EQ(std::filesystem::status(dir.Path / "real.ini").permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path), {}), 2); // no temporary left

    // A link to a file not there yet: the file is made where the link points, through a
    // relative link and a chain of them; one into a missing folder fails and stays a link.
    std::filesystem::create_symlink("new.ini", dir.Path / "rel.ini");
    std::filesystem::create_symlink(dir.Path / "rel.ini", dir.Path / "chain.ini");
    ASSERT_TRUE(vexo::platform::ReplaceFileWhole(dir / "chain.ini", {'x'}, error)) << error;
    EXPECT_EQ(ReadBytes(dir / "new.ini"), Bytes("x"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path / "chain.ini"));
    std::filesystem::create_symlink(dir.Path / "gone/x.ini", dir.Path / "dangling.ini");
    EXPECT_FALSE(vexo::platform::ReplaceFileWhole(dir / "dangling.ini", {'x'}, error));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path / "dangling.ini"));
    std::filesystem::create_symlink("loop.ini", dir.Path / "loop.ini");
    EXPECT_FALSE(vexo::platform::ReplaceFileWhole(dir / "loop.ini", {'x'}, error));
    // Seven entries remain (real, link, rel, chain, new, dangling and loop), so the failed
    // replaces left no temporary file and created no missing folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path), {}), 7);
}

// A shared flock on another descriptor makes the replace fail with that message and leaves the
// content untouched; after the close it succeeds, and only the one file remains.
TEST(FileSystem, ReplaceLeavesAFileAnotherHolderLocked) {
    TempDir dir;
    WriteBytes(dir / "held.ini", "old");
    int fd = open((dir / "held.ini").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_SH), 0);
    std::string error;
    EXPECT_FALSE(vexo::platform::ReplaceFileWhole(dir / "held.ini", {'n'}, error));
    EXPECT_EQ(error, "the file is in use by another program");
    EXPECT_EQ(ReadBytes(dir / "held.ini"), Bytes("old"));
    close(fd);
    EXPECT_TRUE(vexo::platform::ReplaceFileWhole(dir / "held.ini", {'n'}, error)) << error;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path), {}), 1);
}
#endif

} // namespace
