// Loading and saving the measurement list: every failure of the load, the merge on
// save, the in-use retries, and the saves after new data.
#include <gtest/gtest.h>

#include <optional>

#include "Collation.h"
#include "FormSandbox.h"
#include "MeasureEntries.h"
#include "TestSystem.h"
#include "TextEncoding.h"

namespace {

// Tests for loading a measurement list from a tab-separated file and saving it back, including
// merging into an existing file, retrying a file another program holds, and the saves that follow
// a new measurement. The fixture fixes the user locale and the short line style before start. On
// tear-down it checks that every scripted dialog answer was used, which catches dialogs that were
// expected but never came. Line builds the exact text of the short-style line for one CRP entry
// with an optional comment, so expected file contents can be compared line by line. Ids joins the
// Test IDs of the current list in order, so one string shows both content and sort order.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::string error;
    EXPECT_TRUE(ReadTextFileLines(path, lines, error)) << error;
    return lines;
}

// ASSERT inside a void helper ends only this helper; the test keeps running with a missing file,
// which shows up as a later failure.
void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string error;
    ASSERT_TRUE(WriteTextFileLines(path, lines, error)) << error;
}

class MeasureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The locale is set before start because it can affect the header text and how dates and
        // numbers are written in each line. TearDown clears it again.
        vexo::platform::SetUserLocale("en_US");
        // Short lines keep the files readable.
        WriteTextFile(box.App + DIR_SEP "DRConfigRO.ini", {"[Setup]", "SaveTSVStyle = Short"});
    }
    void TearDown() override {
        form.reset();
        // The form is destroyed first, so any dialog it raises while closing is still checked
        // against the script.
        EXPECT_TRUE(box.Dialogs.ScriptDone());
        vexo::platform::SetUserLocale("");
    }
    TForm_Main& Start() {
        form = box.Start();
        return *form;
    }
    void Add(std::unique_ptr<TMeasureSet> e) { form->MeasureList.push_back(std::move(e)); }
    // Every entry has the same date and result, so the lines differ only by Test ID and comment.
    std::string Line(const std::string& id, const std::string& comment = "") {
        auto e =
            MakeEntry(id, "CRP", MakeDate(2026, 5, 20, 10, 0, 0), {{"Valid", "CRP", "12", "mg/l", "Pos"}});
        e->UserComment = comment;
        return BuildTSVLine(*e, TSVVShort);
    }
    std::string Header() { return BuildTSVHeader(TSVVShort, *form->LanguageFile); }
    std::string Ids() const {
        std::string s;
        for (const auto& e : form->MeasureList) s += e->TestID;
        return s;
    }
    std::string path(const std::string& name) const { return box.Dir / name; }

    TFormSandbox box;
    std::unique_ptr<TForm_Main> form;
};

TEST_F(MeasureFiles, LoadFailures) {
    TForm_Main& f = Start();
    // In short.tsv, ID 1 appears twice, followed by a line that cannot be read, then ID 3.
    WriteLines(path("short.tsv"), {Header(), Line("1"), Line("2"), Line("1"), "garbage\tline", Line("3")});
    WriteLines(path("long.tsv"), {BuildTSVHeader(TSVVLong, *f.LanguageFile)});
    WriteLines(path("empty.tsv"), {""});
    WriteLines(path("held.tsv"), {Header(), Line("9")});

    // Missing: the path is named, the list stays.
    Add(MakeEntry("keep"));
    box.Dialogs.Expect("MessageBox", EModalResult::OK);
    f.LoadMeasureFile(path("none.tsv"));
    EXPECT_EQ(box.Dialogs.Calls.back().Text, "The file could not be found: " + path("none.tsv"));
    EXPECT_EQ(Ids(), "keep");

    // Held by another program: nothing changes.
    {
        // THeldFile keeps the file open for as long as it exists; the block ends the hold before
        // the next cases.
        THeldFile lock(path("held.tsv"));
        ASSERT_TRUE(lock.Held());
        box.Dialogs.Expect("MessageBox", EModalResult::OK);
        f.LoadMeasureFile(path("held.tsv"));
        EXPECT_EQ(box.Dialogs.Calls.back().Text, std::string(LE::FileInUse.Def));
        EXPECT_EQ(Ids(), "keep");
    }

    // Another style, or an empty first line: the error box, and the list is empty.
    for (const char* name : {"long.tsv", "empty.tsv"}) {
        // An entry is added again on each pass, so an empty list afterwards proves the failed load
        // cleared it.
        Add(MakeEntry("keep"));
        box.Dialogs.Expect("MessageBox", EModalResult::OK);
        f.LoadMeasureFile(path(name));
        EXPECT_EQ(box.Dialogs.Calls.back().Text, std::string(LE::FileReadError.Def));
        EXPECT_EQ(box.Dialogs.Calls.back().Caption, "Incompatible file");
        EXPECT_TRUE(f.MeasureList.empty());
    }

    // A rejected line stops the load; the entries before it stay, a repeated Test ID once.
    std::optional<EStatus> statusWhileOpen;
    box.Dialogs.WhileOpen = [&](const TDialogCall&) { statusWhileOpen = f.State.Current; };
    box.Dialogs.Expect("MessageBox", EModalResult::OK);
    f.LoadMeasureFile(path("short.tsv"));
    EXPECT_EQ(statusWhileOpen, EStatus::ErrorMessageOpen);
    // ID 1 is loaded once, ID 2 next, and the bad line stops the load before ID 3: "12".
    EXPECT_EQ(Ids(), "12");
    EXPECT_EQ(f.ListView_Measurements.ItemCount, 2);
    EXPECT_TRUE(f.Menu_SaveFile.Enabled);
    EXPECT_TRUE(f.Button_Save.Enabled);
    // Loaded without a reader, the window still says it has none.
    EXPECT_EQ(f.State.Current, EStatus::Disconnected);
    // A successful load, even a partial one, stores the folder and the file name in both file
    // dialogs and in the configuration.
    EXPECT_EQ(f.OpenDialog_Results.InitialDir, box.Dir.Path.string());
    EXPECT_EQ(f.SaveDialog_Results.FileName, "short.tsv");
    EXPECT_EQ(f.ConfigFile->GetVal("Setup", "LastUsedFile", ""), "short.tsv");
    EXPECT_EQ(f.ConfigFile->GetVal("Setup", "DefaultDir", ""), box.Dir.Path.string());
}

