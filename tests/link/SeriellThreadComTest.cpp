// The link in COM mode: over a real pseudo-terminal, and over a fake port where a
// pseudo-terminal cannot show the case (transmit queue, short writes, modem lines).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#ifndef _WIN32
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DropPrivileges.h"
#include "PortHolder.h"
#include "PseudoTerminal.h"
#endif
#include "SeriellThread.h"

using vexo::platform::ComPortDevicePath;
using vexo::platform::ELinkWait;
using vexo::platform::EPlatformError;
using vexo::platform::ISerialPort;
using vexo::platform::TPlatformResult;
// Shorthand that TFakePort uses to build its failures.
TPlatformResult Failure(EPlatformError error, const char* operation, int systemCode = 0) {
    return TPlatformResult::Failure(error, operation, systemCode);
}
using vexo::platform::TLinkWaiter;
#ifndef _WIN32
using vexo::platform::TPseudoTerminal;
#endif
using vexo::platform::TSerialLineSettings;
using vexo::platform::TSerialQueueStatus;

#ifndef _WIN32 // pseudo-terminals and POSIX rights; Windows COM ports are tested over Wine's (tests/windows)
namespace {

// Byte i is i*7 plus i/256, modulo 256, so the pattern does not simply repeat every 256 bytes. For
// example, i=300 gives 2100+1=2101, which is 53. A misplaced or repeated block therefore shows in
// a comparison.
std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    return bytes;
}

// Collects up to want bytes from the master end in reads of 50 ms each, and gives up after rounds
// reads.
std::vector<std::uint8_t> ReadMaster(TPseudoTerminal& pty, std::size_t want, int rounds = 100) {
    std::vector<std::uint8_t> got;
    std::vector<std::uint8_t> buffer(8192);
    for (int i = 0; got.size() < want && i < rounds; ++i) {
        const std::int32_t n = pty.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), 50);
        if (n > 0) got.insert(got.end(), buffer.begin(), buffer.begin() + n);
    }
    return got;
}

// Runs receive cycles until the ring buffer holds want bytes (the pty delivers with a delay).
void CycleUntil(TSeriellThread& link, std::size_t want) {
    // Runs at most 200 cycles with 2 ms pauses between them. The caller's asserts report any
    // shortfall.
    for (int i = 0; i < 200 && link.RxCount() < want; ++i) {
        link.ReadSeriell();
        if (link.RxCount() < want) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Each test gets a fresh pseudo-terminal. The link opens the slave path, and the test reads and
// writes the master end.
struct PtyLink : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(pty.Open()); }
    TPseudoTerminal pty;
};

} // namespace

TEST_F(PtyLink, BytesTravelBothWays) {
    TSeriellThread link(true);
    std::vector<std::string> events;
    link.OnReceive = [&](TSeriellThread* sender) {
        EXPECT_EQ(sender, &link);
        events.push_back("receive");
    };
    // OpenPortPath opens by device path instead of by port number.
    ASSERT_TRUE(link.OpenPortPath(pty.SlavePath(), 115200));
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(link.GetErrorCode(), 0u);
    EXPECT_EQ(link.RealBaud, 115200);

    EXPECT_TRUE(link.Send(std::string("ID?\r")));
    EXPECT_TRUE(link.SendByte(0x00));
    // txCount counts bytes that are queued but not yet written: 4 text bytes plus the zero byte.
    EXPECT_EQ(link.txCount(), 5);
    EXPECT_TRUE(link.SendBuffer());
    EXPECT_EQ(link.busState(), bsACTIVE);
    EXPECT_EQ(link.txCount(), 0);
    EXPECT_EQ(ReadMaster(pty, 5), (std::vector<std::uint8_t>{'I', 'D', '?', '\r', 0x00}));
    EXPECT_FALSE(link.SendBuffer()); // nothing queued

    const std::vector<std::uint8_t> reply = {0x02, 0x10, 0x00, 0xFF, 0x03};
    ASSERT_EQ(pty.Write(reply.data(), 5), 5);
    CycleUntil(link, 5);
    EXPECT_EQ(events, (std::vector<std::string>{"receive"}));
    tByteBuffer got;
    // A count of -1 takes everything in the ring.
    EXPECT_TRUE(link.read(got, -1));
    EXPECT_EQ(got, reply);
    // A cycle with nothing to read succeeds without an event.
    EXPECT_TRUE(link.ReadSeriell());
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(link.ClosePort());
    EXPECT_FALSE(link.isOpen());
}

