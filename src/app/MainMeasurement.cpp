// A measurement run on the reader: from the click through the configuration, the
// reader's prompts, the result and the line image to a new entry, alone or as a pair.
#include <algorithm>
#include <cstdio>

#include "LanguageTextSource.h"
#include "Main.h"
#include "StatusTable.h"

namespace {

// A prompt shows the reader is alive: the evaluation's wait starts again from it, so a
// timer measurement longer than one time-out is not cut off.
void RestartEvaluationTimeOut(TForm_Main& f) {
    // Each prompt restarts the wait with the Measuring status's time-out, computed from FTDIMode
    // and timeOutForGetTime.
    f.StartTimeOut(StatusTimeOut(EStatus::Measuring, f.FTDIMode(), f.timeOutForGetTime));
}

} // namespace

void TForm_Main::Button_MeasureClick(const TButton& Sender) {
    TChangeScope scope(*this);
    // The button that sent the click tells a timer measurement from an instant one.
    const bool timer = &Sender == &Button_TimerMeasure;
    if (Timer_WaitAfterClock.Enabled()) {
        // While the clock wait runs, the click is only remembered. Timer_WaitAfterClockTimer
        // replays it when the wait ends.
        DelayedUserAction = timer ? actTimerMeasure : actInstantMeasure;
        return;
    }
    if (!CheckDeviceReady(EStatus::Ready)) {
        // The outcome is reported without BeginWorkflow, so no workflow stays open for a busy
        // reader.
        RaiseOutcome({EWorkflow::Measure, false, 0, Text(LE::VexoBusyWait), true, 0});
        return;
    }
    // The workflow is begun before any step that can end it, because EndWorkflow ignores a
    // workflow that is not current.
    BeginWorkflow(EWorkflow::Measure);
    IsTimerMeasure = timer;
    // A pair left unfinished by an error is stored as a single entry before any new entry is
    // started.
    KeepPendingEntry();
    const ESourceChoice source = ChooseTestSource();
    if (source == scCancelled) {
        EndWorkflow(EWorkflow::Measure, false);
        return;
    }
    if (ListView_Measurements.ItemIndex >= 0) SelectMeasurement(-1);
    // With AlwaysOverwrite the list is cleared, and with AlwaysAdd it is kept. Otherwise a
    // non-empty list prompts a question: Yes keeps it, No clears it, and Cancel or closing the box
    // ends the measurement undone.
    switch (AddDataBehaviour) {
    case AlwaysOverwrite: ClearMeasureList(); break;
    case AlwaysAdd: break;
    default:
        if (!MeasureList.empty()) {
            const EModalResult answer =
                ShowMessageBox(Text(LE::AddToCurrentList), "", EMessageStyle::YesNoCancel);
            if (answer != EModalResult::Yes && answer != EModalResult::No) {
                EndWorkflow(EWorkflow::Measure, false);
                return;
            }
            if (answer == EModalResult::No) ClearMeasureList();
        }
        break;
    }
    // Each ends the measurement itself where it gives up.
    if (source == scFile)
        LoadConfigFromFile();
    else
        StartReaderSource();
}

void TForm_Main::KeepPendingEntry() {
    // This acts only while a pair is unfinished. AddNewMeasurement itself ignores the case where
    // no entry is pending.
    if (CombineMeasurements != SecondMeasure && CombineMeasurements != HandleSingle) return;
    // A pair broken off by an error: its first entry is kept as a single one, before
    // the next measurement builds a new one in its place.
    CombineMeasurements = Combine;
    AddNewMeasurement();
}

void TForm_Main::CB_CombineMeasurementsClick() {
    TChangeScope scope(*this);
    // During a measurement the checkbox changes nothing, so a pair in progress keeps its state.
    if (State.Current == EStatus::Measuring) return;
    KeepPendingEntry();
    CombineMeasurements = CB_CombineMeasurements.Checked ? Combine : SingleOnly;
}

void TForm_Main::HandleRFIDStatus(eVexoError errorCode, std::uint8_t, std::int32_t userDataSize,
                                  tByteBuffer&) {
    TChangeScope scope(*this);
    if (State.Current != EStatus::Measuring) return;
    if (errorCode != 0) {
        HandleVexoError(errorCode, 0);
        return;
    }
    if (userDataSize <= 0) {
        // A tag without user data holds no configuration; reading 0 bytes would only
        // bring a communication error.
        ShowErrorMessage(Text(LE::NoTestConfigurationFound), "", EStatus::Ready);
        FailWorkflow(0, Text(LE::NoTestConfigurationFound), true);
        return;
    }
    // The size is clamped to the 16-bit field; for example, 70000 becomes 65535.
    ReadVexoDataHelper->RFIDSize = static_cast<std::uint16_t>(std::min<std::int32_t>(userDataSize, 0xFFFF));
    StartReadStep(SpRFID);
}

