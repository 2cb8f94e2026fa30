/*
 * Converts measurement entries to and from single tab-separated lines in three styles. Short and
 * Halvorn lines hold the text fields and a fixed number of result groups, Halvorn without the unit
 * cell; long lines add voltage, temperature, the per-line measurement groups and the image values.
 * BuildTSVHeader and BuildTSVLine write the same column order, padding unused groups with empty
 * cells so columns stay aligned, and ParseTSVLine reads that order back. Dates use a fixed
 * month-day-year form with the built-in separators and numbers a dot decimal, so files read the
 * same whatever language is chosen.
 */
#include "MeasureFileFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "ConfigFile.h"
#include "Tools.h"

// The built-in texts, not the language file's: files must read anywhere.
const TFormatSettings DefaultFormatSetting{std::string(LE::DateFormat.Def), LE::DateSeparator.Def[0], ':',
                                           "hh:nn:ss", '.'};

namespace {

// Cell text with the characters that would break the line's columns made blanks.
std::string Cell(const std::string& Text) {
    std::string out = Text;
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return out;
}

class TCellWriter {
public:
    void Put(const std::string& Text) {
        Line += Cell(Text);
        Line += '\t';
    }
    // An empty cell is just its closing TAB.
    void Empty(int Count) { Line.append(static_cast<std::size_t>(Count), '\t'); }
    std::string Line;
};

// The cells of a line, as views into it: a long-style line has some 260 of them, and only
// the texts an entry keeps are copied.
class TCellReader {
public:
    explicit TCellReader(std::string_view Line) : fLine(Line) {}
    bool HasCells() const { return fPos < fLine.size(); }
    // The next cell; empty when none is left.
    std::string_view Next() {
        if (fPos >= fLine.size()) return {};
        // Cells are a few characters long: a plain loop finds the TAB sooner than memchr.
        std::size_t end = fPos;
        while (end < fLine.size() && fLine[end] != '\t') ++end;
        std::string_view cell = fLine.substr(fPos, end - fPos);
        fPos = end == fLine.size() ? end : end + 1;
        return cell;
    }
    // The next cell as a text an entry keeps: made to its length, as a view assigned to an
    // empty string would reserve twice the short-string room (16 bytes more for a Test ID).
    std::string NextText() { return std::string(Next()); }
    // Reads through a copy, so the position is unchanged.
    std::string_view Peek() const {
        TCellReader copy = *this;
        return copy.Next();
    }

private:
    std::string_view fLine;
    std::size_t fPos = 0;
};

std::string TwoDigits(int v) {
    return IntToStrPadded(v, 2, '0');
}

// Reads at most MaxDigits digits and leaves Pos after them; false when there is none. Pos is not
// restored on failure.
bool ParseNumberPart(const std::string& Text, std::size_t& Pos, int MaxDigits, int& Value) {
    std::size_t start = Pos;
    Value = 0;
    while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9' &&
           Pos - start < static_cast<std::size_t>(MaxDigits))
        Value = Value * 10 + (Text[Pos++] - '0');
    return Pos > start;
}

bool ParseFloatText(std::string_view Text, float& Value) {
    if (Text.empty()) return false;
    // Only plain decimal notation: from_chars would also take "inf", "nan" and the like.
    for (char c : Text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    const char* first = Text.data();
    const char* last = Text.data() + Text.size();
    // from_chars takes a leading "-" but not "+", so one "+" is skipped here; "+-1" and "++1" stay
    // rejected.
    if (*first == '+') {
        ++first;
        if (first != last && (*first == '-' || *first == '+')) return false;
    }
    float v;
    auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec != std::errc() || ptr != last) return false;
    Value = v;
    return true;
}

} // namespace

// Any text other than SHORT or HALVORN in any letter case, empty included, chooses the long style.
ETSVVersion TSVStyleFromSetting(const std::string& Setting) {
    std::string s = UpperCaseAscii(Setting);
    if (s == "SHORT") return TSVVShort;
    if (s == "HALVORN") return TSVVHalvorn;
    return TSVVLong;
}

// Each written cell ends with a TAB, so a line is recognised by its number of cells; any count
// other than the three listed gives TSVVUnknown.
ETSVVersion DetectTSVStyle(std::string_view Line) {
    if (Line.empty()) return TSVEmpty;
    switch (std::count(Line.begin(), Line.end(), '\t')) {
    case 46: return TSVVShort;
    case 139: return TSVVLong;
    case 36: return TSVVHalvorn;
    default: return TSVVUnknown;
    }
}

