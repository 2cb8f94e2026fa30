// The device list, connecting and the identification handshake.
#include "Main.h"
#include "TextEncoding.h"
#include "Tools.h"

using vexo::platform::ComPortDevicePath;
using vexo::platform::ComPortDisplayName;
using vexo::platform::ComPortNumberFromName;
using vexo::platform::ComPortsByNumber;

namespace {

constexpr std::uint32_t VexoUsbId = 0x04036015; // vendor 0x0403, product 0x6015
constexpr std::uint32_t DeviceListReadyMs = 2000;

std::string CharText(char16_t c) {
    return Utf16ToUtf8(std::u16string(1, c));
}

std::string DeviceEntryText(const TUsbDevice& device, bool serialOnly) {
    return serialOnly ? device.Serial : device.Description + " (" + device.Serial + ")";
}

// Selects the entry with exactly this text, when there is one.
void SelectExisting(TComboBox& combo, const std::string& text) {
    for (std::int32_t i = 0; i < combo.Count(); ++i)
        if (combo.Items[static_cast<std::size_t>(i)].Text == text) {
            combo.Select(i);
            return;
        }
}

} // namespace

// Rebuilds the device combo of the link's current mode and keeps the previous index where it still
// fits. It does nothing without a link object or while the link is open, so the entry of a
// connected device is never rebuilt under it. In FTDI mode only unopened devices with the expected
// USB id are listed; otherwise the COM ports are listed, refreshed from Bluetooth first when that
// exists.
void TForm_Main::RefreshDeviceList() {
    // TChangeScope raises the form's change depth, and Changed fires once when the outermost scope
    // ends, so nested handlers report a single change.
    TChangeScope scope(*this);
    if (!Schnittstelle || LinkOpen()) return;
    if (FTDIMode()) {
        // The index is read before Clear. It is reused only if the new list is still that long,
        // and then it picks whatever entry now sits at that position.
        const std::int32_t remembered = ComboBox_FTDIDevice.ItemIndex;
        ComboBox_FTDIDevice.Clear();
        // On failure the status code goes into the combo's text and the hint is updated, leaving
        // the list empty.
        const FT_STATUS status = Schnittstelle->refreshUsbDevices(DeviceListReadyMs, UsbDevices);
        if (status != FT_OK) {
            ComboBox_FTDIDevice.Text = Text(LE::FTDIError) + " " + std::to_string(status);
            ComboBox_FTDIDeviceChange();
            return;
        }
        // Each listed device is numbered, and skipped devices are not counted: with A opened and
        // B, C free the entries read "1. B" and "2. C". Each entry's Data keeps device.Index,
        // which Connect passes to OpenPort.
        std::int32_t n = 0;
        for (const TUsbDevice& device : UsbDevices) {
            if (device.Opened || device.Id != VexoUsbId) continue;
            ComboBox_FTDIDevice.Items.push_back(
                {std::to_string(++n) + ". " + DeviceEntryText(device, ShowCableIDOnly), device.Index});
        }
        // This tests the full device list, not the entries that passed the filter above.
        if (UsbDevices.empty()) {
            ComboBox_FTDIDevice.Text = Text(LE::NoDevice);
            ComboBox_FTDIDeviceChange();
            return;
        }
        // An automatic connect happens only in this branch. A first fill, or a list now too short
        // for the old index, falls back to the first entry without connecting.
        if (remembered >= 0 && remembered < ComboBox_FTDIDevice.Count()) {
            ComboBox_FTDIDevice.Select(remembered);
            ComboBox_FTDIDeviceChange();
            // The entry chosen before is still there: that is the reader to connect to.
            if (autoConnect) Connect(&ComboBox_FTDIDevice);
        } else {
            ComboBox_FTDIDevice.Select(0);
            ComboBox_FTDIDeviceChange();
        }
        return;
    }

    const std::int32_t remembered = ComboBox_Com.ItemIndex;
    ComboBox_Com.Clear();
    // Without Bluetooth the ports already held in AvailableCOMPorts are listed unchanged. COM
    // entries carry 0 as Data, and Connect reads the port from the text instead.
    if (Bluetooth) Bluetooth->GetComPorts(AvailableCOMPorts);
    for (const std::string& port : AvailableCOMPorts) ComboBox_Com.Items.push_back({port, 0});
    // An empty port list leaves the combo with no selection, and Connect then stops at its
    // missing-entry check.
    if (ComboBox_Com.Count() == 0) return;
    if (remembered >= 0 && remembered < ComboBox_Com.Count()) {
        ComboBox_Com.Select(remembered);
    } else {
        // Selecting the first entry first means something stays chosen if the port from the
        // settings is not listed. SelectExisting then moves to the entry matching COMPort's
        // display name.
        ComboBox_Com.Select(0);
        SelectExisting(ComboBox_Com, ComPortDisplayName(COMPort));
    }
}

