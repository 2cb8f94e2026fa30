// What the window reports to a front end at the end of each piece of work: done, given up or
// the error, with the code and the same text as its message box; and the operations a front end
// picks the reader with.
#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

#include "ConnectionRig.h"

using vexo::platform::ISerialPort;

namespace {

const char* WorkflowName(EWorkflow w) {
    switch (w) {
    case EWorkflow::Connect: return "Connect";
    case EWorkflow::ReadDatabase: return "ReadDatabase";
    case EWorkflow::Format: return "Format";
    case EWorkflow::Measure: return "Measure";
    case EWorkflow::SetClock: return "SetClock";
    case EWorkflow::SaveFile: return "SaveFile";
    case EWorkflow::Disconnect: return "Disconnect";
    }
    return "?";
}

} // namespace

// For gtest's messages: found by argument-dependent lookup in the global namespace.
inline void PrintTo(const TWorkflowOutcome& o, std::ostream* out) {
    *out << "{" << WorkflowName(o.Workflow) << ", " << (o.Done ? "done" : "not done") << ", code " << o.Code
         << ", \"" << o.Text << "\", " << (o.Told ? "told" : "not told") << ", entries " << o.Entries << "}";
}

inline bool operator==(const TWorkflowOutcome& a, const TWorkflowOutcome& b) {
    return std::tie(a.Workflow, a.Done, a.Code, a.Text, a.Told, a.Entries) ==
           std::tie(b.Workflow, b.Done, b.Code, b.Text, b.Told, b.Entries);
}