std::string BuildTSVHeader(ETSVVersion Style, TLanguageFile& Texts) {
    TCellWriter w;
    auto title = [&](const TLangEntry& e) { w.Put(Texts.GetLanguageString(e)); };
    auto numbered = [&](const TLangEntry& e, int i) {
        w.Put(Texts.GetLanguageString(e) + " " + std::to_string(i));
    };
    for (const TLangEntry* e : {&LE::TestID, &LE::TestName, &LE::LotNumber, &LE::DistributorManufacturer,
                                &LE::DateTime, &LE::UserComments})
        title(*e);
    if (Style == TSVVLong) {
        title(LE::Voltage);
        title(LE::Temperature);
    }
    for (int i = 1; i <= TSVResultGroups; ++i) {
        numbered(LE::ResultName, i);
        numbered(LE::Result, i);
        if (Style != TSVVHalvorn) numbered(LE::ResultUnit, i);
        numbered(LE::Class, i);
    }
    if (Style == TSVVLong) {
        for (int j = 1; j <= TSVLineGroups; ++j)
            for (const TLangEntry* e :
                 {&LE::MeanValue, &LE::MinValue, &LE::MaxValue, &LE::LeftMean, &LE::RightMean,
                  &LE::PositionOfMaximum, &LE::UsedPixel, &LE::CenterPosition, &LE::LineWidth})
                numbered(*e, j);
        title(LE::ImageData);
    }
    return w.Line;
}

// Fixed notation with two decimals: 3.14159 gives "3.14" and -0.5 gives "-0.50"; NaN and
// infinities become the words TryParseTSVFloat reads back.
std::string FormatTSVFloat(float Value) {
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(Value),
                                   std::chars_format::fixed, 2);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string("NAN");
}

// Pads the magnitude to three digits: 7 gives "007", -7 gives "-007", 1234 stays "1234". Negating
// as long long keeps the smallest int from overflowing.
std::string FormatTSVInt(int Value) {
    std::string digits = std::to_string(Value < 0 ? -static_cast<long long>(Value) : Value);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return (Value < 0 ? "-" : "") + digits;
}

std::string FormatFileDateTime(TDateTime Value) {
    TDateTimeFields f = DecodeDateTime(Value);
    const char ds = DefaultFormatSetting.DateSeparator, ts = DefaultFormatSetting.TimeSeparator;
    std::string text = TwoDigits(f.Month) + ds + TwoDigits(f.Day) + ds + IntToStrPadded(f.Year, 4, '0');
    // The time is left out when it is exactly midnight; TryParseFileDateTime accepts both forms.
    if (f.Hour != 0 || f.Minute != 0 || f.Second != 0)
        text += " " + TwoDigits(f.Hour) + ts + TwoDigits(f.Minute) + ts + TwoDigits(f.Second);
    return text;
}

// Month and day take one or two digits, the year exactly four; a time may follow after one or more
// blanks, with a one- or two-digit hour, two-digit minutes and optional two-digit seconds. Only
// after the whole text parses are the day checked against DaysInMonth and the time ranges checked;
// Fields is left untouched on failure.
bool TryParseFileDateTime(const std::string& Text, TDateTimeFields& Fields) {
    const char ds = DefaultFormatSetting.DateSeparator, ts = DefaultFormatSetting.TimeSeparator;
    std::string s = TrimBlanks(Text);
    std::size_t p = 0;
    TDateTimeFields f;
    if (!ParseNumberPart(s, p, 2, f.Month) || p >= s.size() || s[p++] != ds) return false;
    if (!ParseNumberPart(s, p, 2, f.Day) || p >= s.size() || s[p++] != ds) return false;
    std::size_t yearStart = p;
    if (!ParseNumberPart(s, p, 4, f.Year) || p - yearStart != 4) return false;
    if (p < s.size()) {
        if (s[p] != ' ') return false;
        while (p < s.size() && s[p] == ' ') ++p;
        if (!ParseNumberPart(s, p, 2, f.Hour) || p >= s.size() || s[p++] != ts) return false;
        std::size_t minuteStart = p;
        if (!ParseNumberPart(s, p, 2, f.Minute) || p - minuteStart != 2) return false;
        if (p < s.size()) {
            std::size_t secondStart = ++p;
            if (s[secondStart - 1] != ts || !ParseNumberPart(s, p, 2, f.Second) || p - secondStart != 2)
                return false;
        }
        if (p != s.size()) return false;
    }
    if (f.Month < 1 || f.Month > 12 || f.Day < 1 || f.Day > DaysInMonth(f.Year, f.Month)) return false;
    if (f.Hour > 23 || f.Minute > 59 || f.Second > 59) return false;
    Fields = f;
    return true;
}