void TForm_Main::HandleMeasurementReadStep() {
    TChangeScope scope(*this);
    TDataRead& r = *ReadVexoDataHelper;
    // What a finished read means is chosen by the address the step started at.
    switch (r.StartAddress) {
    case 0x00000:
    case 0x40000: {
        auto config = std::make_unique<TTestConfig>();
        const int result = ParseTestConfig(*config, r.Buffer, false);
        if (result != CfgParseOk) {
            const TLangEntry& text = result == CfgParseWrongVersion    ? LE::ConfigWrongVersionNotLoaded
                                     : result == CfgParseChecksumWrong ? LE::ConfigChecksumWrong
                                                                       : LE::NoTestConfigurationFound;
            ShowStatus(EStatus::Ready);
            ShowErrorMessage(Text(text), "", EStatus::Ready);
            FailWorkflow(0, Text(text), true);
            return;
        }
        // A configuration read from 0x40000 is passed to WriteTestConfig and its step ends there.
        // One read from 0x00000 goes on to reading the result.
        if (r.StartAddress == 0x40000) {
            WriteTestConfig(*config, 0, false);
            return;
        }
        // For a second measurement, TestConfig is kept when the configurations match. When they
        // differ, the first entry is stored alone, HandleSingle is set and the new configuration
        // replaces the old one.
        if (CombineMeasurements != SecondMeasure) {
            TestConfig = std::move(config);
        } else if (!TestConfig || !config->CompareTo(*TestConfig)) {
            ShowErrorMessage(Text(LE::ConfigsNotIdentical), "", EStatus::Measuring);
            AddNewMeasurement();
            CombineMeasurements = HandleSingle;
            TestConfig = std::move(config);
        }
        StartReadStep(SpMeasurementResult);
        return;
    }
    case 0x20000: {
        if (!TestConfig) {
            ShowStatus(EStatus::Ready);
            // Without a configuration the measurement fails with no text and nothing told to the
            // user.
            FailWorkflow(0, {}, false);
            return;
        }
        const bool second = CombineMeasurements == SecondMeasure;
        // A second measurement reuses the first measurement's entry, so only a first one creates
        // an entry and requests an image.
        if (!second) NewMeasureSet = std::make_unique<TMeasureSet>();
        DecodeCurrentResult(r.Buffer);
        // One line, cut to the test area, full 16-bit values.
        if (!second) Vexo->getImage(1, true, true);
        return;
    }
    case 0x30000: ChooseStoredConfig(r.Buffer); return;
    case 0x5009C:
    case 0x500A0:
        // Storage pointers of kind 1 come from 0x5009C and 0x500A0, and those of kind 0 from
        // 0x500A2. Both then go on to read the test configurations.
        StoreStoragePointers(r.Buffer, 1);
        StartReadStep(SpTestConfigs);
        return;
    case 0x500A2:
        StoreStoragePointers(r.Buffer, 0);
        StartReadStep(SpTestConfigs);
        return;
    default: return;
    }
}

void TForm_Main::DecodeCurrentResult(const tByteBuffer& block) {
    TChangeScope scope(*this);
    if (!TestConfig || !NewMeasureSet) return;
    TLanguageTextSource texts(*LanguageFile);
    // A first result is filled in and then waits for its image. A second one is merged, and the
    // measurement ends here, because no image is requested for it.
    if (CombineMeasurements != SecondMeasure) {
        FillCurrentMeasureSet(*NewMeasureSet, block, *TestConfig, *EEPROMMap, texts);
        return;
    }
    MergeSecondMeasurement(*NewMeasureSet, block, *TestConfig, *EEPROMMap, texts);
    CombineMeasurements = Combine;
    ShowStatus(EStatus::Ready);
    AddNewMeasurement();
    EndWorkflow(EWorkflow::Measure, true);
}

void TForm_Main::HandleImageTransferStart(std::uint16_t width, std::uint16_t) {
    TChangeScope scope(*this);
    if (State.Current != EStatus::Measuring) return;
    // No more values than the entry can hold.
    if (NewMeasureSet) NewMeasureSet->ImageData.assign(std::min<std::size_t>(width, MaxImageValues), 0);
    Vexo->getImageNext(0, 0, false);
}

