// The status code, its text and reply time-out, and the buttons that start work on the reader.
#include "Main.h"
#include "StatusTable.h"

// Resetting ActiveCount at the end makes the status counter count ticks of the new code only.
void TForm_Main::ShowStatus(EStatus code) {
    TChangeScope scope(*this);
    StartTimeOut(0);
    StatusBar.FontSize = 9;
    // The evaluation info closes on any status but Measuring, and only when it was created and a
    // dialogs object exists.
    if (code != EStatus::Measuring && EvaluationInfoCreated && fEnv.Dialogs)
        fEnv.Dialogs->HideEvaluationInfo();
    if (code != EStatus::ReadingDatabase) ProgressBar.Visible = false;
    CB_CombineMeasurements.Enabled = code != EStatus::Measuring;
    const TStatusInfo info = StatusInfo(code);
    // The time-out comes from the new code. For example, SerialAwaited restarts the timer at 100
    // ms on FTDI and 1000 ms on COM, while Ready leaves it stopped.
    StartTimeOut(StatusTimeOut(code, FTDIMode(), timeOutForGetTime));
    StatusBar.Panels[0].Text = Text(*info.Text);
    State.Current = code;
    State.ActiveCount = 0;
}

void TForm_Main::StartTimeOut(std::int32_t ms) {
    // Disabling first restarts the interval from now instead of from the last start; ms of 0 or
    // less leaves the timer off.
    Timer_TimeOut.SetEnabled(false);
    if (ms > 0) {
        Timer_TimeOut.SetInterval(ms);
        Timer_TimeOut.SetEnabled(true);
    }
}

void TForm_Main::EnableDeviceButtons(bool enable, bool checkPermissions) {
    TChangeScope scope(*this);
    Button_ReadData.Enabled = enable;
    Menu_FormatDB.Enabled = enable;
    Button_InstantMeasure.Enabled = enable;
    Button_TimerMeasure.Enabled = enable;
    // The permission bits count only for EEPROM versions where they apply; otherwise both measure
    // buttons follow enable alone. Read and format never depend on them.
    if (checkPermissions && EEPROMMap && NonVolatileCfgBitsApply(EEPROMMap->EEPROMVersion())) {
        const TVexoConfigBits_0& bits = EEPROMMap->NonVolatileData.VexoCfgBits_0;
        Button_InstantMeasure.Enabled = enable && bits.InstantMeasureAllowed();
        Button_TimerMeasure.Enabled = enable && bits.TimerMeasureAllowed();
    }
}

void TForm_Main::StatusBarDrawPanel(std::size_t panel, const TRect& rect, std::int32_t textWidth) {
    if (panel >= StatusBar.Panels.size()) return;
    if (panel == 1) {
        StatusBar.Panels[1].Width = 102;
        // The progress bar sits 1 pixel inside panel 1: a rect at 200,2 sized 102 by 18 gives
        // bounds 201,3 sized 100 by 16.
        ProgressBar.Bounds = {rect.Left + 1, rect.Top + 1, rect.Width - 2, rect.Height - 2};
    } else {
        // Other panels get 20 pixels beyond their text: 80 wide text gives a 100 wide panel.
        StatusBar.Panels[panel].Width = textWidth + 20;
    }
}

void TForm_Main::Timer_StateCntTimer() {
    ++State.ActiveCount;
}

void TForm_Main::SelectComboText(TComboBox& combo, const std::string& text) {
    for (std::int32_t i = 0; i < combo.Count(); ++i)
        if (combo.Items[static_cast<std::size_t>(i)].Text == text) {
            combo.Select(i);
            return;
        }
    combo.Items.push_back({text, 0});
    combo.Select(combo.Count() - 1);
}