TEST_F(PtyLink, TwentyThousandBytesLeaveAs16384Then3616) {
    TSeriellThread link(true);
    ASSERT_TRUE(link.OpenPortPath(pty.SlavePath(), 115200));
    // Each SendBuffer writes at most 16384 bytes, so 20000 bytes leave as 16384 and then 3616.
    const auto bytes = Pattern(20000);
    ASSERT_TRUE(link.Send(bytes));
    std::vector<std::uint8_t> received;
    // A reader thread drains the master end while the link writes, so a full pseudo-terminal
    // buffer cannot hold up the large write.
    std::thread reader([&] { received = ReadMaster(pty, 20000, 400); });
    EXPECT_TRUE(link.SendBuffer());
    EXPECT_EQ(link.txCount(), 20000 - 16384);
    EXPECT_TRUE(link.SendBuffer());
    EXPECT_EQ(link.txCount(), 0);
    reader.join();
    EXPECT_EQ(received, bytes);
}

TEST_F(PtyLink, FullReceiveRingDropsTheRestAndReportsBeforeReceive) {
    // With an 8-byte ring, 12 bytes arriving in one cycle fill it and the rest are dropped.
    // OnRxBufferFull fires before OnReceive.
    TSeriellThread link(true, 8);
    std::vector<std::string> events;
    link.OnRxBufferFull = [&](TSeriellThread*) { events.push_back("full"); };
    link.OnReceive = [&](TSeriellThread*) { events.push_back("receive"); };
    ASSERT_TRUE(link.OpenPortPath(pty.SlavePath(), 9600));
    const auto bytes = Pattern(12);
    ASSERT_EQ(pty.Write(bytes.data(), 12), 12);
    // Let all twelve arrive before the one cycle that reads them.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(link.ReadSeriell());
    EXPECT_EQ(events, (std::vector<std::string>{"full", "receive"}));
    tByteBuffer got;
    link.read(got, -1);
    EXPECT_EQ(got, tByteBuffer(bytes.begin(), bytes.begin() + 8));
}

TEST_F(PtyLink, VanishedPeerIsAReceiveError) {
    TSeriellThread link(true);
    ASSERT_TRUE(link.OpenPortPath(pty.SlavePath(), 9600));
    // Closing the master end makes the next read fail, and the error code then carries the 0x8000
    // flag.
    pty.Close();
    EXPECT_FALSE(link.ReadSeriell());
    EXPECT_NE(link.GetErrorCode() & 0x8000, 0u);
    EXPECT_TRUE(link.isOpen()); // the owner decides; the next cycle tries again
    ASSERT_TRUE(link.Send(std::string("x")));
    // A send on the same dead port fails as well.
    EXPECT_FALSE(link.SendBuffer());
}

#endif

