#pragma once
// How a piece of work on the reader ended, as the window reports it to its front end
// (TMainEnvironment::OnOutcome): done, given up, or the error it ended with. The window shows
// its message boxes as always; a front end without them (vexo-cli) learns the end from here.
#include <cstddef>
#include <cstdint>
#include <string>

enum class EWorkflow : std::uint8_t {
    // Connect: done when the reader is identified and ready for commands.
    Connect,
    // Button_ReadDataClick: done when the reader's results are in the list.
    ReadDatabase,
    // Menu_FormatDBClick: done when the reader has confirmed the formatting.
    Format,
    // Button_MeasureClick: done when the new entry is in the list (the second of a pair included).
    Measure,
    // DTP_SetDateTimeChange: done when the reader has taken the date and time.
    SetClock,
    // SaveMeasureFile: done when the file is written.
    SaveFile,
    // Done when the connection closed as asked (the Connect button while connected, or closing
    // the window). Not done: the reader was lost while connected (the link failed or the reader
    // stopped answering), or it refused to give back its button.
    Disconnect,
};

struct TWorkflowOutcome {
    EWorkflow Workflow = EWorkflow::Connect;
    bool Done = false;
    // The error's number: the reader's communication or reader error code, the unknown command,
    // the link's error for a broken link (TSeriellError) or for a port that does not open (the
    // system's); otherwise 0 (a time-out, a file or configuration the window refused).
    std::int32_t Code = 0;
    // What the window says at the end: the text of its message box (the error, or the
    // confirmation of a format or of an empty database). For a port that does not open, and for
    // a clock the reader refused, the window shows no such box: the link's or the reader's error
    // text. Empty when the user gave up (cancelled a question) or the work ended without a word.
    std::string Text;
    // The window showed Text in a message box; false when it said nothing about it, so a front
    // end without the window has to say it.
    bool Told = false;
    // A done database read: how many results the reader holds (0: its database is empty).
    std::size_t Entries = 0;
};
