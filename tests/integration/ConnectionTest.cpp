// Finding, connecting, identifying and disconnecting the simulated reader in both link modes.
#include <gtest/gtest.h>

#include "ConnectionRig.h"

using vexo::platform::ComPortDevicePath;
using vexo::platform::ComPortsByNumber;
using vexo::platform::EPlatformError;
using vexo::platform::ISerialPort;
using vexo::platform::TPlatformResult;
using vexo::platform::TSerialLineSettings;
using vexo::platform::TSerialQueueStatus;

namespace {

// One row of the identify table: the link mode, the EEPROM version the simulated reader reports,
// whether that reader has a clock, and whether the user setting that locks the reader's button on
// connect is on.
struct TIdentifyCase {
    eMode Mode;
    std::uint8_t Version;
    bool Clock;
    bool DisableButton;
};

// Builds the test name suffix from the row, e.g. {COM, 5, true, true} gives ModeName(COM) +
// "_v5_clock_buttonLocked"; flags that are off add nothing, so the rows must differ in mode or
// version, as all eight do.
std::string CaseName(const ::testing::TestParamInfo<TIdentifyCase>& info) {
    const TIdentifyCase& c = info.param;
    return std::string(ModeName(c.Mode)) + "_v" + std::to_string(c.Version) + (c.Clock ? "_clock" : "") +
           (c.DisableButton ? "_buttonLocked" : "");
}

// Holds no state of its own; each case builds its own rig from the row.
class Identify : public ::testing::TestWithParam<TIdentifyCase> {};

TEST_P(Identify, ConnectShowsTheReaderAndReadsItsIdentification) {
    const TIdentifyCase c = GetParam();
    TConnectionRig rig(c.Mode, ReaderOfVersion(c.Version, c.Clock));
    // Written before Start so the setting is in place when the window reads its settings at
    // startup.
    if (c.DisableButton) rig.UserSettings({"[Setup]", "DisableVexoButtonOnConnect = true"});
    TForm_Main& form = rig.Start();
    // The state number is streamed on failure to show where the handshake stopped.
    ASSERT_TRUE(rig.ConnectByHand()) << "status " << int(form.State.Current);

    // In FTDI mode the device is named by description and serial, in COM mode by port name; port 3
    // is the one the COM rig offers here.
    const std::string device = c.Mode == eMode::FTDI ? "Fake Vexo Cable (FK00001)" : ComPortName(3);
    EXPECT_EQ(form.CurrOpenedDevice, device);
    // The caption carries the device, the baud and the program version; note the two spaces after
    // "to".
    EXPECT_EQ(form.Caption, "Connected to  " + device + " @ 38400 baud - V1.5.063");
    EXPECT_EQ(form.Button_Open.Caption, "Disconnect");
    EXPECT_EQ(form.Button_Open.Hint, "Close the connection to the device.");
    // While a link is open the device, port and baud pickers and the link-mode menu are all
    // disabled, so the link cannot be changed under the open connection.
    for (const TControl* locked : std::initializer_list<const TControl*>{
             &form.ComboBox_FTDIDevice, &form.ComboBox_Com, &form.ComboBox_Baud, &form.Menu_FTDIDirect})
        EXPECT_FALSE(locked->Enabled);
    // Serial text, then " / ", then firmware text; the Identification test shows how each part is
    // formed.
    EXPECT_EQ(form.Label_FWDisplay.Caption, "12 3 1907 0042 / V1.2.007b");
    EXPECT_TRUE(form.Label_FW.Enabled);

    // The map is filled from the reader's replies during the handshake.
    const TEEPROMMap& map = *form.EEPROMMap;
    EXPECT_EQ(map.EEPROMVersion(), c.Version);
    EXPECT_EQ(map.NonVolatileData.CustomerNumber, 12);
    EXPECT_EQ(map.NonVolatileData.SerialNumber, 42);
    // The clock bit comes from the volatile configuration bits, so it follows the scenario's clock
    // flag for every version.
    EXPECT_EQ(map.VolatileData.VexoCfgBits.ClockAvailable(), c.Clock);
    // The non-volatile configuration bits exist from version 5 on.
    EXPECT_EQ(map.NonVolatileData.VexoCfgBits_0.TimerMeasureAllowed(), c.Version > 4);
    EXPECT_EQ(form.ReadVexoDataHelper->SavedDataReadSrc, 0x80000u); // the demo reader's extended memory

    // Reading data and the timer measurement are enabled for every version tested.
    EXPECT_TRUE(form.Button_ReadData.Enabled);
    EXPECT_TRUE(form.Button_TimerMeasure.Enabled);
    // Version 5 on: the measurement permissions count; before that every button works.
    EXPECT_EQ(form.Button_InstantMeasure.Enabled, c.Version < 5);
    // The button is only locked when the setting is on and the reader is version 5 or later; on
    // older readers the setting has no effect.
    EXPECT_EQ(rig.Sim().ButtonDisabled(), c.DisableButton && c.Version > 4);
    // Both the date picker and the clock poll timer follow the reader's clock flag.
    EXPECT_EQ(form.DTP_SetDate.Enabled, c.Clock);
    EXPECT_EQ(form.Timer_VexoClock.Enabled(), c.Clock);
    EXPECT_FALSE(form.ProgressBar.Visible);

    // The opened device is stored so a later start can select it again: by its name in FTDI mode,
    // by its port number in COM mode.
    if (c.Mode == eMode::FTDI)
        EXPECT_EQ(form.ConfigFile->GetVal("COM", "LastFTDIDevice", ""), device);
    else
        EXPECT_EQ(form.ConfigFile->GetVal("COM", "Port", 0), 3);

    // Disconnect without a button to give back: closed at once, every control back.
    form.Button_OpenClick();
    // A locked button has to be released first, so the window waits in
    // DisconnectButtonReleaseAwaited and the link closes only after that, within 50 ms here; on
    // every other row the close is immediate.
    if (c.DisableButton && c.Version > 4) {
        EXPECT_EQ(form.State.Current, EStatus::DisconnectButtonReleaseAwaited);
        ASSERT_TRUE(rig.RunUntil([&] { return !form.LinkOpen(); }, 50));
        EXPECT_FALSE(rig.Sim().ButtonDisabled());
    }
    // Either path ends in Disconnected with the connected-only controls off again.
    EXPECT_EQ(form.State.Current, EStatus::Disconnected);
    EXPECT_FALSE(form.LinkOpen());
    EXPECT_EQ(form.Button_Open.Caption, "Connect");
    EXPECT_EQ(form.Caption, "Vexo Data Reader - V1.5.063");
    EXPECT_TRUE(form.ComboBox_Baud.Enabled);
    EXPECT_FALSE(form.Button_ReadData.Enabled);
    EXPECT_FALSE(form.DTP_SetDate.Enabled);
    EXPECT_FALSE(form.Timer_VexoClock.Enabled());
    // The identification is cleared, down to EEPROM version 0, so the next connect starts from
    // nothing.
    EXPECT_EQ(form.Label_FWDisplay.Caption, "");
    EXPECT_EQ(form.EEPROMMap->EEPROMVersion(), 0);
    // The user disconnected: no automatic connect for the rest of the run.
    EXPECT_FALSE(form.autoConnect);
    // The menu check mirrors the flag.
    EXPECT_FALSE(form.Menu_AutoConnect.Checked);
}

// Versions 2, 4, 5 and 6 appear in both modes; only version 2 has no clock, and the button setting
// is on for one COM row and two FTDI rows, one of them a version 2 reader where it must do
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Readers, Identify,
    ::testing::Values(TIdentifyCase{eMode::COM, 2, false, false}, TIdentifyCase{eMode::COM, 4, true, false},
                      TIdentifyCase{eMode::COM, 5, true, true}, TIdentifyCase{eMode::COM, 6, true, false},
                      TIdentifyCase{eMode::FTDI, 2, false, true}, TIdentifyCase{eMode::FTDI, 4, true, false},
                      TIdentifyCase{eMode::FTDI, 5, true, false}, TIdentifyCase{eMode::FTDI, 6, true, true}),
    CaseName);