// Without an open port, every operation fails without throwing. The FTDI queries report an invalid
// device and set code 0x8080.
TEST(LinkNoPort, EveryOperationReportsFalse) {
    TSeriellThread link(true);
    std::uint8_t b = 0;
    tByteBuffer buffer = {1, 2};
    EXPECT_FALSE(link.SendByte(1));
    EXPECT_FALSE(link.Send(tByteBuffer{1, 2}));
    EXPECT_FALSE(link.Send(std::string("x")));
    EXPECT_EQ(link.txCount(), 0);
    EXPECT_FALSE(link.GetByte(b));
    EXPECT_FALSE(link.ReadByte(b));
    EXPECT_FALSE(link.read(buffer, -1));
    // read clears the caller's buffer even when it fails.
    EXPECT_TRUE(buffer.empty());
    EXPECT_FALSE(link.SendBuffer());
    EXPECT_FALSE(link.ReadSeriell());
    EXPECT_FALSE(link.ClosePort());
    EXPECT_STREQ(link.ftdiCurrentDevice().description, "invalid");
    EXPECT_EQ(link.ftdiCurrentDevice().locId, 0u);
    tEEPROMData ee;
    EXPECT_EQ(link.readFTDIEEPROM(ee), 0x8080u);
    EXPECT_EQ(link.setCBusOutput(1, 1), 0x8080u);
    EXPECT_EQ(link.getComPortNumber(), -1);
    EXPECT_EQ(link.GetErrorCode(), 0x8080u);
}

TEST(LinkOpenErrors, MissingComPortAndPortInUse) {
    TSeriellThread link(true);
    EXPECT_FALSE(link.OpenPort(250, 9600)); // /dev/rfcomm250
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(link.RealPort, 250);
    // The message is the text for code 2 followed by the code in four hex digits.
    EXPECT_EQ(link.GetErrorMessage(), "Port existiert nicht (0x0002)");

#ifndef _WIN32
    TPseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    TPortHolder holder;
    ASSERT_TRUE(holder.Hold(pty.SlavePath()));
    // The port is held by another process, which gives code 5.
    EXPECT_FALSE(link.OpenPortPath(pty.SlavePath(), 9600));
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(link.GetErrorMessage(), "Port wird schon verwendet (0x0005)");
#endif
}

