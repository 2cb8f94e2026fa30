// Measurements on the simulated reader, from the click to a new entry: configurations
// from a file, from the reader's stored list and from an RFID tag, the reader's prompts,
// the line image, combined pairs, and the ways a run can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "ConnectionRig.h"
#include "ReaderSimulator.h"

namespace {

// Returns the Def text of a language entry as a std::string, so prompts and messages can be
// compared with the text each entry carries.
std::string T(const TLangEntry& e) {
    return std::string(e.Def);
}

// Takes the scenario by value, the demo one when none is given, and ORs the RFID test-card bit
// into its configuration bits while leaving the other bits as they were. With the Vexo source, a
// click then first asks to place the reader on the tag (PlaceDeviceAndTag), as
// CancelInEachQuestion checks.
TSimScenario WithRFIDCard(TSimScenario s = DefaultScenario()) {
    s.VexoCfgBits |= SimBitRFIDTestCard;
    return s;
}

// A configuration of n results on the demo reader's lines.
TSimConfig ResultsConfig(int n) {
    // Builds on the demo CRP form, so lines, lot and checksum inputs stay those of a working
    // configuration; only the name and the result list change. For example, ResultsConfig(3) gives
    // "Panel 3" with results R0, R1 and R2, each a copy of the first CRP result.
    TSimConfig c = DefaultScenario().Configurations.at("CRP");
    c.TestName = "Panel " + std::to_string(n);
    // Every added result is a copy of Results[0], so the CRP form must have at least one result;
    // an n below the current count cuts the list instead.
    c.Results.resize(static_cast<std::size_t>(n), c.Results[0]);
    for (int k = 0; k < n; ++k) c.Results[static_cast<std::size_t>(k)].Name = "R" + std::to_string(k);
    return c;
}

// Each test builds its own rig through Connect, which also hooks the simulator's trace. Count,
// Prompts and Messages then read back what the reader was sent and what the user was shown.
class Measurement : public ::testing::Test {
protected:
    // Owns the whole connection; Connect replaces it, so a second Connect in one test starts a
    // fresh form and simulator.
    std::unique_ptr<TConnectionRig> Rig;
    // Holds trace lines cut so that each starts at the matched keyword, in arrival order; Connect
    // clears it last, so the handshake's own commands are not counted.
    std::vector<std::string> Commands;