// No auto-connect setting is written, so auto-connect is on; the timer's refresh comes 2000 ms
// after the start.
TEST(DeviceList, AutoConnectHappensOnTheSecondRefresh) {
    TConnectionRig rig(eMode::FTDI);
    TForm_Main& form = rig.Start();
    // The first refresh lists and selects the reader without connecting.
    ASSERT_EQ(form.ComboBox_FTDIDevice.Count(), 1);
    EXPECT_EQ(form.ComboBox_FTDIDevice.ItemIndex, 0);
    EXPECT_EQ(form.ComboBox_FTDIDevice.Text, "1. Fake Vexo Cable (FK00001)");
    EXPECT_EQ(form.ComboBox_FTDIDevice.Hint, "1. Fake Vexo Cable (FK00001)");
    EXPECT_TRUE(form.Timer_FTDIUpdate.Enabled());
    EXPECT_FALSE(form.LinkOpen());
    // 1999 ms pass with the link still closed; the next 1 ms reaches the timer's refresh.
    rig.Run(1999);
    EXPECT_FALSE(form.LinkOpen());
    // The timer's refresh finds it again and connects.
    rig.Run(1);
    EXPECT_TRUE(form.LinkOpen());
    // An automatic connect leaves manualConnect false and starts the handshake at
    // FirstAcknowledgeAwaited.
    EXPECT_EQ(form.State.Current, EStatus::FirstAcknowledgeAwaited);
    EXPECT_FALSE(form.manualConnect);
    // The handshake reaches Ready within 200 ms.
    EXPECT_TRUE(rig.RunUntil([&] { return form.State.Current == EStatus::Ready; }, 200));
    // While a port is open the refresh leaves the list alone.
    rig.Run(4000);
    EXPECT_EQ(form.ComboBox_FTDIDevice.Count(), 1);
}

