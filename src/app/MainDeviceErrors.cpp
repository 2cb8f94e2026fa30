// Errors the reader reports in its replies: one message with the code and its text,
// and the status back to "Ready".
#include <cstdio>

#include "DeviceErrors.h"
#include "Main.h"

namespace {

// Two uppercase hex digits, so code 10 gives "0A". The buffer holds them and the terminator with
// room to spare.
std::string Hex2(std::uint8_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", code);
    return text;
}

// "<caption> <code>", and on a line of its own what the code means (empty when unknown).
std::string CodeAndText(const std::string& caption, const std::string& code, const std::string& meaning) {
    return caption + " " + code + "\r\n" + meaning;
}

} // namespace

// Codes that are not listed give null, which leaves the meaning line of the message empty.
const TLangEntry* CommErrorText(std::uint8_t code) {
    switch (code) {
    case 0x01: return &LE::CRCMismatch;
    case 0x02: return &LE::UnknownCommand;
    case 0x04: return &LE::BufferOverflow;
    case 0x05: return &LE::NotEnoughMemory;
    case 0x06: return &LE::CommandError;
    case 0x30: return &LE::NoImageData;
    case 0x31: return &LE::InvalidFlags;
    case 0x40: return &LE::WriteBufferOverflow;
    case 0x41: return &LE::WriteInvalidAddress;
    case 0x42: return &LE::ReadInvalidLocation;
    case 0x43: return &LE::ReadNoData;
    case 0x44: return &LE::WriteMemoryOverflow;
    case 0x45: return &LE::WriteFlashFailed;
    default: return nullptr;
    }
}

// The group covers 0x30 to 0x3A and 0x3D to 0x3F.
bool IsRFIDErrorGroup(std::uint8_t code) {
    // 59 (tag too small) and 60 (authentication) are the user's to fix: never retried.
    return (code >= 0x30 && code <= 0x3A) || (code >= 0x3D && code <= 0x3F);
}

// The explicit cases come first, so 0x33 gets its own collision text while 0x32 falls through to
// the generic RFID text. 0x1C and 0x90 share the same entry.
const TLangEntry* VexoErrorText(std::uint8_t code) {
    switch (code) {
    case 0x10: return &LE::ExpiryDateExceeded;
    case 0x11: return &LE::LowBattery;
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x15: return &LE::CaptureError;
    case 0x16: return &LE::NominalPositionOutOfRange;
    case 0x17: return &LE::SearchWidthTooSmall;
    case 0x1A: return &LE::ConfigurationIsInvalid;
    case 0x1C: return &LE::ConfigWrongVersion;
    case 0x1D: return &LE::AbortedByUser;
    case 0x20: return &LE::RaIllegalIndex;
    case 0x21: return &LE::RaIllegalChar;
    case 0x22: return &LE::RaIllegalJump;
    case 0x23: return &LE::RaIllegalNumber;
    case 0x2A: return &LE::RaMissingOperand;
    case 0x2B: return &LE::RaIllegalJumpAddress;
    case 0x2C: return &LE::RaIllegalAssignment;
    case 0x2D: return &LE::RaOperandNaN;
    case 0x2E: return &LE::RaInfiniteLoop;
    case 0x30: return &LE::RFIDTimeOut;
    case 0x31: return &LE::RFIDStatusError;
    case 0x33: return &LE::RFIDCollision;
    case 0x38: return &LE::RFIDNothingReceived;
    case 0x3B: return &LE::TagTooSmall;
    case 0x3C: return &LE::RFIDAuthenticationFailed;
    case 0x40:
    case 0x41: return &LE::ReadError;
    case 0x50:
    case 0x51:
    case 0x52: return &LE::LoadResultError;
    case 0x60:
    case 0x61:
    case 0x62:
    case 0x63: return &LE::InternalFlashWriteError;
    case 0x70: return &LE::RFIDWriteFail;
    case 0x71: return &LE::RFIDUnencryptedNotAllowed;
    case 0x72: return &LE::MeasureCountLimit;
    case 0x90: return &LE::ConfigWrongVersion;
    case 0x91: return &LE::CustomerInvalid;
    default: return IsRFIDErrorGroup(code) ? &LE::RFIDError : nullptr;
    }
}

