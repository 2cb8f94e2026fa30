// Questions and messages through the dialog interface, with the timer rule of the
// program's modal dialogs.
#include "FileSystem.h"
#include "Main.h"

namespace {

// While a modal dialog is open the status counter and the clock poll rest; the clock
// poll gets back the state it had, the counter always starts again.
class TDialogTimerHold {
public:
    // Both timers are stopped, and the clock's state is saved before it is disabled so the
    // destructor can restore it.
    TDialogTimerHold(TTimer& stateCnt, TTimer& clock) : fStateCnt(stateCnt), fClock(clock) {
        fStateCnt.SetEnabled(false);
        fClockWasOn = fClock.Enabled();
        fClock.SetEnabled(false);
    }
    // The destructor runs on every return, so each early return in the dialog methods below still
    // restores the timers.
    ~TDialogTimerHold() {
        fClock.SetEnabled(fClockWasOn);
        fStateCnt.SetEnabled(true);
    }
    // Copying is removed so that exactly one object restores a given pair of timers.
    TDialogTimerHold(const TDialogTimerHold&) = delete;
    TDialogTimerHold& operator=(const TDialogTimerHold&) = delete;

private:
    TTimer& fStateCnt;
    TTimer& fClock;
    bool fClockWasOn = false;
};

} // namespace

EModalResult TForm_Main::ShowMessageBox(const std::string& message, const std::string& caption,
                                        EMessageStyle style) {
    TChangeScope scope(*this);
    // The hold is made before the Dialogs check, so the status counter is switched on again even
    // when no dialog interface exists.
    TDialogTimerHold hold(Timer_StateCnt, Timer_VexoClock);
    if (!fEnv.Dialogs) return EModalResult::None;
    // An unknown style is reported through SystemMessage with a fixed text and answers None.
    if (!IsKnownMessageStyle(style)) {
        fEnv.Dialogs->SystemMessage(UnhandledMessageStyleText, "");
        return EModalResult::None;
    }
    const TMessageBoxTexts texts = MessageBoxTexts(style);
    TMessageBoxRequest request;
    request.Message = message;
    request.Caption = caption;
    request.Style = style;
    // Only the buttons the style defines get a text; the others stay empty.
    if (texts.OK) request.OKText = Text(*texts.OK);
    if (texts.Cancel) request.CancelText = Text(*texts.Cancel);
    if (texts.Aux) request.AuxText = Text(*texts.Aux);
    if (texts.CheckBox) request.CheckBoxText = Text(*texts.CheckBox);
    return fEnv.Dialogs->MessageBox(request);
}

void TForm_Main::ShowErrorMessage(const std::string& message, const std::string& caption,
                                  EStatus statusAfter) {
    TChangeScope scope(*this);
    // The status shows the open box until it closes and is then replaced by statusAfter.
    ShowStatus(EStatus::ErrorMessageOpen);
    Timer_StateCnt.SetEnabled(false);
    ShowMessageBox(message, caption, EMessageStyle::OK);
    ShowStatus(statusAfter);
    Timer_StateCnt.SetEnabled(true);
}

void TForm_Main::ShowEvaluationInfo(const std::string& text) {
    TChangeScope scope(*this);
    // Shown only while measuring. The flag lets FormDestroy hide the window later.
    if (State.Current != EStatus::Measuring || !fEnv.Dialogs) return;
    EvaluationInfoCreated = true;
    EvaluationInfoText = text;
    fEnv.Dialogs->ShowEvaluationInfo(text);
}

TVersionInfo TForm_Main::VersionInfo() {
    TVersionInfo info;
    info.ProgName = appName;
    info.Customer = CustomerName;
    // Without a configured logo the default name is searched, and FindProgramFile gives an empty
    // path when no copy exists.
    const std::string logo = CustomerLogo.empty() ? "logo.tif" : CustomerLogo;
    info.LogoFile = FindProgramFile(logo);
    info.Version = VERSION_STRING;
    info.CloseText = Text(LE::Close);
    return info;
}

void TForm_Main::SubMenu_VersionClick() {
    TChangeScope scope(*this);
    // The status from before the window opened is restored once it closes.
    const EStatus before = State.Current;
    ShowStatus(EStatus::VersionWindowOpen);
    InfoWindowCreated = true;
    if (fEnv.Dialogs) {
        TDialogTimerHold hold(Timer_StateCnt, Timer_VexoClock);
        fEnv.Dialogs->ShowVersion(VersionInfo());
    }
    ShowStatus(before);
}

EModalResult TForm_Main::QueryText(const std::string& caption, const std::string& prompt, bool allowEmpty,
                                   std::string& text) {
    TChangeScope scope(*this);
    TDialogTimerHold hold(Timer_StateCnt, Timer_VexoClock);
    if (!fEnv.Dialogs) return EModalResult::Cancel;
    TQueryRequest request;
    request.Caption = caption;
    request.Message = prompt;
    request.InitialText = text;
    request.OKText = Text(LE::OK);
    request.CancelText = Text(LE::Cancel);
    // Each round starts again from the caller's text. Cancelling returns Cancel and leaves text
    // unchanged.
    for (;;) {
        std::string input = request.InitialText;
        if (fEnv.Dialogs->InputQuery(request, input) != EModalResult::OK) return EModalResult::Cancel;
        if (allowEmpty || !input.empty()) {
            text = input;
            return EModalResult::OK;
        }
        // An empty answer where one is needed: the same question again.
    }
}

EModalResult TForm_Main::SelectChoice(const TSelectRequest& request, std::int32_t& chosen) {
    TChangeScope scope(*this);
    TDialogTimerHold hold(Timer_StateCnt, Timer_VexoClock);
    if (!fEnv.Dialogs) return EModalResult::Cancel;
    chosen = request.Preselected;
    const EModalResult result = fEnv.Dialogs->Select(request, chosen);
    // An OK with an index outside Choices counts as Cancel, so callers can index Choices directly
    // on OK: with 3 choices, chosen 3 gives Cancel.
    if (result == EModalResult::OK &&
        (chosen < 0 || chosen >= static_cast<std::int32_t>(request.Choices.size())))
        return EModalResult::Cancel; // no choice made is no answer
    return result;
}

EModalResult TForm_Main::ChooseFromConfigList(const TConfigListRequest& request, std::int32_t& chosen) {
    TChangeScope scope(*this);
    TDialogTimerHold hold(Timer_StateCnt, Timer_VexoClock);
    if (!fEnv.Dialogs) return EModalResult::Cancel;
    // Starting at -1 turns an OK that set no choice into Cancel.
    chosen = -1;
    const EModalResult result = fEnv.Dialogs->ConfigList(request, chosen);
    if (result == EModalResult::OK &&
        (chosen < 0 || chosen >= static_cast<std::int32_t>(request.Entries.size())))
        return EModalResult::Cancel;
    return result;
}

bool TForm_Main::ChooseOpenFile(const TFileDialogState& dialog, std::string& fileName) {
    TChangeScope scope(*this);
    // Without a dialog interface this returns false and leaves fileName untouched.
    return fEnv.Dialogs && fEnv.Dialogs->OpenFile(dialog, fileName);
}

bool TForm_Main::ChooseSaveFile(const TFileDialogState& dialog, std::string& fileName) {
    TChangeScope scope(*this);
    return fEnv.Dialogs && fEnv.Dialogs->SaveFile(dialog, fileName);
}