// The periodic refresh starts only when the link reports USB devices and no link is open; nothing
// here stops the timer.
void TForm_Main::StartDeviceListTimer() {
    if (Schnittstelle && Schnittstelle->usbDevicesAvailable() && !LinkOpen())
        Timer_FTDIUpdate.SetEnabled(true);
}

// A tick also skips the refresh while the application is inactive.
void TForm_Main::Timer_FTDIUpdateTimer() {
    TChangeScope scope(*this);
    if (ApplicationActive && !LinkOpen()) RefreshDeviceList();
}

void TForm_Main::FormActivate() {
    TChangeScope scope(*this);
    RefreshDeviceList();
}

void TForm_Main::aktualisieren1Click() {
    TChangeScope scope(*this);
    RefreshDeviceList();
}

// The hint repeats the selected entry's text, and an empty selection clears it.
void TForm_Main::ComboBox_FTDIDeviceChange() {
    const TComboItem* entry = ComboBox_FTDIDevice.Selected();
    SetHintText(ComboBox_FTDIDevice, entry ? entry->Text : std::string());
}

// Escape reselects the current index, dropping text typed into the combo, and then takes focus
// away. Every other key passes through untouched.
void TForm_Main::ComboBox_ComKeyPress(char& Key) {
    if (Key != VK_ESCAPE) return;
    TChangeScope scope(*this);
    ComboBox_Com.Select(ComboBox_Com.ItemIndex);
    ActiveControl = nullptr;
}

// Flips and stores the flag. Turning it on runs one timer tick at once, so a remembered device can
// be connected without waiting for the next tick.
void TForm_Main::Menu_AutoConnectClick() {
    TChangeScope scope(*this);
    Menu_AutoConnect.Checked = !Menu_AutoConnect.Checked;
    autoConnect = Menu_AutoConnect.Checked;
    ConfigFile->SetVal("VexoCommunication", "autoConnect", autoConnect);
    if (autoConnect) Timer_FTDIUpdateTimer();
}

// Switches the link between FTDI and COM mode, stores the new mode, and shows only that mode's
// controls. No list is refreshed here.
void TForm_Main::Menu_DirectFTDIClick() {
    TChangeScope scope(*this);
    Schnittstelle->setFtdiMode(!FTDIMode());
    ConfigFile->SetVal("COM", "DirectFTDI", FTDIMode());
    ComboBox_Com.Visible = !FTDIMode();
    ComboBox_Baud.Visible = !FTDIMode();
    ComboBox_FTDIDevice.Visible = FTDIMode();
    Menu_FTDIDirect.Checked = FTDIMode();
}

// Matches on Data, the device index, not on the list position. It returns false in COM mode, when
// the combo is disabled (as after a connect) or when no entry matches.
bool TForm_Main::SelectFtdiDevice(std::int32_t deviceIndex) {
    if (!FTDIMode() || !ComboBox_FTDIDevice.Enabled) return false;
    TChangeScope scope(*this);
    for (std::int32_t i = 0; i < ComboBox_FTDIDevice.Count(); ++i)
        if (ComboBox_FTDIDevice.Items[static_cast<std::size_t>(i)].Data == deviceIndex) {
            ComboBox_FTDIDevice.Select(i);
            ComboBox_FTDIDeviceChange();
            return true;
        }
    return false;
}

// A name is accepted only if a port number can be read from it and, where ports are not opened by
// number, it maps to a device path.
bool TForm_Main::UseComPort(const std::string& name) {
    if (FTDIMode() || !ComboBox_Com.Enabled || ComPortNumberFromName(name) < 0) return false;
    if (!ComPortsByNumber && ComPortDevicePath(name).empty()) return false;
    TChangeScope scope(*this);
    SelectComboText(ComboBox_Com, name);
    return true;
}

