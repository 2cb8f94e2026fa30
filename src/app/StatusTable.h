#pragma once
// The one table of status codes: what each means, its text and its reply time-out.
#include <cstdint>

#include "LanguageEntries.h"

// The window's progress with the reader. The numbers are the codes the status table,
// the settings and the traces know; a handler acts only in the statuses it belongs to.
enum class EStatus : std::uint8_t {
    Ready = 0,
    // Has a text and a time-out; nothing sets it (writes run under Measuring).
    SendingData = 1,
    // Set again before each block of the database read, so its time-out covers one block.
    ReadingDatabase = 2,
    // The memory read after the serial number, then the wait for the button lock.
    ReadingIdentification = 5,
    Formatting = 7,
    // A measurement runs; its text is "Evaluating".
    Measuring = 8,
    // A port has just opened.
    FirstAcknowledgeAwaited = 12,
    // Is the reader still there? Asked before a kept-back message is shown.
    MessageAcknowledgeAwaited = 13,
    FirmwareVersionAwaited = 14,
    // The clock poll; a command may start from it as from Ready.
    DateTimeAwaited = 15,
    Disconnected = 16,
    SerialAwaited = 17,
    ErrorMessageOpen = 18,
    VersionWindowOpen = 19,
    // The reader said it is busy, and for how long.
    ReaderBusy = 20,
    // The reader takes back its button before the window closes, or before the link closes.
    CloseButtonReleaseAwaited = 21,
    DisconnectButtonReleaseAwaited = 22,
};

struct TStatusInfo {
    const TLangEntry* Text;   // LE::NoText for the codes that show nothing
    std::int32_t TimeOutFTDI; // milliseconds; 0: the timer stays off
    std::int32_t TimeOutCOM;
    bool UsesGetTimeTimeOut; // DateTimeAwaited takes the getTimeTimeOut setting
};

// Every code outside the table shows the empty text and leaves the timer off.
TStatusInfo StatusInfo(EStatus code);
// The time-out of a code in the given link mode.
std::int32_t StatusTimeOut(EStatus code, bool ftdiMode, std::int32_t getTimeTimeOut);
