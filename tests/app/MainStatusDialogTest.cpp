// Status display, busy buttons and the dialogs of the main window.
#include <gtest/gtest.h>

#include "FormSandbox.h"

namespace {

// Tests for the main window's status line, time-outs, device buttons, status bar panels and modal
// dialogs. Each test starts a fresh form from the sandbox, which also holds the fake clock, the
// scripted dialog answers and the change counter. The fake clock drives the form's timers. Dialog
// answers are queued with Expect before the call that opens them, and WhileOpen lets a test look
// at the form or move the clock while a dialog is up. The TimeOut helper reads the time-out
// timer's interval, or 0 when that timer is stopped, so one value covers both "armed" and "not
// armed".
struct StatusFixture : ::testing::Test {
    TFormSandbox box;
    std::unique_ptr<TForm_Main> form;
    void Start() { form = box.Start(); }
    std::int32_t TimeOut() const {
        return form->Timer_TimeOut.Enabled() ? form->Timer_TimeOut.Interval() : 0;
    }
};

TEST_F(StatusFixture, EachStatusShowsItsTextAndArmsItsTimeOutInComMode) {
    Start();
    struct {
        EStatus Code;
        const char* Text;
        std::int32_t TimeOut;
    } cases[] = {{EStatus::Ready, "Ready", 0},
                 {EStatus::SendingData, "Sending data", 5000},
                 {EStatus::ReadingDatabase, "Receiving data", 5000},
                 {EStatus::ReadingIdentification, "Connecting", 8500},
                 {EStatus::Formatting, "Formatting", 8500},
                 {EStatus::Measuring, "Evaluating", 8500},
                 {EStatus{9}, "", 0},
                 {EStatus::FirstAcknowledgeAwaited, "Connecting", 1000},
                 {EStatus::MessageAcknowledgeAwaited, "Ready", 1000},
                 {EStatus::FirmwareVersionAwaited, "Connecting", 1000},
                 {EStatus::DateTimeAwaited, "Ready", 1000},
                 {EStatus::Disconnected, "disconnected", 0},
                 {EStatus::SerialAwaited, "Connecting", 1000},
                 {EStatus::ErrorMessageOpen, "", 0},
                 {EStatus::VersionWindowOpen, "", 0},
                 {EStatus::ReaderBusy, "Vexo busy", 0},
                 {EStatus::CloseButtonReleaseAwaited, "disconnected", 100},
                 {EStatus::DisconnectButtonReleaseAwaited, "disconnected", 100},
                 {EStatus{255}, "", 0}};
    // Before each code, FirstAcknowledgeAwaited arms a 1000 ms time-out. A code whose expected
    // time-out is 0 therefore proves that ShowStatus stops the timer, not just that it never
    // started one.
    for (const auto& c : cases) {
        // A running time-out that every code must stop or replace.
        form->ShowStatus(EStatus::FirstAcknowledgeAwaited);
        form->ShowStatus(c.Code);
        // The code is streamed as an int so that a failure names the case; codes 9 and 255 have no
        // enum name and show an empty text.
        EXPECT_EQ(form->StatusBar.Panels[0].Text, c.Text) << int(c.Code);
        EXPECT_EQ(TimeOut(), c.TimeOut) << int(c.Code);
        EXPECT_EQ(form->State.Current, c.Code);
    }
}

TEST_F(StatusFixture, FtdiModeHasShortHandshakeTimeOuts) {
    // Pointing the link at the FTDI library switches the form into FTDI mode. The device combo box
    // replaces the COM port and baud boxes, and the direct-FTDI menu is hidden.
    box.Env.Link.LibraryName = VEXO_FTD2XX_PATH;
    Start();
    ASSERT_TRUE(form->FTDIMode());
    EXPECT_TRUE(form->ComboBox_FTDIDevice.Visible);
    EXPECT_FALSE(form->ComboBox_Com.Visible);
    EXPECT_FALSE(form->ComboBox_Baud.Visible);
    EXPECT_FALSE(form->Menu_FTDIDirect.Visible);
    // Only the handshake waits get shorter in FTDI mode; ReadingDatabase keeps its 5000 ms.
    for (auto [code, ms] : {std::pair{EStatus::FirstAcknowledgeAwaited, 50},
                            {EStatus::MessageAcknowledgeAwaited, 100},
                            {EStatus::FirmwareVersionAwaited, 100},
                            {EStatus::SerialAwaited, 100},
                            {EStatus::CloseButtonReleaseAwaited, 100},
                            {EStatus::ReadingDatabase, 5000}}) {
        form->ShowStatus(code);
        EXPECT_EQ(TimeOut(), ms) << int(code);
    }
}

TEST_F(StatusFixture, DateTimeWaitTakesItsSettingAndZeroStartsNoTimer) {
    // With the read-only setting getTimeTimeOut at 0, DateTimeAwaited starts no time-out at all
    // instead of one with zero length.
    WriteTextFile(box.App + DIR_SEP "DRConfigRO.ini", {"[VexoCommunication]", "getTimeTimeOut = 0"});
    Start();
    form->ShowStatus(EStatus::DateTimeAwaited);
    EXPECT_EQ(TimeOut(), 0);
    EXPECT_EQ(box.Clock.NextDue(), 150); // only the start completion and the status counter are pending
}

TEST_F(StatusFixture, TimeOutRunsOnTheClockAndASecondShowStatusRestartsIt) {
    Start();
    // The first 150 ms let the start completion run, so the later timing involves only the
    // time-out.
    box.Clock.Advance(150);
    form->ShowStatus(EStatus::ReadingDatabase);
    box.Clock.Advance(4000);
    // The second call restarts the 5000 ms from here, at 4150 ms. The first time-out would have
    // run out 1000 ms into the next advance; the restarted one runs out only at 9150 ms.
    form->ShowStatus(EStatus::ReadingDatabase);
    box.Clock.Advance(4999);
    EXPECT_EQ(form->State.Current, EStatus::ReadingDatabase);
    box.Clock.Advance(1);
    // Fired: the reader is asked whether it is still there, under MessageAcknowledgeAwaited's time-out.
    EXPECT_EQ(form->State.Current, EStatus::MessageAcknowledgeAwaited);
}

TEST_F(StatusFixture, ActiveCountCountsSecondsOfTheCurrentStatus) {
    Start();
    // The status counter ticks once a second, so 3000 ms after start the count is 3.
    box.Clock.Advance(3000);
    EXPECT_EQ(form->State.ActiveCount, 3);
    // Showing a status, even one that only replaces another, resets the count to 0.
    form->ShowStatus(EStatus::Ready);
    EXPECT_EQ(form->State.ActiveCount, 0);
    box.Clock.Advance(1000);
    EXPECT_EQ(form->State.ActiveCount, 1);
}

TEST_F(StatusFixture, ProgressBarEvaluationWindowAndCombineBox) {
    // The combine box is switched on in the user configuration, so that the test can see it
    // disabled during measuring and enabled again afterwards.
    WriteTextFile(box.App + DIR_SEP "DRConfig.ini", {"[Setup]", "CombineMeasurements = true"});
    Start();
    form->ShowStatus(EStatus::ReadingDatabase);
    form->ProgressBar.Visible = true;
    // Showing ReadingDatabase again must keep a progress bar that is already visible; only leaving
    // that status hides it.
    form->ShowStatus(EStatus::ReadingDatabase);
    EXPECT_TRUE(form->ProgressBar.Visible);
    form->ShowStatus(EStatus::Ready);
    EXPECT_FALSE(form->ProgressBar.Visible);

    form->ShowEvaluationInfo("Evaluation starts in 3 s");
    // Evaluation info is dropped while the status is not Measuring.
    EXPECT_TRUE(box.Dialogs.Of("EvaluationInfo").empty()); // only while evaluating
    form->ShowStatus(EStatus::Measuring);
    EXPECT_FALSE(form->CB_CombineMeasurements.Enabled);
    form->ShowEvaluationInfo("Place over white card");
    ASSERT_EQ(box.Dialogs.Of("EvaluationInfo").size(), 1u);
    EXPECT_EQ(box.Dialogs.Of("EvaluationInfo")[0].Text, "Place over white card");
    // Repeating Measuring does not close the info window; only the change to Ready closes it,
    // once.
    form->ShowStatus(EStatus::Measuring);
    EXPECT_TRUE(box.Dialogs.Of("HideEvaluationInfo").empty());
    form->ShowStatus(EStatus::Ready);
    EXPECT_EQ(box.Dialogs.Of("HideEvaluationInfo").size(), 1u);
    EXPECT_TRUE(form->CB_CombineMeasurements.Enabled);
}

TEST_F(StatusFixture, DeviceButtonsFollowTheReadersPermissions) {
    Start();
    TButton& instant = form->Button_InstantMeasure;
    TButton& timer = form->Button_TimerMeasure;
    struct {
        std::uint8_t Version;
        std::uint32_t Bits;
        bool Enable, Check;
        bool Instant, Timer;
    } cases[] = {
        {4, 0, true, true, true, true}, // permissions only from version 5 on
        {5, 0, true, true, false, false},
        {5, 1u << 18, true, true, true, false},
        {6, 1u << 19, true, true, false, true},
        {5, 0, true, false, true, true},
        {5, (1u << 18) | (1u << 19), false, true, false, false},
    };
    for (const auto& c : cases) {
        form->EEPROMMap->NonVolatileData.EEPROMVersion = c.Version;
        form->EEPROMMap->NonVolatileData.VexoCfgBits_0.Data = c.Bits;
        form->EnableDeviceButtons(c.Enable, c.Check);
        EXPECT_EQ(instant.Enabled, c.Instant) << int(c.Version) << " " << c.Bits;
        EXPECT_EQ(timer.Enabled, c.Timer) << int(c.Version) << " " << c.Bits;
        // Read and format follow Enable alone, whatever the version and bits.
        EXPECT_EQ(form->Button_ReadData.Enabled, c.Enable);
        EXPECT_EQ(form->Menu_FormatDB.Enabled, c.Enable);
    }
}

TEST_F(StatusFixture, StatusBarPanelsSizeThemselves) {
    Start();
    // Panel 0 takes the text width plus 20, so 61 gives 81. Panel 2 with no text gets 20 the same
    // way.
    form->StatusBarDrawPanel(0, TRect{0, 2, 50, 18}, 61);
    EXPECT_EQ(form->StatusBar.Panels[0].Width, 81);
    form->StatusBarDrawPanel(1, TRect{81, 2, 102, 18}, 0);
    // Panel 1 holds the progress bar, which is placed just inside the panel's rectangle.
    EXPECT_EQ(form->StatusBar.Panels[1].Width, 102);
    EXPECT_EQ(form->ProgressBar.Bounds, (TRect{82, 3, 100, 16}));
    form->StatusBarDrawPanel(2, TRect{183, 2, 50, 18}, 0);
    EXPECT_EQ(form->StatusBar.Panels[2].Width, 20);
    // An index with no panel must be ignored without touching the others.
    form->StatusBarDrawPanel(3, TRect{}, 5); // no such panel
}

TEST(MainStatus, SelectComboTextSelectsOrAppends) {
    TComboBox combo;
    combo.Items = {{"9600", 0}, {"38400", 0}};
    // A text already in the list is selected by its index, and the combo box text is set as well.
    TForm_Main::SelectComboText(combo, "38400");
    EXPECT_EQ(combo.ItemIndex, 1);
    EXPECT_EQ(combo.Text, "38400");
    // A text not in the list is appended and selected, so the count goes from 2 to 3 and the index
    // to 2.
    TForm_Main::SelectComboText(combo, "31250");
    EXPECT_EQ(combo.Count(), 3);
    EXPECT_EQ(combo.ItemIndex, 2);
    TForm_Main::SelectComboText(combo, "COM"); // letter case counts
    TForm_Main::SelectComboText(combo, "com");
    // Both spellings are appended, because matching is case-sensitive: 3 + 2 = 5 items.
    EXPECT_EQ(combo.Count(), 5);
}

TEST_F(StatusFixture, MessageBoxStylesTextsAndResults) {
    Start();
    struct {
        EMessageStyle Style;
        EModalResult Answer;
        // Empty strings mark buttons or a check box that the style does not show. Only
        // AcceptDecline offers the check box, and a Yes/No/Cancel box puts Cancel on the third
        // button.
        const char *OK, *Cancel, *Aux, *CheckBox;
    } cases[] = {
        {EMessageStyle::OK, EModalResult::OK, "OK", "", "", ""},
        {EMessageStyle::OKCancel, EModalResult::Cancel, "OK", "Cancel", "", ""},
        {EMessageStyle::YesNoCancel, EModalResult::Yes, "Yes", "No", "Cancel", ""},
        {EMessageStyle::YesNo, EModalResult::No, "Yes", "No", "", ""},
        {EMessageStyle::AcceptDecline, EModalResult::YesToAll, "Accept", "Decline", "", "Do not show again"}};
    for (const auto& c : cases) {
        // Each answer is scripted before the call, and the test checks that ShowMessageBox returns
        // exactly that answer.
        box.Dialogs.Expect("MessageBox", c.Answer);
        EXPECT_EQ(form->ShowMessageBox("msg", "cap", c.Style), c.Answer);
        const TMessageBoxRequest& r = box.Dialogs.Calls.back().Box;
        EXPECT_EQ(r.Style, c.Style);
        EXPECT_EQ(r.Message, "msg");
        EXPECT_EQ(r.Caption, "cap");
        EXPECT_EQ(r.OKText, c.OK) << int(c.Style);
        EXPECT_EQ(r.CancelText, c.Cancel) << int(c.Style);
        EXPECT_EQ(r.AuxText, c.Aux) << int(c.Style);
        EXPECT_EQ(r.CheckBoxText, c.CheckBox) << int(c.Style);
    }
    // Values that are not handled styles do not open the message box. They fall back to a system
    // message with a fixed text and an empty caption, and the result is None.
    for (std::int32_t style : {2, 5, 7, -1}) {
        box.Dialogs.Expect("SystemMessage", EModalResult::None);
        EXPECT_EQ(form->ShowMessageBox("msg", "cap", EMessageStyle{style}), EModalResult::None);
        EXPECT_EQ(box.Dialogs.Calls.back().Text, "Message-Flag nicht behandelt. Bitte ergänzen!");
        EXPECT_EQ(box.Dialogs.Calls.back().Caption, "");
    }
    // ScriptDone confirms that every queued answer was used, so no dialog was skipped.
    EXPECT_TRUE(box.Dialogs.ScriptDone());
}

TEST_F(StatusFixture, ModalDialogsRestTheStatusCounterAndTheClockPoll) {
    Start();
    // One pair is recorded for each dialog, taken while it is open.
    std::vector<std::pair<bool, bool>> during; // status counter, clock poll
    box.Dialogs.WhileOpen = [&](const TDialogCall&) {
        during.emplace_back(form->Timer_StateCnt.Enabled(), form->Timer_VexoClock.Enabled());
    };
    // The clock poll is tried both on and off. After each dialog it must be back in its earlier
    // state, not simply switched on.
    for (bool clockOn : {true, false}) {
        form->Timer_VexoClock.SetEnabled(clockOn);
        box.Dialogs.Expect("MessageBox", EModalResult::OK);
        form->ShowMessageBox("m", "", EMessageStyle::OK);
        box.Dialogs.Expect("InputQuery", EModalResult::Cancel);
        std::string text = "keep";
        // The answer is Cancel, so text keeps "keep"; only the timers matter here.
        form->QueryText("c", "p", true, text);
        box.Dialogs.Expect("Select", EModalResult::OK, 1);
        std::int32_t chosen = -1;
        form->SelectChoice(TSelectRequest{"c", "l", {"a", "b"}, 0, "OK", "Cancel"}, chosen);
        EXPECT_EQ(chosen, 1);
        EXPECT_EQ(form->Timer_VexoClock.Enabled(), clockOn);
        EXPECT_TRUE(form->Timer_StateCnt.Enabled());
    }
    // Three dialogs on each of two passes give 6 records, and both timers are stopped in every one
    // of them.
    ASSERT_EQ(during.size(), 6u);
    for (auto [stateCnt, clock] : during) {
        EXPECT_FALSE(stateCnt);
        EXPECT_FALSE(clock);
    }
    // The seconds a dialog stays open do not count.
    form->ShowStatus(EStatus::Ready);
    // Five seconds pass while the box is open. A running status counter would have raised
    // ActiveCount to 5.
    box.Dialogs.WhileOpen = [&](const TDialogCall&) { box.Clock.Advance(5000); };
    box.Dialogs.Expect("MessageBox", EModalResult::OK);
    form->ShowMessageBox("m", "", EMessageStyle::OK);
    EXPECT_EQ(form->State.ActiveCount, 0);
}

TEST_F(StatusFixture, ErrorMessageShowsErrorMessageOpenThenTheStatusAfter) {
    Start();
    std::vector<EStatus> statusWhileOpen;
    box.Dialogs.WhileOpen = [&](const TDialogCall&) { statusWhileOpen.push_back(form->State.Current); };
    box.Dialogs.Expect("MessageBox", EModalResult::OK);
    // The last argument is the status shown after the box closes. While it is open, the status is
    // ErrorMessageOpen.
    form->ShowErrorMessage("Port not opened", "", EStatus::Ready);
    EXPECT_EQ(statusWhileOpen, std::vector<EStatus>{EStatus::ErrorMessageOpen});
    EXPECT_EQ(box.Dialogs.Calls.back().Style, EMessageStyle::OK);
    EXPECT_EQ(form->State.Current, EStatus::Ready);
    EXPECT_EQ(form->StatusBar.Panels[0].Text, "Ready");
    // Closing the box restarts the status counter.
    EXPECT_TRUE(form->Timer_StateCnt.Enabled());
}

TEST_F(StatusFixture, QueryTextAsksAgainForAnEmptyAnswerWhereOneIsNeeded) {
    Start();
    std::string text = "old";
    // Two answers are queued: the empty one is refused because an empty answer is not allowed
    // here, and the box asks again.
    box.Dialogs.Expect("InputQuery", EModalResult::OK, 0, "");
    box.Dialogs.Expect("InputQuery", EModalResult::OK, 0, "new");
    EXPECT_EQ(form->QueryText("c", "p", false, text), EModalResult::OK);
    EXPECT_EQ(text, "new");
    box.Dialogs.Expect("InputQuery", EModalResult::OK, 0, "");
    // With an empty answer allowed, "" is taken and replaces the old text.
    EXPECT_EQ(form->QueryText("c", "p", true, text), EModalResult::OK);
    EXPECT_EQ(text, "");
    text = "kept";
    // On Cancel the typed text is thrown away and the caller's string stays as it was.
    box.Dialogs.Expect("InputQuery", EModalResult::Cancel, 0, "typed");
    EXPECT_EQ(form->QueryText("c", "p", true, text), EModalResult::Cancel);
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(box.Dialogs.ScriptDone());
}

TEST_F(StatusFixture, VersionWindowShowsTheProgramAndReturnsToTheStatusBefore) {
    // An empty application name falls back to the built-in program name. A logo path to a file
    // that does not exist gives no logo.
    WriteTextFile(box.App + DIR_SEP "DRConfigRO.ini", {"[Application]", "name = \"\"", "[Customer]",
                                                       "name = \"Clinic\"", "logo = \"nowhere.png\""});
    Start();
    form->ShowStatus(EStatus::Ready);
    EStatus during = EStatus::Ready;
    box.Dialogs.WhileOpen = [&](const TDialogCall&) { during = form->State.Current; };
    // The status is set to VersionWindowOpen while the window is up and then set back to the
    // status that came before.
    form->SubMenu_VersionClick();
    EXPECT_EQ(during, EStatus::VersionWindowOpen);
    EXPECT_EQ(form->State.Current, EStatus::Ready);
    ASSERT_EQ(box.Dialogs.Of("Version").size(), 1u);
    const TVersionInfo info = box.Dialogs.Of("Version")[0].Version;
    EXPECT_EQ(info.ProgName, "Vexo Data Reader");
    EXPECT_EQ(info.Customer, "Clinic");
    EXPECT_EQ(info.LogoFile, ""); // missing: no picture
    EXPECT_EQ(info.Version, "V1.5.063");
    EXPECT_EQ(info.CloseText, "Close");
}

// An installed program is started from anywhere: its default logo ships in the program folder,
// and a copy of the user's own in the configuration folder takes its place.
TEST_F(StatusFixture, DefaultLogoIsFoundInTheProgramFolderThenInTheUsersFolder) {
    // The program folder is made read-only, so the user's copy must go to the configuration
    // folder, which test 305 confirms is a different folder.
    box.MakeAppReadOnly();
    WriteTextFile(box.App + DIR_SEP "logo.tif", {"shipped"});
    Start();
    EXPECT_EQ(form->VersionInfo().LogoFile, box.App + DIR_SEP "logo.tif");
    // The logo path is worked out again on each call, so a copy added after start is picked up at
    // once.
    WriteTextFile(Paths.configPath + DIR_SEP "logo.tif", {"the lab's own"});
    EXPECT_EQ(form->VersionInfo().LogoFile, Paths.configPath + DIR_SEP "logo.tif");
    EXPECT_NE(Paths.configPath, box.App);
}

TEST_F(StatusFixture, EveryHandlerRaisesOneChangeNotification) {
    Start();
    // The start completion runs first, so its own notification does not fall into the first count.
    box.Clock.Advance(150); // the start completion
    int before = box.Changes;
    form->ShowStatus(EStatus::Ready);
    EXPECT_EQ(box.Changes, before + 1);
    before = box.Changes;
    form->Menu_ShutDownOnCloseClick(); // calls nothing that notifies by itself
    EXPECT_EQ(box.Changes, before + 1);
    before = box.Changes;
    box.Dialogs.Expect("MessageBox", EModalResult::OK);
    // The error box changes the status twice and opens a dialog, yet the handler as a whole
    // notifies only once.
    form->ShowErrorMessage("x", "", EStatus::Ready); // nested status changes and a dialog
    EXPECT_EQ(box.Changes, before + 1);
    before = box.Changes;
    // One tick of the status counter is one handler and raises one notification.
    box.Clock.Advance(1000); // one status counter tick (restarted by the dialog)
    EXPECT_EQ(box.Changes, before + 1);
}

} // namespace