// Opens the selected device or port and sends the first acknowledge request. The handshake then
// goes on in HandleAcknowledge, HandleFirmwareVersion and HandleSerialNumber as answers arrive.
// Before Timer_initTimer sets initialized, only a failed outcome is raised and no workflow begins.
void TForm_Main::Connect(const TControl* Sender) {
    if (!initialized || !Schnittstelle) {
        RaiseOutcome({EWorkflow::Connect, false, 0, {}, false, 0});
        return;
    }
    TChangeScope scope(*this);
    BeginWorkflow(EWorkflow::Connect);
    // Only the open button counts as a manual connect; the auto-connect in RefreshDeviceList
    // passes the device combo. Only a manual connect shows the permission message below.
    manualConnect = Sender == &Button_Open;
    // The auto-connect flag is read again from the settings, defaulting to true, and the menu
    // check follows it.
    autoConnect = ConfigFile->GetVal("VexoCommunication", "autoConnect", true);
    Menu_AutoConnect.Checked = autoConnect;
    SerialTimedOut = false;

    bool opened = false;
    if (FTDIMode()) {
        const TComboItem* entry = ComboBox_FTDIDevice.Selected();
        if (!entry) {
            EndWorkflow(EWorkflow::Connect, false);
            return;
        }
        // The device index from Data is narrowed to 8 bits, and the baud combo is ignored in
        // favour of VexoBaudRate.
        opened = Schnittstelle->OpenPort(static_cast<std::uint8_t>(entry->Data), VexoBaudRate, false);
    } else {
        const TComboItem* entry = ComboBox_Com.Selected();
        if (!entry) {
            EndWorkflow(EWorkflow::Connect, false);
            return;
        }
        const std::int32_t number = ComPortNumberFromName(entry->Text);
        std::uint32_t baud = 0;
        // Rejects a text with no port number, and any baud text that does not parse, is zero or
        // exceeds INT32_MAX, because the open calls take a signed rate. "115200" passes, while "0"
        // or "abc" end the workflow as failed without a message.
        if (number < 0 || !TryStrToUInt32(TrimBlanks(ComboBox_Baud.Text), baud) || baud == 0 ||
            baud > INT32_MAX) {
            EndWorkflow(EWorkflow::Connect, false);
            return;
        }
        // The port number is held in 8 bits.
        const std::uint8_t port = static_cast<std::uint8_t>(number);
        // On Windows a port is "COM" and its number; elsewhere it is its device.
        opened = ComPortsByNumber ? Schnittstelle->OpenPort(port, static_cast<std::int32_t>(baud), false)
                                  : Schnittstelle->OpenPortPath(ComPortDevicePath(entry->Text),
                                                                static_cast<std::int32_t>(baud));
        // Port and name are stored only after a successful open, so a failed attempt keeps the
        // previous setting.
        if (opened) {
            COMPort = port;
            COMPortName = ComPortsByNumber ? ComPortDisplayName(port) : entry->Text;
            ConfigFile->SetVal("COM", "Port", static_cast<std::int32_t>(port));
        }
    }
    if (!opened) {
        // Nothing else is shown for a port that does not open; a permission the user can
        // mend is told, with what to do.
        if (fEnv.Trace) fEnv.Trace("link: open failed: " + Schnittstelle->GetErrorMessage());
        if (manualConnect && TSeriellThread::IsPermissionError(Schnittstelle->GetErrorCode()))
            ShowMessageBox(Text(LE::PortAccessDenied), Text(LE::ConnectionFailed), EMessageStyle::OK);
        // The advice above is not the reason: the link's own error is.
        EndWorkflow(EWorkflow::Connect, false, static_cast<std::int32_t>(Schnittstelle->GetErrorCode()),
                    Schnittstelle->GetErrorMessage());
        return;
    }
    // HandleAcknowledge's first case checks this status to carry the handshake on.
    ShowStatus(EStatus::FirstAcknowledgeAwaited);
    Vexo->getAcknowledge();
}