bool TryParseTSVFloat(std::string_view Text, float& Value) {
    if (ParseFloatText(Text, Value)) return true;
    // A comma decimal is tried only when no dot is present: "1,5" reads as 1.5, while "1,000.5"
    // fails.
    if (Text.find(',') != std::string_view::npos && Text.find('.') == std::string_view::npos) {
        std::string dotted(Text);
        for (char& c : dotted)
            if (c == ',') c = '.';
        if (ParseFloatText(dotted, Value)) return true;
    }
    if (Text == "INF") {
        Value = std::numeric_limits<float>::infinity();
        return true;
    }
    // The writer's own negative infinity reads back too.
    if (Text == "-INF") {
        Value = -std::numeric_limits<float>::infinity();
        return true;
    }
    if (Text == "NAN") {
        Value = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    return false;
}

std::string BuildTSVLine(const TMeasureSet& Entry, ETSVVersion Style) {
    TCellWriter w;
    w.Put(Entry.TestID);
    w.Put(Entry.TestName);
    w.Put(Entry.LotNr);
    w.Put(Entry.Distr_Manu);
    w.Put(IsValidDateData(Entry.DateTime) ? FormatFileDateTime(DateDataToDateTime(Entry.DateTime))
                                          : DateDataToRawText(Entry.DateTime));
    w.Put(Entry.UserComment);
    if (Style == TSVVLong) {
        w.Put(Entry.Voltage);
        w.Put(Entry.Temperature);
    }
    // Each result group holds this many cells, so missing groups are padded to keep later columns
    // in place.
    const int groupCells = Style == TSVVHalvorn ? 3 : 4;
    int groups = 0;
    for (const TResultSet& r : Entry.ResultList) {
        if (groups == TSVResultGroups) break;
        ++groups;
        // Validity and name share one cell as "Validity - Name"; with no name the cell is empty
        // and the validity is not written.
        w.Put(r.ResultName.empty() ? std::string() : r.Validity + " - " + r.ResultName);
        w.Put(r.ResultValue);
        if (Style != TSVVHalvorn) w.Put(r.UnitName);
        w.Put(r.ClassName);
    }
    w.Empty((TSVResultGroups - groups) * groupCells);
    if (Style != TSVVLong) return w.Line;

    const TMeasureResult& m = Entry.MeasureResult;
    const int lines = std::min<int>(m.LineCount, TSVLineGroups);
    // Line values are written only when the first line has a nonzero width; otherwise the groups
    // stay empty cells, which ParseTSVLine reads back without counting any line.
    if (lines > 0 && m.Results.Line[0].Width != 0) {
        for (int j = 0; j < lines; ++j) {
            const TLineResult& l = m.Results.Line[static_cast<std::size_t>(j)];
            for (float v :
                 {l.MeanValue, l.MinValue, l.MaxValue, l.LeftMeanValue, l.RightMeanValue, l.MaxPosAbs})
                w.Put(FormatTSVFloat(v));
            w.Put(FormatTSVInt(l.UsedPixel));
            w.Put(FormatTSVInt(l.CenterPositionAbsolut));
            w.Put(FormatTSVInt(l.Width));
        }
    } else {
        w.Empty(lines * TSVLineGroupCells);
    }
    w.Empty((TSVLineGroups - lines) * TSVLineGroupCells);
    // A negative value ends the image data.
    for (std::int32_t v : Entry.OrigImage) {
        if (v < 0) break;
        w.Put(std::to_string(v));
    }
    return w.Line;
}

// Reads cells in BuildTSVLine's order; on a false return the fields read up to that point stay
// assigned in Entry.
bool ParseTSVLine(std::string_view Line, TMeasureSet& Entry, ETSVVersion Style) {
    TCellReader r(Line);
    Entry.TestID = r.NextText();
    Entry.TestName = r.NextText();
    Entry.LotNr = r.NextText();
    Entry.Distr_Manu = r.NextText();

    const std::string date(r.Next());
    TDateTimeFields f;
    std::uint32_t raw;
    if (TryParseFileDateTime(date, f)) {
        // Years 2000..2255 are the reader's own range and keep their century.
        int year = f.Year >= 2000 && f.Year <= 2255 ? f.Year - 2000 : f.Year % 100;
        EncodeDateData(Entry.DateTime, static_cast<std::uint8_t>(year), static_cast<std::uint8_t>(f.Month),
                       static_cast<std::uint8_t>(f.Day), static_cast<std::uint8_t>(f.Hour),
                       static_cast<std::uint8_t>(f.Minute), static_cast<std::uint8_t>(f.Second));
    } else if (TryStrToUInt32(date, raw)) {
        // A plain number is a packed raw time: its low byte is the seconds, then minutes and hour,
        // with the day of month in the high byte; month and year are set to zero.
        Entry.DateTime.Seconds = static_cast<std::uint8_t>(raw);
        Entry.DateTime.Minutes = static_cast<std::uint8_t>(raw >> 8);
        Entry.DateTime.Hour = static_cast<std::uint8_t>(raw >> 16);
        Entry.DateTime.MonthDay = static_cast<std::uint8_t>(raw >> 24);
        Entry.DateTime.Month = 0;
        Entry.DateTime.Year = 0;
    } else {
        return false;
    }

    Entry.UserComment = r.NextText();
    if (Style == TSVVLong) {
        Entry.Voltage = r.NextText();
        Entry.Temperature = r.NextText();
    }

    // Groups are read until cells run out; a group whose cells are all empty, as written for
    // padding, is not added.
    for (int g = 0; g < TSVResultGroups && r.HasCells(); ++g) {
        TResultSet set;
        const std::string_view first = r.Next();
        std::size_t sep = first.find(" - ");
        // Split at the first " - ": "A - B - C" gives validity "A" and name "B - C".
        if (sep != std::string_view::npos) {
            set.Validity = first.substr(0, sep);
            set.ResultName = first.substr(sep + 3);
        } else {
            set.ResultName = first;
        }
        set.ResultValue = r.NextText();
        if (Style != TSVVHalvorn) set.UnitName = r.NextText();
        set.ClassName = r.NextText();
        if (!set.ResultName.empty() || !set.ResultValue.empty() || !set.UnitName.empty() ||
            !set.ClassName.empty())
            Entry.ResultList.push_back(std::move(set));
    }

    if (Style != TSVVLong) {
        // Anything after the tenth group is an eleventh group or another style's line.
        while (r.HasCells())
            if (!r.Next().empty()) return false;
        return true;
    }

    if (!r.HasCells()) return true;
    std::int32_t probe;
    // A cell that parses as an integer can only begin the image values, because FormatTSVFloat
    // always writes decimals or words; an empty cell does not parse, so empty line groups are read
    // here.
    if (!TryParseConfigInt(r.Peek(), probe)) {
        TMeasureResult& m = Entry.MeasureResult;
        for (int j = 0; j < TSVLineGroups; ++j) {
            TLineResult& l = m.Results.Line[static_cast<std::size_t>(j)];
            bool any = false;
            for (float* field : {&l.MeanValue, &l.MinValue, &l.MaxValue, &l.LeftMeanValue, &l.RightMeanValue,
                                 &l.MaxPosAbs}) {
                const std::string_view cell = r.Next();
                if (cell.empty()) continue;
                any = true;
                if (!TryParseTSVFloat(cell, *field)) return false;
            }
            std::int32_t ints[3];
            for (int k = 0; k < 3; ++k) {
                const std::string_view cell = r.Next();
                if (cell.empty()) continue;
                any = true;
                if (!TryParseConfigInt(cell, ints[k])) return false;
                // Values are narrowed by keeping the low bits: a used-pixel count of 300 becomes
                // 44, and the centre position keeps 16 bits read as signed.
                std::uint32_t bits = static_cast<std::uint32_t>(ints[k]);
                if (k == 0) l.UsedPixel = static_cast<std::uint8_t>(bits);
                if (k == 1)
                    l.CenterPositionAbsolut = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
                if (k == 2) l.Width = static_cast<std::uint8_t>(bits);
            }
            // A group counts as a line when any of its cells is nonempty.
            if (any) ++m.LineCount;
        }
    }

    std::vector<std::int32_t> image;
    if (r.HasCells()) image.reserve(MaxImageValues); // one allocation, not one for every doubling
    while (r.HasCells()) {
        std::int32_t v;
        // The program never writes more than OrigImage holds, nor negative values.
        if (!TryParseConfigInt(r.Next(), v) || v < 0 || image.size() == MaxImageValues) return false;
        image.push_back(v);
    }
    if (!image.empty()) Entry.SetImageValues(image);
    return true;
}
