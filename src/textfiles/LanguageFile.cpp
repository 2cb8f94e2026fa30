/*
 * Language file on top of TGenFile: texts live under one head per language, with the text id as
 * the item name. SetVal keeps ids ascending within a head by inserting after the closest lower id,
 * and GetLanguageString fills gaps in the English head from the built-in defaults as texts are
 * asked for.
 */
#include "LanguageFile.h"

#include <string>

namespace {

// The id an item name stands for when it is written as the program writes ids.
bool ParseId(const std::string& Name, std::uint32_t& Id) {
    // Only canonical decimal ids count: no sign, no leading zero (so "0" and "007" are not ids),
    // at most ten digits and a value that fits 32 bits.
    if (Name.empty() || Name.size() > 10 || Name[0] == '0') return false;
    std::uint64_t v = 0;
    for (char c : Name) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 0xFFFFFFFFull) return false;
    Id = static_cast<std::uint32_t>(v);
    return true;
}

} // namespace

TLanguageFile::TLanguageFile(const std::string& FileName, TFileNotifier* Notifier)
    : TGenFile(FileName, false, false, Notifier) {}

TLanguageFile::TLanguageFile(const std::string& FileName, bool ReadOnly, TFileNotifier* Notifier)
    : TGenFile(FileName, false, ReadOnly, Notifier) {}

void TLanguageFile::SetVal(const std::string& Head, std::uint32_t Item, const std::string& Val) {
    const std::string line = std::to_string(Item) + " = \"" + MakeSaveString(Val) + "\"";
    const int headLine = FindHeadLine(Head);
    if (headLine < 0) {
        Lines.emplace_back();
        Lines.push_back("[" + StripLine(Head, false) + "]");
        Lines.push_back(line);
        return;
    }
    // One pass finds what searching Item, Item - 1, ... 1 in turn would: the
    // first line of the highest id not above Item.
    const int stop = HeadRangeEnd(headLine);
    int found = -1;
    std::uint32_t best = 0;
    for (int i = headLine + 1; i <= stop; ++i) {
        std::uint32_t id;
        if (!ParseId(GetItemOfLine(Lines[static_cast<std::size_t>(i)]), id) || id > Item) continue;
        // Example: with ids 1, 5 and 9 under the head and Item 7, best ends as 5 and the new line
        // goes right after it; Item 5 overwrites the first line with id 5; with no id at or below
        // Item, such as Item 0, the line goes first under the head.
        if (found < 0 || id > best) {
            found = i;
            best = id;
        }
    }
    if (found < 0)
        Lines.insert(Lines.begin() + headLine + 1, line);
    else if (best == Item)
        Lines[static_cast<std::size_t>(found)] = line;
    else
        Lines.insert(Lines.begin() + found + 1, line);
}

std::string TLanguageFile::GetVal(const std::string& Head, const std::string& Item) const {
    int headLine;
    int itemLine = FindHeadItem(Head, Item, headLine);
    return itemLine < 0 ? std::string() : GetValOfLine(itemLine, false);
}

int TLanguageFile::CountHeads() const {
    int count = 0;
    for (int i = FindNextHead(0); i >= 0; i = FindNextHead(i + 1)) ++count;
    return count;
}

std::string TLanguageFile::GetHeadName(int Index) const {
    int position = 0;
    for (int i = FindNextHead(0); i >= 0; i = FindNextHead(i + 1))
        if (++position == Index) return GetHeadOfLine(Lines[static_cast<std::size_t>(i)]);
    return {};
}

std::string TLanguageFile::GetLanguageString(const TLangEntry& LangEntry) {
    // An empty text counts as missing. The default is written under English whatever
    // CurrentLanguage is, and only into Lines.
    std::string text = GetVal(CurrentLanguage, std::to_string(LangEntry.ID));
    if (!text.empty()) return text;
    std::string def(LangEntry.Def);
    if (LangEntry.ID != LE::NoText.ID) SetVal("English", LangEntry.ID, def);
    return def;
}

std::string TLanguageFile::GetLanguageString(int Index) const {
    const std::string item = std::to_string(Index);
    std::string text = GetVal(CurrentLanguage, item);
    return text.empty() ? GetVal("English", item) : text;
}