TEST(DeviceList, AnInactiveApplicationIsNotRefreshedByTheTimer) {
    TConnectionRig rig(eMode::FTDI);
    TForm_Main& form = rig.Start();
    // With the application inactive the timer's ticks skip the refresh, so the connect that would
    // come at 2000 ms does not happen.
    form.ApplicationActive = false;
    rig.Run(4000);
    EXPECT_FALSE(form.LinkOpen());
    // Activating the window refreshes, and that refresh finds the reader again.
    form.ApplicationActive = true;
    // FormActivate refreshes directly, without waiting for the timer.
    form.FormActivate();
    EXPECT_TRUE(form.LinkOpen());
}

TEST(DeviceList, OnlyFreeReadersAreListedAndTheChosenOneIsKept) {
    TConnectionRig rig(eMode::FTDI);
    // Five fake library devices; entries 1 to 3 are then changed so that only entries 0 and 4
    // qualify.
    rig.Ftdi.Reset(5);
    rig.Ftdi.SetDeviceInfo(1, 1, 0x04036015); // open in another program
    rig.Ftdi.SetDeviceInfo(2, 0, 0x04036001); // another product
    rig.Ftdi.SetDeviceInfo(3, 0, 0x04046015); // another vendor
    // Auto-connect off, so each refresh only lists.
    rig.UserSettings({"[VexoCommunication]", "autoConnect = false"});
    TForm_Main& form = rig.Start();
    ASSERT_EQ(form.ComboBox_FTDIDevice.Count(), 2);
    // Entries are numbered from 1 in list order while the item data keeps the library index: the
    // second entry holds index 4.
    EXPECT_EQ(form.ComboBox_FTDIDevice.Items[0], (TComboItem{"1. Fake Vexo Cable (FK00001)", 0}));
    EXPECT_EQ(form.ComboBox_FTDIDevice.Items[1], (TComboItem{"2. Fake Vexo Cable (FK00005)", 4}));
    form.ComboBox_FTDIDevice.Select(1);
    // The refresh rebuilds the list and keeps the chosen entry, which is still at position 1
    // afterwards.
    form.aktualisieren1Click();
    EXPECT_EQ(form.ComboBox_FTDIDevice.ItemIndex, 1);
    EXPECT_FALSE(form.LinkOpen()); // auto-connect is off

    // Nothing listed although the library knows devices: empty and nothing selected.
    rig.Ftdi.SetDeviceInfo(0, 1, 0x04036015);
    rig.Ftdi.SetDeviceInfo(4, 0, 0);
    form.aktualisieren1Click();
    EXPECT_EQ(form.ComboBox_FTDIDevice.Count(), 0);
    EXPECT_EQ(form.ComboBox_FTDIDevice.ItemIndex, -1);
    EXPECT_EQ(form.ComboBox_FTDIDevice.Text, "");
    EXPECT_EQ(form.ComboBox_FTDIDevice.Hint, "");

    // With no device at all the box shows a placeholder text instead of staying empty.
    rig.Ftdi.Reset(0);
    form.aktualisieren1Click();
    EXPECT_EQ(form.ComboBox_FTDIDevice.Text, "-- no device --");

    // A failed list creation shows the D2XX status number, 4 for FT_IO_ERROR, and lists nothing.
    rig.Ftdi.ForceStatus("FT_CreateDeviceInfoList", FT_IO_ERROR);
    form.aktualisieren1Click();
    EXPECT_EQ(form.ComboBox_FTDIDevice.Text, "FTDI error 4");
    EXPECT_EQ(form.ComboBox_FTDIDevice.Count(), 0);
}