namespace {

std::string T(const TLangEntry& e) {
    return std::string(e.Def);
}

TSimBehaviour ComErrorTo(std::uint8_t command, int code) {
    TSimBehaviour b;
    b.Command = command;
    b.ComError = code;
    return b;
}

TSimBehaviour VexoErrorTo(std::uint8_t command, int code) {
    TSimBehaviour b;
    b.Command = command;
    b.VexoError = code;
    return b;
}

// A dialog the action brings and its answer.
struct TAnswer {
    const char* Kind;
    EModalResult Result;
    std::int32_t Index = 0;
};

// What the front end does once the reader is connected (Connect: from the disconnected window).
enum class EAction { Connect, ReadDatabase, Format, Measure, SetClock, Disconnect, Send };

struct TOutcomeCase {
    const char* Name;
    eMode Mode;
    EAction Action;
    // The reader's misbehaviour: from the start for Connect, else from after the connection.
    std::vector<TSimBehaviour> Rules;
    // The dialogs the action brings, answered in order.
    std::vector<TAnswer> Dialogs;
    // Every outcome the action ends with, in order.
    std::vector<TWorkflowOutcome> Expected;
    // The reader's database holds nothing.
    bool EmptyDatabase = false;
    // The USB bridge takes only this many bytes of the next write (FTDI mode).
    std::uint32_t WriteLimit = 0;
};

const std::string ClosedAfterTimeOut = T(LE::WaitingTimeOut) + "\r\n" + T(LE::ConnectionHasBeenClosed);
const std::size_t DemoResults = DefaultScenario().Database.size();

const TOutcomeCase Cases[] = {
    {"ConnectIdentified",
     eMode::COM,
     EAction::Connect,
     {},
     {},
     {{EWorkflow::Connect, true, 0, "", false, 0}}},
    {"ConnectWithoutSerialStillReady",
     eMode::FTDI,
     EAction::Connect,
     {NoAnswerTo(cmdGetSerial)},
     {},
     {{EWorkflow::Connect, true, 0, "", false, 0}}},
    {"ConnectNoFirstAcknowledge",
     eMode::COM,
     EAction::Connect,
     {NoAnswerTo(cmdGetAcknowledge)},
     {{"MessageBox", EModalResult::OK}},
     {{EWorkflow::Connect, false, 0, T(LE::ConnectionFailed), true, 0}}},
    {"ConnectFirmwareTimeOut",
     eMode::FTDI,
     EAction::Connect,
     {NoAnswerTo(cmdGetFirmwareVersion)},
     {{"MessageBox", EModalResult::OK}},
     {{EWorkflow::Connect, false, 0, T(LE::WaitingTimeOut), true, 0}}},
    {"ConnectIdentificationReadRefused",
     eMode::COM,
     EAction::Connect,
     {ComErrorTo(cmdReadData, 0x42)},
     {{"MessageBox", EModalResult::OK}},
     {{EWorkflow::Connect, false, 0x42, T(LE::CommErrorCode) + " 42\r\n" + T(LE::ReadInvalidLocation), true,
       0}}},

    {"ReadDone",
     eMode::COM,
     EAction::ReadDatabase,
     {},
     {},
     {{EWorkflow::ReadDatabase, true, 0, "", false, DemoResults}}},
    {"ReadEmpty",
     eMode::COM,
     EAction::ReadDatabase,
     {},
     {{"MessageBox", EModalResult::OK}},
     {{EWorkflow::ReadDatabase, true, 0, T(LE::DatabaseEmpty), true, 0}},
     true},
    {"ReadReaderError",
     eMode::COM,
     EAction::ReadDatabase,
     {VexoErrorTo(cmdReadData, 0x40)},
     {{"MessageBox", EModalResult::OK}},
     {{EWorkflow::ReadDatabase, false, 0x40, T(LE::VexoErrorCode) + " 0x40\r\n" + T(LE::ReadError), true,
       0}}},
    {"ReadSilentReaderIsLost",
     eMode::COM,
     EAction::ReadDatabase,
     {NoAnswerTo(cmdReadData), NoAnswerTo(cmdGetAcknowledge)},
     {{"MessageBox", EModalResult::OK}},
     {{EWorkflow::ReadDatabase, false, 0, ClosedAfterTimeOut, true, 0},
      {EWorkflow::Disconnect, false, 0, ClosedAfterTimeOut, true, 0}}},
    {"ReadLinkBroken",
     eMode::FTDI,
     EAction::ReadDatabase,
     {},
     {{"MessageBox", EModalResult::OK}},
     {{EWorkflow::ReadDatabase, false, Err_NotAllSend, T(LE::ConnectionClosed), true, 0},
      {EWorkflow::Disconnect, false, Err_NotAllSend, T(LE::ConnectionClosed), true, 0}},
     false,
     3},

    {"FormatDone",
     eMode::COM,
     EAction::Format,
     {},
     {{"MessageBox", EModalResult::Yes}, {"MessageBox", EModalResult::OK}},
     {{EWorkflow::Format, true, 0, T(LE::FormatSucceeded), true, 0}}},
    {"FormatDeclined",
     eMode::COM,
     EAction::Format,
     {},
     {{"MessageBox", EModalResult::No}},
     {{EWorkflow::Format, false, 0, "", false, 0}}},
    {"FormatRefused",
     eMode::COM,
     EAction::Format,
     {ComErrorTo(cmdFormatDB, 0x06)},
     {{"MessageBox", EModalResult::Yes}, {"MessageBox", EModalResult::OK}},
     {{EWorkflow::Format, false, 0x06, T(LE::CommErrorCode) + " 06\r\n" + T(LE::CommandError), true, 0}}},

    {"MeasureAdded",
     eMode::COM,
     EAction::Measure,
     {},
     {{"ConfigList", EModalResult::OK, 0}},
     {{EWorkflow::Measure, true, 0, "", false, 0}}},
    {"MeasureListCancelled",
     eMode::COM,
     EAction::Measure,
     {},
     {{"ConfigList", EModalResult::Cancel, -1}},
     {{EWorkflow::Measure, false, 0, "", false, 0}}},
    {"MeasureReaderError",
     eMode::COM,
     EAction::Measure,
     {VexoErrorTo(cmdEvaluate, 0x12)},
     {{"ConfigList", EModalResult::OK, 0}, {"MessageBox", EModalResult::OK}},
     {{EWorkflow::Measure, false, 0x12, T(LE::VexoErrorCode) + " 0x12\r\n" + T(LE::CaptureError), true, 0}}},
    {"MeasureReaderGoesSilent",
     eMode::COM,
     EAction::Measure,
     {NoAnswerTo(cmdEvaluate), NoAnswerTo(cmdGetAcknowledge)},
     {{"ConfigList", EModalResult::OK, 0}, {"MessageBox", EModalResult::OK}},
     {{EWorkflow::Measure, false, 0, ClosedAfterTimeOut, true, 0},
      {EWorkflow::Disconnect, false, 0, ClosedAfterTimeOut, true, 0}}},

    {"ClockSet", eMode::COM, EAction::SetClock, {}, {}, {{EWorkflow::SetClock, true, 0, "", false, 0}}},
    // The window says nothing when the reader refuses a date; the outcome says why.
    {"ClockRefused",
     eMode::COM,
     EAction::SetClock,
     {ComErrorTo(cmdSetDateTime, 0x06)},
     {},
     {{EWorkflow::SetClock, false, 0x06, T(LE::CommErrorCode) + " 06\r\n" + T(LE::CommandError), false, 0}}},

    {"DisconnectAsked",
     eMode::COM,
     EAction::Disconnect,
     {},
     {},
     {{EWorkflow::Disconnect, true, 0, "", false, 0}}},
    {"ReaderLostWhileIdle",
     eMode::FTDI,
     EAction::Send,
     {},
     {{"MessageBox", EModalResult::OK}},
     {{EWorkflow::Disconnect, false, Err_NotAllSend, T(LE::ConnectionClosed), true, 0}},
     false,
     3},
};

class Outcomes : public ::testing::TestWithParam<TOutcomeCase> {};

TEST_P(Outcomes, EachWorkflowEndsWithItsOutcome) {
    const TOutcomeCase& c = GetParam();
    TSimScenario scenario = DefaultScenario();
    if (c.EmptyDatabase) scenario.Database.clear();
    if (c.Action == EAction::Connect) scenario.Behaviours = c.Rules;
    TConnectionRig rig(c.Mode, scenario);
    // A measurement takes its configuration from the reader's stored list; a lost reader is not
    // connected again by the device list.
    rig.UserSettings({"[Setup]", "TestSource = \"Vexo\"", "[VexoCommunication]", "autoConnect = false"});
    std::vector<TWorkflowOutcome> outcomes;
    rig.H.Box.Env.OnOutcome = [&](const TWorkflowOutcome& o) { outcomes.push_back(o); };
    TForm_Main& form = rig.Start();
    if (c.Action != EAction::Connect) {
        ASSERT_TRUE(rig.ConnectByHand());
        // Without the clock poll no click is held back.
        form.VexoGetDateTimeEnable = false;
        form.Timer_VexoClock.SetEnabled(false);
        for (const TSimBehaviour& rule : c.Rules) rig.Sim().AddBehaviour(rule);
        outcomes.clear();
    }
    for (const TAnswer& a : c.Dialogs) rig.H.Box.Dialogs.Expect(a.Kind, a.Result, a.Index);
    if (c.WriteLimit) rig.Ftdi.SetWriteLimit(0, c.WriteLimit);

    switch (c.Action) {
    case EAction::Connect: form.Button_OpenClick(); break;
    case EAction::ReadDatabase: form.Button_ReadDataClick(); break;
    case EAction::Format: form.Menu_FormatDBClick(); break;
    case EAction::Measure: form.Button_MeasureClick(form.Button_InstantMeasure); break;
    case EAction::SetClock:
        form.DTP_SetDate.Value = EncodeDateTime(2031, 7, 8);
        form.DTP_SetTime.Value = EncodeDateTime(2031, 7, 8, 9, 10, 11);
        form.DTP_SetDateTimeChange();
        break;
    case EAction::Disconnect: form.Button_OpenClick(); break;
    case EAction::Send: form.Vexo->getAcknowledge(); break;
    }
    rig.RunUntil([&] { return outcomes.size() >= c.Expected.size(); }, 90000);
    // Nothing more follows.
    rig.Run(2000);
    EXPECT_EQ(outcomes, c.Expected);
    // A told failure is the window's last message, word for word.
    const std::vector<TDialogCall> boxes = rig.Messages();
    for (const TWorkflowOutcome& o : outcomes)
        if (o.Told) {
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back().Text, o.Text);
        }
    if (c.Action == EAction::SetClock && outcomes.size() == 1 && outcomes[0].Done) {
        const TDateTimeFields set = DecodeDateTime(rig.Sim().ReaderClock());
        EXPECT_EQ(set.Year, 2031);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Outcomes, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A front end picks the reader through the form: an FTDI reader by its device's index, a COM port
// by its name; never while connected, and never one of the other mode.
TEST(FrontEndPicks, TheReaderByIndexOrPortName) {
    TConnectionRig ftdi(eMode::FTDI);
    ftdi.Ftdi.Reset(2);
    TForm_Main& f = ftdi.Start();
    ASSERT_TRUE(f.FTDIMode());
    ASSERT_EQ(f.ComboBox_FTDIDevice.Count(), 2);
    EXPECT_TRUE(f.SelectFtdiDevice(1));
    EXPECT_EQ(f.ComboBox_FTDIDevice.ItemIndex, 1);
    EXPECT_EQ(f.ComboBox_FTDIDevice.Hint, f.ComboBox_FTDIDevice.Items[1].Text);
    EXPECT_FALSE(f.SelectFtdiDevice(2));
    EXPECT_EQ(f.ComboBox_FTDIDevice.ItemIndex, 1);
    EXPECT_FALSE(f.UseComPort(ComPortName(3)));
    EXPECT_TRUE(f.SelectFtdiDevice(0));
    ASSERT_TRUE(ftdi.ConnectByHand());
    EXPECT_FALSE(f.SelectFtdiDevice(1));
    EXPECT_EQ(f.ComboBox_FTDIDevice.ItemIndex, 0);

    TConnectionRig com(eMode::COM);
    TForm_Main& c = com.Start();
    ASSERT_FALSE(c.FTDIMode());
    EXPECT_FALSE(c.SelectFtdiDevice(0));
    // A port the list does not show joins it; a name that is no port's changes nothing.
    EXPECT_TRUE(c.UseComPort(ComPortName(7)));
    EXPECT_EQ(c.ComboBox_Com.Selected()->Text, ComPortName(7));
    EXPECT_FALSE(c.UseComPort("no port"));
    EXPECT_TRUE(c.UseComPort(ComPortName(3)));
    EXPECT_EQ(c.ComboBox_Com.Count(), 2);
    ASSERT_TRUE(com.ConnectByHand());
    EXPECT_EQ(c.COMPortName, ComPortName(3));
    EXPECT_FALSE(c.UseComPort(ComPortName(7)));
}

// COM ports only: a D2XX library that would load is not loaded, and the window connects through
// the COM port it is given.
TEST(FrontEndPicks, ComPortsOnlyLeavesTheLibraryAlone) {
    TConnectionRig rig(eMode::FTDI);
    rig.H.Box.Env.Link.ComPortsOnly = true;
    std::vector<TWorkflowOutcome> outcomes;
    rig.H.Box.Env.OnOutcome = [&](const TWorkflowOutcome& o) { outcomes.push_back(o); };
    TForm_Main& form = rig.Start();
    EXPECT_FALSE(form.FTDIMode());
    EXPECT_FALSE(form.Schnittstelle->usbDevicesAvailable());
    EXPECT_FALSE(form.Menu_FTDIDirect.Visible);
    EXPECT_TRUE(form.ComboBox_Com.Visible);
    rig.Mode = eMode::COM; // the simulated reader answers on the COM port now
    ASSERT_TRUE(form.UseComPort(ComPortName(3)));
    ASSERT_TRUE(rig.ConnectByHand());
    EXPECT_EQ(outcomes, (std::vector<TWorkflowOutcome>{{EWorkflow::Connect, true, 0, "", false, 0}}));
}

// A port that does not open: the link's own reason, which the window shows in no box.
TEST(FrontEndPicks, APortThatDoesNotOpenReportsTheLinksReason) {
    TConnectionRig rig(eMode::COM);
    rig.H.Box.Env.Link.PortFactory = []() -> std::unique_ptr<ISerialPort> { return nullptr; };
    std::vector<TWorkflowOutcome> outcomes;
    rig.H.Box.Env.OnOutcome = [&](const TWorkflowOutcome& o) { outcomes.push_back(o); };
    TForm_Main& form = rig.Start();
    form.Button_OpenClick();
    EXPECT_FALSE(form.LinkOpen());
    EXPECT_EQ(outcomes,
              (std::vector<TWorkflowOutcome>{{EWorkflow::Connect, false,
                                              static_cast<std::int32_t>(SERIAL_ERROR_NO_SUCH_DEVICE),
                                              "Port existiert nicht (0x0002)", false, 0}}));
    EXPECT_TRUE(rig.Messages().empty());
}

} // namespace
