// Misbehaviour on request, as the program meets it: from C++ and from a scenario file.
#include <gtest/gtest.h>

#include "SimInProcess.h"

using vexo::platform::TSerialQueueStatus;

namespace {

// One parameterised case: a rule added to the simulator, and the client log that TheProgramSeesIt
// expects after its exchange.
struct tBehaviourCase {
    const char* Name;
    TSimBehaviour Rule;
    // After sending three acknowledge requests 100 ms apart and waiting: what the program saw.
    std::vector<std::string> Log;
};
// gtest uses this overload to print a parameter in test output, so a failing case shows only its
// name.
void PrintTo(const tBehaviourCase& c, std::ostream* os) {
    *os << c.Name;
}

// Builds a rule for a command and an Nth, then lets the lambda set the one misbehaviour it adds.
// In the cases below, Nth 0 affects every matching request (no_answer logs nothing), while Nth 2
// affects only the second one.
TSimBehaviour Rule(int command, std::uint32_t nth, auto set) {
    TSimBehaviour b;
    b.Command = command;
    b.Nth = nth;
    set(b);
    return b;
}

} // namespace

class SimBehaviour : public ::testing::TestWithParam<tBehaviourCase> {};

// Each case is checked against the log the client sees after three acknowledge requests.
TEST_P(SimBehaviour, TheProgramSeesIt) {
    tInProcessReader r(DefaultScenario());
    r.Sim().AddBehaviour(GetParam().Rule);
    for (int i = 0; i < 3; ++i) {
        r.Client.Vexo.getAcknowledge();
        r.Client.RunFor(100);
    }
    // The long final wait lets busy or delayed answers land before the log is compared.
    r.Client.RunFor(3000);
    EXPECT_EQ(r.Client.Log, GetParam().Log);
}

// Worked cases. busy_first reports busy for the first request, then still acknowledges it, which
// gives four entries. comerr 6 and vexoerr 17 are 0x06 and 0x11 printed in decimal. Noise and a
// wrong first checksum still end in three acks, because the client recovers. A rule on 0x52 leaves
// the 0xAA acknowledge requests alone. Command -1 with Nth 2 hits the second request.
INSTANTIATE_TEST_SUITE_P(
    Rules, SimBehaviour,
    ::testing::Values(
        tBehaviourCase{"none", Rule(-1, 0, [](auto&) {}), {"ack", "ack", "ack"}},
        tBehaviourCase{"no_answer", Rule(0xAA, 0, [](auto& b) { b.NoAnswer = true; }), {}},
        tBehaviourCase{
            "second_not_answered", Rule(0xAA, 2, [](auto& b) { b.NoAnswer = true; }), {"ack", "ack"}},
        tBehaviourCase{
            "busy_first", Rule(0xAA, 1, [](auto& b) { b.BusyMs = 50; }), {"busy", "ack", "ack", "ack"}},
        tBehaviourCase{"communication_error",
                       Rule(0xAA, 3, [](auto& b) { b.ComError = 0x06; }),
                       {"ack", "ack", "comerr 6"}},
        tBehaviourCase{
            "reader_error", Rule(-1, 2, [](auto& b) { b.VexoError = 0x11; }), {"ack", "vexoerr 17", "ack"}},
        tBehaviourCase{
            "noise_between_frames", Rule(0xAA, 0, [](auto& b) { b.NoiseBytes = 40; }), {"ack", "ack", "ack"}},
        tBehaviourCase{"wrong_checksum_first",
                       Rule(0xAA, 0, [](auto& b) { b.BadChecksumFirst = true; }),
                       {"ack", "ack", "ack"}},
        tBehaviourCase{
            "other_command_only", Rule(0x52, 0, [](auto& b) { b.NoAnswer = true; }), {"ack", "ack", "ack"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The late acknowledge must not appear at 290 ms, but must be there by 310 ms, which brackets its
// 300 ms delay.
TEST(SimBehaviourTiming, LateAndBusyAnswersComeWhenTheirTimeHasCome) {
    tInProcessReader r(DefaultScenario());
    TSimBehaviour late;
    late.Command = 0xAA;
    late.LateMs = 300;
    r.Sim().AddBehaviour(late);
    r.Client.Vexo.getAcknowledge();
    r.Client.RunFor(290);
    EXPECT_TRUE(r.Client.Log.empty());
    r.Client.RunFor(20);
    EXPECT_EQ(r.Client.Log, (std::vector<std::string>{"ack"}));

    // A fresh reader. This rule sets no command, yet it catches the serial request: busy is logged
    // at once and the answer only after 2000 ms.
    tInProcessReader busy(DefaultScenario());
    TSimBehaviour b;
    b.BusyMs = 2000;
    busy.Sim().AddBehaviour(b);
    busy.Client.Vexo.getSerial();
    busy.Client.RunFor(1900);
    EXPECT_EQ(busy.Client.Log, (std::vector<std::string>{"busy"}));
    busy.Client.RunFor(200);
    EXPECT_EQ(busy.Client.Log, (std::vector<std::string>{"busy", "serial"}));
}

TEST(SimBehaviourTiming, AnswersArePacedAtTheBaudRate) {
    TSimScenario s = DefaultScenario();
    // 9600 baud with 10 bits per byte on the line gives 960 bytes a second.
    s.Baud = 9600; // 960 bytes a second
    tInProcessReader r(s);
    r.Client.Vexo.readData(0x30000, 768);
    // 778 frame bytes and a few doubled FE: a little over 810 ms.
    r.Client.RunFor(780);
    EXPECT_EQ(r.Client.Count("data"), 0u);
    // Partway through, the port's input queue already holds bytes, although no complete answer has
    // been logged yet.
    TSerialQueueStatus q;
    r.Port.GetQueueStatus(q);
    EXPECT_GT(q.InQueue, 0u); // bytes trickle in
    // 400 ms more covers the rest of the roughly 810 ms transfer.
    ASSERT_TRUE(r.Client.RunUntil([&] { return r.Client.Count("data") == 1; }, 400));
}

// The same kind of rules, loaded from JSON. readData with nth 1 fails the first read with 0x42,
// logged as 66. The acknowledge is 200 ms late. One RFID error 0x31, logged as 49, answers the
// evaluate request.
TEST(SimBehaviourTiming, RulesComeFromScenarioFilesToo) {
    std::string json = R"({
      "eepromVersion": 6,
      "features": {"clockAvailable": true},
      "behaviour": {
        "baud": 0,
        "rfidErrors": {"count": 1, "code": "0x31"},
        "rules": [ {"command": "readData", "nth": 1, "comError": "0x42"},
                   {"command": "acknowledge", "lateMs": 200} ]
      }
    })";
    TSimScenario s;
    std::string error;
    ASSERT_TRUE(ScenarioFromJson(json, s, error)) << error;
    tInProcessReader r(s);
    r.Client.Vexo.readData(0x50000, 4);
    r.Client.Vexo.readData(0x50000, 4);
    r.Client.Vexo.getAcknowledge();
    r.Client.Vexo.evaluate(true, false);
    r.Client.RunFor(100);
    // After 100 ms both reads have answered. The late acknowledge, and the evaluate answer behind
    // it, have not.
    EXPECT_EQ(r.Client.Log, (std::vector<std::string>{"comerr 66", "data"}));
    r.Client.RunFor(300);
    EXPECT_EQ(r.Client.Log, (std::vector<std::string>{"comerr 66", "data", "ack", "rfid 49"}));
}