TEST(DeviceList, CableIdOnlyShowsTheSerial) {
    TConnectionRig rig(eMode::FTDI);
    // A program setting, not a user one: both the list entry and the caption then show the serial
    // alone.
    rig.ProgramSettings({"[Setup]", "ShowCableIDOnly = true"});
    TForm_Main& form = rig.Start();
    ASSERT_EQ(form.ComboBox_FTDIDevice.Count(), 1);
    EXPECT_EQ(form.ComboBox_FTDIDevice.Items[0].Text, "1. FK00001");
    ASSERT_TRUE(rig.ConnectByHand());
    EXPECT_EQ(form.Caption, "Connected to  FK00001 @ 38400 baud - V1.5.063");
}

TEST(DeviceList, ComModeSelectsTheStoredPortAndNeverConnectsByItself) {
    TConnectionRig rig(eMode::COM);
    rig.AddComPort(7);
    rig.AddComPort(12);
    rig.UserSettings({"[COM]", "Port = 7"});
    TForm_Main& form = rig.Start();
    // The rig's own port plus the two added give three entries, and the stored port 7 is selected
    // at the start.
    ASSERT_EQ(form.ComboBox_Com.Count(), 3);
    EXPECT_EQ(form.ComboBox_Com.Items[2].Text, ComPortName(12));
    EXPECT_EQ(form.ComboBox_Com.Text, ComPortName(7));
    form.ComboBox_Com.Select(2);
    // Activation refreshes but keeps the user's choice of port 12 rather than going back to the
    // stored port.
    form.FormActivate();
    EXPECT_EQ(form.ComboBox_Com.Text, ComPortName(12));
    EXPECT_FALSE(form.Timer_FTDIUpdate.Enabled()); // no D2XX library
    EXPECT_FALSE(form.LinkOpen());

    // Escape in the box selects the entry again and leaves the box.
    form.ComboBox_Com.Text = ComPortName(1);
    form.ActiveControl = &form.ComboBox_Com;
    // Key 27 is Escape.
    char key = 27;
    form.ComboBox_ComKeyPress(key);
    // The typed text is thrown away and the selected entry's name comes back.
    EXPECT_EQ(form.ComboBox_Com.Text, ComPortName(12));
    EXPECT_EQ(form.ActiveControl, nullptr);
}

