/*
 * Maps each status code to the text shown in the status bar and its reply time-outs for the FTDI
 * and the COM link. StatusTimeOut picks one of these by link mode, and ShowStatus restarts the
 * time-out timer with it whenever the status changes.
 */
#include "StatusTable.h"

TStatusInfo StatusInfo(EStatus code) {
    switch (code) {
    case EStatus::Ready: return {&LE::Ready, 0, 0, false};
    case EStatus::SendingData: return {&LE::SendingData, 5000, 5000, false};
    case EStatus::ReadingDatabase: return {&LE::ReceivingData, 5000, 5000, false};
    case EStatus::ReadingIdentification: return {&LE::Connecting, 8500, 8500, false};
    case EStatus::Formatting: return {&LE::Formatting, 8500, 8500, false};
    case EStatus::Measuring: return {&LE::Evaluating, 8500, 8500, false};
    case EStatus::FirstAcknowledgeAwaited: return {&LE::Connecting, 50, 1000, false};
    case EStatus::MessageAcknowledgeAwaited: return {&LE::Ready, 100, 1000, false};
    case EStatus::FirmwareVersionAwaited: return {&LE::Connecting, 100, 1000, false};
    case EStatus::DateTimeAwaited: return {&LE::Ready, 0, 0, true};
    case EStatus::Disconnected: return {&LE::DisconnectedStatus, 0, 0, false};
    case EStatus::SerialAwaited: return {&LE::Connecting, 100, 1000, false};
    case EStatus::ReaderBusy: return {&LE::VexoBusy, 0, 0, false};
    case EStatus::CloseButtonReleaseAwaited:
    // Both button-release waits share one entry: 100 ms in either link mode.
    case EStatus::DisconnectButtonReleaseAwaited: return {&LE::DisconnectedStatus, 100, 100, false};
    // ErrorMessageOpen, VersionWindowOpen and every other code.
    default: return {&LE::NoText, 0, 0, false};
    }
}

// Only DateTimeAwaited takes getTimeTimeOut, whatever the mode. Otherwise the mode picks the
// column: FirstAcknowledgeAwaited gives 50 ms over FTDI and 1000 ms over COM, and Ready gives 0,
// so StartTimeOut leaves the timer off.
std::int32_t StatusTimeOut(EStatus code, bool ftdiMode, std::int32_t getTimeTimeOut) {
    TStatusInfo info = StatusInfo(code);
    if (info.UsesGetTimeTimeOut) return getTimeTimeOut;
    return ftdiMode ? info.TimeOutFTDI : info.TimeOutCOM;
}
