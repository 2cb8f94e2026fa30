// Reading the reader's database into the list on the simulated reader: every EEPROM
// version and memory layout with wrapping rings, the join question, the empty
// database, a time-out inside the result area, the format command, the busy check,
// the deferral around the clock poll, and the saves after new data.
#include <gtest/gtest.h>

#include <algorithm>

#include "Collation.h"
#include "ConnectionRig.h"
#include "TextEncoding.h"

namespace {

// One EEPROM version and memory layout with the pointer reads the window must make for it.
struct TLayout {
    std::uint8_t Version;
    bool Extended;
    // Pointer reads the window must make, in order ("read data <address> <size>").
    std::vector<std::string> PointerReads;
};

// Formats a read as the simulator traces it, e.g. ReadOf(0x500A2, 24) gives "read data 0x500A2
// 24": hex in capitals without padding, size in decimal.
std::string ReadOf(std::uint32_t address, unsigned size) {
    char text[64];
    std::snprintf(text, sizeof text, "read data 0x%X %u", address, size);
    return text;
}

// Sets the line and image storage bits, and sets or clears the extended memory bit by the flag
// whatever the version's default.
TSimScenario Reader(std::uint8_t version, bool extended) {
    TSimScenario s = ReaderOfVersion(version);
    // Line and image data are reported from the non-volatile bits of version 5 on.
    s.VexoCfgBits_0 |= SimBitStoresLineData | SimBitStoresImageData;
    s.VexoCfgBits = extended ? s.VexoCfgBits | SimBitExtendedMemory : s.VexoCfgBits & ~SimBitExtendedMemory;
    return s;
}

class DatabaseRead : public ::testing::Test {
protected:
    // The user locale is fixed so that texts built under it compare the same on every machine.
    void SetUp() override { vexo::platform::SetUserLocale("en_US"); }
    void TearDown() override { vexo::platform::SetUserLocale(""); }

    // Held by pointer so the layout loop can build a fresh rig per layout and destroy it with
    // reset.
    std::unique_ptr<TConnectionRig> Rig;
    // The simulator's "read data" trace lines, from those words on; cleared after the connect so
    // the identification's reads do not count.
    std::vector<std::string> Reads;