TEST(Connect, ComPortNumberIsHeldInEightBitsAndTheBaudMustBeANumber) {
    TConnectionRig rig(eMode::COM);
    // Only the port the window should open is the reader: on Windows COM and the number held in
    // eight bits, elsewhere the device of that name.
    rig.H.Box.Env.Link.PortFactory = SimSerialPortFactory(
        rig.H.Reader, ComPortsByNumber ? ComPortDevicePath(44) : ComPortDevicePath("rfcomm300"));
    TForm_Main& form = rig.Start();
    // One entry that the rig did not offer, so the window has to take the port number from the
    // name.
    form.ComboBox_Com.Items = {{"rfcomm300", 0}};
    form.ComboBox_Com.Select(0);

    // A baud that is not a number refuses the connect and leaves the state at Disconnected.
    form.ComboBox_Baud.Text = "abc";
    form.Button_OpenClick();
    EXPECT_FALSE(form.LinkOpen());
    EXPECT_EQ(form.State.Current, EStatus::Disconnected);

    form.ComboBox_Baud.Text = "57600";
    ASSERT_TRUE(rig.ConnectByHand());
    EXPECT_EQ(form.Schnittstelle->RealBaud, 57600);
    EXPECT_EQ(form.ConfigFile->GetVal("COM", "Port", 0), 44);
    // The stored port is the wrapped 44 on every platform, while the opened device name differs.
    EXPECT_EQ(form.CurrOpenedDevice, ComPortsByNumber ? "COM44" : "rfcomm300");
}

TEST(Connect, NothingHappensBeforeTheStartHasFinished) {
    TConnectionRig rig(eMode::FTDI);
    // H.Start hands back the form before its startup has run out, unlike rig.Start, so the click
    // below comes too early and is ignored.
    TForm_Main& form = rig.H.Start();
    form.Button_OpenClick();
    EXPECT_FALSE(form.LinkOpen());
    // After 150 ms the startup is over and a connect by hand works.
    rig.Run(150);
    EXPECT_TRUE(rig.ConnectByHand());
}

TEST(Connect, APortThatCannotBeOpenedChangesNothing) {
    TConnectionRig rig(eMode::COM);
    // Only "/dev/elsewhere" opens the reader, so the port the window picks fails to open.
    rig.H.Box.Env.Link.PortFactory = SimSerialPortFactory(rig.H.Reader, "/dev/elsewhere");
    TForm_Main& form = rig.Start();
    form.Button_OpenClick();
    EXPECT_FALSE(form.LinkOpen());
    EXPECT_EQ(form.State.Current, EStatus::Disconnected);
    EXPECT_EQ(form.Button_Open.Caption, "Connect");
    rig.Run(2000);
    // A plain open failure shows no message, even 2000 ms later.
    EXPECT_TRUE(rig.Messages().empty());
}

// A port the user may not open: what to do is shown when the user pressed Connect, and the
// trace says why the open failed; nothing else changes.
TEST(Connect, APortTheUserMayNotOpenSaysWhatToDo) {
    // Open always fails with NoPermission for the "open" step and system code 13; every other call
    // reports NotOpen and IsOpen is always false.
    struct TRefusedPort : ISerialPort {
        static TPlatformResult Closed() { return TPlatformResult::Failure(EPlatformError::NotOpen, ""); }
        TPlatformResult Open(const std::string&) override {
            return TPlatformResult::Failure(EPlatformError::NoPermission, "open", 13);
        }
        TPlatformResult Close() override { return Closed(); }
        bool IsOpen() const override { return false; }
        TPlatformResult ApplySettings(const TSerialLineSettings&) override { return Closed(); }
        TPlatformResult GetQueueStatus(TSerialQueueStatus&) override { return Closed(); }
        TPlatformResult Read(std::uint8_t*, std::uint32_t, std::uint32_t&) override { return Closed(); }
        TPlatformResult Write(const std::uint8_t*, std::uint32_t, std::uint32_t&) override {
            return Closed();
        }
        TPlatformResult Purge(std::uint32_t) override { return Closed(); }
        TPlatformResult SetDTR(bool) override { return Closed(); }
        TPlatformResult SetRTS(bool) override { return Closed(); }
        TPlatformResult GetModemStatus(std::uint32_t&) override { return Closed(); }
    };
    TConnectionRig rig(eMode::COM);
    // Each open gets a fresh refused port.
    rig.H.Box.Env.Link.PortFactory = [] { return std::make_unique<TRefusedPort>(); };
    std::vector<std::string> trace;
    // Every link trace line is collected for the checks below.
    rig.H.Box.Env.Trace = [&](const std::string& line) { trace.push_back(line); };
    TForm_Main& form = rig.Start();
    // One message box is expected and answered with OK.
    rig.H.Box.Dialogs.Expect("MessageBox", EModalResult::OK);
    form.Button_OpenClick();
    EXPECT_FALSE(form.LinkOpen());
    EXPECT_EQ(form.State.Current, EStatus::Disconnected);
    ASSERT_EQ(rig.Messages().size(), 1u);
    EXPECT_EQ(rig.Messages()[0].Caption, "Connection failed");
    // Only the hints in the text are checked: the group name in quotes and the udev rule.
    EXPECT_NE(rig.Messages()[0].Text.find("\"dialout\""), std::string::npos);
    EXPECT_NE(rig.Messages()[0].Text.find("udev rule"), std::string::npos);
    // The port's own failure with what the system said, then the code the window keeps.
    ASSERT_EQ(trace.size(), 2u);
    // rfind with position 0 checks a prefix: the first line starts with "link: COM ".
    EXPECT_EQ(trace[0].rfind("link: COM ", 0), 0u) << trace[0];
    EXPECT_NE(trace[0].find("open: " + vexo::platform::SystemErrorText(13) + " (system error 13)"),
              std::string::npos)
        << trace[0];
    // The second line is the window's own, with its error text and a code in hex.
    EXPECT_EQ(trace[1].rfind("link: open failed: Keine Berechtigung", 0), 0u) << trace[1];
    EXPECT_NE(trace[1].find("(0x0522)"), std::string::npos);
}