void TForm_Main::HandleAcknowledge() {
    TChangeScope scope(*this);
    VexoAcknowledged = true;
    switch (State.Current) {
    case EStatus::FirstAcknowledgeAwaited: {
        StartTimeOut(0);
        if (FTDIMode()) {
            // The opened device's text is built the same way as its list entry, and it is saved as
            // LastFTDIDevice.
            CurrOpenedDevice =
                DeviceEntryText(UsbDevice(Schnittstelle->ftdiCurrentDevice()), ShowCableIDOnly);
            ConfigFile->SetVal("COM", "LastFTDIDevice", CurrOpenedDevice);
        } else {
            // A COM port has no FTDI record; its name says which reader this is.
            CurrOpenedDevice = COMPortName;
        }
        UpdateCaption();
        Button_Open.Caption = Text(LE::Disconnect);
        SetHintText(Button_Open, Text(LE::HintDisconnect));
        // While connected, the mode and device controls stay disabled, so SelectFtdiDevice and
        // UseComPort refuse to change the link.
        for (TControl* c : std::initializer_list<TControl*>{&ComboBox_FTDIDevice, &ComboBox_Com,
                                                            &ComboBox_Baud, &Menu_FTDIDirect})
            c->Enabled = false;
        // The firmware answer in turn triggers the serial number request.
        ShowStatus(EStatus::FirmwareVersionAwaited);
        Vexo->getFirmwareVersion();
        break;
    }
    case EStatus::ReadingIdentification:
        // The reader has locked its button: identification complete.
        if (DisableButtonOnConnect && EEPROMMap->EEPROMVersion() > 4) {
            EnableDeviceButtons(true, true);
            ShowStatus(EStatus::Ready);
            EndWorkflow(EWorkflow::Connect, true);
        }
        break;
    case EStatus::Formatting:
        ShowStatus(EStatus::Ready);
        ShowMessageBox(Text(LE::FormatSucceeded), "", EMessageStyle::OK);
        EndWorkflow(EWorkflow::Format, true, 0, Text(LE::FormatSucceeded), true);
        break;
    case EStatus::Measuring:
        // The evaluation has finished: fetch the configuration it used.
        StartReadStep(SpConfiguration);
        break;
    // A stored error text is shown and fails the running workflow; in both cases the status
    // returns to Ready.
    case EStatus::MessageAcknowledgeAwaited:
        if (!errorMsg.empty()) {
            ShowErrorMessage(errorMsg, errorCaption, EStatus::Ready);
            FailWorkflow(0, errorMsg, true);
        }
        ShowStatus(EStatus::Ready);
        break;
    case EStatus::CloseButtonReleaseAwaited:
        // The reader has its button back: the waiting close goes ahead now.
        RequestClose();
        break;
    // Once a window close has set ClosingForm, the disconnect is not started from here.
    case EStatus::DisconnectButtonReleaseAwaited:
        if (!ClosingForm) CloseConnection();
        break;
    default:
        // Between commands (or in the clock poll sent after it, or after the reader said it
        // was busy) this answers a clock set.
        if (State.Current == EStatus::Ready || State.Current == EStatus::DateTimeAwaited ||
            State.Current == EStatus::ReaderBusy)
            EndWorkflow(EWorkflow::SetClock, true);
        break;
    }
}

// Builds e.g. main 2, sub 1, revision 7 and variant 'b' into "V2.1.007b"; branch 3 with
// branchRevision 4 then appends ".34".
void TForm_Main::HandleFirmwareVersion(const tFirmwareVersion& firmware) {
    TChangeScope scope(*this);
    Label_FW.Enabled = true;
    Label_FWDisplay.Enabled = true;
    FWString = "V" + std::to_string(firmware.main) + "." + std::to_string(firmware.sub) + "." +
               IntToStrPadded(firmware.revision, 3, '0');
    if (firmware.variant != 0) FWString += CharText(firmware.variant);
    if (firmware.branch != 0)
        FWString += "." + std::to_string(firmware.branch) + std::to_string(firmware.branchRevision);
    if (firmware.suffix != 0) FWString += CharText(firmware.suffix);
    // Serial and firmware are joined when both are known, so the label reads right in whichever
    // order the answers arrive.
    Label_FWDisplay.Caption = SNString.empty() ? FWString : SNString + " / " + FWString;
    // Only during the handshake does this answer lead to the serial request; at other times it
    // just updates the labels.
    if (State.Current == EStatus::FirmwareVersionAwaited) {
        ShowStatus(EStatus::SerialAwaited);
        Vexo->getSerial();
    }
}

void TForm_Main::HandleSerialNumber(const tSerial& serial) {
    TChangeScope scope(*this);
    TEEPROMNonVolatile& nv = EEPROMMap->NonVolatileData;
    nv.LunderixSerialNumber = serial.zr4Serial;
    nv.CustomerNumber = serial.customer;
    nv.ProjectNumber = serial.project;
    nv.ProductionWeek = serial.productionDate.ProductionWeek();
    nv.ProductionYear = serial.productionDate.ProductionYear();
    nv.SerialNumber = serial.subSerial;
    // Customer 12, project 5, year 9, week 23 and subSerial 42 give "12 5 0923 0042".
    SNString = std::to_string(serial.customer) + " " + std::to_string(serial.project) + " " +
               IntToStrPadded(nv.ProductionYear, 2, '0') + IntToStrPadded(nv.ProductionWeek, 2, '0') + " " +
               IntToStrPadded(serial.subSerial, 4, '0');
    Label_FWDisplay.Caption = FWString.empty() ? SNString : SNString + " / " + FWString;
    // During the handshake this starts reading identification. The acknowledgement that arrives in
    // ReadingIdentification status later ends the connect.
    if (State.Current == EStatus::SerialAwaited) {
        EnableDeviceButtons(true, false);
        ShowStatus(EStatus::ReadingIdentification);
        StartReadStep(SpNonVolatileSN);
    }
}