    // Writes a [Setup] section made of the given lines before Start is called, then connects by
    // hand. A failed connection is only EXPECTed, because the method must still return a
    // reference.
    TForm_Main& Connect(const TSimScenario& scenario = DefaultScenario(),
                        const std::vector<std::string>& settings = {}) {
        Rig = std::make_unique<TConnectionRig>(eMode::COM, scenario);
        std::vector<std::string> user{"[Setup]"};
        user.insert(user.end(), settings.begin(), settings.end());
        Rig->UserSettings(user);
        // Tests each trace line against every keyword. The trailing space in "read data 0x0 "
        // keeps that keyword to address 0x0, so longer addresses that begin with the same
        // characters are not caught by it.
        Rig->Sim().SetTrace([this](const std::string& line) {
            for (const char* what : {"evaluate mode", "write data", "get image", "read data 0x0 ",
                                     "read data 0x20000", "read data 0x40000", "read data 0x30000"}) {
                const auto at = line.find(what);
                if (at != std::string::npos) Commands.push_back(line.substr(at));
            }
        });
        TForm_Main& form = Rig->Start();
        EXPECT_TRUE(Rig->ConnectByHand());
        // Without the clock poll no click is held back.
        form.VexoGetDateTimeEnable = false;
        form.Timer_VexoClock.SetEnabled(false);
        // Cleared after the connection, so the counts below see only the commands the test itself
        // triggers.
        Commands.clear();
        return form;
    }
    TForm_Main& Form() { return Rig->Form(); }
    TScriptedDialogs& Dialogs() { return Rig->H.Box.Dialogs; }
    std::string Path(const std::string& name) const { return Rig->H.Box.Dir / name; }
    // Overwrites the file in binary mode. The temporary ofstream closes at the end of the
    // statement, so the file is complete before its path is handed to a scripted dialog.
    std::string ConfigFile(const std::string& name, const tByteBuffer& bytes) {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Encodes the simulated configuration with BuildSimConfig first, so the file holds the same
    // bytes the reader would store.
    std::string ConfigFile(const std::string& name, const TSimConfig& config) {
        return ConfigFile(name, BuildSimConfig(config));
    }
    // Until the run is over: ready again with no write, read or image under way.
    bool RunToReady(std::int64_t limitMs = 60000) {
        // Advances the clock 20 ms before testing, so replies already queued are handled first.
        // The limit is in milliseconds of the rig's clock, and false means Ready was not reached
        // in time.
        Rig->Run(20);
        return Rig->RunUntil([&] { return Form().State.Current == EStatus::Ready; }, limitMs);
    }
    // rfind(prefix, 0) == 0 is a starts-with test. Count("evaluate") counts every mode, while
    // Count("write data 0x0 ") counts only writes at address 0x0.
    std::size_t Count(const std::string& prefix) const {
        return static_cast<std::size_t>(std::count_if(
            Commands.begin(), Commands.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
    // Texts of each EvaluationInfo dialog, in the order they were shown; hidden prompts are not
    // removed.
    std::vector<std::string> Prompts() const {
        std::vector<std::string> out;
        for (const auto& c : Rig->H.Box.Dialogs.Of("EvaluationInfo")) out.push_back(c.Text);
        return out;
    }
    // Every message box the rig recorded, questions included, since the combine question is read
    // back from here too.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& c : Rig->Messages()) out.push_back(c.Text);
        return out;
    }
};

TEST_F(Measurement, InstantFromAFile) {
    // With the local source no source question comes up; the only scripted dialog is the file
    // dialog, which answers with the written file.
    TForm_Main& form = Connect(DefaultScenario(), {"TestSource = \"local\""});
    const TSimConfig tni = DefaultScenario().Configurations.at("TnI");
    const std::string file = ConfigFile("tni.bin", tni);
    Dialogs().Expect("OpenFile", EModalResult::OK, 0, file);
    form.Button_MeasureClick(form.Button_InstantMeasure);
    // The click itself writes nothing visible yet, but already switches to Measuring before any
    // reply has been run.
    EXPECT_EQ(form.State.Current, EStatus::Measuring);
    ASSERT_TRUE(RunToReady());

    // The file's folder is remembered for the next dialog and in the settings.
    EXPECT_EQ(form.DefaultDir, Rig->H.Box.Dir.Path.string());
    EXPECT_EQ(form.OpenDialog_Cfg.InitialDir, Rig->H.Box.Dir.Path.string());
    EXPECT_EQ(form.OpenDialog_Cfg.FileName, "tni.bin");
    // The folder is also written to the settings file under Setup/DefaultDir.
    EXPECT_EQ(form.ConfigFile->GetVal("Setup", "DefaultDir", std::string()), Rig->H.Box.Dir.Path.string());

    ASSERT_EQ(form.MeasureList.size(), 1u);
    const TMeasureSet& e = *form.MeasureList[0];
    EXPECT_EQ(e.TestName, "Troponin I hs");
    EXPECT_EQ(e.LotNr, tni.LotNr);
    EXPECT_EQ(e.ResultList.size(), 1u);
    // One line count per line defined in the configuration.
    EXPECT_EQ(e.MeasureResult.LineCount, tni.Lines.size());
    // The demo reader's line of 240 gray values, 12-bit, scaled from its smallest to its largest.
    EXPECT_EQ(e.ImageData.size(), 240u);
    // ImgMin and ImgMax hold the raw values as text; 4095 is the top of a 12-bit value.
    EXPECT_LT(std::stoi(e.ImgMin), std::stoi(e.ImgMax));
    EXPECT_LE(std::stoi(e.ImgMax), 4095);
    EXPECT_EQ(*std::min_element(e.ImageData.begin(), e.ImageData.end()), 0);
    // After scaling, the darkest value becomes 0 and the brightest at least 254.
    EXPECT_GE(*std::max_element(e.ImageData.begin(), e.ImageData.end()), 254);
    EXPECT_EQ(form.ListView_Measurements.ItemIndex, 0);
    // Exactly one instant evaluation (mode 0x00), one request of an image one row high, and one
    // next-part request marked finished, so the line came in a single part.
    EXPECT_EQ(Count("evaluate mode 0x00"), 1u);
    EXPECT_EQ(Count("get image height 1 mode 5"), 1u);
    EXPECT_EQ(Count("get image next x 0 y 0 finished"), 1u);
    EXPECT_EQ(Prompts(), (std::vector<std::string>{T(LE::PlaceOverWhiteCard), T(LE::PlaceOverTestCard),
                                                   T(LE::EvaluationRunning)}));
    EXPECT_FALSE(Dialogs().Of("HideEvaluationInfo").empty());
    // The configuration is released once the entry is made.
    EXPECT_TRUE(form.TestConfig == nullptr);
    // Combining can be switched again once the run is over.
    EXPECT_TRUE(form.CB_CombineMeasurements.Enabled);
}

TEST_F(Measurement, TimerFromTheReadersStoredList) {
    TForm_Main& form = Connect(DefaultScenario(), {"TestSource = \"Vexo\""});
    // A non-empty list makes the form ask whether to add to it; answering Yes keeps this dummy
    // entry, hence two entries at the end.
    form.MeasureList.push_back(std::make_unique<TMeasureSet>());
    form.RefreshMeasureList();
    // Keep the list; then the second of the three stored configurations.
    Dialogs().Expect("MessageBox", EModalResult::Yes);
    Dialogs().Expect("ConfigList", EModalResult::OK, 1);
    form.Button_MeasureClick(form.Button_TimerMeasure);
    // The wider limit covers the 30-second timer on top of the evaluation.
    ASSERT_TRUE(RunToReady(90000));
    const TDialogCall list = Dialogs().Of("ConfigList").at(0);
    EXPECT_EQ(list.Caption, T(LE::ListOfConfigurations));
    // A single read at 0x30000 fetches the stored list, and the timer run uses evaluate mode 0x02.
    EXPECT_EQ(Count("read data 0x30000"), 1u);
    EXPECT_EQ(Count("evaluate mode 0x02"), 1u);

    ASSERT_EQ(form.MeasureList.size(), 2u);
    // The selected item is the new entry; its index is not assumed to be 1.
    const TMeasureSet& e = *form.MeasureList[static_cast<std::size_t>(form.ListView_Measurements.ItemIndex)];
    EXPECT_EQ(e.TestName, "Influenza A/B");
    EXPECT_EQ(e.ResultList.size(), 2u);
    // The timer's 30 seconds counted down, each as four digits.
    const std::vector<std::string> p = Prompts();
    // Both ends of the countdown appear, padded to four digits: 30 as 0030 and 1 as 0001.
    EXPECT_NE(std::find(p.begin(), p.end(), "The evaluation starts in 0030."), p.end());
    EXPECT_NE(std::find(p.begin(), p.end(), "The evaluation starts in 0001."), p.end());
    EXPECT_EQ(p.back(), T(LE::EvaluationRunning));
}

TEST_F(Measurement, StoredListWithoutUsableFormsAndCancelled) {
    // Cancelled list: ready again, nothing written.
    TForm_Main& form = Connect(DefaultScenario(), {"TestSource = \"Vexo\""});
    // Cancel comes back with index -1, as no line was chosen.
    Dialogs().Expect("ConfigList", EModalResult::Cancel, -1);
    form.Button_MeasureClick(form.Button_InstantMeasure);
    // A short limit is enough, since nothing is sent to the reader.
    ASSERT_TRUE(RunToReady(5000));
    EXPECT_EQ(Count("write data"), 0u);
    // Neither a write nor any evaluate mode went out.
    EXPECT_EQ(Count("evaluate"), 0u);
    // Ready means no reply is awaited: no time-out left running.
    EXPECT_FALSE(form.Timer_TimeOut.Enabled());

    // Blocks the list is cut from: the first usable forms only, a broken checksum skipped,
    // and a size below the header ending the list.
    tByteBuffer a = BuildSimConfig(DefaultScenario().Configurations.at("CRP"));
    // The two good forms whose bytes the lists below are cut from.
    tByteBuffer b = BuildSimConfig(DefaultScenario().Configurations.at("TnI"));
    tByteBuffer bad = b;
    // XORing one byte in the middle of a copy of the TnI form changes its content, so its checksum
    // no longer matches.
    bad[bad.size() / 2] ^= 0x5A;
    // The block holds CRP, the broken TnI and the good TnI, in that order; the cancelled dialog
    // returns to Ready.
    tByteBuffer block = a;
    block.insert(block.end(), bad.begin(), bad.end());
    block.insert(block.end(), b.begin(), b.end());
    // The state is set to Measuring to match what the form shows while the stored list is being
    // read.
    form.ShowStatus(EStatus::Measuring);
    Dialogs().Expect("ConfigList", EModalResult::Cancel, -1);
    form.ChooseStoredConfig(block);
    EXPECT_EQ(form.State.Current, EStatus::Ready);

    // The four bytes between the two good forms are the case the comment above calls a size below
    // the header, so the form after them is not expected to be offered.
    tByteBuffer stuck = a;
    stuck.insert(stuck.end(), {0x05, 0x02, 0x00, 0x00});
    stuck.insert(stuck.end(), b.begin(), b.end());
    // None of these short buffers yields a form, so no ConfigList dialog is scripted for them.
    for (const tByteBuffer& none : {tByteBuffer{0x01, 0x00}, tByteBuffer{0x00}, tByteBuffer{0xFF, 0xFF}}) {
        form.ShowStatus(EStatus::Measuring);
        form.ChooseStoredConfig(none);
        EXPECT_EQ(form.State.Current, EStatus::Measuring); // nothing offered: the time-out ends it
    }
    form.ShowStatus(EStatus::Measuring);
    Dialogs().Expect("ConfigList", EModalResult::Cancel, -1);
    form.ChooseStoredConfig(stuck);
    // The outcome of the last call is not checked, so the form is simply set back to Ready.
    form.ShowStatus(EStatus::Ready);
}

TEST_F(Measurement, StoredListOffersOnlyFormsThatParse) {
    TSimScenario s = DefaultScenario();
    TSimConfig broken;
    tByteBuffer bytes = BuildSimConfig(s.Configurations.at("FluAB"));
    // The byte ten positions from the end is changed, which breaks the checksum while the length
    // stays the same.
    bytes[bytes.size() - 10] ^= 0x33; // a wrong checksum
    broken.Raw = bytes;
    s.Configurations["Broken"] = broken;
    // The broken form sits between the two good ones, so index 1 shows whether it was dropped; had
    // it been offered, index 1 would pick it.
    s.Stored = {"CRP", "Broken", "TnI"};
    TForm_Main& form = Connect(s, {"TestSource = \"Vexo\""});
    std::vector<std::string> lines;
    Dialogs().WhileOpen = [&](const TDialogCall& call) {
        if (call.Kind == "ConfigList") lines.push_back(call.Caption);
    };
    Dialogs().Expect("ConfigList", EModalResult::OK, 1);
    form.Button_MeasureClick(form.Button_InstantMeasure);
    ASSERT_TRUE(RunToReady());
    ASSERT_EQ(form.MeasureList.size(), 1u);
    // Two candidates: the second line is the Troponin configuration.
    EXPECT_EQ(form.MeasureList[0]->TestName, "Troponin I hs");
}

TEST_F(Measurement, WrongChecksumAsksAgainAndCancelStartsNothing) {
    // With no TestSource setting, the form first asks for the source; answering index 1 leads to
    // the file dialog.
    TForm_Main& form = Connect(DefaultScenario());
    tByteBuffer bytes = BuildSimConfig(DefaultScenario().Configurations.at("CRP"));
    bytes[bytes.size() - 10] ^= 0x33;
    const std::string bad = ConfigFile("bad.bin", bytes);
    Dialogs().Expect("Select", EModalResult::OK, 1);
    Dialogs().Expect("OpenFile", EModalResult::OK, 0, bad);
    Dialogs().Expect("MessageBox", EModalResult::OK);
    Dialogs().Expect("OpenFile", EModalResult::Cancel);
    // The whole exchange runs inside the click: file, checksum message, second file dialog
    // cancelled, and back to Ready.
    form.Button_MeasureClick(form.Button_InstantMeasure);
    EXPECT_EQ(form.State.Current, EStatus::Ready);
    EXPECT_EQ(Messages(), std::vector<std::string>{T(LE::ConfigChecksumWrong)});
    // The second dialog opens in the folder of the first file.
    const auto files = Dialogs().Of("OpenFile");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].Caption, Rig->H.Box.Dir.Path.string());
    EXPECT_EQ(files[1].Text, "bad.bin");
    // Half a second later the reader still has received nothing.
    Rig->Run(500);
    EXPECT_TRUE(Commands.empty());
}

TEST_F(Measurement, CancelInEachQuestion) {
    TForm_Main& form = Connect(DefaultScenario());
    form.MeasureList.push_back(std::make_unique<TMeasureSet>());
    form.RefreshMeasureList();
    // The source selection: the list question is not asked either.
    Dialogs().Expect("Select", EModalResult::Cancel);
    form.Button_MeasureClick(form.Button_InstantMeasure);
    // The list question.
    Dialogs().Expect("Select", EModalResult::OK, 0);
    // Index 0 is followed by the add-to-list question; cancelling it keeps the list as it was.
    Dialogs().Expect("MessageBox", EModalResult::Cancel);
    form.Button_MeasureClick(form.Button_InstantMeasure);
    EXPECT_EQ(Messages(), std::vector<std::string>{T(LE::AddToCurrentList)});
    EXPECT_EQ(form.MeasureList.size(), 1u);
    // The first Select call, the one cancelled above, carries the source caption and text.
    const TDialogCall select = Dialogs().Of("Select").at(0);
    EXPECT_EQ(select.Caption, T(LE::SelectSource));
    EXPECT_EQ(select.Text, T(LE::SelectConfigSource));
    // The RFID prompt.
    Rig.reset();
    TForm_Main& rfid = Connect(WithRFIDCard(), {"TestSource = \"Vexo\""});
    // Cancelling the tag prompt returns to Ready, and no command follows within 500 ms.
    Dialogs().Expect("MessageBox", EModalResult::Cancel);
    rfid.Button_MeasureClick(rfid.Button_InstantMeasure);
    EXPECT_EQ(rfid.State.Current, EStatus::Ready);
    EXPECT_EQ(Messages(), std::vector<std::string>{T(LE::PlaceDeviceAndTag)});
    Rig->Run(500);
    EXPECT_TRUE(Commands.empty());
}

TEST_F(Measurement, SourceMenuChecksOneItemAndStoresIt) {
    // The upper-case value still reads as the Vexo source.
    TForm_Main& form = Connect(DefaultScenario(), {"TestSource = \"VEXO\""});
    EXPECT_EQ(form.CurrentTestSource, TSVexo);
    struct {
        TMenuItem* Item;
        ETestSource Source;
        std::string Setting;
    } const cases[] = {{&form.Menu_SrcLocal, TSLocal, "Local"},
                       {&form.Menu_SrcSelect, TSSelect, "Select"},
                       {&form.Menu_SrcVexo, TSVexo, "Vexo"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Setting);
        form.Menu_TestSourceClick(*c.Item);
        EXPECT_EQ(form.CurrentTestSource, c.Source);
        EXPECT_EQ(form.ConfigFile->GetVal("Setup", "TestSource", std::string()), c.Setting);
        // Only the item just clicked is checked; the two others are unchecked.
        for (const auto& other : cases) EXPECT_EQ(other.Item->Checked, other.Item == c.Item);
    }
}

TEST_F(Measurement, OverwriteClearsTheList) {
    // With Overwrite, no add-to-list question is scripted, and the old entry is gone afterwards.
    TForm_Main& form =
        Connect(DefaultScenario(), {"TestSource = \"Local\"", "AddDataBehaviour = \"Overwrite\""});
    form.MeasureList.push_back(std::make_unique<TMeasureSet>());
    form.RefreshMeasureList();
    Dialogs().Expect("OpenFile", EModalResult::OK, 0,
                     ConfigFile("crp.bin", DefaultScenario().Configurations.at("CRP")));
    form.Button_MeasureClick(form.Button_InstantMeasure);
    ASSERT_TRUE(RunToReady());
    ASSERT_EQ(form.MeasureList.size(), 1u);
    EXPECT_EQ(form.MeasureList[0]->TestName, "CRP Quant");
}

TEST_F(Measurement, FromAnRFIDTagWithRetries) {
    TSimScenario s = WithRFIDCard();
    // The first three tag reads fail with 0x38, and the fourth succeeds.
    s.RFIDErrorCount = 3;
    s.RFIDErrorCode = 0x38;
    TForm_Main& form = Connect(s, {"TestSource = \"Vexo\""});
    // OK confirms the tag prompt, and the run starts.
    Dialogs().Expect("MessageBox", EModalResult::OK);
    form.Button_MeasureClick(form.Button_TimerMeasure);
    EXPECT_TRUE(form.TryRFIDAgain);
    ASSERT_TRUE(RunToReady(90000));
    // Three silent retries, then the tag read, its configuration written, and the evaluation.
    EXPECT_EQ(Messages(), std::vector<std::string>{T(LE::PlaceDeviceAndTag)});
    // Four evaluations in mode 0x03, the first plus one retry after each of the three errors, then
    // one read at 0x40000 for the tag's configuration and one timer evaluation in mode 0x02.
    EXPECT_EQ(Count("evaluate mode 0x03"), 4u);
    EXPECT_EQ(Count("read data 0x40000"), 1u);
    EXPECT_EQ(Count("evaluate mode 0x02"), 1u);
    ASSERT_EQ(form.MeasureList.size(), 1u);
    EXPECT_EQ(form.MeasureList[0]->TestName, "Troponin I hs");
}

TEST_F(Measurement, RFIDErrorsAreReportedOnceTheStatusIsOld) {
    TSimScenario s = WithRFIDCard();
    // So many errors that the tag read never succeeds within the run.
    s.RFIDErrorCount = 1000;
    s.RFIDErrorCode = 0x30;
    TForm_Main& form = Connect(s, {"TestSource = \"Vexo\""});
    Dialogs().Expect("MessageBox", EModalResult::OK);
    form.Button_MeasureClick(form.Button_InstantMeasure);
    // The second OK answers the final error message.
    Dialogs().Expect("MessageBox", EModalResult::OK);
    ASSERT_TRUE(RunToReady(20000));
    EXPECT_EQ(Messages().back(), std::string("(Vexo) Error Code: 0x30\r\n") + T(LE::RFIDTimeOut));
    // Retrying ends once the error has been reported.
    EXPECT_FALSE(form.TryRFIDAgain);
    // Retried every 200 ms for five ticks of the status counter, and once more.
    EXPECT_GE(Count("evaluate mode 0x01"), 20u);
    EXPECT_LE(Count("evaluate mode 0x01"), 35u);
    EXPECT_TRUE(form.MeasureList.empty());
}

TEST_F(Measurement, ErrorsOutsideTheRFIDGroupAreNotRetried) {
    TForm_Main& form = Connect(WithRFIDCard());
    // TryRFIDAgain is set by hand, as a click with the tag prompt would set it.
    form.ShowStatus(EStatus::Measuring);
    form.TryRFIDAgain = true;
    // Tag too small and authentication: reported at once.
    for (std::uint8_t code : {0x3B, 0x3C}) {
        form.ShowStatus(EStatus::Measuring);
        Dialogs().Expect("MessageBox", EModalResult::OK);
        // Each of these codes brings a message and returns to Ready.
        form.HandleVexoError(static_cast<eVexoError>(code), 0);
        EXPECT_EQ(form.State.Current, EStatus::Ready);
    }
    // Non-RFID errors leave the retry flag as it was.
    EXPECT_TRUE(form.TryRFIDAgain);
    // An RFID-group code is retried without a message; while measuring evaluate goes out again.
    form.ShowStatus(EStatus::Measuring);
    form.HandleVexoError(static_cast<eVexoError>(0x34), 0);
    EXPECT_EQ(form.State.Current, EStatus::Measuring);
    // Within 50 ms the retry sends one evaluation in mode 0x01.
    Rig->Run(50);
    EXPECT_EQ(Count("evaluate mode 0x01"), 1u);
    // Back to Ready, so the retried evaluation ends nothing else.
    form.ShowStatus(EStatus::Ready);
}

TEST_F(Measurement, CombinedPairOfIdenticalConfigurations) {
    TForm_Main& form = Connect(DefaultScenario(), {"TestSource = \"Local\"", "CombineMeasurements = true"});
    // The setting true starts the form in Combine.
    EXPECT_EQ(form.CombineMeasurements, Combine);
    Rig->Sim().SetNextValues({11.5f});
    // Three results stay within the five that still allow the combine question.
    Dialogs().Expect("OpenFile", EModalResult::OK, 0, ConfigFile("flu.bin", ResultsConfig(3)));
    // Yes to the combine question turns the next run into the second half.
    Dialogs().Expect("MessageBox", EModalResult::Yes);
    form.Button_MeasureClick(form.Button_TimerMeasure);
    // The first half has finished once the form waits for the second measurement.
    ASSERT_TRUE(Rig->RunUntil([&] { return form.CombineMeasurements == SecondMeasure; }, 90000));
    // The latest message is the combine question, shown as a Yes/No box.
    const TDialogCall question = Rig->Messages().back();
    EXPECT_EQ(question.Text, T(LE::CombineQuestion));
    EXPECT_EQ(question.Caption, T(LE::CombineMeasurementsCaption));
    EXPECT_EQ(question.Style, EMessageStyle::YesNo);
    // The first half waits in NewMeasureSet; the list stays empty and the check box locked until
    // the pair ends.
    EXPECT_TRUE(form.MeasureList.empty());
    EXPECT_FALSE(form.CB_CombineMeasurements.Enabled);
    const tByteBuffer firstImage = form.NewMeasureSet->ImageData;
    ASSERT_TRUE(RunToReady());

    // The second measurement ran at once (no timer), without an image of its own.
    EXPECT_EQ(Count("evaluate mode 0x02"), 1u);
    EXPECT_EQ(Count("evaluate mode 0x00"), 1u);
    EXPECT_EQ(Count("write data 0x0 "), 2u);
    EXPECT_EQ(Count("get image height"), 1u);
    ASSERT_EQ(form.MeasureList.size(), 1u);
    const TMeasureSet& e = *form.MeasureList[0];
    // The three results of each half follow one another in their own order: R0 to R2, then R0 to
    // R2 again.
    ASSERT_EQ(e.ResultList.size(), 6u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(e.ResultList[k].ResultName, "R" + std::to_string(k));
        EXPECT_EQ(e.ResultList[k + 3].ResultName, "R" + std::to_string(k));
    }
    EXPECT_EQ(e.ImageData, firstImage);
    // After the pair the form is ready for a new combined run.
    EXPECT_EQ(form.CombineMeasurements, Combine);
}

TEST_F(Measurement, CombinedPairOfDifferentConfigurationsGivesTwoEntries) {
    TForm_Main& form = Connect(DefaultScenario(), {"TestSource = \"Local\"", "CombineMeasurements = true"});
    Dialogs().Expect("OpenFile", EModalResult::OK, 0,
                     ConfigFile("crp.bin", DefaultScenario().Configurations.at("CRP")));
    // Yes to combining, then OK for the ConfigsNotIdentical message.
    Dialogs().Expect("MessageBox", EModalResult::Yes);
    Dialogs().Expect("MessageBox", EModalResult::OK);
    form.Button_MeasureClick(form.Button_InstantMeasure);
    ASSERT_TRUE(Rig->RunUntil([&] { return form.CombineMeasurements == SecondMeasure; }, 60000));
    // The reader has meanwhile taken another configuration in place of the one written again.
    ASSERT_TRUE(Rig->RunUntil([&] { return Rig->Sim().Evaluating(); }, 5000));
    // Flipping the lowest bit of the form's TestNu makes the second run's configuration differ
    // from the first.
    form.TestConfig->TestID.TestNu ^= 1;
    ASSERT_TRUE(RunToReady());
    // Message 0 is the combine question; message 1 reports the mismatch.
    EXPECT_EQ(Messages()[1], T(LE::ConfigsNotIdentical));
    // Each half becomes an entry with one result and its own 240-value image, so two images were
    // fetched.
    ASSERT_EQ(form.MeasureList.size(), 2u);
    for (const auto& e : form.MeasureList) {
        EXPECT_EQ(e->ResultList.size(), 1u);
        EXPECT_EQ(e->ImageData.size(), 240u);
    }
    EXPECT_EQ(Count("get image height"), 2u);
    EXPECT_EQ(form.CombineMeasurements, Combine);
}

TEST_F(Measurement, APairBrokenOffKeepsItsFirstEntry) {
    // What comes after the error: the next measurement, the check box, or closing the window.
    enum EAfter { NextMeasurement, CheckBox, Closing };
    // Each pass connects anew, so every case starts from an empty list.
    for (const EAfter after : {NextMeasurement, CheckBox, Closing}) {
        SCOPED_TRACE(after == CheckBox ? "check box" : after == Closing ? "closing" : "next measurement");
        TForm_Main& form = Connect(
            DefaultScenario(), {"TestSource = \"Local\"", "CombineMeasurements = true", "SaveOnExit = true"});
        // The second command 0x5E fails with reader error 0x11, so the second half of the pair
        // breaks off.
        TSimBehaviour error;
        error.Command = 0x5E;
        error.Nth = 2;
        error.VexoError = 0x11;
        Rig->Sim().AddBehaviour(error);
        const std::string file = ConfigFile("crp.bin", DefaultScenario().Configurations.at("CRP"));
        Dialogs().Expect("OpenFile", EModalResult::OK, 0, file);
        Dialogs().Expect("MessageBox", EModalResult::Yes);
        Dialogs().Expect("MessageBox", EModalResult::OK);
        form.Button_MeasureClick(form.Button_InstantMeasure);
        ASSERT_TRUE(Rig->RunUntil([&] { return form.CombineMeasurements == SecondMeasure; }, 60000));
        ASSERT_TRUE(RunToReady());
        EXPECT_EQ(Messages().back(), std::string("(Vexo) Error Code: 0x11\r\n") + T(LE::LowBattery));
        // Right after the error, the first half still waits outside the list.
        EXPECT_TRUE(form.MeasureList.empty());
        if (after == CheckBox) {
            // Combining switched off: the first half becomes an entry at once.
            form.CB_CombineMeasurements.Checked = false;
            // The click handler reads Checked, which is set first.
            form.CB_CombineMeasurementsClick();
            EXPECT_EQ(form.CombineMeasurements, SingleOnly);
            ASSERT_EQ(form.MeasureList.size(), 1u);
            // The next measurement is an entry of its own beside it.
            Dialogs().Expect("MessageBox", EModalResult::Yes);
            Dialogs().Expect("OpenFile", EModalResult::OK, 0, file);
            form.Button_MeasureClick(form.Button_InstantMeasure);
            ASSERT_TRUE(RunToReady());
            ASSERT_EQ(form.MeasureList.size(), 2u);
        } else if (after == Closing) {
            // The first half joins the list before the question whether to save it.
            Dialogs().Expect("MessageBox", EModalResult::No);
            // Its return value is not checked; only the list and the last message are.
            form.RequestClose();
            ASSERT_EQ(form.MeasureList.size(), 1u);
            EXPECT_EQ(Messages().back(), T(LE::SaveBeforeClosing));
        } else {
            // The next measurement starts afresh; the first half of the pair became an entry.
            Dialogs().Expect("MessageBox", EModalResult::Yes);
            Dialogs().Expect("OpenFile", EModalResult::Cancel);
            form.Button_MeasureClick(form.Button_InstantMeasure);
            EXPECT_EQ(form.CombineMeasurements, Combine);
            ASSERT_EQ(form.MeasureList.size(), 1u);
        }
        // In each case the kept entry is the first half, with one result and the full 240-value
        // line.
        EXPECT_EQ(form.MeasureList[0]->ResultList.size(), 1u);
        EXPECT_EQ(form.MeasureList[0]->ImageData.size(), 240u);
    }
}

TEST_F(Measurement, NoCombinationQuestionForMoreThanFiveResults) {
    TForm_Main& form = Connect(DefaultScenario(), {"TestSource = \"Local\"", "CombineMeasurements = true"});
    // Six results exceed the limit, so no combine question is scripted.
    Dialogs().Expect("OpenFile", EModalResult::OK, 0, ConfigFile("six.bin", ResultsConfig(6)));
    form.Button_MeasureClick(form.Button_InstantMeasure);
    ASSERT_TRUE(RunToReady());
    // No message box of any kind appeared.
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(form.MeasureList.size(), 1u);
    EXPECT_EQ(form.MeasureList[0]->ResultList.size(), 6u);
    // The check box turns combining off and on again.
    form.CB_CombineMeasurements.Checked = false;
    form.CB_CombineMeasurementsClick();
    EXPECT_EQ(form.CombineMeasurements, SingleOnly);
}

TEST_F(Measurement, LongConfigurationsGoOutInPackagesOf768) {
    TSimConfig big = DefaultScenario().Configurations.at("CRP");
    // 900 characters push the file past 768 bytes but not past 1536, so it goes out in exactly two
    // packages.
    big.Distributor = std::string(900, 'D');
    const tByteBuffer bytes = BuildSimConfig(big);
    ASSERT_GT(bytes.size(), 768u);
    ASSERT_LE(bytes.size(), 1536u);
    TForm_Main& form = Connect(DefaultScenario(), {"TestSource = \"Local\""});
    Dialogs().Expect("OpenFile", EModalResult::OK, 0, ConfigFile("big.bin", bytes));
    form.Button_MeasureClick(form.Button_InstantMeasure);
    ASSERT_TRUE(RunToReady());
    ASSERT_GE(Commands.size(), 3u);
    char second[64];
    // The second package starts at 0x300, which is 768, and carries the rest with flags 0x01; a
    // 1000-byte file would give "write data 0x300 232 flags 0x01".
    std::snprintf(second, sizeof second, "write data 0x300 %zu flags 0x01", bytes.size() - 768);
    // The first package is a full 768 bytes with flags 0x00, and the evaluation only follows the
    // last package.
    EXPECT_EQ(Commands[0], "write data 0x0 768 flags 0x00");
    EXPECT_EQ(Commands[1], second);
    EXPECT_EQ(Commands[2], "evaluate mode 0x00");
    // A repeated confirmation starts no second evaluation.
    form.ShowStatus(EStatus::Measuring);
    // A repeated write confirmation while measuring is faked here.
    form.HandleWriteSuccess(0, 0, 0);
    form.ShowStatus(EStatus::Ready);
    Rig->Run(50);
    // There is still only the one evaluation.
    EXPECT_EQ(Count("evaluate"), 1u);
}

TEST_F(Measurement, BusyReaderAndDeferredClick) {
    TForm_Main& form = Connect(DefaultScenario(), {"TestSource = \"Local\""});
    // Busy: the message and nothing else.
    form.ShowStatus(EStatus::ReadingDatabase);
    Dialogs().Expect("MessageBox", EModalResult::OK);
    form.Button_MeasureClick(form.Button_InstantMeasure);
    EXPECT_EQ(Messages(), std::vector<std::string>{T(LE::VexoBusyWait)});
    EXPECT_EQ(form.State.Current, EStatus::ReadingDatabase);
    form.ShowStatus(EStatus::Ready);

    // A busy report during the evaluation keeps Measuring and waits its time plus 8500 ms.
    TSimBehaviour busy;
    busy.Command = 0x5E;
    busy.Nth = 1;
    // The first command 0x5E is answered busy for 12000 ms.
    busy.BusyMs = 12000;
    Rig->Sim().AddBehaviour(busy);
    Dialogs().Expect("OpenFile", EModalResult::OK, 0,
                     ConfigFile("crp.bin", DefaultScenario().Configurations.at("CRP")));
    form.Button_MeasureClick(form.Button_InstantMeasure);
    // The time-out becomes the busy time plus 8500 ms: 12000 + 8500 = 20500.
    ASSERT_TRUE(Rig->RunUntil([&] { return form.Timer_TimeOut.Interval() == 20500; }, 5000));
    EXPECT_EQ(form.State.Current, EStatus::Measuring);
    ASSERT_TRUE(RunToReady());
    EXPECT_EQ(form.MeasureList.size(), 1u);

    // Outside a measurement a busy report is ReaderBusy.
    form.ShowStatus(EStatus::ReadingDatabase);
    form.HandleDeviceBusy(1000);
    EXPECT_EQ(form.State.Current, EStatus::ReaderBusy);
    // Outside a measurement, the same rule gives 1000 + 8500 = 9500.
    EXPECT_EQ(form.Timer_TimeOut.Interval(), 9500);
    form.ShowStatus(EStatus::Ready);

    // Clicked while a clock answer may be pending: run when the poll's window ends.
    form.Timer_WaitAfterClock.SetEnabled(true);
    form.Button_MeasureClick(form.Button_TimerMeasure);
    EXPECT_EQ(form.DelayedUserAction, actTimerMeasure);
    Dialogs().Expect("MessageBox", EModalResult::Yes);
    Dialogs().Expect("OpenFile", EModalResult::Cancel);
    // 310 ms lets the wait end, and the stored timer click runs: Yes to adding to the one-entry
    // list, then the file dialog is cancelled.
    Rig->Run(310);
    EXPECT_EQ(form.DelayedUserAction, actNone);
    EXPECT_TRUE(form.IsTimerMeasure);
}

TEST_F(Measurement, ReaderErrorInTheMiddle) {
    TForm_Main& form = Connect(DefaultScenario(), {"TestSource = \"Local\""});
    TSimBehaviour error;
    error.Command = 0x5E;
    // Without Nth, every command 0x5E fails with 0x12.
    error.VexoError = 0x12;
    Rig->Sim().AddBehaviour(error);
    Dialogs().Expect("OpenFile", EModalResult::OK, 0,
                     ConfigFile("crp.bin", DefaultScenario().Configurations.at("CRP")));
    Dialogs().Expect("MessageBox", EModalResult::OK);
    std::optional<EStatus> statusWhileOpen;
    Dialogs().WhileOpen = [&](const TDialogCall& c) {
        if (c.Kind == "MessageBox") statusWhileOpen = form.State.Current;
    };
    form.Button_MeasureClick(form.Button_InstantMeasure);
    ASSERT_TRUE(RunToReady(5000));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{std::string("(Vexo) Error Code: 0x12\r\n") + T(LE::CaptureError)});
    // While the error box is open, the state is ErrorMessageOpen; Ready only follows after it is
    // closed.
    EXPECT_EQ(statusWhileOpen, EStatus::ErrorMessageOpen);
    EXPECT_TRUE(form.MeasureList.empty());
    // Prompts after the run has ended show nothing.
    const std::size_t shown = Prompts().size();
    // Once the run has ended, these prompt handlers add no dialog.
    form.HandlePlaceWhiteCard();
    form.HandlePlaceTestCard();
    form.HandleEvaluationRun();
    form.HandleShowTimer(45);
    EXPECT_EQ(Prompts().size(), shown);
    // While measuring the timer prompt counts in four digits.
    form.ShowStatus(EStatus::Measuring);
    form.HandleShowTimer(45);
    EXPECT_EQ(Prompts().back(), "The evaluation starts in 0045.");
    form.ShowStatus(EStatus::Ready);
}

TEST_F(Measurement, ImagesOfEveryShape) {
    TSimScenario s = DefaultScenario();
    // The simulated line is 120 values wide instead of 240.
    s.ImageWidth = 120;
    TForm_Main& form = Connect(s, {"TestSource = \"Local\""});
    Dialogs().Expect("OpenFile", EModalResult::OK, 0, ConfigFile("crp.bin", s.Configurations.at("CRP")));
    form.Button_MeasureClick(form.Button_InstantMeasure);
    ASSERT_TRUE(RunToReady());
    ASSERT_EQ(form.MeasureList.size(), 1u);
    const TMeasureSet& e = *form.MeasureList[0];
    EXPECT_EQ(e.ImageData.size(), 120u);
    // Slots of OrigImage beyond the line's width keep -1.
    EXPECT_NE(e.OrigImage[119], -1);
    EXPECT_EQ(e.OrigImage[120], -1);

    // Directly: other colour modes store nothing; a line longer than announced is cut.
    struct {
        eColorMode Mode;
        std::uint16_t Width;
        std::size_t Values;
        std::size_t Stored; // values in OrigImage
    } const cases[] = {{icmGRAY_8, 100, 100, 0},
                       {icmRGB, 100, 100, 0},
                       {icmGRAY_16, 100, 300, 100},
                       {icmGRAY_16, 400, 400, 256},
                       {icmGRAY_16, 50, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Values);
        form.ShowStatus(EStatus::Measuring);
        // SingleOnly makes the finished run go straight to the list, without waiting for a second
        // half.
        form.CombineMeasurements = SingleOnly;
        form.NewMeasureSet = std::make_unique<TMeasureSet>();
        // Announces a line of the given width, one row high.
        form.HandleImageTransferStart(c.Width, 1);
        tByteBuffer data;
        for (std::size_t k = 0; k < c.Values; ++k) {
            // Two bytes per value, low byte first: k gives 256 + k, so k = 0 is 256 and k = 99 is
            // 355.
            data.push_back(static_cast<std::uint8_t>(k));
            data.push_back(static_cast<std::uint8_t>(0x01 + k / 256));
        }
        TMeasureSet* entry = form.NewMeasureSet.get();
        // One reply of image data ends the run: Ready again, and the entry is appended.
        form.HandleImageData(c.Mode, 0, 0, data);
        EXPECT_EQ(form.State.Current, EStatus::Ready);
        // The appended entry is the same object the form built in NewMeasureSet.
        EXPECT_EQ(form.MeasureList.back().get(), entry);
        // ImageData holds the width but at most 256 values; a width of 400 gives 256.
        EXPECT_EQ(entry->ImageData.size(), std::min<std::size_t>(c.Width, 256));
        const auto stored = std::count_if(entry->OrigImage.begin(), entry->OrigImage.end(),
                                          [](std::int32_t v) { return v >= 0; });
        // Stored values are cut to the announced width and to 256. Width 100 with 300 values
        // stores 100, width 400 with 400 values stores 256, and no values store 0.
        EXPECT_EQ(static_cast<std::size_t>(stored), c.Stored);
        if (c.Stored > 0) {
            // The smallest value is scaled to 0.
            EXPECT_EQ(entry->ImgMin, "256");
            EXPECT_EQ(entry->ImageData[0], 0);
            // ImgMax is the last stored value, for example 256 + 100 - 1 = 355 for 100 values.
            EXPECT_EQ(entry->ImgMax, std::to_string(256 + c.Stored - 1));
        } else if (c.Mode == icmGRAY_16) {
            // A reply without values still follows the image rule.
            EXPECT_EQ(entry->ImgMin, "4095");
            EXPECT_EQ(entry->ImgMax, "0");
        } else {
            EXPECT_EQ(entry->ImgMin, "");
        }
    }
}

TEST_F(Measurement, CommunicationAndUnknownResponses) {
    TForm_Main& form = Connect(DefaultScenario());
    // During a database read: the code in two digits and its text.
    TSimBehaviour crc;
    // A communication error 0x01 is returned for command 0x52 during the database read.
    crc.Command = 0x52;
    crc.ComError = 0x01;
    Rig->Sim().AddBehaviour(crc);
    Dialogs().Expect("MessageBox", EModalResult::OK);
    form.Button_ReadDataClick();
    ASSERT_TRUE(RunToReady(5000));
    // Communication codes appear as two hex digits without 0x; reader codes appear with 0x.
    EXPECT_EQ(Messages(),
              std::vector<std::string>{std::string("(Comm) Error Code: 01\r\n") + T(LE::CRCMismatch)});
    Rig->Sim().ClearBehaviours();

    struct {
        bool Comm;
        std::uint8_t Code;
        std::string Message; // empty: none
    } const cases[] = {
        {true, 0x00, ""},
        {true, 0x45, std::string("(Comm) Error Code: 45\r\n") + T(LE::WriteFlashFailed)},
        {true, 0x50, "(Comm) Error Code: 50\r\n"},
        {true, 0x7F, "(Comm) Error Code: 7F\r\n"},
        {false, 0x05, "(Vexo) Error Code: 0x05\r\n"},
        {false, 0x15, std::string("(Vexo) Error Code: 0x15\r\n") + T(LE::CaptureError)},
        {false, 0x34, std::string("(Vexo) Error Code: 0x34\r\n") + T(LE::RFIDError)},
        {false, 0x3B, std::string("(Vexo) Error Code: 0x3B\r\n") + T(LE::TagTooSmall)},
        {false, 0x71, std::string("(Vexo) Error Code: 0x71\r\n") + T(LE::RFIDUnencryptedNotAllowed)},
        {false, 0x90, std::string("(Vexo) Error Code: 0x90\r\n") + T(LE::ConfigWrongVersion)},
        {false, 0x91, std::string("(Vexo) Error Code: 0x91\r\n") + T(LE::CustomerInvalid)},
        {false, 0xA0, "(Vexo) Error Code: 0xA0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        // Before each call the form is put into Measuring, so every case starts from a run under
        // way.
        const std::size_t before = Messages().size();
        form.ShowStatus(EStatus::Measuring);
        if (!c.Message.empty()) Dialogs().Expect("MessageBox", EModalResult::OK);
        if (c.Comm)
            form.HandleCommunicationError(static_cast<eComError>(c.Code));
        else
            form.HandleVexoError(static_cast<eVexoError>(c.Code), 0);
        EXPECT_EQ(form.State.Current, EStatus::Ready);
        // Exactly one message for each case that has one, and none for communication code 0.
        EXPECT_EQ(Messages().size(), before + (c.Message.empty() ? 0 : 1));
        if (!c.Message.empty()) {
            EXPECT_EQ(Messages().back(), c.Message);
        }
    }
    // Reader error 0 leaves the status; nothing at all while ready or disconnected.
    form.ShowStatus(EStatus::Measuring);
    // Reader error 0 neither ends the run nor shows anything.
    form.HandleVexoError(static_cast<eVexoError>(0), 0);
    EXPECT_EQ(form.State.Current, EStatus::Measuring);
    // While Ready or Disconnected, errors and unknown responses change nothing and show nothing.
    for (EStatus status : {EStatus::Ready, EStatus::Disconnected}) {
        form.ShowStatus(status);
        form.HandleCommunicationError(static_cast<eComError>(1));
        form.HandleVexoError(static_cast<eVexoError>(0x12), 0);
        if (status == EStatus::Ready) form.HandleUnknownCommand(0x99);
        EXPECT_EQ(form.State.Current, status);
    }
    // An unknown response while reading: its own text, then ready.
    form.ShowStatus(EStatus::ReadingDatabase);
    Dialogs().Expect("MessageBox", EModalResult::OK);
    // While reading the database, an unknown response shows UnknownCommand and returns to Ready.
    form.HandleUnknownCommand(0x99);
    EXPECT_EQ(Messages().back(), T(LE::UnknownCommand));
    EXPECT_EQ(form.State.Current, EStatus::Ready);
    form.ShowStatus(EStatus::Ready);
}

TEST_F(Measurement, RefusedButtonCommandWhileDisconnecting) {
    TForm_Main& form = Connect(DefaultScenario());
    // The state of waiting for the reader to take back its button during a disconnect.
    form.ShowStatus(EStatus::DisconnectButtonReleaseAwaited);
    // This refusal brings no message, and the link is closed.
    form.HandleCommunicationError(static_cast<eComError>(0x50));
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(form.LinkOpen());
}

} // namespace