// The status is read before anything changes it, because every branch below depends on what the
// window was waiting for.
void TForm_Main::HandleCommunicationError(eComError errorCode) {
    TChangeScope scope(*this);
    const EStatus status = State.Current;
    const std::uint8_t code = static_cast<std::uint8_t>(errorCode);
    const TLangEntry* text = CommErrorText(code);
    const std::string message =
        CodeAndText(Text(LE::CommErrorCode), Hex2(code), text ? Text(*text) : std::string());
    // Between commands the window shows nothing, but a clock set waiting for its answer has failed.
    if (status == EStatus::Ready && code != 0) EndWorkflow(EWorkflow::SetClock, false, code, message);
    // Idle and disconnected states stop here, and no message is shown.
    if (status == EStatus::Ready || status == EStatus::Disconnected) return;
    // Code 0x50 while waiting for the disconnect button release still closes the link, unless the
    // window itself is closing.
    if (code == 0x50 && status == EStatus::DisconnectButtonReleaseAwaited) {
        // The reader refuses the button command it is switched away from: the
        // disconnection goes on regardless.
        if (!ClosingForm) CloseConnection();
        return;
    }
    // While the window waits to close, 0x50 requests the close only under the same conditions that
    // made it wait for the button release. Otherwise nothing happens.
    if (code == 0x50 && status == EStatus::CloseButtonReleaseAwaited) {
        if (DisableButtonOnConnect && EEPROMMap && EEPROMMap->EEPROMVersion() > 4 && ClosingForm)
            RequestClose();
        return;
    }
    ShowStatus(EStatus::Ready);
    // Code 0 fails the running workflow silently, with no code and no message.
    if (code == 0) {
        FailWorkflow(0, {}, false);
        return;
    }
    ShowErrorMessage(message, "", EStatus::Ready);
    FailWorkflow(code, message, true);
}

// The second parameter is ignored. The message shows the code with a "0x" prefix, unlike
// communication errors.
void TForm_Main::HandleVexoError(eVexoError errorCode, std::uint8_t) {
    TChangeScope scope(*this);
    const EStatus status = State.Current;
    const std::uint8_t code = static_cast<std::uint8_t>(errorCode);
    const TLangEntry* text = VexoErrorText(code);
    const std::string message =
        CodeAndText(Text(LE::VexoErrorCode), "0x" + Hex2(code), text ? Text(*text) : std::string());
    if (status == EStatus::Ready && code != 0) EndWorkflow(EWorkflow::SetClock, false, code, message);
    if (status == EStatus::Ready || status == EStatus::Disconnected) return;
    if (code == 0) return;
    // The evaluation is sent again only while measuring. Once State.ActiveCount reaches 5,
    // TryRFIDAgain turns false, and the next error in this group is shown and fails the workflow.
    if (IsRFIDErrorGroup(code) && TryRFIDAgain) {
        // A tag is often not in range at once: try again quietly for the first seconds.
        if (status == EStatus::Measuring) Vexo->evaluate(true, IsTimerMeasure);
        TryRFIDAgain = State.ActiveCount < 5;
        return;
    }
    if (status != EStatus::Ready) ShowStatus(EStatus::Ready);
    ShowErrorMessage(message, "", EStatus::Ready);
    FailWorkflow(code, message, true);
}

// While Ready, an unknown command is ignored. Otherwise the command byte becomes the failure code.
void TForm_Main::HandleUnknownCommand(std::uint8_t command) {
    TChangeScope scope(*this);
    if (State.Current == EStatus::Ready) return;
    ShowErrorMessage(Text(LE::UnknownCommand), "", EStatus::Ready);
    FailWorkflow(command, Text(LE::UnknownCommand), true);
}