// Each value takes two bytes. For example, with width 500 and an 800-byte buffer, 400 values are
// set and then padded with 100 zeros; a 1200-byte buffer gives 600, cut to 500. Colour modes other
// than 16-bit grey leave the zeros.
void TForm_Main::HandleImageData(eColorMode colorMode, std::int32_t, std::int32_t, tByteBuffer& tmpBuffer) {
    TChangeScope scope(*this);
    if (State.Current != EStatus::Measuring) return;
    if (NewMeasureSet && colorMode == icmGRAY_16) {
        TMeasureSet& e = *NewMeasureSet;
        const std::size_t width = e.ImageData.size();
        // Never more values than announced: the rest of a longer line is dropped.
        const std::size_t n = std::min(tmpBuffer.size() / 2, width);
        std::vector<std::int32_t> values(n);
        std::uint32_t cursor = 0;
        for (std::size_t k = 0; k < n; ++k) values[k] = BufReadWord(tmpBuffer, cursor);
        // No values still follow the image rule: ImgMin 4095, ImgMax 0.
        e.SetImageValues(values);
        e.ImageData.resize(width, 0);
    }
    Vexo->getImageNext(0, 0, true);
    ShowStatus(EStatus::Ready);
    CombinationDecision();
}

// Choosing to combine keeps the workflow open and starts the second measurement by writing the
// configuration. Any other path resets the pair state, stores the entry and ends the measurement
// as done. Only configurations with at most five results are offered for combining.
void TForm_Main::CombinationDecision() {
    TChangeScope scope(*this);
    switch (CombineMeasurements) {
    case Combine:
        if (TestConfig && TestConfig->ResultCount() <= 5 &&
            ShowMessageBox(Text(LE::CombineQuestion), Text(LE::CombineMeasurementsCaption),
                           EMessageStyle::YesNo) == EModalResult::Yes) {
            CombineMeasurements = SecondMeasure;
            ShowStatus(EStatus::Measuring);
            WriteTestConfig(*TestConfig, 0, false);
            return;
        }
        break;
    case SecondMeasure:
    case HandleSingle: CombineMeasurements = Combine; break;
    default: break;
    }
    AddNewMeasurement();
    EndWorkflow(EWorkflow::Measure, true);
}

void TForm_Main::HandleDeviceBusy(std::uint32_t timeStamp) {
    TChangeScope scope(*this);
    if (State.Current != EStatus::Measuring) ShowStatus(EStatus::ReaderBusy);
    // The wait is timeStamp plus 8500. The clamp keeps the sum within int32: 1000 gives 9500, and
    // 0xFFFFFFFF gives 0x7FFFFFFF.
    StartTimeOut(static_cast<std::int32_t>(std::min<std::uint32_t>(timeStamp, 0x7FFFFFFF - 8500) + 8500));
}

void TForm_Main::HandleShowTimer(std::uint16_t Seconds) {
    TChangeScope scope(*this);
    if (State.Current != EStatus::Measuring) return;
    char digits[16];
    // The seconds are padded to four digits, so 7 shows as "0007".
    std::snprintf(digits, sizeof digits, "%.4u", static_cast<unsigned>(Seconds));
    RestartEvaluationTimeOut(*this);
    ShowEvaluationInfo(Text(LE::EvaluationStartsIn) + digits + ".");
}

void TForm_Main::HandlePlaceWhiteCard() {
    TChangeScope scope(*this);
    if (State.Current != EStatus::Measuring) return;
    RestartEvaluationTimeOut(*this);
    ShowEvaluationInfo(Text(LE::PlaceOverWhiteCard));
}

void TForm_Main::HandlePlaceTestCard() {
    TChangeScope scope(*this);
    if (State.Current != EStatus::Measuring) return;
    RestartEvaluationTimeOut(*this);
    ShowEvaluationInfo(Text(LE::PlaceOverTestCard));
}

void TForm_Main::HandleEvaluationRun() {
    TChangeScope scope(*this);
    if (State.Current != EStatus::Measuring) return;
    RestartEvaluationTimeOut(*this);
    ShowEvaluationInfo(Text(LE::EvaluationRunning));
}

void TForm_Main::Timer_WaitAfterClockTimer() {
    TChangeScope scope(*this);
    // The timer is disabled first, so the replayed click below runs the measurement instead of
    // being deferred again.
    Timer_WaitAfterClock.SetEnabled(false);
    const eUserAction action = DelayedUserAction;
    if (action == actInstantMeasure || action == actTimerMeasure) {
        // The action is cleared before the replay so that a failed click cannot run it a second
        // time.
        DelayedUserAction = actNone;
        Button_MeasureClick(action == actTimerMeasure ? Button_TimerMeasure : Button_InstantMeasure);
        return;
    }
    RunDelayedUserAction();
}

// The reader's state reports mean nothing to the window.
void TForm_Main::HandleStateUpdate(std::uint16_t) {}