    // Builds a COM rig, writes "[Setup]" followed by the given lines as user settings, hooks the
    // trace, starts and connects by hand.
    TForm_Main& Connect(const TSimScenario& scenario, const std::vector<std::string>& settings = {},
                        bool clockPoll = false) {
        Rig = std::make_unique<TConnectionRig>(eMode::COM, scenario);
        std::vector<std::string> user{"[Setup]"};
        user.insert(user.end(), settings.begin(), settings.end());
        Rig->UserSettings(user);
        Rig->Sim().SetTrace([this](const std::string& line) {
            const auto at = line.find("read data ");
            if (at != std::string::npos) Reads.push_back(line.substr(at));
        });
        TForm_Main& form = Rig->Start();
        EXPECT_TRUE(Rig->ConnectByHand());
        // Without the poll no click is held back, so each read starts when clicked.
        form.VexoGetDateTimeEnable = clockPoll;
        Reads.clear();
        return form;
    }
    // Read clicked, then until the window is ready again.
    bool ReadDatabase(std::int64_t limitMs = 20000) {
        TForm_Main& form = Rig->Form();
        form.Button_ReadDataClick();
        EXPECT_EQ(form.State.Current, EStatus::ReadingDatabase);
        return Rig->RunUntil(
            [&] {
                // Ready alone is not enough: the wait also needs the helper back at step
                // SpResultData.
                return form.State.Current == EStatus::Ready &&
                       form.ReadVexoDataHelper->ReadStep == SpResultData;
            },
            limitMs);
    }
    TScriptedDialogs& Dialogs() { return Rig->H.Box.Dialogs; }
    // A file name inside the sandbox directory.
    std::string Path(const std::string& name) const { return Rig->H.Box.Dir / name; }
};

TEST_F(DatabaseRead, EveryVersionAndLayoutWithWrappingRings) {
    // Versions 1 and 2 read one 24-byte pointer block; versions 3 and 4 read 12 and 14 bytes; from
    // version 5 on the same two reads sit 4 bytes higher, at 0x500A0 and 0x500B2.
    const TLayout layouts[] = {
        {1, false, {ReadOf(0x500A2, 24)}},
        {2, false, {ReadOf(0x500A2, 24)}},
        {3, false, {ReadOf(0x5009C, 12), ReadOf(0x500AE, 14)}},
        {4, true, {ReadOf(0x5009C, 12), ReadOf(0x500AE, 14)}},
        {5, false, {ReadOf(0x500A0, 12), ReadOf(0x500B2, 14)}},
        {5, true, {ReadOf(0x500A0, 12), ReadOf(0x500B2, 14)}},
        {6, true, {ReadOf(0x500A0, 12), ReadOf(0x500B2, 14)}},
    };
    for (const TLayout& l : layouts) {
        // Labels any failure with the layout being checked.
        SCOPED_TRACE("version " + std::to_string(l.Version) + (l.Extended ? " extended" : ""));
        const TSimScenario scenario = Reader(l.Version, l.Extended);
        TForm_Main& form = Connect(scenario);
        ASSERT_TRUE(ReadDatabase());
        ASSERT_GE(Reads.size(), l.PointerReads.size());
        EXPECT_EQ(std::vector<std::string>(Reads.begin(), Reads.begin() + l.PointerReads.size()),
                  l.PointerReads);
        // Blocks of at most 768 bytes; the areas come from the storage window of the layout.
        const std::uint32_t base = l.Extended ? 0x80000 : 0x30000;
        // Extended layouts of version 3 on place the configuration area relative to ResultStart,
        // all others relative to ConfigurationStart.
        const std::uint32_t cfgStart = l.Extended && l.Version >= 3
                                           ? base + scenario.ResultCfgStart - scenario.ResultStart
                                           : base + scenario.ResultCfgStart - scenario.ConfigurationStart;
        EXPECT_EQ(Reads[l.PointerReads.size()], ReadOf(cfgStart, 768));
        const unsigned resultSize = scenario.ResultStop - scenario.ResultStart + 1;
        // Both terms round up to whole 768-byte blocks: an area with stop − start = 767 gives (767
        // + 768) / 768 = 1 block, one with 768 gives 2; the result area uses (size + 767) / 768 in
        // the same way.
        EXPECT_EQ(Reads.size(), l.PointerReads.size() +
                                    (scenario.ResultCfgStop - scenario.ResultCfgStart + 768) / 768 +
                                    (resultSize + 767) / 768);

        // Every stored result became an entry, grouped by configuration, each group oldest first.
        ASSERT_EQ(form.MeasureList.size(), scenario.Database.size());
        std::vector<std::pair<std::string, unsigned long long>> got, want;
        // Packs a date into one number that grows with time, with room for months up to 12, days
        // up to 31, hours up to 23 and minutes and seconds up to 59, so comparing keys compares
        // dates.
        auto key = [](const TDateData& d) {
            return ((((d.Year * 13ull + d.Month) * 32 + d.MonthDay) * 24 + d.Hour) * 60 + d.Minutes) * 60 +
                   d.Seconds;
        };
        for (const auto& e : form.MeasureList) got.emplace_back(e->TestName, key(e->DateTime));
        for (const auto& r : scenario.Database)
            want.emplace_back(scenario.Configurations.at(r.Configuration).TestName, key(r.Date));
        // Neighbouring entries of the same configuration must be strictly oldest first.
        for (std::size_t i = 1; i < got.size(); ++i)
            if (got[i].first == got[i - 1].first) {
                EXPECT_LT(got[i - 1].second, got[i].second) << i;
            }
        // Sorting both sides compares them as collections, so the order of the groups does not
        // matter.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        EXPECT_EQ(form.ListView_Measurements.ItemCount, static_cast<std::int32_t>(scenario.Database.size()));
        EXPECT_TRUE(form.Menu_SaveFile.Enabled);
        EXPECT_TRUE(form.Button_Save.Enabled);
        EXPECT_FALSE(form.ProgressBar.Visible);
        // Destroys the rig before the next layout builds its own.
        Rig.reset();
    }
}

TEST_F(DatabaseRead, AddOverwriteAndCancel) {
    TForm_Main& form = Connect(DefaultScenario());
    const std::size_t stored = DefaultScenario().Database.size();
    ASSERT_TRUE(ReadDatabase()); // an empty list asks nothing
    ASSERT_EQ(form.MeasureList.size(), stored);
    form.MeasureList[0]->UserComment = "kept";

    // Add: every entry is already there.
    Dialogs().Expect("MessageBox", EModalResult::Yes);
    ASSERT_TRUE(ReadDatabase());
    EXPECT_EQ(Dialogs().Calls.back().Text, std::string(LE::AddToCurrentList.Def));
    EXPECT_EQ(Dialogs().Calls.back().Style, EMessageStyle::YesNoCancel);
    EXPECT_EQ(form.MeasureList.size(), stored);
    EXPECT_EQ(form.MeasureList[0]->UserComment, "kept");

    // Cancel: nothing changes.
    form.MeasureList.push_back(std::make_unique<TMeasureSet>());
    form.MeasureList.back()->TestID = "from a file";
    // Cancel leaves the list as it was, extra entry included.
    Dialogs().Expect("MessageBox", EModalResult::Cancel);
    ASSERT_TRUE(ReadDatabase());
    EXPECT_EQ(form.MeasureList.size(), stored + 1);

    // Overwrite: the list is the database alone.
    form.SelectMeasurement(static_cast<std::int32_t>(stored));
    // No overwrites: comments are gone and nothing stays selected.
    Dialogs().Expect("MessageBox", EModalResult::No);
    ASSERT_TRUE(ReadDatabase());
    EXPECT_EQ(form.MeasureList.size(), stored);
    EXPECT_EQ(form.MeasureList[0]->UserComment, "");
    EXPECT_EQ(form.ListView_Measurements.ItemIndex, -1);
    EXPECT_TRUE(form.SelResultList.empty());
}

TEST_F(DatabaseRead, TheSettingAnswersTheQuestionAndTheCurrentSortApplies) {
    // The setting answers the question, so no dialog is expected.
    TForm_Main& form = Connect(DefaultScenario(), {"AddDataBehaviour = \"Overwrite\""});
    form.MeasureList.push_back(std::make_unique<TMeasureSet>());
    form.ListView_MeasurementsColumnClick(4);
    form.ListView_MeasurementsColumnClick(4); // newest first
    ASSERT_TRUE(ReadDatabase());
    ASSERT_EQ(form.MeasureList.size(), DefaultScenario().Database.size());
    // With the sort newest first, the front is the scenario's last stored result.
    EXPECT_EQ(form.MeasureList.front()->DateTime, DefaultScenario().Database.back().Date);
}

TEST_F(DatabaseRead, AnEmptyDatabaseSaysSoAndSavesNothing) {
    TSimScenario s = DefaultScenario();
    s.Database.clear();
    // Both saves are on, yet an empty database must write no file.
    TForm_Main& form = Connect(s, {"AutoSaveToLastFile = true", "AutoSaveMeasurements = true"});
    form.TrackMeasurementFile = Path("track.tsv");
    form.SaveDialog_Results.InitialDir = Rig->H.Box.Dir.Path.string();
    Dialogs().Expect("MessageBox", EModalResult::OK);
    ASSERT_TRUE(ReadDatabase());
    EXPECT_EQ(Dialogs().Calls.back().Text, "The vexo database is empty.");
    EXPECT_TRUE(form.MeasureList.empty());
    EXPECT_FALSE(form.Menu_SaveFile.Enabled);
    EXPECT_FALSE(std::filesystem::exists(Path("track.tsv")));
    EXPECT_FALSE(std::filesystem::exists(Path("Results.tsv")));
}

TEST_F(DatabaseRead, ATimeOutInsideTheResultAreaAddsNothing) {
    TSimScenario s = DefaultScenario();
    // The identification's 3 reads, the pointers (2), the result configurations (3 blocks),
    // then the fourth block of results.
    s.Behaviours.push_back(NoAnswerTo(cmdReadData, 12));
    TForm_Main& form = Connect(s, {"AutoSaveMeasurements = true"});
    form.TrackMeasurementFile = Path("track.tsv");
    // Every other block comes 3 s late: far beyond 5 s in all, never 5 s for one block.
    TSimBehaviour late;
    late.Command = cmdReadData;
    late.LateMs = 3000;
    Rig->Sim().AddBehaviour(late);
    form.Button_ReadDataClick();
    EXPECT_EQ(form.State.Current, EStatus::ReadingDatabase);
    // Each block restarts the 5000 ms time-out: the read runs far longer than that in all.
    ASSERT_TRUE(Rig->RunUntil([&] { return Reads.size() == 8; }, 40000));
    const std::int32_t position = form.ProgressBar.Position;
    ASSERT_TRUE(Rig->RunUntil([&] { return Reads.size() == 9; }, 4000));
    EXPECT_EQ(form.State.Current, EStatus::ReadingDatabase);
    EXPECT_TRUE(form.ProgressBar.Visible);
    // The answer to the eighth read advanced the bar by one 768-byte block.
    EXPECT_EQ(form.ProgressBar.Position, position + 768);
    // 4900 ms of the time-out pass with the read still going; the message comes within the next
    // 2000 ms.
    Rig->Run(4900);
    EXPECT_EQ(form.State.Current, EStatus::ReadingDatabase);
    Dialogs().Expect("MessageBox", EModalResult::OK);
    ASSERT_TRUE(Rig->RunUntil([&] { return !Dialogs().Of("MessageBox").empty(); }, 2000));
    EXPECT_NE(Dialogs().Calls.back().Text.find(LE::WaitingTimeOut.Def), std::string::npos);
    Rig->Run(200);
    // A read that timed out adds nothing to the list and writes no tracking file.
    EXPECT_TRUE(form.MeasureList.empty());
    EXPECT_FALSE(std::filesystem::exists(Path("track.tsv")));
}

TEST_F(DatabaseRead, SavesAfterNewDataAlsoWhenEveryEntryWasThere) {
    TForm_Main& form = Connect(DefaultScenario(), {"AutoSaveToLastFile = true", "AutoSaveMeasurements = true",
                                                   "AddDataBehaviour = \"Add\""});
    form.TrackMeasurementFile = Path("track.tsv");
    form.SaveDialog_Results.InitialDir = Rig->H.Box.Dir.Path.string();
    form.SaveDialog_Results.FileName = "last.tsv";
    ASSERT_TRUE(ReadDatabase());
    std::vector<std::string> lines, again;
    std::string error;
    ASSERT_TRUE(ReadTextFileLines(Path("last.tsv"), lines, error));
    // Each file holds one line more than there are entries.
    EXPECT_EQ(lines.size(), DefaultScenario().Database.size() + 1);
    ASSERT_TRUE(ReadTextFileLines(Path("track.tsv"), lines, error));
    EXPECT_EQ(lines.size(), DefaultScenario().Database.size() + 1);

    // The second read adds nothing, and saves again: a changed comment reaches both files.
    form.MeasureList[3]->UserComment = "checked";
    ASSERT_TRUE(ReadDatabase());
    ASSERT_TRUE(ReadTextFileLines(Path("track.tsv"), again, error));
    ASSERT_EQ(again.size(), lines.size());
    EXPECT_EQ(again[4], BuildTSVLine(*form.MeasureList[3], form.SaveTSVStyle));

    // With the prompt instead, the save dialog comes.
    form.AutoSave = false;
    form.PromptSave = true;
    form.TrackMeasurements = false;
    Dialogs().Expect("SaveFile", EModalResult::Cancel);
    ASSERT_TRUE(ReadDatabase());
}

TEST_F(DatabaseRead, BusyCheckAndFormat) {
    TForm_Main& form = Connect(DefaultScenario());
    form.Button_ReadDataClick();
    ASSERT_EQ(form.State.Current, EStatus::ReadingDatabase);
    // Busy: the message and nothing else.
    Dialogs().Expect("MessageBox", EModalResult::OK);
    form.Menu_FormatDBClick();
    EXPECT_EQ(Dialogs().Calls.back().Text, "The vexo is busy. Please wait until it is in Ready-state.");
    EXPECT_EQ(form.State.Current, EStatus::ReadingDatabase);
    ASSERT_TRUE(Rig->RunUntil(
        [&] { return form.State.Current == EStatus::Ready && !form.MeasureList.empty(); }, 20000));

    // Answering No sends nothing: after 100 ms the reader still holds every result.
    Dialogs().Expect("MessageBox", EModalResult::No);
    form.Menu_FormatDBClick();
    EXPECT_EQ(Dialogs().Calls.back().Text, "Do you really want to format the database?");
    Rig->Run(100);
    EXPECT_EQ(Rig->Sim().StoredResultCount(), DefaultScenario().Database.size());

    // Yes starts Formatting; the OK answer is for the message that follows.
    Dialogs().Expect("MessageBox", EModalResult::Yes);
    form.Menu_FormatDBClick();
    EXPECT_EQ(form.State.Current, EStatus::Formatting);
    Dialogs().Expect("MessageBox", EModalResult::OK);
    ASSERT_TRUE(Rig->RunUntil([&] { return form.State.Current == EStatus::Ready; }, 9000));
    EXPECT_EQ(Dialogs().Calls.back().Text, "Database has been successfully formatted.");
    EXPECT_EQ(Rig->Sim().StoredResultCount(), 0u);
    // The list on the PC stays.
    EXPECT_FALSE(form.MeasureList.empty());
}

TEST_F(DatabaseRead, ClicksDuringTheClockPollWaitAndTheLastOneWins) {
    // With the clock poll on, clicks in the window after a poll are held back instead of run.
    TForm_Main& form = Connect(DefaultScenario(), {}, true);
    ASSERT_TRUE(Rig->RunUntil([&] { return form.Timer_WaitAfterClock.Enabled(); }, 3000));
    // Both clicks come while Timer_WaitAfterClock runs: only the later one is kept, and neither
    // shows a dialog.
    form.Menu_FormatDBClick();
    form.Button_ReadDataClick();
    EXPECT_EQ(form.DelayedUserAction, actReadData);
    EXPECT_NE(form.State.Current, EStatus::ReadingDatabase);
    EXPECT_TRUE(Dialogs().Calls.empty());
    // When the poll's window ends, only the read runs: no format question.
    ASSERT_TRUE(Rig->RunUntil([&] { return !form.Timer_WaitAfterClock.Enabled(); }, 400));
    EXPECT_EQ(form.DelayedUserAction, actNone);
    EXPECT_EQ(form.State.Current, EStatus::ReadingDatabase);
    ASSERT_TRUE(Rig->RunUntil(
        [&] { return form.State.Current == EStatus::Ready && !form.MeasureList.empty(); }, 20000));
}

} // namespace
