// Missing replies and link errors: where every time-out of the connection ends.
#include <gtest/gtest.h>

#include "ConnectionRig.h"

namespace {

// The texts the message boxes are compared with; when the connection is closed, a second line
// follows TimeOutText after "\r\n".
const std::string TimeOutText = "Waiting for device: time out.";
const std::string DisconnectedCaption = "Vexo has been disconnected!";

// The first acknowledge: 50 ms in FTDI mode, 1000 ms in COM mode; "Connection failed"
// only after the Connect button.
class FirstAcknowledge : public ::testing::TestWithParam<eMode> {};

// The link stays open for limit - 1 ms; the tick at limit closes it, and the only box is
// "Connection failed" with an empty caption.
TEST_P(FirstAcknowledge, MissingAnswerDisconnectsAndOnlyAManualConnectSaysSo) {
    const eMode mode = GetParam();
    const std::int64_t limit = mode == eMode::FTDI ? 50 : 1000;
    TSimScenario silent = DefaultScenario();
    silent.Behaviours.push_back(NoAnswerTo(cmdGetAcknowledge));
    TConnectionRig rig(mode, silent);
    TForm_Main& form = rig.Start();

    // Button_OpenClick starts a manual connect, and only a manual connect shows the failure box.
    form.Button_OpenClick();
    ASSERT_EQ(form.State.Current, EStatus::FirstAcknowledgeAwaited);
    rig.Run(limit - 1);
    EXPECT_TRUE(form.LinkOpen());
    // The answer is queued before the tick that brings the box, so the box is answered as it
    // opens.
    rig.H.Box.Dialogs.Expect("MessageBox", EModalResult::OK);
    rig.Run(1);
    EXPECT_FALSE(form.LinkOpen());
    EXPECT_EQ(form.State.Current, EStatus::Disconnected);
    ASSERT_EQ(rig.Messages().size(), 1u);
    EXPECT_EQ(rig.Messages()[0].Text, "Connection failed");
    EXPECT_EQ(rig.Messages()[0].Caption, "");
    EXPECT_FALSE(form.VexoAcknowledged);

    // In FTDI mode the device list connects again on its own within 2000 ms, with manualConnect
    // false; that attempt also fails after 50 ms, and no second box follows.
    if (mode == eMode::FTDI) {
        // The device list's own attempts fail silently and are tried again.
        ASSERT_TRUE(
            rig.RunUntil([&] { return form.State.Current == EStatus::FirstAcknowledgeAwaited; }, 2000));
        EXPECT_FALSE(form.manualConnect);
        rig.Run(50);
        EXPECT_EQ(form.State.Current, EStatus::Disconnected);
        EXPECT_EQ(rig.Messages().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstAcknowledge, ::testing::Values(eMode::COM, eMode::FTDI),
                         [](const auto& info) { return std::string(ModeName(info.param)); });

// In FTDI mode a missing firmware answer times out after 100 ms (99 + 1). The window then asks for
// an acknowledge, and the answered acknowledge brings it to Ready with the connection open.
TEST(TimeOut, MissingFirmwareAsksForAnAcknowledgeAndTheConnectionStays) {
    TSimScenario s = DefaultScenario();
    s.Behaviours.push_back(NoAnswerTo(cmdGetFirmwareVersion));
    TConnectionRig rig(eMode::FTDI, s);
    TForm_Main& form = rig.Start();
    form.Button_OpenClick();
    ASSERT_TRUE(rig.RunUntil([&] { return form.State.Current == EStatus::FirmwareVersionAwaited; }, 50));
    rig.Run(99);
    EXPECT_EQ(form.State.Current, EStatus::FirmwareVersionAwaited);
    rig.H.Box.Dialogs.Expect("MessageBox", EModalResult::OK);
    rig.Run(1);
    EXPECT_EQ(form.State.Current, EStatus::MessageAcknowledgeAwaited);
    EXPECT_FALSE(form.VexoAcknowledged);
    // The time-out box shows the plain time-out text under the disconnected caption, yet the link
    // stays open.
    ASSERT_TRUE(rig.RunUntil([&] { return form.State.Current == EStatus::Ready; }, 50));
    ASSERT_EQ(rig.Messages().size(), 1u);
    EXPECT_EQ(rig.Messages()[0].Text, TimeOutText);
    EXPECT_EQ(rig.Messages()[0].Caption, DisconnectedCaption);
    EXPECT_TRUE(form.LinkOpen());
    EXPECT_TRUE(form.VexoAcknowledged);
    // Without identification the device buttons stay off.
    EXPECT_FALSE(form.Button_ReadData.Enabled);
}

// The firmware request goes unanswered, and so does the second acknowledge request, which is the
// check after the firmware time-out. The first acknowledge, the handshake's, is answered.
TEST(TimeOut, NoAnswerToTheCheckClosesTheConnectionWithTheMessage) {
    TSimScenario s = DefaultScenario();
    s.Behaviours.push_back(NoAnswerTo(cmdGetFirmwareVersion));
    s.Behaviours.push_back(NoAnswerTo(cmdGetAcknowledge, 2));
    TConnectionRig rig(eMode::COM, s);
    TForm_Main& form = rig.Start();
    form.Button_OpenClick();
    ASSERT_TRUE(rig.RunUntil([&] { return form.State.Current == EStatus::FirmwareVersionAwaited; }, 50));
    // In COM mode the firmware time-out takes 1000 ms; the check's acknowledge then gets another
    // 1000 ms (999 + 1) before the connection is closed.
    rig.Run(1000);
    ASSERT_EQ(form.State.Current, EStatus::MessageAcknowledgeAwaited);
    rig.Run(999);
    EXPECT_TRUE(form.LinkOpen());
    rig.H.Box.Dialogs.Expect("MessageBox", EModalResult::OK);
    rig.Run(1);
    ASSERT_EQ(rig.Messages().size(), 1u);
    EXPECT_EQ(rig.Messages()[0].Text, TimeOutText + "\r\nThe connection has been closed.");
    EXPECT_EQ(rig.Messages()[0].Caption, DisconnectedCaption);
    EXPECT_FALSE(form.LinkOpen());
    EXPECT_EQ(form.State.Current, EStatus::Disconnected);
}

// A version 6 reader whose serial request goes unanswered is still made Ready after 100 ms. The
// identification is never read, no box is shown, and the device controls and the clock poll are
// switched on.
TEST(TimeOut, MissingSerialKeepsTheReaderUsableWithoutItsButtonRelease) {
    TSimScenario s = ReaderOfVersion(6);
    s.Behaviours.push_back(NoAnswerTo(cmdGetSerial));
    TConnectionRig rig(eMode::FTDI, s);
    rig.UserSettings({"[Setup]", "DisableVexoButtonOnConnect = true"});
    TForm_Main& form = rig.Start();
    form.Button_OpenClick();
    ASSERT_TRUE(rig.RunUntil([&] { return form.State.Current == EStatus::SerialAwaited; }, 50));
    rig.Run(100);
    EXPECT_EQ(form.State.Current, EStatus::Ready);
    EXPECT_TRUE(form.LinkOpen());
    EXPECT_TRUE(form.Button_ReadData.Enabled);
    EXPECT_TRUE(form.Button_InstantMeasure.Enabled); // permissions were never read
    EXPECT_TRUE(form.DTP_SetDate.Enabled);
    EXPECT_TRUE(form.Timer_VexoClock.Enabled());
    EXPECT_TRUE(form.VexoAcknowledged);
    EXPECT_EQ(rig.Commands(cmdReadData), 0u); // no identification read
    EXPECT_TRUE(rig.Messages().empty());

    // The button was never locked: a later disconnect closes at once, whatever the map says.
    form.EEPROMMap->NonVolatileData.EEPROMVersion = 6;
    form.Button_OpenClick();
    EXPECT_FALSE(form.LinkOpen());
    EXPECT_EQ(rig.Commands(cmdButtonControl), 0u);
    // The next connect clears the record.
    rig.Sim().ClearBehaviours();
    // Reconnecting with the simulator's misbehaviour cleared resets SerialTimedOut.
    EXPECT_TRUE(rig.ConnectByHand());
    EXPECT_FALSE(form.SerialTimedOut);
}

// The identification read times out after about 8500 ms: at 8499 ms the status is unchanged, and
// after the box is answered the connection ends in Ready, still open.
TEST(TimeOut, MissingIdentificationReadAsksForAnAcknowledge) {
    TSimScenario s = DefaultScenario();
    s.Behaviours.push_back(NoAnswerTo(cmdReadData));
    TConnectionRig rig(eMode::FTDI, s);
    TForm_Main& form = rig.Start();
    form.Button_OpenClick();
    ASSERT_TRUE(rig.RunUntil([&] { return form.State.Current == EStatus::ReadingIdentification; }, 50));
    rig.Run(8499);
    EXPECT_EQ(form.State.Current, EStatus::ReadingIdentification);
    rig.H.Box.Dialogs.Expect("MessageBox", EModalResult::OK);
    ASSERT_TRUE(rig.RunUntil([&] { return form.State.Current == EStatus::Ready; }, 50));
    EXPECT_EQ(rig.Messages().at(0).Text, TimeOutText);
    EXPECT_TRUE(form.LinkOpen());
}

// A row holds two settings and what follows a clock poll that goes unanswered; Checks counts
// acknowledge requests beyond the handshake's one.
struct TClockTimeOutCase {
    const char* Name;
    bool DisconnectOnTimeError;
    bool AutoConnect;
    bool Open;            // the connection afterwards
    EStatus Status;       // and the status
    std::uint32_t Checks; // acknowledge requests after the handshake's
};

class ClockTimeOut : public ::testing::TestWithParam<TClockTimeOutCase> {};

// With getTimeTimeOut 400 the clock poll is still awaited after 399 ms; 51 more ms take it past
// the time-out and settle the outcome. No case shows a box.
TEST_P(ClockTimeOut, EndsAsTheSettingsSay) {
    const TClockTimeOutCase c = GetParam();
    TSimScenario s = DefaultScenario();
    s.Behaviours.push_back(NoAnswerTo(cmdGetDateTime));
    TConnectionRig rig(eMode::COM, s);
    rig.ProgramSettings(
        {"[VexoCommunication]",
         std::string("disconnectOnTimeError = ") + (c.DisconnectOnTimeError ? "true" : "false"),
         "getTimeTimeOut = 400"});
    rig.UserSettings(
        {"[VexoCommunication]", std::string("autoConnect = ") + (c.AutoConnect ? "true" : "false")});
    TForm_Main& form = rig.Start();
    ASSERT_TRUE(rig.ConnectByHand());
    // The first clock poll comes within 1100 ms of connecting; while it is awaited, the status bar
    // still reads "Ready".
    ASSERT_TRUE(rig.RunUntil([&] { return form.State.Current == EStatus::DateTimeAwaited; }, 1100));
    EXPECT_EQ(form.StatusBar.Panels[0].Text, "Ready");
    rig.Run(399);
    EXPECT_EQ(form.State.Current, EStatus::DateTimeAwaited);
    rig.Run(51);
    // Only the check's acknowledge sets it again after the time-out.
    EXPECT_EQ(form.VexoAcknowledged, c.Checks > 0);
    EXPECT_EQ(form.LinkOpen(), c.Open);
    EXPECT_EQ(form.State.Current, c.Status);
    EXPECT_EQ(rig.Commands(cmdGetAcknowledge), 1u + c.Checks);
    EXPECT_TRUE(rig.Messages().empty());
    // While the connection is kept open, the clock is polled again only after an acknowledge:
    // three more polls in 3000 ms after a check, none without one.
    if (c.Open) {
        // Without an acknowledge since the time-out the clock is not asked again.
        const std::uint32_t polls = rig.Commands(cmdGetDateTime);
        rig.Run(3000);
        EXPECT_EQ(rig.Commands(cmdGetDateTime), polls + (c.Checks ? 3u : 0u));
    }
}

// Kept: no disconnect on time errors, so it stays waiting. SilentDisconnect: disconnects and shows
// no box. CheckedQuietly: with autoConnect off, one acknowledge check instead, ending in Ready.
INSTANTIATE_TEST_SUITE_P(
    Settings, ClockTimeOut,
    ::testing::Values(TClockTimeOutCase{"Kept", false, true, true, EStatus::DateTimeAwaited, 0},
                      TClockTimeOutCase{"SilentDisconnect", true, true, false, EStatus::Disconnected, 0},
                      TClockTimeOutCase{"CheckedQuietly", true, false, true, EStatus::Ready, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// A ReaderBusy status whose 600 ms time-out runs out ends in Ready, with VexoAcknowledged set
// again and no box.
TEST(TimeOut, BusyReaderEndsInReady) {
    TConnectionRig rig(eMode::FTDI);
    TForm_Main& form = rig.Start();
    ASSERT_TRUE(rig.ConnectByHand());
    form.ShowStatus(EStatus::ReaderBusy);
    form.StartTimeOut(600);
    form.VexoAcknowledged = false;
    rig.Run(600);
    EXPECT_EQ(form.State.Current, EStatus::Ready);
    EXPECT_TRUE(form.VexoAcknowledged);
    EXPECT_TRUE(form.LinkOpen());
    EXPECT_TRUE(rig.Messages().empty());
}

// A version 5 reader with the button lock on: the simulator leaves the 2nd and 4th button commands
// unanswered, which are the releases after the 1st and 3rd, the locks made by each connect.
TEST(TimeOut, ButtonReleaseNotAnsweredClosesAnyway) {
    // Each connect locks the button (answered), each release goes unanswered.
    TSimScenario s = ReaderOfVersion(5);
    s.Behaviours = {NoAnswerTo(cmdButtonControl, 2), NoAnswerTo(cmdButtonControl, 4)};
    TConnectionRig rig(eMode::COM, s);
    rig.UserSettings({"[Setup]", "DisableVexoButtonOnConnect = true"});
    TForm_Main& form = rig.Start();
    ASSERT_TRUE(rig.ConnectByHand());

    // Disconnecting: DisconnectButtonReleaseAwaited for 100 ms, then closed without a message.
    form.Button_OpenClick();
    // The release is awaited for 100 ms; the tick at 100 closes the connection without a box.
    rig.Run(99);
    EXPECT_EQ(form.State.Current, EStatus::DisconnectButtonReleaseAwaited);
    rig.Run(1);
    EXPECT_FALSE(form.LinkOpen());
    EXPECT_EQ(form.State.Current, EStatus::Disconnected);

    // Closing the window: CloseButtonReleaseAwaited for 100 ms, then the connection closes and the
    // window with it, as the user asked.
    ASSERT_TRUE(rig.ConnectByHand());
    // RequestClose first refuses, waiting for the button release; 100 ms later the connection
    // closes and the window closes too.
    EXPECT_FALSE(form.RequestClose());
    EXPECT_EQ(form.State.Current, EStatus::CloseButtonReleaseAwaited);
    rig.Run(99);
    EXPECT_FALSE(form.Closed());
    rig.Run(1);
    EXPECT_FALSE(form.LinkOpen());
    EXPECT_TRUE(form.Closed());
    EXPECT_TRUE(rig.Messages().empty());
}

// Letting the bridge take only 3 bytes cuts the acknowledge frame short, and the short write
// closes the connection with its own message and no caption.
TEST(LinkError, ShortWriteClosesTheConnectionWithItsMessage) {
    TConnectionRig rig(eMode::FTDI);
    TForm_Main& form = rig.Start();
    ASSERT_TRUE(rig.ConnectByHand());
    rig.Ftdi.SetWriteLimit(0, 3);
    rig.H.Box.Dialogs.Expect("MessageBox", EModalResult::OK);
    form.Vexo->getAcknowledge();
    rig.Run(10);
    ASSERT_EQ(rig.Messages().size(), 1u);
    EXPECT_EQ(rig.Messages()[0].Text, "Connection closed (possible data loss)");
    EXPECT_EQ(rig.Messages()[0].Caption, "");
    EXPECT_FALSE(form.LinkOpen());
    EXPECT_EQ(form.State.Current, EStatus::Disconnected);
    // The link thread's own write of the same frame failed as well; its event arrives now and
    // tells nothing more.
    form.HandleLinkError(Err_NotAllSend);
    EXPECT_EQ(rig.Messages().size(), 1u);
    EXPECT_EQ(form.State.Current, EStatus::Disconnected);
}

// Each error is raised on a fresh connection: Err_Unknown and the cast value 9 both show "Unknown
// error" and close; Err_PortNotOpen keeps the link open and returns to Ready.
TEST(LinkError, EveryErrorHasItsMessage) {
    struct {
        TSeriellError Error;
        const char* Text;
        bool Closes;
    } cases[] = {{Err_Unknown, "Unknown error", true},
                 {Err_PortNotOpen, "Port not opened", false},
                 {static_cast<TSeriellError>(9), "Unknown error", true}};
    TConnectionRig rig(eMode::COM);
    TForm_Main& form = rig.Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        ASSERT_TRUE(rig.ConnectByHand());
        rig.H.Box.Dialogs.Expect("MessageBox", EModalResult::OK);
        form.HandleLinkError(c.Error);
        EXPECT_EQ(rig.Messages().back().Text, c.Text);
        EXPECT_EQ(form.LinkOpen(), !c.Closes);
        // The status after the action is set again once the message is closed.
        EXPECT_EQ(form.State.Current, c.Closes ? EStatus::Disconnected : EStatus::Ready);
        // Closes a link the error kept open, so the next ConnectByHand starts from Disconnected.
        if (form.LinkOpen()) form.Button_OpenClick();
    }
}

} // namespace
