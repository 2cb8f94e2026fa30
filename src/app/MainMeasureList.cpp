// The measurement list and its two report views: cells, sorting, selection,
// comments, deleting, and the list operations that reading and measuring call.
#include <algorithm>

#include "Collation.h"
#include "Main.h"

namespace {

// A date that fails IsValidDateData is shown as its raw text and is not converted. A valid one is
// formatted for the locale, and the last argument is false only when hour, minute and second are
// all zero. So 00:00:00 and 00:00:01 on the same day are formatted with different flags.
std::string DateCellText(const TDateData& date) {
    if (!IsValidDateData(date)) return DateDataToRawText(date);
    const TDateTimeFields f = DecodeDateTime(DateDataToDateTime(date));
    const bool midnight = f.Hour == 0 && f.Minute == 0 && f.Second == 0;
    return vexo::platform::FormatLocaleDateTime({f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second},
                                                !midnight);
}

// The old column's arrow is cleared only if that index lies within the view's columns, because it
// starts negative. The new column is not checked, so callers must pass one that exists.
void MoveSortArrow(TListView& view, std::int32_t& columnToSort, std::int32_t column, ESortType mode) {
    if (columnToSort >= 0 && static_cast<std::size_t>(columnToSort) < view.Columns.size())
        view.Columns[static_cast<std::size_t>(columnToSort)].Arrow = ESortArrow::None;
    columnToSort = column;
    // Ascending shows the arrow pointing down.
    view.Columns[static_cast<std::size_t>(column)].Arrow = IsUpMode(mode) ? ESortArrow::Down : ESortArrow::Up;
}

// The Up mode of a column; a second click on it gives its Down mode.
ESortType NextMode(ESortType current, ESortType upMode) {
    // This relies on each column's Down mode following its Up mode in the enum. For example,
    // starting from TestIDUp, a click on the Test ID column gives TestIDUp + 1 and a second click
    // gives TestIDUp again. A click on any other column always starts at that column's Up mode.
    return current == upMode ? static_cast<ESortType>(upMode + 1) : upMode;
}

} // namespace

// Rows are filled on demand in column order. An index outside MeasureList gives an empty row
// instead of reading past the list.
std::vector<std::string> TForm_Main::ListView_MeasurementsData(std::int32_t Item) {
    if (Item < 0 || static_cast<std::size_t>(Item) >= MeasureList.size()) return {};
    const TMeasureSet& e = *MeasureList[static_cast<std::size_t>(Item)];
    return {e.TestID, e.TestName, e.LotNr, e.Distr_Manu, DateCellText(e.DateTime), e.UserComment};
}

std::vector<std::string> TForm_Main::ListView_ResultsData(std::int32_t Item) {
    if (Item < 0 || static_cast<std::size_t>(Item) >= SelResultList.size()) return {};
    const TResultSet& r = *SelResultList[static_cast<std::size_t>(Item)];
    // The results view has either four or five columns. With four, the unit is left out, so the
    // values stay under the right headers.
    if (ListView_Results.Columns.size() == 4) return {r.Validity, r.ResultName, r.ResultValue, r.ClassName};
    return {r.Validity, r.ResultName, r.ResultValue, r.UnitName, r.ClassName};
}

void TForm_Main::ListView_MeasurementsColumnClick(std::int32_t column) {
    static const ESortType modes[] = {TestIDUp, TestNameUp, LotNrUp, DistrManuUp, DateTimeUp, AddDataUp};
    // The column is checked against both the six modes and the view's column count, so neither the
    // array nor the view is read past its end.
    if (column < 0 || column >= 6 || static_cast<std::size_t>(column) >= ListView_Measurements.Columns.size())
        return;
    TChangeScope scope(*this);
    // Sorting reorders MeasureList, so a row index kept across the sort would point at another
    // entry. Deselecting first also empties the results view.
    SelectMeasurement(-1);
    MeasureSortMode = NextMode(MeasureSortMode, modes[column]);
    MoveSortArrow(ListView_Measurements, MeasColumnToSort, column, MeasureSortMode);
    SortList(MeasureSortMode, MeasureList);
}

void TForm_Main::ListView_ResultsColumnClick(std::int32_t column) {
    // The unit column is missing from the four-column layout, so column 3 means ResUnitUp with
    // five columns but ResClassUp with four.
    static const ESortType five[] = {ResValidUp, ResNameUp, ResValUp, ResUnitUp, ResClassUp};
    static const ESortType four[] = {ResValidUp, ResNameUp, ResValUp, ResClassUp};
    const std::size_t count = ListView_Results.Columns.size();
    // Only layouts of four or five columns are handled. With column < count ≤ 5, each table is
    // indexed within its bounds.
    if (column < 0 || static_cast<std::size_t>(column) >= count || count < 4 || count > 5) return;
    TChangeScope scope(*this);
    // Sorting reorders SelResultList, so the selected result row is dropped.
    ListView_Results.ItemIndex = -1;
    ResultSortMode = NextMode(ResultSortMode, count == 4 ? four[column] : five[column]);
    MoveSortArrow(ListView_Results, ResColumnToSort, column, ResultSortMode);
    SortList(ResultSortMode, SelResultList);
}

