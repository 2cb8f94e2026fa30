// The reader's clock display, its poll and setting it.
#include "ClockFrames.h"
#include "Main.h"

// Runs the reader's clock display: the periodic poll asks the reader for its date and time, the
// reply colours the two panels and fills both pickers, and the user's edit sends a new time back.
// EnableVexoClock must run first, because the poll and the set both do nothing until
// VexoAcknowledged is true. A poll moves the status to DateTimeAwaited and restarts
// Timer_WaitAfterClock; HandleDateTime returns the status to Ready. A set takes the day from the
// date picker and the time of day from the time picker.
void TForm_Main::EnableVexoClock() {
    TChangeScope scope(*this);
    Label_VexoTime.Enabled = true;
    DTP_SetDate.Enabled = true;
    DTP_SetTime.Enabled = true;
    Timer_VexoClock.SetEnabled(true);
    // Set last, because it is the flag that lets the poll and the set act.
    VexoAcknowledged = true;
}

void TForm_Main::Timer_VexoClockTimer() {
    // The user's editing in a picker is not overwritten, and a busy link is not disturbed.
    if (!VexoAcknowledged || !VexoGetDateTimeEnable) return;
    if (ActiveControl == &DTP_SetDate || ActiveControl == &DTP_SetTime) return;
    if (State.Current != EStatus::Ready) return;
    TChangeScope scope(*this);
    ShowStatus(EStatus::DateTimeAwaited);
    // Turning the timer off and on again restarts its interval from this poll; while it runs, Read
    // and Format clicks are stored as a delayed action.
    Timer_WaitAfterClock.SetEnabled(false);
    Timer_WaitAfterClock.SetEnabled(true);
    Vexo->getDateTime();
}

void TForm_Main::HandleDateTime(TDateTime dateTime, bool valid) {
    TChangeScope scope(*this);
    // A command held back by the poll may have started meanwhile: its status stays.
    if (State.Current == EStatus::DateTimeAwaited) ShowStatus(EStatus::Ready);
    // The PC's current time is passed with the reply, so ClockFrames can set both colours and the
    // shown value from all three.
    const TClockFrames frames = ClockFrames(Now(), dateTime, valid);
    Panel_Date.Color = frames.DateColor;
    Panel_Time.Color = frames.TimeColor;
    DTP_SetDate.Value = frames.Shown;
    DTP_SetTime.Value = frames.Shown;
}

void TForm_Main::DTP_SetDateTimeChange() {
    // The refusal is reported as a failed SetClock outcome, and no workflow is begun.
    if (!VexoAcknowledged || State.Current != EStatus::Ready) {
        RaiseOutcome({EWorkflow::SetClock, false, 0, {}, false, 0});
        return;
    }
    TChangeScope scope(*this);
    BeginWorkflow(EWorkflow::SetClock);
    // For example, a date picker on day D at 17:00 and a time picker at 09:30 on any day give day
    // D at 09:30.
    const TDateTime date = std::chrono::floor<std::chrono::days>(DTP_SetDate.Value);
    const TDateTime time = DTP_SetTime.Value;
    Vexo->setDateTime(date + (time - std::chrono::floor<std::chrono::days>(time)));
}

void TForm_Main::DTP_SetDateTimeEnter() {}

void TForm_Main::DTP_SetDateKeyDown(std::uint16_t& Key) {
    // Other keys pass on to the picker. Escape clears the key and the focus without sending
    // anything, which lets the poll run again.
    if (Key != VK_RETURN && Key != VK_ESCAPE) return;
    TChangeScope scope(*this);
    if (Key == VK_RETURN) DTP_SetDateTimeChange();
    Key = 0;
    ActiveControl = nullptr;
}

void TForm_Main::PopUpItem_SetSystemTimeClick() {
    TChangeScope scope(*this);
    const TDateTime now = Now();
    DTP_SetDate.Value = now;
    DTP_SetTime.Value = now;
    DTP_SetDateTimeChange();
    // Focus is cleared only if a picker held it, since the poll skips while either picker is
    // focused.
    if (ActiveControl == &DTP_SetDate || ActiveControl == &DTP_SetTime) ActiveControl = nullptr;
}
