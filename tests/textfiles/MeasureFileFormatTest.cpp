/*
 * Tests the tab-separated measurement file format end to end: header titles, and the style told by
 * a line's tab count; an entry written as a line and parsed back in each style; the cell
 * formatters and parsers for floats, padded integers and dates; the rejection of lines the writer
 * could not have made; and a whole file written and read again. The helpers build one sample
 * entry, add statistics lines and image values to it, and compare two entries only as far as the
 * given style keeps them. The fixture's language file lets header titles and result texts be set
 * per language inside the temporary directory.
 */
#include "MeasureFileFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "LanguageTextSource.h"
#include "TempDir.h"
#include "TextEncoding.h"

namespace {

// A line's style is told by how many tabs it has, so nearly every case checks this count.
std::size_t Tabs(const std::string& s) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\t'));
}

// Special values must survive the statistics cells, which write them as INF, -INF and NAN.
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Every text field is set, the comment holds quotes and a hash, the temperature is the text
// "-INF", and the second result row leaves every text cell empty and keeps only a value.
TMeasureSet SampleEntry() {
    TMeasureSet e;
    e.TestID = "12 3 1 7 1934 0042 118099206";
    e.TestName = "CRP";
    e.LotNr = "L-77";
    e.Distr_Manu = "Maker";
    // Written as the date cell "07/03/2019 14:05:09", so the year 19 comes back as 2019.
    EncodeDateData(e.DateTime, 19, 7, 3, 14, 5, 9);
    e.UserComment = "first \"run\" #1";
    e.Voltage = "3.71";
    e.Temperature = "-INF";
    e.ResultList = {{"Valid", "CRP", "12.50", "mg/l", "normal"}, {"", "", "7", "", ""}};
    return e;
}

// The second line puts NaN and both infinities into float cells and extremes into the integer
// cells, and the third puts -32768 there, so that any loss in formatting or parsing shows.
void AddLines(TMeasureSet& e) {
    e.MeasureResult.LineCount = 3;
    auto& line = e.MeasureResult.Results.Line;
    line[0] = {100.25f, 1.5f, 300.75f, 2.f, 3.f, 40.5f, 12, -7, 9};
    line[1] = {NaN, Inf, -Inf, 0.f, -1.25f, 0.f, 255, 32767, 1};
    line[2] = {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 0, -32768, 200};
}

// Values are (i*37)%4096: for example i=2 gives 74 and i=111 gives 4107-4096=11, so no value is
// ever negative, and a negative image value would be refused.
std::vector<std::int32_t> Ramp(int n) {
    std::vector<std::int32_t> v;
    for (int i = 0; i < n; ++i) v.push_back((i * 37) % 4096);
    return v;
}

// NaN never equals itself, so a NaN only matches another NaN.
void ExpectSameFloat(float a, float b) {
    if (std::isnan(a))
        EXPECT_TRUE(std::isnan(b));
    else
        EXPECT_EQ(a, b);
}