TEST(Identification, FirmwareAndSerialTexts) {
    // Each firmware tuple with the text it must give: the third field is padded to three digits (7
    // gives 007, 1234 stays), a letter in the last field is appended, as 'b' shows, and 3 and 12
    // in the fifth and sixth fields give ".312".
    struct {
        tFirmwareVersion Firmware;
        std::string Text;
    } firmware[] = {
        {{1, 2, 7, 0, 0, 0, u'b'}, "V1.2.007b"},
        {{1, 2, 7, 0, 3, 12, 0}, "V1.2.007.312"},
        {{10, 0, 1234, u'X', 0, 0, 0}, "V10.0.1234X"},
        {{2, 1, 0, u'\u00e9', 0, 0, 0}, "V2.1.000\u00e9"},
    };
    // A sandbox form with no reader and no link.
    TFormSandbox box;
    auto form = box.Start();
    for (const auto& f : firmware) {
        form->HandleFirmwareVersion(f.Firmware);
        EXPECT_EQ(form->FWString, f.Text);
        // Without a serial number the label shows the firmware alone.
        EXPECT_EQ(form->Label_FWDisplay.Caption, f.Text); // no serial number yet
    }
    tSerial serial;
    serial.customer = 12;
    serial.project = 3;
    // 7 << 8 | 19 is 1811: week 7 in the high byte, 19 in the low byte, which the text shows as
    // "1907" and the map as ProductionWeek 7.
    serial.productionDate.ProductionDate = 7 << 8 | 19;
    serial.subSerial = 42;
    serial.zr4Serial = 0x12345678;
    form->HandleSerialNumber(serial);
    // Customer 12, project 3, the production date, then the sub-serial padded to four digits, 42
    // giving 0042.
    EXPECT_EQ(form->SNString, "12 3 1907 0042");
    EXPECT_EQ(form->Label_FWDisplay.Caption, "12 3 1907 0042 / V2.1.000\u00e9");
    // The 32-bit serial reaches the EEPROM map unchanged.
    EXPECT_EQ(form->EEPROMMap->NonVolatileData.LunderixSerialNumber, 0x12345678u);
    EXPECT_EQ(form->EEPROMMap->NonVolatileData.ProductionWeek, 7);
    // Outside the handshake the replies continue nothing.
    EXPECT_EQ(form->State.Current, EStatus::Disconnected);
}