void TForm_Main::FullHeightViews(TListView& view) {
    // Down to 4 pixels above the status bar.
    const std::int32_t bottom = ClientHeight - StatusBar.Height - 4;
    // For example, with ClientHeight 600, StatusBar.Height 20 and Top 100, bottom is 576 and the
    // height is 476. A view whose top lies below that point gets height 0, never a negative one.
    view.Bounds.Height = std::max(0, bottom - view.Bounds.Top);
}

// SelResultList holds pointers into the selected entry's ResultList. They stay valid only while
// that entry lives, so every path that frees entries deselects first. A call with Selected false
// leaves the list empty and no image drawn.
void TForm_Main::ListView_MeasurementsSelectItem(std::int32_t Item, bool Selected) {
    TChangeScope scope(*this);
    SelResultList.clear();
    DrawImage = false;
    if (Selected && Item >= 0 && static_cast<std::size_t>(Item) < MeasureList.size()) {
        TMeasureSet& e = *MeasureList[static_cast<std::size_t>(Item)];
        for (TResultSet& r : e.ResultList) SelResultList.push_back(&r);
        SetValueLabels(e.ImgMin, e.ImgMax);
        if (!e.ImageData.empty()) {
            DrawImage = true;
            DrawLineImage();
            PlaceLineImage();
        }
    }
    if (!DrawImage || ImagePosition == SNone) ShowViewsFullHeight();
    ListView_Results.ItemCount = static_cast<std::int32_t>(SelResultList.size());
    ListView_Results.ItemIndex = -1;
    // The current ResultSortMode is applied to each newly selected entry, so a chosen results
    // order carries over.
    SortList(ResultSortMode, SelResultList);
}

// Any index outside the list becomes -1, and asking for the row already selected does nothing. The
// old row is deselected before the new one is selected, so SelResultList ends up holding the new
// entry's results.
void TForm_Main::SelectMeasurement(std::int32_t Item) {
    TChangeScope scope(*this);
    if (Item >= static_cast<std::int32_t>(MeasureList.size())) Item = -1;
    if (Item < 0) Item = -1;
    const std::int32_t before = ListView_Measurements.ItemIndex;
    if (before == Item) return;
    ListView_Measurements.ItemIndex = Item;
    if (before >= 0) ListView_MeasurementsSelectItem(before, false);
    if (Item >= 0) ListView_MeasurementsSelectItem(Item, true);
}

void TForm_Main::ListView_MeasurementsDblClick() {
    if (ListView_Measurements.ItemIndex >= 0) AddCommentClick();
}

// The popup opens only while a row inside the list is selected.
bool TForm_Main::PopupMenu_ResultsPopup() {
    return ListView_Measurements.ItemIndex >= 0 &&
           static_cast<std::size_t>(ListView_Measurements.ItemIndex) < MeasureList.size();
}

// With no row selected, entry is null: the dialog still opens with empty text, but its result is
// kept nowhere.
void TForm_Main::AddCommentClick() {
    TChangeScope scope(*this);
    const std::int32_t row = ListView_Measurements.ItemIndex;
    TMeasureSet* entry =
        row >= 0 && static_cast<std::size_t>(row) < MeasureList.size() ? MeasureList[row].get() : nullptr;
    std::string text = entry ? entry->UserComment : std::string();
    if (QueryText(Text(LE::UserComments), Text(LE::CommentsResponsibility), true, text) != EModalResult::OK)
        return;
    // The dialog may have outlived the entry (a read that cleared the list meanwhile).
    if (entry && row < static_cast<std::int32_t>(MeasureList.size()) && MeasureList[row].get() == entry)
        entry->UserComment = text;
}

void TForm_Main::HideImageAfterDelete() {
    if (DrawImage && ImagePosition != SNone) {
        DrawImage = false;
        if (ImagePosition == SLeft) FullHeightViews(ListView_Results);
        if (ImagePosition == SRight) FullHeightViews(ListView_Measurements);
    }
    // Without a selected entry the value labels have nothing to show.
    Label_Min.Visible = false;
    Label_Max.Visible = false;
}

