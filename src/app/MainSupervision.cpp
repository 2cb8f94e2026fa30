// Supervision of the link: transmit errors and the reply time-out.
#include "Main.h"

void TForm_Main::HandleLinkError(TSeriellError Error) {
    TChangeScope scope(*this);
    // One lost reader can fail two writes, the window's own and the link thread's, each with
    // its event. The one that comes after the connection has been closed (by the other, or by
    // the reply time-out) has nothing left to close or to tell.
    if (Error != Err_PortNotOpen && !LinkOpen()) return;
    const TLangEntry* message = &LE::UnknownError;
    switch (Error) {
    case Err_NotAllSend:
        Disconnect(nullptr, false);
        message = &LE::ConnectionClosed;
        break;
    case Err_PortNotOpen: message = &LE::PortNotOpened; break;
    case Err_Unknown:
    default: Disconnect(nullptr, false); break;
    }
    ShowErrorMessage(Text(*message), "", State.Current);
}

void TForm_Main::DeferErrorMessage(const std::string& message, const std::string& caption) {
    TChangeScope scope(*this);
    VexoAcknowledged = false;
    errorMsg = message;
    errorCaption = caption;
    ShowStatus(EStatus::MessageAcknowledgeAwaited);
    Vexo->getAcknowledge();
}

void TForm_Main::Timer_TimeOutTimer() {
    TChangeScope scope(*this);
    Timer_TimeOut.SetEnabled(false);
    VexoAcknowledged = false;
    switch (State.Current) {
    case EStatus::FirstAcknowledgeAwaited:
        Disconnect(nullptr, false);
        // Automatic attempts fail silently; the next device-list refresh tries again.
        if (manualConnect) ShowErrorMessage(Text(LE::ConnectionFailed), "", State.Current);
        break;
    case EStatus::MessageAcknowledgeAwaited:
        ShowErrorMessage(errorMsg + "\r\n" + Text(LE::ConnectionHasBeenClosed), errorCaption, EStatus::Ready);
        Disconnect(nullptr, false);
        break;
    case EStatus::DateTimeAwaited:
        if (!autoDisconnectOnTimeError) break;
        if (autoConnect)
            Disconnect(nullptr, false);
        else
            DeferErrorMessage("", Text(LE::VexoDisconnected));
        break;
    case EStatus::SerialAwaited:
        // No serial number: the reader stays usable, without its identification read.
        ShowStatus(EStatus::Ready);
        EnableDeviceButtons(true, false);
        SerialTimedOut = true;
        EnableVexoClock();
        break;
    case EStatus::ReaderBusy:
        ShowStatus(EStatus::Ready);
        VexoAcknowledged = true;
        break;
    case EStatus::CloseButtonReleaseAwaited:
        Disconnect(nullptr, false);
        // The user asked to close the window: without the reader's answer it closes now.
        RequestClose();
        break;
    case EStatus::DisconnectButtonReleaseAwaited: Disconnect(nullptr, false); break;
    default: DeferErrorMessage(Text(LE::WaitingTimeOut), Text(LE::VexoDisconnected)); break;
    }
}