// All styles keep the six text fields and the result rows; the expected copy is shaped to what a
// style drops before the comparison.
void ExpectSameEntry(const TMeasureSet& a, const TMeasureSet& b, ETSVVersion style) {
    EXPECT_EQ(a.TestID, b.TestID);
    EXPECT_EQ(a.TestName, b.TestName);
    EXPECT_EQ(a.LotNr, b.LotNr);
    EXPECT_EQ(a.Distr_Manu, b.Distr_Manu);
    EXPECT_EQ(a.DateTime, b.DateTime);
    EXPECT_EQ(a.UserComment, b.UserComment);
    ASSERT_EQ(a.ResultList.size(), b.ResultList.size());
    for (std::size_t i = 0; i < a.ResultList.size(); ++i) {
        TResultSet x = a.ResultList[i];
        // The Halvorn style writes no unit column, so no unit can come back.
        if (style == TSVVHalvorn) x.UnitName.clear();
        if (x.ResultName.empty()) x.Validity.clear(); // a nameless row keeps no validity
        EXPECT_EQ(x, b.ResultList[i]) << i;
    }
    // The short and Halvorn lines carry no voltage, temperature, statistics or image, so there is
    // nothing more to compare.
    if (style != TSVVLong) return;
    EXPECT_EQ(a.Voltage, b.Voltage);
    EXPECT_EQ(a.Temperature, b.Temperature);
    ASSERT_EQ(a.MeasureResult.LineCount, b.MeasureResult.LineCount);
    for (int j = 0; j < a.MeasureResult.LineCount; ++j) {
        const auto &x = a.MeasureResult.Results.Line[j], &y = b.MeasureResult.Results.Line[j];
        for (auto [p, q] : {std::pair{x.MeanValue, y.MeanValue},
                            {x.MinValue, y.MinValue},
                            {x.MaxValue, y.MaxValue},
                            {x.LeftMeanValue, y.LeftMeanValue},
                            {x.RightMeanValue, y.RightMeanValue},
                            {x.MaxPosAbs, y.MaxPosAbs}})
            ExpectSameFloat(p, q);
        EXPECT_EQ(x.UsedPixel, y.UsedPixel);
        EXPECT_EQ(x.CenterPositionAbsolut, y.CenterPositionAbsolut);
        EXPECT_EQ(x.Width, y.Width);
    }
    EXPECT_EQ(a.OrigImage, b.OrigImage);
    EXPECT_EQ(a.ImgMin, b.ImgMin);
    EXPECT_EQ(a.ImgMax, b.ImgMax);
    EXPECT_EQ(a.ImageData, b.ImageData);
}

// The language file lives in the temporary directory, so setting titles in it never touches a real
// one.
struct MeasureFileFixture : ::testing::Test {
    TempDir dir;
    TLanguageFile lang{dir / "language.ini"};
};

// Each header ends with a tab and has its own tab count, and detection reads the style back from
// that count alone.
TEST_F(MeasureFileFixture, HeaderTitlesAndTabCounts) {
    struct Case {
        ETSVVersion style;
        std::size_t tabs;
    } cases[] = {{TSVVLong, 139}, {TSVVShort, 46}, {TSVVHalvorn, 36}};
    for (const auto& c : cases) {
        std::string header = BuildTSVHeader(c.style, lang);
        EXPECT_EQ(Tabs(header), c.tabs);
        EXPECT_EQ(header.back(), '\t');
        EXPECT_EQ(DetectTSVStyle(header), c.style);
    }
    std::string shortHeader = BuildTSVHeader(TSVVShort, lang);
    const std::string start = "Test ID\tTest name\tLot number\tDistributor/Manufacturer\tDate / Time\tUser "
                              "comments\tResult name 1\tResult 1\tResult unit 1\tClass 1\tResult name 2\t";
    EXPECT_EQ(shortHeader.substr(0, start.size()), start);
    EXPECT_NE(shortHeader.find("\tClass 10\t"), std::string::npos);
    EXPECT_NE(BuildTSVHeader(TSVVLong, lang).find("\tLine width 10\tImage data\t"), std::string::npos);
    EXPECT_EQ(BuildTSVHeader(TSVVHalvorn, lang).find("Result unit"), std::string::npos);

    // Text 106 holds the first column's title: once it is set in the current language, the short
    // header begins with it.
    lang.SetVal("Deutsch", 106, "Test-Nr.");
    lang.CurrentLanguage = "Deutsch";
    EXPECT_EQ(BuildTSVHeader(TSVVShort, lang).substr(0, 9), "Test-Nr.\t");
}