TEST(Disconnect, ShutdownTextGoesFirstThenTheButtonIsReleasedOnTheAcknowledge) {
    // A version 5 reader, so the lock setting below takes effect.
    TConnectionRig rig(eMode::FTDI, ReaderOfVersion(5));
    rig.UserSettings({"[Setup]", "DisableVexoButtonOnConnect = true"});
    TForm_Main& form = rig.Start();
    ASSERT_TRUE(rig.ConnectByHand());
    ASSERT_TRUE(rig.Sim().ButtonDisabled());
    rig.Run(1); // the last bytes of the handshake reach the log

    // Without the shutdown: set-button-control with 0x00, closed on the acknowledge.
    rig.Ftdi.Written.clear();
    form.Button_OpenClick();
    EXPECT_EQ(form.State.Current, EStatus::DisconnectButtonReleaseAwaited);
    EXPECT_TRUE(form.LinkOpen());
    rig.Run(10);
    ASSERT_GE(rig.Ftdi.Written.size(), 3u);
    // Frame start at index 0, the button-control command at index 2 and its argument 0x00 at index
    // 3; index 1 is not checked.
    EXPECT_EQ(rig.Ftdi.Written[0], cFrameStart);
    EXPECT_EQ(rig.Ftdi.Written[2], cmdButtonControl);
    EXPECT_EQ(rig.Ftdi.Written[3], 0x00);
    EXPECT_FALSE(form.LinkOpen());
    // The acknowledge arrived within 10 ms, the link closed and the reader's button works again.
    EXPECT_FALSE(rig.Sim().ButtonDisabled());

    // With the shutdown: the plain text comes before any frame; the reader is off, so
    // nothing acknowledges and the 100 ms time-out closes.
    form.Menu_ShutDownOnCloseClick();
    ASSERT_TRUE(rig.ConnectByHand());
    rig.Run(1);
    rig.Ftdi.Written.clear();
    form.Button_OpenClick();
    // After 99 ms the window is still waiting; the 100th millisecond reaches the time-out and
    // closes.
    rig.Run(99);
    EXPECT_TRUE(form.LinkOpen());
    EXPECT_EQ(form.State.Current, EStatus::DisconnectButtonReleaseAwaited);
    rig.Run(1);
    EXPECT_FALSE(form.LinkOpen());
    EXPECT_EQ(form.State.Current, EStatus::Disconnected);
    // The first nine bytes are the plain text "shutdown\r" and the frame starts right after it, at
    // index 9.
    const std::string text(rig.Ftdi.Written.begin(), rig.Ftdi.Written.begin() + 9);
    EXPECT_EQ(text, "shutdown\r");
    EXPECT_EQ(rig.Ftdi.Written.at(9), cFrameStart);
    EXPECT_FALSE(rig.H.Reader->SwitchedOn());
    // A close by time-out shows no message.
    EXPECT_TRUE(rig.Messages().empty());
}

TEST(Disconnect, MenuSwitchesTheLinkModeAndAutoConnectRefreshesAtOnce) {
    TConnectionRig rig(eMode::FTDI);
    rig.UserSettings({"[VexoCommunication]", "autoConnect = false"});
    TForm_Main& form = rig.Start();
    // Each click toggles the link mode, saves it as DirectFTDI and swaps which picker is visible.
    form.Menu_DirectFTDIClick();
    EXPECT_FALSE(form.FTDIMode());
    EXPECT_FALSE(form.Menu_FTDIDirect.Checked);
    EXPECT_TRUE(form.ComboBox_Com.Visible);
    EXPECT_FALSE(form.ComboBox_FTDIDevice.Visible);
    EXPECT_FALSE(form.ConfigFile->GetVal("COM", "DirectFTDI", true));
    form.Menu_DirectFTDIClick();
    EXPECT_TRUE(form.FTDIMode());
    EXPECT_TRUE(form.ComboBox_FTDIDevice.Visible);
    EXPECT_TRUE(form.ConfigFile->GetVal("COM", "DirectFTDI", false));

    // Auto-connect switched on refreshes at once; the entry selected before is connected.
    form.aktualisieren1Click();
    // Switching auto-connect on saves it and refreshes at once, and that refresh connects the
    // selected device.
    form.Menu_AutoConnectClick();
    EXPECT_TRUE(form.autoConnect);
    EXPECT_TRUE(form.ConfigFile->GetVal("VexoCommunication", "autoConnect", false));
    EXPECT_TRUE(form.LinkOpen());
}

} // namespace
