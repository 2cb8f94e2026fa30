// Reading the reader's results database into the measurement list, and formatting it.
#include <unordered_set>

#include "LanguageTextSource.h"
#include "Main.h"

// DateTimeAwaited counts as free, so a pending clock poll never blocks a command. The new status
// is shown only when the check passes.
bool TForm_Main::CheckDeviceReady(EStatus status) {
    TChangeScope scope(*this);
    if (State.Current != EStatus::Ready && State.Current != EStatus::DateTimeAwaited) {
        ShowMessageBox(Text(LE::VexoBusyWait), "", EMessageStyle::OK);
        return false;
    }
    ShowStatus(status);
    return true;
}

void TForm_Main::Button_ReadDataClick() {
    TChangeScope scope(*this);
    // A running wait timer means a clock poll has just been sent. The click is stored and replayed
    // later by RunDelayedUserAction.
    if (Timer_WaitAfterClock.Enabled()) {
        DelayedUserAction = actReadData;
        return;
    }
    if (!CheckDeviceReady(EStatus::ReadingDatabase)) {
        RaiseOutcome({EWorkflow::ReadDatabase, false, 0, Text(LE::VexoBusyWait), true, 0});
        return;
    }
    BeginWorkflow(EWorkflow::ReadDatabase);
    SelectMeasurement(-1);
    // The read is a chain: each read reply comes to HandleDatabaseReadStep, which moves from the
    // pointer block to the result configuration, then to the results, and then to DecodeDatabase.
    StartReadStep(SpVolatilePtAbs);
}

void TForm_Main::HandleDatabaseReadStep() {
    TChangeScope scope(*this);
    TDataRead& r = *ReadVexoDataHelper;
    // The address of the block just read decides which pointer layout index StoreStoragePointers
    // uses and which step follows.
    switch (r.StartAddress) {
    case 0x5009C:
    case 0x500A0:
        StoreStoragePointers(r.Buffer, 1);
        StartReadStep(SpVolatilePtRel);
        return;
    case 0x500A2:
        // Versions 1 and 2 hold every pointer in this one block.
        StoreStoragePointers(r.Buffer, 0);
        StartReadStep(SpResultCfgData);
        return;
    case 0x500AE:
    case 0x500B2:
        StoreStoragePointers(r.Buffer, 2);
        StartReadStep(SpResultCfgData);
        return;
    default: break;
    }
    // The result area first: it is the one that ends the chain.
    if (r.StartAddress == r.SavedDataReadSrc + r.ResultMemStart) {
        ResultBuffer = r.Buffer;
        ShowStatus(EStatus::Ready);
        DecodeDatabase();
    } else if (r.StartAddress == r.SavedDataReadSrc + r.ResultCfgMemStart) {
        ResultCfgBuffer = r.Buffer;
        StartReadStep(SpResultData);
    }
}

void TForm_Main::Menu_FormatDBClick() {
    TChangeScope scope(*this);
    if (Timer_WaitAfterClock.Enabled()) {
        DelayedUserAction = actFormatDB;
        return;
    }
    // The first check passes Ready, so the status stays unchanged while the confirmation dialog is
    // open.
    if (!CheckDeviceReady(EStatus::Ready)) {
        RaiseOutcome({EWorkflow::Format, false, 0, Text(LE::VexoBusyWait), true, 0});
        return;
    }
    BeginWorkflow(EWorkflow::Format);
    if (ShowMessageBox(Text(LE::ReallyFormatDatabase), "", EMessageStyle::YesNo) != EModalResult::Yes) {
        EndWorkflow(EWorkflow::Format, false);
        return;
    }
    // The device is checked again because its state may have changed while the dialog was open.
    // Only this second check moves the status to Formatting.
    if (CheckDeviceReady(EStatus::Formatting))
        Vexo->FormatDB(false);
    else
        EndWorkflow(EWorkflow::Format, false, 0, Text(LE::VexoBusyWait), true);
}

void TForm_Main::DecodeDatabase() {
    TChangeScope scope(*this);
    TLanguageTextSource texts(*LanguageFile);
    // Test IDs of the list, made on first use and kept up to date while entries join.
    std::unordered_set<std::string> ids;
    bool idsMade = false;
    TMeasureListAccess access;
    // The stored setting decides without asking. An empty list always joins by adding, and Cancel
    // or closing the question gives jdCancel.
    access.JoinDecision = [this] {
        if (AddDataBehaviour == AlwaysAdd) return jdAdd;
        if (AddDataBehaviour == AlwaysOverwrite) return jdOverwrite;
        if (MeasureList.empty()) return jdAdd;
        const EModalResult answer =
            ShowMessageBox(Text(LE::AddToCurrentList), "", EMessageStyle::YesNoCancel);
        return answer == EModalResult::Yes ? jdAdd : answer == EModalResult::No ? jdOverwrite : jdCancel;
    };
    access.Clear = [&] {
        SelectMeasurement(-1);
        ClearMeasureList();
        ids.clear();
        idsMade = true;
    };
    // The set is built from the current list on the first query, unless Clear has already started
    // it empty.
    access.IsPresent = [&](const std::string& id) {
        if (!idsMade) {
            for (const auto& e : MeasureList) ids.insert(e->TestID);
            idsMade = true;
        }
        return ids.count(id) != 0;
    };
    access.Add = [&](std::unique_ptr<TMeasureSet> entry) {
        ids.insert(entry->TestID);
        MeasureList.push_back(std::move(entry));
    };
    const TDecodeDatabaseResult result =
        ::DecodeDatabase(ResultCfgBuffer, ResultBuffer, *EEPROMMap, ResultList, access, texts);
    if (result.Cancelled) {
        EndWorkflow(EWorkflow::ReadDatabase, false);
        return;
    }
    RefreshMeasureList();
    // An empty database still ends the workflow as a success, with its message, and nothing is
    // saved.
    if (result.StoredResults == 0) {
        ShowMessageBox(Text(LE::DatabaseEmpty), "", EMessageStyle::OK);
        EndWorkflow(EWorkflow::ReadDatabase, true, 0, Text(LE::DatabaseEmpty), true, 0);
        return;
    }
    SaveNewData();
    EndWorkflow(EWorkflow::ReadDatabase, true, 0, {}, false, result.StoredResults);
}

void TForm_Main::RunDelayedUserAction() {
    TChangeScope scope(*this);
    // The action is cleared before it is replayed, so a handler that defers again stores its
    // action afresh instead of having it wiped afterwards.
    const eUserAction action = DelayedUserAction;
    DelayedUserAction = actNone;
    switch (action) {
    case actReadData: Button_ReadDataClick(); break;
    case actFormatDB: Menu_FormatDBClick(); break;
    // The measurement buttons replay through the measurement run's own handler.
    default: break;
    }
}