// Only the exact counts 46, 139 and 36 name a style, whatever else the line holds, so 45 tabs or a
// lone space count as unknown; the style settings match without regard to case, and an unknown
// setting falls back to long.
TEST(MeasureFileFormat, DetectsStyleByTabCount) {
    struct Case {
        std::string line;
        ETSVVersion style;
    } cases[] = {
        {"", TSVEmpty},
        {std::string(46, '\t'), TSVVShort},
        {"a" + std::string(139, '\t') + "b", TSVVLong},
        {std::string(36, '\t'), TSVVHalvorn},
        {std::string(45, '\t'), TSVVUnknown},
        {" ", TSVVUnknown},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectTSVStyle(c.line), c.style) << Tabs(c.line);
    EXPECT_EQ(TSVStyleFromSetting("short"), TSVVShort);
    EXPECT_EQ(TSVStyleFromSetting("HALVORN"), TSVVHalvorn);
    EXPECT_EQ(TSVStyleFromSetting("Long"), TSVVLong);
    EXPECT_EQ(TSVStyleFromSetting("whatever"), TSVVLong);
}

// In the long style each image value adds one tab: with no lines and no image the line has 138
// tabs, with 120 values 138+120=258, and with 256 values 394; a time of 00:00:00 drops the time
// from the date cell, and a date that is not valid is written as a bare number.
TEST(MeasureFileFormat, RoundTripThroughEveryStyle) {
    TMeasureSet withLines = SampleEntry();
    AddLines(withLines);
    withLines.SetImageValues(Ramp(120));
    TMeasureSet midnight = SampleEntry();
    EncodeDateData(midnight.DateTime, 20, 2, 29, 0, 0, 0);
    TMeasureSet rawDate = SampleEntry();
    EncodeDateData(rawDate.DateTime, 0, 0, 31, 25, 61, 200); // fails IsValidDateData
    // The parser returns month and year zero for a raw date, so the expected entry must hold zero
    // in both for the comparison to pass.
    rawDate.DateTime.Month = 0;
    rawDate.DateTime.Year = 0;
    TMeasureSet imageOnly = SampleEntry();
    imageOnly.SetImageValues(Ramp(256));
    TMeasureSet tenResults = SampleEntry();
    tenResults.ResultList.assign(10, TResultSet{"Invalid", "A - B", "1", "u", "c"});

    struct Case {
        const char* what;
        const TMeasureSet& entry;
        ETSVVersion style;
        std::size_t tabs;
        const char* dateCell;
    } cases[] = {
        {"short", withLines, TSVVShort, 46, "07/03/2019 14:05:09"},
        {"halvorn", withLines, TSVVHalvorn, 36, "07/03/2019 14:05:09"},
        {"long with lines and image", withLines, TSVVLong, 258, "07/03/2019 14:05:09"},
        {"midnight", midnight, TSVVLong, 138, "02/29/2020"},
        {"raw date", rawDate, TSVVShort, 46, "521747912"},
        {"image without lines", imageOnly, TSVVLong, 138 + 256, nullptr},
        {"ten results", tenResults, TSVVHalvorn, 36, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string line = BuildTSVLine(c.entry, c.style);
        EXPECT_EQ(Tabs(line), c.tabs);
        // The cell is searched with a tab on each side, so a date that only appears inside a
        // longer cell does not pass.
        if (c.dateCell) {
            EXPECT_NE(line.find(std::string("\t") + c.dateCell + "\t"), std::string::npos);
        }
        TMeasureSet back;
        ASSERT_TRUE(ParseTSVLine(line, back, c.style));
        ExpectSameEntry(c.entry, back, c.style);
        // Writing the parsed entry again must give the same line byte for byte, so the format
        // holds steady across any number of round trips.
        EXPECT_EQ(BuildTSVLine(back, c.style), line); // and writes again the same
    }
}

// A date that fails validation is written as one number; reading it back restores the first four
// fields as written, but the month and year come back zero.
TEST(MeasureFileFormat, RawDateReadsBackWithMonthAndYearZero) {
    TMeasureSet e = SampleEntry();
    e.DateTime = TDateData{200, 61, 25, 31, 7, 19}; // hour 25: not a valid date
    TMeasureSet back;
    ASSERT_TRUE(ParseTSVLine(BuildTSVLine(e, TSVVShort), back, TSVVShort));
    EXPECT_EQ(back.DateTime, (TDateData{200, 61, 25, 31, 0, 0}));
}

// Floats get two decimals: 1.005f is stored just below 1.005, so it becomes "1.00"; integers are
// padded to three digits after the sign, so -5 becomes "-005", and wider values are left as they
// are.
TEST(MeasureFileFormat, StatisticsAndIntegerCells) {
    struct Case {
        float value;
        const char* text;
    } floats[] = {{0.f, "0.00"}, {1.005f, "1.00"}, {-2.5f, "-2.50"}, {123456.78f, "123456.78"},
                  {Inf, "INF"},  {-Inf, "-INF"},   {NaN, "NAN"}};
    for (const auto& c : floats) EXPECT_EQ(FormatTSVFloat(c.value), c.text);
    EXPECT_EQ(FormatTSVInt(5), "005");
    EXPECT_EQ(FormatTSVInt(-5), "-005");
    EXPECT_EQ(FormatTSVInt(1234), "1234");
    EXPECT_EQ(FormatTSVInt(-32768), "-32768");

    // Both comma and point are accepted as the decimal sign, along with a plus sign and an
    // exponent; only the uppercase INF and NAN are read; a second separator, a leading space, hex,
    // an empty cell and a value outside the float range are refused.
    struct Parse {
        const char* text;
        bool ok;
        float value;
    } parses[] = {
        {"1.5", true, 1.5f},  {"1,5", true, 1.5f},    {"-0.25", true, -0.25f}, {"+2", true, 2.f},
        {"1e2", true, 100.f}, {"INF", true, Inf},     {"-INF", true, -Inf},    {"inf", false, 0},
        {"nan", false, 0},    {"Infinity", false, 0}, {"1.5.1", false, 0},     {"1,5.1", false, 0},
        {"", false, 0},       {" 1", false, 0},       {"0x10", false, 0},      {"1e99", false, 0},
    };
    for (const auto& c : parses) {
        float v = 0;
        EXPECT_EQ(TryParseTSVFloat(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // NaN is checked apart, since EXPECT_EQ can never succeed on it.
    float v = 0;
    EXPECT_TRUE(TryParseTSVFloat("NAN", v));
    EXPECT_TRUE(std::isnan(v));
}

// Dates are month/day/four-digit year, and month and day may have one digit; an optional time has
// hours and minutes, with or without seconds, and minutes always take two digits; the calendar is
// checked, so 02/29/2019, month 13 and hour 24 fail, as do trailing text and the year-first order.
TEST(MeasureFileFormat, DateCells) {
    struct Case {
        const char* text;
        bool ok;
        TDateTimeFields fields;
    } cases[] = {
        {"07/03/2019 14:05:09", true, {2019, 7, 3, 14, 5, 9}},
        {"7/3/2019", true, {2019, 7, 3}},
        {"12/31/2099 9:05", true, {2099, 12, 31, 9, 5}},
        {"02/29/2020", true, {2020, 2, 29}},
        {"02/29/2019", false, {}},
        {"13/01/2019", false, {}},
        {"07/03/19", false, {}},
        {"07/03/2019 24:00:00", false, {}},
        {"07/03/2019 14:5", false, {}},
        {"07/03/2019 14:05:09 PM", false, {}},
        {"2019-07-03", false, {}},
    };
    for (const auto& c : cases) {
        TDateTimeFields f;
        EXPECT_EQ(TryParseFileDateTime(c.text, f), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(f, c.fields) << c.text;
        }
    }
    // The writer always pads to two digits, and it leaves out the time when the time is midnight.
    EXPECT_EQ(FormatFileDateTime(EncodeDateTime(2019, 7, 3, 14, 5, 9)), "07/03/2019 14:05:09");
    EXPECT_EQ(FormatFileDateTime(EncodeDateTime(2019, 7, 3)), "07/03/2019");
}

TEST(MeasureFileFormat, RejectsLinesThatAreNotTheProgramsOwn) {
    // Six head cells plus 40 empty result cells (ten groups of four) give the short style's 46
    // tabs; the long head adds voltage and temperature, and ten statistics groups of nine cells
    // add 90 more, for 138.
    const std::string head = "id\tname\tlot\tmaker\t07/03/2019\tcomment\t";
    const std::string shortGroups = std::string(40, '\t');
    const std::string longHead = head + "3.7\t25.00\t" + shortGroups;
    std::string stats;
    for (int j = 0; j < 10; ++j) stats += "1.00\t2.00\t3.00\t4.00\t5.00\t6.00\t007\t008\t009\t";
    std::string image257;
    for (int i = 0; i < 257; ++i) image257 += "1\t";
    struct Case {
        const char* what;
        std::string line;
        ETSVVersion style;
        bool ok;
    } cases[] = {
        {"short", head + shortGroups, TSVVShort, true},
        {"bad date", "id\tname\tlot\tmaker\tyesterday\tc\t", TSVVShort, false},
        {"empty line", "", TSVVShort, false},
        {"eleventh result group", head + shortGroups + "x\t1\tu\tc\t", TSVVShort, false},
        {"long line read as short", longHead + stats, TSVVShort, false},
        {"long without stats or image", longHead, TSVVLong, true},
        {"image right after the results", longHead + "5\t6\t7", TSVVLong, true},
        {"image value with text", longHead + stats + "5\tx\t7\t", TSVVLong, false},
        {"negative image value", longHead + stats + "5\t-1\t", TSVVLong, false},
        {"257 image values", longHead + stats + image257, TSVVLong, false},
        {"statistics cell with text", longHead + "abc\t" + stats, TSVVLong, false},
        {"integer cell with a fraction", longHead + "1.00\t2.00\t3.00\t4.00\t5.00\t6.00\t7.5\t", TSVVLong,
         false},
    };
    for (const auto& c : cases) {
        TMeasureSet e;
        EXPECT_EQ(ParseTSVLine(c.line, e, c.style), c.ok) << c.what;
    }

    // Image values that directly follow the results count no statistics line; slots past the last
    // value hold -1, min and max are the text of the smallest and largest value, and a last cell
    // with no tab after it is still read.
    TMeasureSet e;
    ASSERT_TRUE(ParseTSVLine(longHead + "5\t6\t7", e, TSVVLong));
    EXPECT_EQ(e.MeasureResult.LineCount, 0);
    EXPECT_EQ(e.OrigImage[2], 7);
    EXPECT_EQ(e.OrigImage[3], -1);
    EXPECT_EQ(e.ImgMin, "5");
    EXPECT_EQ(e.ImgMax, "7");
}

TEST(MeasureFileFormat, ALineReadWhereItLiesInTheFileEndsWithItsView) {
    // A file's lines are parsed as views into its text, the next line right behind: no cell may
    // read on past the view, whatever the last cell is.
    const std::string head = "id\tname\tlot\tmaker\t07/03/2019\tcomment\t";
    const std::string longHead = head + "3.7\t25.00\t" + std::string(40, '\t');
    TMeasureSet written = SampleEntry();
    AddLines(written);
    written.SetImageValues(Ramp(120));
    struct Case {
        const char* what;
        std::string line;
        std::string next;
        ETSVVersion style;
    } cases[] = {
        {"image value", longHead + "5\t6\t7", "89\t10", TSVVLong},
        {"statistics value", longHead + "1.00\t2.5", "e3\t", TSVVLong},
        {"statistics whole number", longHead + "1.00\t2.00\t3.00\t4.00\t5.00\t6.00\t00", "7\t", TSVVLong},
        {"date", "id\tname\tlot\tmaker\t07/03/2019", " 14:05:09\tc", TSVVShort},
        {"result value", head + "Valid - CRP\t12", ".5\tmg/l", TSVVShort},
        {"a written line", BuildTSVLine(written, TSVVLong), "\r\n" + BuildTSVLine(SampleEntry(), TSVVLong),
         TSVVLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = c.line + c.next;
        TMeasureSet alone, inText;
        const bool read = ParseTSVLine(c.line, alone, c.style);
        ASSERT_TRUE(read);
        // The view has exactly the line's length, with the following text right behind it in
        // memory, and it must parse as the line alone does.
        EXPECT_EQ(ParseTSVLine(std::string_view(text).substr(0, c.line.size()), inText, c.style), read);
        ExpectSameEntry(alone, inText, c.style);
    }
}

// The head holds only the id and the date, and every result cell is empty; the first statistics
// group holds only its ninth cell (the width 065), the second only its first cell in comma
// notation, and eight groups are empty. Only groups with content are counted, so the count is 2,
// and the cell after all ten groups is the first image value.
TEST(MeasureFileFormat, LineStatisticsCountOnlyGroupsWithContent) {
    const std::string line = "id\t\t\t\t07/03/2019\t\t\t\t" + std::string(40, '\t') +
                             "\t\t\t\t\t\t\t\t065\t" + "1,25\t\t\t\t\t\t\t\t\t" + std::string(8 * 9, '\t') +
                             "3\t";
    TMeasureSet e;
    ASSERT_TRUE(ParseTSVLine(line, e, TSVVLong));
    EXPECT_EQ(e.MeasureResult.LineCount, 2);
    EXPECT_EQ(e.MeasureResult.Results.Line[0].Width, 65);
    EXPECT_EQ(e.MeasureResult.Results.Line[1].MeanValue, 1.25f);
    EXPECT_EQ(e.OrigImage[0], 3);
    EXPECT_TRUE(e.ResultList.empty());
}

// Tabs, CR and LF inside a cell each become one space, so "\t" and "\r\n" give one space and two
// spaces, and the line keeps its 46 tabs and stays on one line.
TEST(MeasureFileFormat, CellsNeverBreakTheColumns) {
    TMeasureSet e = SampleEntry();
    e.UserComment = "two\tcells\r\nand a line";
    std::string line = BuildTSVLine(e, TSVVShort);
    EXPECT_EQ(Tabs(line), 46u);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    TMeasureSet back;
    ASSERT_TRUE(ParseTSVLine(line, back, TSVVShort));
    EXPECT_EQ(back.UserComment, "two cells  and a line");
}

// The test name holds multi-byte characters, so the round trip also passes through the file's text
// encoding, and the header read back must still be told as long.
TEST_F(MeasureFileFixture, WrittenFileReadsBackUnchanged) {
    TMeasureSet a = SampleEntry();
    AddLines(a);
    a.SetImageValues(Ramp(120));
    a.TestName = "Gr\xC3\xBC\xC3\x9F"
                 "e \xE2\x82\xAC";
    std::vector<std::string> lines{BuildTSVHeader(TSVVLong, lang), BuildTSVLine(a, TSVVLong)};
    std::string error;
    ASSERT_TRUE(WriteTextFileLines(dir / "Results.tsv", lines, error)) << error;
    std::vector<std::string> read;
    ASSERT_TRUE(ReadTextFileLines(dir / "Results.tsv", read, error)) << error;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(DetectTSVStyle(read[0]), TSVVLong);
    TMeasureSet back;
    ASSERT_TRUE(ParseTSVLine(read[1], back, TSVVLong));
    ExpectSameEntry(a, back, TSVVLong);
}

// Text 203 is set only for the current language and answers the Valid id; for 204 the answer
// matches the English entry although the call gives another default; an id the file does not know
// returns the default it is given.
TEST_F(MeasureFileFixture, TextSourceAnswersFromTheLanguageFile) {
    lang.SetVal("Deutsch", 203, "G\xC3\xBCltig");
    lang.CurrentLanguage = "Deutsch";
    TLanguageTextSource texts(lang);
    EXPECT_EQ(texts.GetText(TextIdValid, "Valid"), "G\xC3\xBCltig");
    EXPECT_EQ(texts.GetText(TextIdInvalid, "ignored"), "Invalid"); // the built-in default
    EXPECT_EQ(lang.GetVal("English", "204"), "Invalid");
    EXPECT_EQ(texts.GetText(4711, "Other"), "Other");
}

} // namespace