#ifndef _WIN32
TEST(LinkOpenErrors, PortTheUserMayNotOpenSaysWhatToDo) {
    // An ordinary file with all permissions removed is opened as the port.
    const auto file =
        std::filesystem::temp_directory_path() / ("vexo-link-no-access-" + std::to_string(::getpid()));
    std::ofstream(file) << "x";
    std::filesystem::permissions(file, std::filesystem::perms::none);
    // This runs in a child process because dropped privileges cannot be regained. The expected
    // 0x0522 is 1314, the code for NoPermission in the table below.
    EXPECT_EXIT(
        {
            DropPrivileges();
            TSeriellThread link(true);
            const bool opened = link.OpenPortPath(file.string(), 9600);
            std::fprintf(stderr, "%s\n", link.GetErrorMessage().c_str());
            std::exit(!opened && TSeriellThread::IsPermissionError(link.GetErrorCode()) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Keine Berechtigung .*dialout.*udev-Regel.* \\(0x0522\\)");
    std::filesystem::remove(file);
}

// The reader on the other end of a pseudo-terminal gets the last text sent before the port
// closes, every time, with the link thread running as in the program.
TEST_F(PtyLink, ShutdownTextLeavesBeforeThePortCloses) {
    // Fifty open-send-close rounds, each reading back all 9 bytes, so a close that only sometimes
    // drops the text still fails the test.
    TSeriellThread link(false);
    std::vector<std::uint8_t> buffer(256);
    for (int round = 0; round < 50; ++round) {
        ASSERT_TRUE(link.OpenPortPath(pty.SlavePath(), 38400)) << round;
        ASSERT_TRUE(link.Send(std::string("shutdown\r")));
        // SendBuffer's result is ignored: whatever it leaves queued, ClosePort must still send.
        link.SendBuffer();
        ASSERT_TRUE(link.ClosePort());
        std::string got;
        for (int i = 0; i < 40 && got.size() < 9; ++i) {
            const std::int32_t n = pty.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), 50);
            if (n > 0) got.append(buffer.begin(), buffer.begin() + n);
        }
        ASSERT_EQ(got, "shutdown\r") << "round " << round;
    }
}
#endif

namespace {

// What a fake port saw and what it will answer; shared with the test after the link owns the port.
struct tFakePortState {
    // lock guards the fields that GetQueueStatus, Read, Write and WaitForInput touch, which the
    // link thread can reach while the test changes them.
    std::mutex lock;
    std::string device;
    TSerialLineSettings settings;
    std::vector<std::uint32_t> purges;
    bool dtr = false, rts = false;
    std::uint32_t outQueue = 0, errors = 0, modem = 0;
    // INT32_MAX means there is no limit on the bytes accepted per write.
    std::int32_t writeLimit = INT32_MAX;
    // -1 means no rate is refused.
    std::int32_t refusedBaud = -1;
    bool readFails = false; // the driver counts a byte, and the read of it fails
    bool drains = true;     // the transmit side empties when waited for
    bool waitable = false;  // tells when input is there, as a tty does
    std::vector<std::uint8_t> written, toRead;
    // A line trickling in: one more byte arrives at every look at the queue.
    std::vector<std::uint8_t> trickle;
    // Counts Write calls, so a test can prove that none was made.
    int writes = 0;
};

// An ISerialPort over tFakePortState: each call records its input there or answers from it, so
// tests see exactly what the link asked of the port.
class TFakePort final : public ISerialPort {
public:
    explicit TFakePort(std::shared_ptr<tFakePortState> state) : s(std::move(state)) {}
    TPlatformResult Open(const std::string& device) override {
        s->device = device;
        fOpen = true;
        return {};
    }
    TPlatformResult Close() override {
        // Close succeeds once per open. A second Close gives NotOpen.
        return std::exchange(fOpen, false) ? TPlatformResult() : Failure(EPlatformError::NotOpen, "close");
    }
    bool IsOpen() const override { return fOpen; }
    TPlatformResult ApplySettings(const TSerialLineSettings& settings) override {
        s->settings = settings;
        // The rate is checked before the framing, so a refused rate wins. Byte sizes 5 to 8 pass,
        // and any other size is a Settings failure.
        if (settings.BaudRate == s->refusedBaud) return Failure(EPlatformError::BaudRate, "baud rate");
        if (settings.ByteSize >= 5 && settings.ByteSize <= 8) return {};
        return Failure(EPlatformError::Settings, "framing");
    }
    TPlatformResult GetQueueStatus(TSerialQueueStatus& status) override {
        std::lock_guard<std::mutex> g(s->lock);
        // Each look at the queue moves one trickle byte to toRead, which is how input trickles in.
        if (!s->trickle.empty()) {
            s->toRead.push_back(s->trickle.front());
            s->trickle.erase(s->trickle.begin());
        }
        // Errors are reported once and then cleared.
        status.Errors = std::exchange(s->errors, 0);
        // With readFails set, the queue reports one byte more than there is, so the link attempts
        // a read that fails.
        status.InQueue = static_cast<std::uint32_t>(s->toRead.size()) + (s->readFails ? 1 : 0);
        status.OutQueue = s->outQueue;
        return {};
    }
    TPlatformResult Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& got) override {
        std::lock_guard<std::mutex> g(s->lock);
        got = 0;
        // System code 5 goes with the failure so the trace can show the system's text.
        if (s->readFails) return Failure(EPlatformError::Failed, "read", 5);
        const auto n = std::min<std::size_t>(count, s->toRead.size());
        std::copy_n(s->toRead.begin(), n, buffer);
        s->toRead.erase(s->toRead.begin(), s->toRead.begin() + static_cast<std::ptrdiff_t>(n));
        got = static_cast<std::uint32_t>(n);
        return {};
    }
    TPlatformResult Write(const std::uint8_t* buffer, std::uint32_t count, std::uint32_t& written) override {
        std::lock_guard<std::mutex> g(s->lock);
        ++s->writes;
        // Takes at most writeLimit bytes. A short write is a TimedOut failure, with written set to
        // the number of bytes taken.
        const auto n = std::min<std::int32_t>(static_cast<std::int32_t>(count), s->writeLimit);
        s->written.insert(s->written.end(), buffer, buffer + n);
        written = static_cast<std::uint32_t>(n);
        return written == count ? TPlatformResult() : Failure(EPlatformError::TimedOut, "write");
    }
    TPlatformResult WaitUntilSent(int) override {
        // With drains false, the wait before a close fails.
        return s->drains ? TPlatformResult() : Failure(EPlatformError::TimedOut, "drain");
    }
    TPlatformResult Purge(std::uint32_t flags) override {
        s->purges.push_back(flags);
        return {};
    }
    TPlatformResult SetDTR(bool on) override { return s->dtr = on, TPlatformResult(); }
    TPlatformResult SetRTS(bool on) override { return s->rts = on, TPlatformResult(); }
    TPlatformResult GetModemStatus(std::uint32_t& status) override {
        status = s->modem;
        return {};
    }
    bool CanWaitForInput() const override { return s->waitable; }
    // Answers Input at once when bytes are there or still trickling in. Otherwise it sleeps on the
    // waiter for the time-out.
    ELinkWait WaitForInput(TLinkWaiter& waiter, int timeOutMs) override {
        {
            std::lock_guard<std::mutex> g(s->lock);
            if (!s->toRead.empty() || !s->trickle.empty()) return ELinkWait::Input;
        }
        return waiter.Sleep(timeOutMs);
    }

private:
    std::shared_ptr<tFakePortState> s;
    bool fOpen = false;
};

struct FakePortLink : ::testing::Test {
    std::shared_ptr<tFakePortState> state = std::make_shared<tFakePortState>();
    // The factory gives the link a TFakePort over the shared state, so the test can still reach
    // the state after the link owns the port.
    TSeriellThread link{true, TSeriellThread::DefaultBufferSize,
                        [s = state] { return std::make_unique<TFakePort>(s); }};
};

} // namespace