void TForm_Main::DeleteEntriesClick() {
    TChangeScope scope(*this);
    // The entry, not its row: replies handled while the question is open may re-sort the
    // list and select another entry (a measurement that finishes meanwhile).
    const std::int32_t row = ListView_Measurements.ItemIndex;
    const TMeasureSet* entry =
        row >= 0 && static_cast<std::size_t>(row) < MeasureList.size() ? MeasureList[row].get() : nullptr;
    // The Test ID is copied before the question, so the later check never reads an entry that may
    // have been freed meanwhile.
    const std::string testID = entry ? entry->TestID : std::string();
    if (ShowMessageBox(Text(LE::DeleteSelectedEntry), "", EMessageStyle::YesNo) != EModalResult::Yes) return;
    // The results view lets go of the entry's rows before the entry is freed.
    SelectMeasurement(-1);
    // A list cleared meanwhile may hold a new entry at the same address; the Test ID
    // tells them apart.
    const auto at = std::find_if(MeasureList.begin(), MeasureList.end(),
                                 [&](const auto& e) { return e.get() == entry && e->TestID == testID; });
    // If nothing was selected, entry is null and nothing is erased. The row count, image and save
    // state are still refreshed.
    if (entry && at != MeasureList.end()) MeasureList.erase(at);
    ListView_Measurements.ItemCount = static_cast<std::int32_t>(MeasureList.size());
    HideImageAfterDelete();
    UpdateSaveEnabled();
}

// With an empty list or a No answer nothing is removed, but the line image is still redrawn and
// the layout rerun.
void TForm_Main::Menu_DeleteListClick() {
    TChangeScope scope(*this);
    if (!MeasureList.empty() &&
        ShowMessageBox(Text(LE::DeleteAllEntries), "", EMessageStyle::YesNo) == EModalResult::Yes) {
        SelectMeasurement(-1);
        MeasureList.clear();
        ListView_Measurements.ItemCount = 0;
        HideImageAfterDelete();
        UpdateSaveEnabled();
    }
    DrawLineImage();
    FormResize();
}

// Entries are matched by Test ID, not by address; the first match wins and -1 means none.
std::int32_t TForm_Main::IndexOfTestID(const TMeasureSet& entry) const {
    for (std::size_t i = 0; i < MeasureList.size(); ++i)
        if (MeasureList[i]->TestID == entry.TestID) return static_cast<std::int32_t>(i);
    return -1;
}

// SelResultList is emptied first because its pointers point into the entries freed below.
// ItemIndex is set directly, without SelectMeasurement's deselect handling.
void TForm_Main::ClearMeasureList() {
    TChangeScope scope(*this);
    SelResultList.clear();
    ListView_Measurements.ItemIndex = -1;
    // No entry is selected any more, so no image is shown.
    if (DrawImage) ShowViewsFullHeight();
    DrawImage = false;
    MeasureList.clear();
    ListView_Measurements.ItemCount = 0;
    ListView_Results.ItemCount = 0;
}

// Saving is only ever switched on here; an empty list leaves the menu item as it was. The button
// always follows the menu item.
void TForm_Main::UpdateSaveEnabled() {
    if (!MeasureList.empty()) Menu_SaveFile.Enabled = true;
    Button_Save.Enabled = Menu_SaveFile.Enabled;
}

void TForm_Main::RefreshMeasureList() {
    ListView_Measurements.ItemCount = static_cast<std::int32_t>(MeasureList.size());
    // The count is set before sorting so the view and the list agree on the number of rows.
    SortList(MeasureSortMode, MeasureList);
    UpdateSaveEnabled();
}

// This does nothing when no entry is pending. The raw pointer is taken before the move so the
// entry can be found again after the sort has moved it, and then selected. TestConfig is dropped
// afterwards, so the next measurement reads its configuration anew.
void TForm_Main::AddNewMeasurement() {
    TChangeScope scope(*this);
    if (!NewMeasureSet) return;
    SelectMeasurement(-1);
    TMeasureSet* added = NewMeasureSet.get();
    MeasureList.push_back(std::move(NewMeasureSet));
    RefreshMeasureList();
    for (std::size_t i = 0; i < MeasureList.size(); ++i)
        if (MeasureList[i].get() == added) SelectMeasurement(static_cast<std::int32_t>(i));
    TestConfig.reset();
    SaveNewData();
}

void TForm_Main::SaveNewData() {
    TChangeScope scope(*this);
    // AutoSave writes to the last file without asking; otherwise PromptSave asks for a file. The
    // tracking file is written as well when enabled, so one new entry can be saved twice.
    if (AutoSave)
        SaveMeasureFile(STLastFile);
    else if (PromptSave)
        SaveMeasureFile(STAsk);
    if (TrackMeasurements) SaveMeasureFile(STTrackFile);
}
