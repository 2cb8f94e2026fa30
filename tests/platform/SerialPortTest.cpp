/*
 * Exercises the system serial port on Linux through a pseudo-terminal: the test plays the device
 * on the master side while the port opens the slave path. It covers how Open reports a missing
 * device, a non-terminal, a port held elsewhere and a file the user may not open. It also covers
 * applied line settings and arbitrary rates, exact byte transfer and queue counts, purging, absent
 * modem lines, hang-up, and the mapping between port numbers, names and device paths.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "DropPrivileges.h"
#include "PortCalls.h"
#include "PortHolder.h"
#include "PseudoTerminal.h"
#include "SerialPort.h"
#include "Termios2.h"
#include "TtyDevice.h"

using vexo::platform::ComPortDevicePath;
using vexo::platform::ComPortDisplayName;
using vexo::platform::ComPortNumberFromName;
using vexo::platform::ComPortsByNumber;
using vexo::platform::CreateSystemSerialPort;
using vexo::platform::EPlatformError;
using vexo::platform::GetTtyBaudRate;
using vexo::platform::ISerialPort;
using vexo::platform::SERIAL_ERR_HANGUP;
using vexo::platform::SERIAL_PURGE_RXABORT;
using vexo::platform::SERIAL_PURGE_RXCLEAR;
using vexo::platform::SERIAL_PURGE_TXABORT;
using vexo::platform::SERIAL_PURGE_TXCLEAR;
using vexo::platform::TPseudoTerminal;
using vexo::platform::TSerialLineSettings;
using vexo::platform::TSerialQueueStatus;
using vexo::platform::TTtyDevice;

namespace {

// Gathers master-side bytes until want have arrived or 50 bounded reads have passed, so a lost
// byte ends the test instead of hanging it; the result may be short.
std::vector<std::uint8_t> ReadMaster(TPseudoTerminal& pty, std::size_t want) {
    std::vector<std::uint8_t> got;
    std::uint8_t buffer[4096];
    for (int tries = 0; got.size() < want && tries < 50; ++tries) {
        const std::int32_t n = pty.Read(buffer, sizeof buffer, 100);
        if (n > 0) got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

// Polls the input queue every 5 ms, at most 100 times, until it holds at least want bytes, and
// returns the last count seen, which may fall short after about half a second.
std::uint32_t WaitForInQueue(ISerialPort& port, std::uint32_t want) {
    TSerialQueueStatus status;
    for (int tries = 0; tries < 100; ++tries) {
        if (port.GetQueueStatus(status) && status.InQueue >= want) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status.InQueue;
}

struct PtyPort : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(pty.Open());
        ASSERT_TRUE(port->Open(pty.SlavePath()));
    }
    TPseudoTerminal pty;
    std::unique_ptr<ISerialPort> port = CreateSystemSerialPort();
};

} // namespace

TEST(SerialPortOpen, MissingDeviceAndNonTerminalAreRefused) {
    auto port = CreateSystemSerialPort();
    EXPECT_EQ(port->Open("/dev/vexo-no-such-port").Error(), EPlatformError::NoSuchDevice);
    EXPECT_FALSE(port->IsOpen());

    const auto file =
        std::filesystem::temp_directory_path() / ("vexo-not-a-tty-" + std::to_string(::getpid()));
    std::ofstream(file) << "x";
    // A regular file must be refused with an error other than the ones for a missing or busy
    // device; which error it is stays open.
    const EPlatformError error = port->Open(file.string()).Error();
    EXPECT_NE(error, EPlatformError::None);
    EXPECT_NE(error, EPlatformError::NoSuchDevice);
    EXPECT_NE(error, EPlatformError::InUse);
    EXPECT_FALSE(port->IsOpen());
    std::filesystem::remove(file);

    // Transfers on a closed port fail rather than touching anything.
    std::uint8_t b = 0;
    // Transfers on a port that is not open report -1, and Close on it returns false.
    EXPECT_EQ(ReadCount(*port, &b, 1), -1);
    EXPECT_EQ(WriteCount(*port, &b, 1), -1);
    EXPECT_FALSE(port->Close());
}

TEST(SerialPortOpen, PortHeldByAnotherProcessIsInUse) {
    TPseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    TPortHolder holder;
    ASSERT_TRUE(holder.Hold(pty.SlavePath()));
    auto port = CreateSystemSerialPort();
    // While TPortHolder holds the slave, Open must say InUse rather than give a generic failure.
    EXPECT_EQ(port->Open(pty.SlavePath()).Error(), EPlatformError::InUse);
    holder.Release();
    // Once the holder is gone the port is free again.
    EXPECT_TRUE(port->Open(pty.SlavePath()));
}

TEST_F(PtyPort, SettingsAreAppliedAndUnsupportedOnesReported) {
    const struct {
        TSerialLineSettings settings;
        EPlatformError result;
    } cases[] = {
        {{115200, 8, 0, 0}, EPlatformError::None},
        {{9600, 7, 2, 2}, EPlatformError::None},
        {{57600, 8, 3, 0}, EPlatformError::None},
        // Rates without a termios constant are set as they are.
        {{900, 8, 0, 0}, EPlatformError::None},
        {{14400, 8, 0, 0}, EPlatformError::None},
        {{128000, 8, 0, 0}, EPlatformError::None},
        {{12345, 8, 0, 0}, EPlatformError::None},
        {{115200, 9, 0, 0}, EPlatformError::Settings},
        {{115200, 8, 5, 0}, EPlatformError::Settings},
        {{0, 8, 0, 0}, EPlatformError::BaudRate},
        {{-300, 8, 0, 0}, EPlatformError::BaudRate},
    };
    // Parity values 0 to 3 pass, but a byte size of 9 or a parity of 5 gives Settings. A zero or
    // negative rate gives BaudRate.
    for (auto& c : cases)
        EXPECT_EQ(port->ApplySettings(c.settings).Error(), c.result)
            << c.settings.BaudRate << " " << c.settings.ByteSize << " " << int(c.settings.Parity);
}

// Any positive rate, standard or not, reads back unchanged through GetTtyBaudRate on the
// descriptor, and zero is refused.
TEST(TtyDevice, AnyRateIsStoredAsAsked) {
    TPseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    TTtyDevice tty;
    ASSERT_TRUE(tty.Open(pty.SlavePath()));
    for (std::uint32_t rate : {900u, 14400u, 128000u, 38400u, 250000u}) {
        EXPECT_TRUE(tty.SetBaudRate(rate)) << rate;
        std::uint32_t held = 0;
        ASSERT_TRUE(GetTtyBaudRate(tty.Fd(), held));
        EXPECT_EQ(held, rate);
    }
    EXPECT_FALSE(tty.SetBaudRate(0));
}

TEST(SerialPortOpen, ADeviceTheUserMayNotOpenIsNotInUse) {
    const auto file =
        std::filesystem::temp_directory_path() / ("vexo-no-access-" + std::to_string(::getpid()));
    std::ofstream(file) << "x";
    std::filesystem::permissions(file, std::filesystem::perms::none);
    // The check runs in a child process, so the dropped privileges do not reach the rest of the
    // suite. Dropping them matters because root would open the file despite its empty permissions.
    EXPECT_EXIT(
        {
            DropPrivileges();
            auto port = CreateSystemSerialPort();
            std::exit(port->Open(file.string()).Error() == EPlatformError::NoPermission ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::filesystem::remove(file);
}

TEST_F(PtyPort, BytesTravelBothWaysWithExactQueueCounts) {
    ASSERT_TRUE(port->ApplySettings({115200, 8, 0, 0}));
    // NUL, CR, LF, 0xFF and the XON/XOFF bytes 0x11 and 0x13 must pass untouched, so any line
    // translation or software flow control in the settings would fail this.
    const std::vector<std::uint8_t> out = {0x02, 0x00, 0x0A, 0x0D, 0xFF, 0x11, 0x13};
    EXPECT_EQ(WriteCount(*port, out.data(), static_cast<std::uint32_t>(out.size())), 7);
    EXPECT_EQ(ReadMaster(pty, out.size()), out);

    const std::vector<std::uint8_t> in = {0x03, 0x0D, 0x0A, 0x00, 0x80};
    ASSERT_EQ(pty.Write(in.data(), static_cast<std::uint32_t>(in.size())), 5);
    EXPECT_EQ(WaitForInQueue(*port, 5), 5u);
    std::uint8_t buffer[16] = {};
    // Reading 3 of the 5 queued bytes must leave exactly 2, and a larger second read returns only
    // those 2.
    EXPECT_EQ(ReadCount(*port, buffer, 3), 3);
    EXPECT_EQ(WaitForInQueue(*port, 2), 2u);
    EXPECT_EQ(ReadCount(*port, buffer + 3, sizeof buffer - 3), 2);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 5), in);
    // Nothing queued: the read returns at once.
    EXPECT_EQ(ReadCount(*port, buffer, sizeof buffer), 0);
}

TEST_F(PtyPort, PurgeDropsWhatIsQueued) {
    ASSERT_TRUE(port->ApplySettings({115200, 8, 0, 0}));
    const std::uint8_t in[4] = {1, 2, 3, 4};
    pty.Write(in, 4);
    ASSERT_EQ(WaitForInQueue(*port, 4), 4u);
    // Clearing receive drops the 4 queued bytes and leaves no error flags, and a transmit purge on
    // an idle port still succeeds.
    EXPECT_TRUE(port->Purge(SERIAL_PURGE_RXABORT | SERIAL_PURGE_RXCLEAR));
    TSerialQueueStatus status;
    ASSERT_TRUE(port->GetQueueStatus(status));
    EXPECT_EQ(status.InQueue, 0u);
    EXPECT_EQ(status.Errors, 0u);
    EXPECT_TRUE(port->Purge(SERIAL_PURGE_TXABORT | SERIAL_PURGE_TXCLEAR));
}

TEST_F(PtyPort, MissingModemLinesAreToleratedAndHangUpIsAnError) {
    // A pseudo-terminal has no modem lines: the calls fail without harm.
    port->SetDTR(true);
    port->SetRTS(false);
    // The nonzero preset shows that a failing GetModemStatus clears its output to 0.
    std::uint32_t modem = 0xFFFF;
    if (!port->GetModemStatus(modem)) {
        EXPECT_EQ(modem, 0u);
    }

    // Closing the master hangs up the slave. The port reports this as the SERIAL_ERR_HANGUP bit in
    // the queue errors, and Close still succeeds afterwards.
    pty.Close();
    TSerialQueueStatus status;
    ASSERT_TRUE(port->GetQueueStatus(status));
    EXPECT_NE(status.Errors & SERIAL_ERR_HANGUP, 0u);
    EXPECT_TRUE(port->Close());
}

TEST(SerialPortNames, NumbersAndNames) {
    // A port number maps to the rfcomm device of that number.
    EXPECT_EQ(ComPortDevicePath(3), "/dev/rfcomm3");
    // On Linux a port is its device.
    EXPECT_FALSE(ComPortsByNumber);
    EXPECT_EQ(ComPortDevicePath("ttyUSB0"), "/dev/ttyUSB0");
    // Empty names, dot entries and names containing a slash give an empty path, so a name cannot
    // point outside /dev.
    for (const char* name : {"", ".", "..", "../ttyS0", "pts/1"})
        EXPECT_EQ(ComPortDevicePath(name), "") << name;
    EXPECT_EQ(ComPortDisplayName(12), "rfcomm12");
    const struct {
        const char* name;
        std::int32_t number;
    } cases[] = {{"COM7", 7},      {"rfcomm0", 0}, {"COM12", 12}, {"COM", -1},
                 {"rfcomm1a", -1}, {"", -1},       {"7", 7},      {"COM99999999999", -1}};
    // COM or rfcomm followed only by digits, or bare digits, give the number. A missing number,
    // trailing letters or a value beyond int32 give -1.
    for (auto& c : cases) EXPECT_EQ(ComPortNumberFromName(c.name), c.number) << c.name;
}
