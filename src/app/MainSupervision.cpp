// Supervision of the link: transmit errors and the reply time-out.
#include "Main.h"

void TForm_Main::HandleLinkError(TSeriellError Error) {
    TChangeScope scope(*this);
    // One lost reader can fail two writes, the window's own and the link thread's, each with
    // its event. The one that comes after the connection has been closed (by the other, or by
    // the reply time-out) has nothing left to close or to tell.
    if (Error != Err_PortNotOpen && !LinkOpen()) return;
    const std::int32_t code = static_cast<std::int32_t>(Error);
    const TLangEntry* message = &LE::UnknownError;
    switch (Error) {
    case Err_NotAllSend:
        message = &LE::ConnectionClosed;
        LoseConnection(code, Text(*message), true);
        break;
    case Err_PortNotOpen: message = &LE::PortNotOpened; break;
    case Err_Unknown:
    default: LoseConnection(code, Text(*message), true); break;
    }
    ShowErrorMessage(Text(*message), "", State.Current);
    // Nothing was closed: what was under way ends with the message.
    if (Error == Err_PortNotOpen) FailWorkflow(code, Text(*message), true);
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
        LoseConnection(0, Text(LE::ConnectionFailed), manualConnect);
        // Automatic attempts fail silently; the next device-list refresh tries again.
        if (manualConnect) ShowErrorMessage(Text(LE::ConnectionFailed), "", State.Current);
        break;
    case EStatus::MessageAcknowledgeAwaited: {
        const std::string message = errorMsg + "\r\n" + Text(LE::ConnectionHasBeenClosed);
        ShowErrorMessage(message, errorCaption, EStatus::Ready);
        LoseConnection(0, message, true);
        break;
    }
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
        EndWorkflow(EWorkflow::Connect, true);
        break;
    case EStatus::ReaderBusy:
        ShowStatus(EStatus::Ready);
        VexoAcknowledged = true;
        // The busy status took the place of the work's own, whose answers now lead nowhere.
        FailWorkflow(0, {}, false);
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
