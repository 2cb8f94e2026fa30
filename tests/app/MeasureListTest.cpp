// The measurement list on the window: cells, column clicks and arrows, selection,
// comments, deleting.
#include <gtest/gtest.h>

#include <functional>

#include "Collation.h"
#include "FormSandbox.h"
#include "MeasureEntries.h"

namespace {

// Each test gets a fresh main form from the sandbox under the en_US locale. TearDown destroys the
// form before asking whether the sandbox's dialog script is done, so dialogs shown while the form
// closes count too. It then resets the locale.
class MeasureList : public ::testing::Test {
protected:
    void SetUp() override {
        vexo::platform::SetUserLocale("en_US");
        form = box.Start();
    }
    void TearDown() override {
        form.reset();
        EXPECT_TRUE(box.Dialogs.ScriptDone());
        vexo::platform::SetUserLocale("");
    }
    // Appends straight to MeasureList, bypassing sorting and selection, then sets ItemCount to the
    // new size so the list view and the vector agree.
    void Add(std::unique_ptr<TMeasureSet> e) {
        form->MeasureList.push_back(std::move(e));
        form->ListView_Measurements.ItemCount = static_cast<std::int32_t>(form->MeasureList.size());
    }
    // Test IDs are one character in these tests, so the concatenation reads as the order: "213"
    // means entries 2, 1 and 3.
    std::string Order() const {
        std::string s;
        for (const auto& e : form->MeasureList) s += e->TestID;
        return s;
    }
    std::vector<ESortArrow> Arrows(const TListView& v) const {
        std::vector<ESortArrow> a;
        for (const auto& c : v.Columns) a.push_back(c.Arrow);
        return a;
    }
    TFormSandbox box;
    std::unique_ptr<TForm_Main> form;
};

using A = ESortArrow;

// Lot numbers b, A and c go in as entries 1, 2 and 3. Ascending by lot gives A, b, c, which is
// "213", and descending gives "312". An ascending mode shows the Down arrow, and clicking a new
// column clears the arrow on the old one.
TEST_F(MeasureList, ColumnClicksChooseTheModeAndMoveTheArrow) {
    Add(MakeEntry("1"));
    form->MeasureList[0]->LotNr = "b";
    Add(MakeEntry("2"));
    form->MeasureList[1]->LotNr = "A";
    Add(MakeEntry("3"));
    form->MeasureList[2]->LotNr = "c";
    form->SelectMeasurement(0);

    form->ListView_MeasurementsColumnClick(2);
    EXPECT_EQ(form->MeasureSortMode, LotNrUp);
    EXPECT_EQ(form->ListView_Measurements.ItemIndex, -1); // deselected first
    EXPECT_EQ(Order(), "213");
    EXPECT_EQ(Arrows(form->ListView_Measurements),
              (std::vector<A>{A::None, A::None, A::Down, A::None, A::None, A::None}));

    // A second click on the same column flips both the direction and the arrow.
    form->ListView_MeasurementsColumnClick(2);
    EXPECT_EQ(form->MeasureSortMode, LotNrDown);
    EXPECT_EQ(Order(), "312");
    EXPECT_EQ(form->ListView_Measurements.Columns[2].Arrow, A::Up);

    // A newly clicked column starts in its ascending mode, and MeasColumnToSort records that
    // column.
    form->ListView_MeasurementsColumnClick(1);
    EXPECT_EQ(form->MeasureSortMode, TestNameUp);
    EXPECT_EQ(form->MeasColumnToSort, 1);
    EXPECT_EQ(Arrows(form->ListView_Measurements),
              (std::vector<A>{A::None, A::Down, A::None, A::None, A::None, A::None}));

    // Column 5 sorts by comment; a column that does not exist changes nothing.
    form->ListView_MeasurementsColumnClick(5);
    EXPECT_EQ(form->MeasureSortMode, AddDataUp);
    // The list has six columns, 0 to 5, so 6 and -1 fall outside and leave AddDataUp in place.
    form->ListView_MeasurementsColumnClick(6);
    form->ListView_MeasurementsColumnClick(-1);
    EXPECT_EQ(form->MeasureSortMode, AddDataUp);
}

// Six-argument dates are formatted with their time (flag true) and three-argument dates without
// it. Month 13 cannot be formatted, so that cell shows what DateDataToRawText gives.
TEST_F(MeasureList, DateCellsFollowTheRegionAndShowInvalidDatesRaw) {
    Add(MakeEntry("1", "CRP", MakeDate(2026, 5, 20, 14, 5, 9)));
    Add(MakeEntry("2", "CRP", MakeDate(2026, 5, 20)));
    TDateData bad = MakeDate(2026, 13, 2, 3, 4, 5);
    Add(MakeEntry("3", "CRP", bad));
    form->MeasureList[0]->UserComment = "note";
    const auto row0 = form->ListView_MeasurementsData(0);
    // Cells hold the Test ID at 0, the date at 4 and the user comment at 5.
    ASSERT_EQ(row0.size(), 6u);
    EXPECT_EQ(row0[0], "1");
    EXPECT_EQ(row0[4], vexo::platform::FormatLocaleDateTime({2026, 5, 20, 14, 5, 9}, true));
    EXPECT_EQ(row0[5], "note");
    EXPECT_EQ(form->ListView_MeasurementsData(1)[4],
              vexo::platform::FormatLocaleDateTime({2026, 5, 20}, false));
    EXPECT_EQ(form->ListView_MeasurementsData(2)[4], DateDataToRawText(bad));
    // Row 3 is past the three entries, and the results view has nothing selected, so both calls
    // return no cells.
    EXPECT_TRUE(form->ListView_MeasurementsData(3).empty());
    EXPECT_TRUE(form->ListView_ResultsData(0).empty());
}

// Results keep their stored order until a result sort is chosen. After ResValUp, 9.50 comes before
// 10.25 and 2 comes before 100, the reverse of a plain text comparison.
TEST_F(MeasureList, SelectionShowsTheResultsInTheCurrentResultOrder) {
    Add(MakeEntry("1", "CRP", MakeDate(2026, 5, 20),
                  {{"Valid", "b", "10.25", "mg/l", "Neg"}, {"Valid", "a", "9.50", "mg/l", "Pos"}}));
    auto withImage = MakeEntry("2", "CRP", MakeDate(2026, 5, 20),
                               {{"Valid", "z", "2", "u", "k"}, {"", "y", "100", "u", "k"}});
    // The image values make the second entry drawable, so selecting it sets DrawImage and fills
    // the Min label.
    withImage->SetImageValues({10, 20, 30});
    Add(std::move(withImage));

    form->SelectMeasurement(0);
    EXPECT_FALSE(form->DrawImage);
    EXPECT_EQ(form->ListView_Results.ItemCount, 2);
    EXPECT_EQ(form->ListView_ResultsData(0),
              (std::vector<std::string>{"Valid", "b", "10.25", "mg/l", "Neg"}));
    // No image: both views reach down to 4 pixels above the status bar.
    EXPECT_EQ(form->ListView_Results.Bounds.Bottom(), form->ClientHeight - form->StatusBar.Height - 4);

    form->ListView_ResultsColumnClick(2);
    EXPECT_EQ(form->ResultSortMode, ResValUp);
    EXPECT_EQ(form->ListView_Results.Columns[2].Arrow, A::Down);
    EXPECT_EQ(form->ListView_ResultsData(0)[2], "9.50");

    form->SelectMeasurement(1);
    EXPECT_TRUE(form->DrawImage);
    EXPECT_EQ(form->Label_Min.Caption, form->MeasureList[1]->ImgMin);
    EXPECT_EQ(form->ListView_ResultsData(0)[2], "2"); // the result order stays in force
    EXPECT_EQ(form->ListView_ResultsData(1)[2], "100");

    // Selecting -1 deselects, which clears the result list, the image flag and the result count.
    form->SelectMeasurement(-1);
    EXPECT_TRUE(form->SelResultList.empty());
    EXPECT_FALSE(form->DrawImage);
    EXPECT_EQ(form->ListView_Results.ItemCount, 0);
}

// With SaveTSVStyle set to halvorn, the results view drops the fourth field. The fifth field moves
// to column 3, and that column then sorts by class, ascending first and descending on the second
// click.
TEST_F(MeasureList, FourResultColumnsInTheCustomerStyle) {
    // The form reads its configuration at start, so it is destroyed, the file is written into the
    // sandbox's app folder, and a new form is started.
    form.reset();
    WriteTextFile(box.App + DIR_SEP "DRConfigRO.ini", {"[Setup]", "SaveTSVStyle = halvorn"});
    form = box.Start();
    ASSERT_EQ(form->ListView_Results.Columns.size(), 4u);
    Add(MakeEntry("1", "CRP", MakeDate(2026, 5, 20), {{"V", "n", "1", "u", "b"}, {"V", "m", "2", "u", "B"}}));
    form->SelectMeasurement(0);
    EXPECT_EQ(form->ListView_ResultsData(0), (std::vector<std::string>{"V", "n", "1", "b"}));
    form->ListView_ResultsColumnClick(3);
    EXPECT_EQ(form->ResultSortMode, ResClassUp);
    form->ListView_ResultsColumnClick(3);
    EXPECT_EQ(form->ResultSortMode, ResClassDown);
}

// Both the double click and the add-comment action ask through InputQuery. OK stores the typed
// text, even an empty one, and Cancel keeps the old comment.
TEST_F(MeasureList, CommentsThroughTheTextInput) {
    Add(MakeEntry("1"));
    // Nothing selected: no menu, and a double click does nothing.
    EXPECT_FALSE(form->PopupMenu_ResultsPopup());
    form->ListView_MeasurementsDblClick();
    EXPECT_TRUE(box.Dialogs.Of("InputQuery").empty());

    form->SelectMeasurement(0);
    EXPECT_TRUE(form->PopupMenu_ResultsPopup());
    box.Dialogs.Expect("InputQuery", EModalResult::OK, 0, "checked twice");
    form->ListView_MeasurementsDblClick();
    EXPECT_EQ(form->MeasureList[0]->UserComment, "checked twice");
    // The last recorded InputQuery call holds the caption and the notice the user saw.
    const auto query = box.Dialogs.Of("InputQuery").back();
    EXPECT_EQ(query.Caption, "User comments");
    EXPECT_EQ(query.Text, "All comments added to the measurements are solely in the users responsibility.");

    box.Dialogs.Expect("InputQuery", EModalResult::Cancel);
    form->AddCommentClick();
    EXPECT_EQ(form->MeasureList[0]->UserComment, "checked twice");
    box.Dialogs.Expect("InputQuery", EModalResult::OK, 0, "");
    form->AddCommentClick();
    EXPECT_EQ(form->MeasureList[0]->UserComment, "");
}

// Each delete action asks a Yes/No question first. No changes nothing. Yes on the selected entry 2
// leaves "13" and clears the selection and the results view.
TEST_F(MeasureList, DeletingTheSelectedEntryAndTheWholeList) {
    for (const char* id : {"1", "2", "3"})
        Add(MakeEntry(id, "CRP", MakeDate(2026, 5, 20), {{"V", "n", "1", "u", "c"}}));
    form->SelectMeasurement(1);
    box.Dialogs.Expect("MessageBox", EModalResult::No);
    form->DeleteEntriesClick();
    EXPECT_EQ(Order(), "123");
    EXPECT_EQ(box.Dialogs.Calls.back().Text, "Delete the selected entry?");
    EXPECT_EQ(box.Dialogs.Calls.back().Style, EMessageStyle::YesNo);

    box.Dialogs.Expect("MessageBox", EModalResult::Yes);
    form->DeleteEntriesClick();
    EXPECT_EQ(Order(), "13");
    EXPECT_EQ(form->ListView_Measurements.ItemCount, 2);
    EXPECT_EQ(form->ListView_Measurements.ItemIndex, -1);
    EXPECT_TRUE(form->SelResultList.empty());
    EXPECT_EQ(form->ListView_Results.ItemCount, 0);

    box.Dialogs.Expect("MessageBox", EModalResult::No);
    form->Menu_DeleteListClick();
    EXPECT_EQ(Order(), "13");
    box.Dialogs.Expect("MessageBox", EModalResult::Yes);
    // Yes empties the list. The call after it, on the empty list, is made with no reply queued.
    form->Menu_DeleteListClick();
    EXPECT_TRUE(form->MeasureList.empty());
    EXPECT_EQ(box.Dialogs.Calls.back().Text, "Delete all entries in the current list?");
    // An empty list asks nothing.
    form->Menu_DeleteListClick();
}

// The hook runs while the delete question is open. In case one, entry 0 is added, sorted in front
// and selected, yet entry 2, chosen before the question, is deleted, so 0123 becomes 013. In case
// two the list becomes 7, 8, 9 with 8 selected; entry 2 is gone, so nothing is deleted and 789
// remains.
TEST_F(MeasureList, DeletingTakesTheEntryChosenBeforeTheQuestion) {
    // Replies handled while the question is open: a measurement finishes (the list is
    // re-sorted and the new entry selected), or a database read replaces the list.
    struct {
        const char* name;
        std::function<void(TForm_Main&)> meanwhile;
        const char* left;
    } const cases[] = {
        {"new entry selected",
         [](TForm_Main& f) {
             f.NewMeasureSet = MakeEntry("0");
             f.AddNewMeasurement();
         },
         "013"},
        {"list replaced",
         [](TForm_Main& f) {
             f.ClearMeasureList();
             for (const char* id : {"7", "8", "9"}) f.MeasureList.push_back(MakeEntry(id));
             f.RefreshMeasureList();
             f.SelectMeasurement(1);
         },
         "789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->ClearMeasureList();
        for (const char* id : {"1", "2", "3"}) Add(MakeEntry(id));
        form->ListView_MeasurementsColumnClick(0); // Test ID ascending
        form->SelectMeasurement(1);
        // The hook captures the loop's case by reference. It is cleared right after the click so
        // no later dialog runs it.
        box.Dialogs.WhileOpen = [&](const TDialogCall&) { c.meanwhile(*form); };
        box.Dialogs.Expect("MessageBox", EModalResult::Yes);
        form->DeleteEntriesClick();
        box.Dialogs.WhileOpen = nullptr;
        EXPECT_EQ(Order(), c.left);
        EXPECT_EQ(form->ListView_Measurements.ItemCount, static_cast<std::int32_t>(form->MeasureList.size()));
        EXPECT_TRUE(form->SelResultList.empty());
        // Resetting the mode makes the next case's click on column 0 start ascending again instead
        // of flipping to descending.
        form->MeasureSortMode = Unsorted;
    }
}

// IndexOfTestID returns the first entry with an equal ID, and the comparison keeps case. So "A"
// finds 0 though entry 2 matches too, "a" finds 1, and "b" finds -1.
TEST_F(MeasureList, TestIDsAndClearing) {
    Add(MakeEntry("A"));
    Add(MakeEntry("a"));
    Add(MakeEntry("A"));
    TMeasureSet probe;
    probe.TestID = "A";
    EXPECT_EQ(form->IndexOfTestID(probe), 0);
    probe.TestID = "a";
    EXPECT_EQ(form->IndexOfTestID(probe), 1);
    probe.TestID = "b";
    EXPECT_EQ(form->IndexOfTestID(probe), -1);
    form->SelectMeasurement(2);
    // Clearing with an entry selected empties both the list and the selection's results, and
    // zeroes both item counts.
    form->ClearMeasureList();
    EXPECT_TRUE(form->MeasureList.empty());
    EXPECT_TRUE(form->SelResultList.empty());
    EXPECT_EQ(form->ListView_Measurements.ItemCount, 0);
    EXPECT_EQ(form->ListView_Results.ItemCount, 0);
}

} // namespace