TEST_F(FakePortLink, OpenAppliesSettingsLinesAndPurges) {
    link.countOfBits = 9; // passed to the driver unchanged in COM mode
    link.parity = FT_PARITY_MARK;
    link.stopBits = FT_STOP_BITS_1_5;
    link.Set_DTR(true);
    EXPECT_TRUE(link.DTR());
    // Port 4 becomes the device path ComPortDevicePath(4).
    ASSERT_TRUE(link.OpenPort(4, 57600));
    EXPECT_EQ(state->device, ComPortDevicePath(4));
    EXPECT_EQ(state->settings.BaudRate, 57600);
    EXPECT_EQ(state->settings.ByteSize, 9);
    // FT_PARITY_MARK reaches the port as 3 and FT_STOP_BITS_1_5 as 1. getParityString and
    // getStopBitsString turn them back into mark and 1.5.
    EXPECT_EQ(state->settings.Parity, 3);
    EXPECT_EQ(state->settings.StopBits, 1);
    EXPECT_TRUE(state->dtr);
    EXPECT_FALSE(state->rts);
    // Opening purges twice, first with 0x5 and then with 0xA.
    EXPECT_EQ(state->purges, (std::vector<std::uint32_t>{0x5, 0xA}));
    EXPECT_EQ(link.GetErrorCode(), 0u);
    EXPECT_EQ(link.getParityString(), "mark");
    EXPECT_EQ(link.getStopBitsString(), "1.5");

    link.SET_RTS(true);
    EXPECT_TRUE(state->rts);
    // After GetStatus, modem bits 0x10 and 0x80 show as CTS and RLSD, while DSR and RI stay off.
    state->modem = 0x10 | 0x80;
    link.GetStatus();
    EXPECT_TRUE(link.CTS);
    EXPECT_FALSE(link.DSR);
    EXPECT_FALSE(link.RI);
    EXPECT_TRUE(link.RLSD);
    // Closing lets what was sent leave: only the receive side is purged.
    EXPECT_TRUE(link.ClosePort());
    EXPECT_EQ(state->purges, (std::vector<std::uint32_t>{0x5, 0xA, 0xA}));
}