TEST_F(MeasureFiles, LoadSortsWithTheCurrentModeAndAsksToSaveFirst) {
    TForm_Main& f = Start();
    WriteLines(path("a.tsv"), {Header(), Line("2"), Line("3"), Line("1")});
    f.MeasureSortMode = TestIDUp;
    Add(MakeEntry("x"));
    // A non-empty list brings up the save question first; Cancel ends the load before the file
    // dialog.
    box.Dialogs.Expect("MessageBox", EModalResult::Cancel);
    f.Menu_LoadFileClick();
    EXPECT_EQ(Ids(), "x");
    // With No, nothing is saved and the open dialog comes next. The file's order 2, 3, 1 is sorted
    // by TestIDUp to "123".
    box.Dialogs.Expect("MessageBox", EModalResult::No);
    box.Dialogs.Expect("OpenFile", EModalResult::OK, 0, path("a.tsv"));
    f.Menu_LoadFileClick();
    EXPECT_EQ(box.Dialogs.Of("MessageBox").back().Text,
              "Opening a file will overwrite the current list. Save it before?");
    EXPECT_EQ(Ids(), "123");
    // With an empty list there is no question.
    f.ClearMeasureList();
    // No message box is queued, so a save question here would find no scripted answer.
    box.Dialogs.Expect("OpenFile", EModalResult::Cancel);
    f.Menu_LoadFileClick();
}

TEST_F(MeasureFiles, LoadAtStartFromTheLastUsedFile) {
    Start();
    WriteLines(path("Results.tsv"), {Header(), Line("7")});
    // The first form is closed before the configuration is rewritten, so the second start reads
    // the new settings.
    form.reset();
    WriteTextFile(box.App + DIR_SEP "DRConfig.ini",
                  {"[Setup]", "LoadLastSavedOnStart = true",
                   "DefaultDir = \"" + TGenFile::MakeSaveString(box.Dir.Path.string()) + "\""});
    Start();
    // The file is loaded by the start completion, which runs 150 ms after start.
    box.Clock.Advance(150);
    EXPECT_EQ(Ids(), "7");
}