TEST_F(FakePortLink, ClosingSendsWhatIsQueuedAndPurgesOnlyWhatCannotLeave) {
    ASSERT_TRUE(link.OpenPort(1, 9600));
    state->purges.clear();
    // Queued and not yet written by a cycle: it still goes out before the port closes.
    ASSERT_TRUE(link.Send(std::string("shutdown\r")));
    EXPECT_TRUE(link.ClosePort());
    EXPECT_EQ(std::string(state->written.begin(), state->written.end()), "shutdown\r");
    // When the line drains, the close purges only with 0xA.
    EXPECT_EQ(state->purges, (std::vector<std::uint32_t>{0xA}));

    // A line that does not move within the bound: the rest is thrown away, as before.
    ASSERT_TRUE(link.OpenPort(1, 9600));
    state->purges.clear();
    state->drains = false;
    ASSERT_TRUE(link.Send(std::string("x")));
    EXPECT_TRUE(link.ClosePort());
    // When the drain times out, the close also purges with 0x5, before 0xA.
    EXPECT_EQ(state->purges, (std::vector<std::uint32_t>{0x5, 0xA}));
}

TEST_F(FakePortLink, RefusedBaudRateIsAnOpenErrorOtherSettingsAreNot) {
    state->refusedBaud = 128000;
    EXPECT_FALSE(link.OpenPort(1, 128000));
    EXPECT_FALSE(link.isOpen());
    // A failed open leaves RealBaud at 0.
    EXPECT_EQ(link.RealBaud, 0);
    // 0x0057 is 87, the code for BaudRate.
    EXPECT_EQ(link.GetErrorMessage(), "Baudrate wird vom Treiber nicht unterstützt (0x0057)");
    std::vector<std::string> trace;
    link.OnTrace = [&](const std::string& line) { trace.push_back(line); };
    link.countOfBits = 9; // refused too, but only the rate fails an open
    // The framing failure is only traced, and the open goes on.
    EXPECT_TRUE(link.OpenPort(1, 14400));
    EXPECT_EQ(link.RealBaud, 14400);
    EXPECT_EQ(link.GetErrorCode(), 0u);
    // Not an open error, and not dropped either.
    EXPECT_EQ(trace, (std::vector<std::string>{"link: COM framing: line setting refused"}));
}

// The one place a port's failure becomes the code the user sees.
TEST(LinkErrorCodes, EachPlatformErrorHasItsCode) {
    const struct {
        EPlatformError error;
        std::uint32_t code;
    } cases[] = {
        {EPlatformError::None, 0},      {EPlatformError::NoSuchDevice, 2},
        {EPlatformError::InUse, 5},     {EPlatformError::NoPermission, 1314},
        {EPlatformError::BaudRate, 87}, {EPlatformError::Settings, 13},
        {EPlatformError::HungUp, 31},   {EPlatformError::Failed, 31},
    };
    for (const auto& c : cases) {
        // Every result carries system code 0, so only the kind of error decides the code. HungUp
        // and Failed share 31.
        const TPlatformResult result = c.error == EPlatformError::None
                                           ? TPlatformResult()
                                           : TPlatformResult::Failure(c.error, "open", 0);
        EXPECT_EQ(TSeriellThread::ComErrorCode(result), c.code) << vexo::platform::PlatformErrorName(c.error);
    }
}

TEST_F(FakePortLink, FailedReadIsAReceiveError) {
    ASSERT_TRUE(link.OpenPort(1, 9600));
    int received = 0;
    link.OnReceive = [&](TSeriellThread*) { ++received; };
    std::vector<std::string> trace;
    link.OnTrace = [&](const std::string& line) { trace.push_back(line); };
    // readFails makes the queue show a byte whose read fails. Two failing cycles add only one
    // trace line.
    state->readFails = true;
    EXPECT_FALSE(link.ReadSeriell());
    EXPECT_FALSE(link.ReadSeriell());
    // 0x8000 with no low bits set is the receive-error code.
    EXPECT_EQ(link.GetErrorCode(), 0x8000u);
    EXPECT_EQ(received, 0);
    // The system's reason, told once however often the port fails the same way.
    EXPECT_EQ(trace, (std::vector<std::string>{"link: COM read: " + vexo::platform::SystemErrorText(5) +
                                               " (system error 5)"}));
    state->readFails = false;
    state->toRead = {7};
    // A byte that reads cleanly gives a receive event again.
    EXPECT_TRUE(link.ReadSeriell());
    EXPECT_EQ(received, 1);
    // A new connection that fails the same way tells it again.
    EXPECT_TRUE(link.ClosePort());
    ASSERT_TRUE(link.OpenPort(1, 9600));
    state->readFails = true;
    EXPECT_FALSE(link.ReadSeriell());
    EXPECT_EQ(trace.size(), 2u);
}

TEST_F(FakePortLink, NothingIsWrittenWhileTheDriverStillHoldsBytes) {
    ASSERT_TRUE(link.OpenPort(1, 9600));
    ASSERT_TRUE(link.Send(tByteBuffer{1, 2, 3}));
    // outQueue 10 makes the driver appear to hold bytes still. SendBuffer then writes nothing and
    // keeps the 3 bytes queued.
    state->outQueue = 10;
    EXPECT_FALSE(link.SendBuffer());
    EXPECT_EQ(state->writes, 0);
    EXPECT_EQ(link.txCount(), 3);
    state->outQueue = 0;
    EXPECT_TRUE(link.SendBuffer());
    EXPECT_EQ(state->written, (std::vector<std::uint8_t>{1, 2, 3}));

    // An error flag holds the write back too, and a receive error ends the cycle.
    ASSERT_TRUE(link.Send(tByteBuffer{4}));
    // Error flag 0x0008 holds the write back. Flag 0x0002 during a receive cycle fails that cycle
    // with 0x8000. The fake clears errors once they are read, so the next cycle reads the byte.
    state->errors = 0x0008;
    EXPECT_FALSE(link.SendBuffer());
    state->toRead = {9};
    state->errors = 0x0002;
    EXPECT_FALSE(link.ReadSeriell());
    EXPECT_EQ(link.GetErrorCode(), 0x8000u);
    EXPECT_TRUE(link.ReadSeriell());
    EXPECT_EQ(link.RxCount(), 1);
}

TEST_F(FakePortLink, ShortWriteRaisesNotAllSendAndLosesTheRest) {
    std::vector<TSeriellError> errors;
    link.OnError = [&](TSeriellThread*, TSeriellError e) { errors.push_back(e); };
    ASSERT_TRUE(link.OpenPort(1, 9600));
    // The port takes 2 of the 5 bytes. OnError gets Err_NotAllSend, and the other 3 bytes are
    // dropped from the ring.
    state->writeLimit = 2;
    ASSERT_TRUE(link.Send(tByteBuffer{1, 2, 3, 4, 5}));
    EXPECT_FALSE(link.SendBuffer());
    EXPECT_EQ(errors, (std::vector<TSeriellError>{Err_NotAllSend}));
    EXPECT_EQ(link.lastSeriellError(), Err_NotAllSend);
    EXPECT_EQ(link.txCount(), 0);
    EXPECT_EQ(state->written, (std::vector<std::uint8_t>{1, 2}));
}