TEST_F(MeasureFiles, SaveAskedNewOverwriteAndMerge) {
    TForm_Main& f = Start();
    Add(MakeEntry("1"));
    Add(MakeEntry("2"));
    // A new file: header and one line per entry.
    box.Dialogs.Expect("SaveFile", EModalResult::OK, 0, path("out.tsv"));
    f.Button_SaveClick();
    auto lines = ReadLines(path("out.tsv"));
    // A header and two entries make 3 lines.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], Header());
    EXPECT_EQ(f.ConfigFile->GetVal("Setup", "LastUsedFile", ""), "out.tsv");
    // The raw bytes are kept so that the merge below can be checked for leaving the file byte for
    // byte the same.
    const std::string bytes = ReadFileBytes(path("out.tsv"));
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");

    // The same list merged again leaves the file as it is.
    box.Dialogs.Expect("SaveFile", EModalResult::OK, 0, path("out.tsv"));
    // The file exists, so the user is asked whether to add to it; Yes merges the same two entries
    // and nothing changes.
    box.Dialogs.Expect("MessageBox", EModalResult::Yes);
    f.Menu_SaveFileClick();
    EXPECT_EQ(ReadFileBytes(path("out.tsv")), bytes);
    EXPECT_EQ(box.Dialogs.Of("MessageBox").back().Text, std::string(LE::AddToSelectedFile.Def));

    // Cancel leaves it; No writes the list alone.
    WriteLines(path("out.tsv"), {Header(), Line("9")});
    box.Dialogs.Expect("SaveFile", EModalResult::OK, 0, path("out.tsv"));
    box.Dialogs.Expect("MessageBox", EModalResult::Cancel);
    f.Menu_SaveFileClick();
    // Cancel writes nothing, and the header plus ID 9 remain.
    EXPECT_EQ(ReadLines(path("out.tsv")).size(), 2u);
    box.Dialogs.Expect("SaveFile", EModalResult::OK, 0, path("out.tsv"));
    box.Dialogs.Expect("MessageBox", EModalResult::No);
    // No replaces the file with the list alone: a header and IDs 1 and 2, with no trace of 9.
    f.Menu_SaveFileClick();
    lines = ReadLines(path("out.tsv"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(0, 2), "1\t");
}

TEST_F(MeasureFiles, MergeReplacesChangedLinesKeepsForeignOnesAppendsNewOnes) {
    TForm_Main& f = Start();
    WriteLines(path("m.tsv"),
               {"old header", Line("9", "foreign"), Line("1", "before"), "not a line", Line("2")});
    WriteLines(path("m.tsv"), {Header(), Line("9", "foreign"), Line("1", "before"), "not a line", Line("2")});
    // The entries match Line exactly, so an unchanged entry gives the same line as the one in the
    // file.
    for (const char* id : {"1", "2", "3"}) {
        Add(MakeEntry(id, "CRP", MakeDate(2026, 5, 20, 10, 0, 0), {{"Valid", "CRP", "12", "mg/l", "Pos"}}));
    }
    f.MeasureList[0]->UserComment = "after";
    // AutoSave skips the add-to-file question, so no dialog is scripted for this save.
    f.AutoSave = true;
    f.SaveDialog_Results.InitialDir = box.Dir.Path.string();
    f.SaveDialog_Results.FileName = "m.tsv";
    f.SaveMeasureFile(STLastFile);
    // The merge works on Test IDs. ID 9 and the unreadable line are kept in place, ID 1 is
    // replaced where it stands with its new comment, ID 2 is rewritten the same, and ID 3 is added
    // at the end.
    EXPECT_EQ(ReadLines(path("m.tsv")),
              (std::vector<std::string>{Header(), Line("9", "foreign"), Line("1", "after"), "not a line",
                                        Line("2"), Line("3")}));
}

TEST_F(MeasureFiles, MergeIntoAFileOfAnotherStyle) {
    TForm_Main& f = Start();
    Add(MakeEntry("1"));
    const std::vector<std::string> other{BuildTSVHeader(TSVVLong, *f.LanguageFile)};
    WriteLines(path("long.tsv"), other);
    // Asked: the message, then the dialog again.
    box.Dialogs.Expect("SaveFile", EModalResult::OK, 0, path("long.tsv"));
    // Yes agrees to the merge, the incompatible-style message then needs OK, and the save dialog
    // opens again for another choice, which is cancelled here.
    box.Dialogs.Expect("MessageBox", EModalResult::Yes);
    box.Dialogs.Expect("MessageBox", EModalResult::OK);
    box.Dialogs.Expect("SaveFile", EModalResult::Cancel);
    f.Menu_SaveFileClick();
    EXPECT_EQ(box.Dialogs.Of("MessageBox").back().Caption, "Incompatible file");
    // The tracking file: the message, and no save.
    f.TrackMeasurementFile = path("long.tsv");
    // No file dialog follows for the tracking file; the save stops after the message and the file
    // stays as it was.
    box.Dialogs.Expect("MessageBox", EModalResult::OK);
    f.SaveMeasureFile(STTrackFile);
    EXPECT_EQ(ReadLines(path("long.tsv")), other);
    // An empty first line counts as a file of the right style.
    WriteLines(path("blank.tsv"), {"", Line("5")});
    f.TrackMeasurementFile = path("blank.tsv");
    // No message is scripted. The blank first line is taken as the right style and replaced by the
    // header, ID 5 is kept, and the list's entry is added.
    f.SaveMeasureFile(STTrackFile);
    EXPECT_EQ(ReadLines(path("blank.tsv")),
              (std::vector<std::string>{Header(), Line("5"), BuildTSVLine(*f.MeasureList[0], TSVVShort)}));
}

TEST_F(MeasureFiles, AFileInUseIsRetriedAndAnAutomaticTargetCanBeGivenUp) {
    TForm_Main& f = Start();
    Add(MakeEntry("1"));
    WriteLines(path("t.tsv"), {Header()});
    f.TrackMeasurementFile = path("t.tsv");
    THeldFile lock(path("t.tsv"));
    ASSERT_TRUE(lock.Held());
    // Asked: the message, then the dialog again.
    box.Dialogs.Expect("SaveFile", EModalResult::OK, 0, path("t.tsv"));
    box.Dialogs.Expect("MessageBox", EModalResult::OK);
    box.Dialogs.Expect("SaveFile", EModalResult::Cancel);
    f.Menu_SaveFileClick();
    EXPECT_EQ(box.Dialogs.Of("MessageBox").back().Style, EMessageStyle::OK);

    // Automatic: OK tries again, Cancel gives up.
    box.Dialogs.Expect("MessageBox", EModalResult::OK);
    box.Dialogs.Expect("MessageBox", EModalResult::Cancel);
    f.SaveMeasureFile(STTrackFile);
    EXPECT_EQ(box.Dialogs.Of("MessageBox").back().Style, EMessageStyle::OKCancel);
    EXPECT_EQ(ReadLines(path("t.tsv")).size(), 1u);

    // Freed while the message is open: the next try saves.
    box.Dialogs.WhileOpen = [&](const TDialogCall&) { lock.Release(); };
    box.Dialogs.Expect("MessageBox", EModalResult::OK);
    f.SaveMeasureFile(STTrackFile);
    EXPECT_EQ(ReadLines(path("t.tsv")).size(), 2u);
}

TEST_F(MeasureFiles, NewMeasurementIsAddedSelectedAndSavedAsConfigured) {
    WriteTextFile(box.App + DIR_SEP "DRConfig.ini",
                  {"[Setup]", "AutoSaveToLastFile = true", "PromptSave = true", "AutoSaveMeasurements = true",
                   "AutoSaveMeasurementsFile = \"" + TGenFile::MakeSaveString(path("track.tsv")) + "\"",
                   "DefaultDir = \"" + TGenFile::MakeSaveString(box.Dir.Path.string()) + "\"",
                   "LastUsedFile = \"last.tsv\""});
    TForm_Main& f = Start();
    Add(MakeEntry("b"));
    f.MeasureSortMode = TestIDUp;
    // The new entry sorts before the existing "b" under TestIDUp, so it goes first and is selected
    // at index 0.
    f.NewMeasureSet = MakeEntry("a", "CRP", MakeDate(2026, 5, 20), {{"V", "n", "1", "u", "c"}});
    f.TestConfig = std::make_unique<TTestConfig>();
    f.AddNewMeasurement();
    EXPECT_EQ(Ids(), "ab");
    EXPECT_EQ(f.ListView_Measurements.ItemIndex, 0);
    EXPECT_EQ(f.ListView_Results.ItemCount, 1);
    EXPECT_TRUE(f.Menu_SaveFile.Enabled);
    // Adding takes over the new set and the test configuration, so both pointers are empty
    // afterwards.
    EXPECT_FALSE(f.TestConfig);
    EXPECT_FALSE(f.NewMeasureSet);
    // AutoSave wins over the prompt; the tracking file in addition.
    EXPECT_EQ(ReadLines(path("last.tsv")).size(), 3u);
    EXPECT_EQ(ReadLines(path("track.tsv")).size(), 3u);

    // With the prompt only, the save dialog comes.
    f.AutoSave = false;
    f.TrackMeasurements = false;
    f.NewMeasureSet = MakeEntry("c");
    // Without AutoSave and tracking, PromptSave opens the save dialog; cancelling it still leaves
    // the entry in the list.
    box.Dialogs.Expect("SaveFile", EModalResult::Cancel);
    f.AddNewMeasurement();
    EXPECT_EQ(Ids(), "abc");
}

TEST_F(MeasureFiles, CtrlSOnlyWithEntriesAndSaveOnExit) {
    WriteTextFile(box.App + DIR_SEP "DRConfig.ini", {"[Setup]", "SaveOnExit = true"});
    TForm_Main& f = Start();
    // The shortcut is reported as handled even with an empty list, where it opens no dialog.
    EXPECT_TRUE(f.FormShortCut('s', true)); // empty list: no dialog
    Add(MakeEntry("1"));
    box.Dialogs.Expect("SaveFile", EModalResult::Cancel);
    // The upper-case key works the same way.
    EXPECT_TRUE(f.FormShortCut('S', true));
    // With SaveOnExit, closing asks first. Yes leads to the save dialog, and the close goes ahead
    // after the save.
    box.Dialogs.Expect("MessageBox", EModalResult::Yes);
    box.Dialogs.Expect("SaveFile", EModalResult::OK, 0, path("exit.tsv"));
    EXPECT_TRUE(f.RequestClose());
    EXPECT_EQ(ReadLines(path("exit.tsv")).size(), 2u);
}

} // namespace