#ifndef _WIN32
TEST_F(FakePortLink, InputTricklingInReachesTheWindowInGulpsAllOfItInOrder) {
    // waitable lets the link thread wait for input instead of polling on a timer.
    state->waitable = true;
    std::mutex lock;
    tByteBuffer got;
    std::size_t receptions = 0;
    link.syncEvents = false;
    link.OnReceive = [&](TSeriellThread* sender) {
        tByteBuffer bytes;
        sender->read(bytes, -1);
        std::lock_guard<std::mutex> g(lock);
        got.insert(got.end(), bytes.begin(), bytes.end());
        ++receptions;
    };
    link.Start();
    ASSERT_TRUE(link.OpenPort(1, 9600));
    const std::vector<std::uint8_t> bytes = Pattern(40);
    {
        std::lock_guard<std::mutex> g(state->lock);
        // The 40 bytes arrive one per look at the queue. They are set under the state lock because
        // the link thread reads the trickle.
        state->trickle = bytes;
    }
    // Polls up to 1500 times at 2 ms, about 3 s in all, for all 40 bytes.
    for (int i = 0; i < 1500; ++i) {
        {
            std::lock_guard<std::mutex> g(lock);
            if (got.size() >= bytes.size()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::lock_guard<std::mutex> g(lock);
    EXPECT_EQ(got, bytes);
    // Handed over as it came, this would be a call of the window for every byte or two (each
    // cycle looks at the queue twice). Gathered, a reception takes at least four, however slow
    // the machine is, and typically a cycle's worth.
    EXPECT_LE(receptions, bytes.size() / 3);
}
#endif

TEST_F(FakePortLink, FullTransmitRingRefusesAndReportsOnTheCallingThread) {
    // With a 4-byte transmit ring, Send of 6 bytes fails but keeps the first 4 and calls
    // OnRxBufferFull on the calling thread. The next SendByte fails and calls it again.
    TSeriellThread small{true, 4, [s = state] { return std::make_unique<TFakePort>(s); }};
    int full = 0;
    small.OnRxBufferFull = [&](TSeriellThread*) { ++full; };
    ASSERT_TRUE(small.OpenPort(1, 9600));
    EXPECT_FALSE(small.Send(std::string("abcdef")));
    EXPECT_EQ(full, 1);
    EXPECT_EQ(small.txCount(), 4);
    EXPECT_FALSE(small.SendByte('g'));
    EXPECT_EQ(full, 2);
    // Only the 4 kept bytes are written.
    EXPECT_TRUE(small.SendBuffer());
    EXPECT_EQ(state->written, (std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}));
}

TEST(LinkErrorText, CodesAndTheirTexts) {
    const struct {
        std::uint32_t code;
        const char* text;
    } cases[] = {{2, "Port existiert nicht"},
                 {5, "Port wird schon verwendet"},
                 {0x8001, "FTDI: Ungültiges Handle"},
                 {0x8002, "FTDI: Gerät nicht verfügbar"},
                 {0x81FA, "FTDI: Invalid Stop Bits"},
                 {0x81FB, "FTDI: Invalid Word Size"},
                 {0x81FC, "FTDI: Kein gültiges Gerät ausgewählt"},
                 {0x81FE, "FTDI: DLL Funktion not supported"},
                 {0x81FF, "FTDI: DLL Error"},
                 {0x8080, "Unbekannter Fehler"},
                 {0x8004, "Unbekannter Fehler"},
                 {0, "Unbekannter Fehler"}};
    // Each code maps to a fixed text. Codes the table does not know, 0 and 0x8080 included, give
    // Unbekannter Fehler.
    for (auto& c : cases) EXPECT_EQ(TSeriellThread::ErrorText(c.code), c.text) << c.code;
    // The text follows LastError; the number shown is the one asked for, four digits at least.
    TSeriellThread link(true);
    EXPECT_FALSE(link.OpenPort(251, 9600));
    // With an argument, GetErrorMessage keeps the text of the last error (port 251 missing, code
    // 2) and shows the argument's number in at least four hex digits.
    EXPECT_EQ(link.GetErrorMessage(0x1ABCDE), "Port existiert nicht (0x1ABCDE)");
    EXPECT_EQ(link.GetErrorMessage(0xA), "Port existiert nicht (0x000A)");
}
