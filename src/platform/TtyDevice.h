#pragma once
// An open tty device node (POSIX): what both serial backends need of one, the COM ports and
// the FTDI readers behind the kernel's driver. Every call fails harmlessly while none is open.
#include <cstdint>
#include <string>

#include "PlatformResult.h"

namespace vexo::platform {

class TTtyDevice {
public:
    TTtyDevice() = default;
    ~TTtyDevice() { Close(); }
    TTtyDevice(const TTtyDevice&) = delete;
    TTtyDevice& operator=(const TTtyDevice&) = delete;

    // Opens path for reading and writing, non-blocking, as nobody else's controlling terminal,
    // exclusively. Fails NoSuchDevice, InUse, NoPermission, or Failed (a file that is no tty).
    TPlatformResult Open(const std::string& path);
    TPlatformResult Close();
    bool IsOpen() const { return fFd >= 0; }
    // The descriptor, for waiting on it; -1 while closed.
    int Fd() const { return fFd; }

    // Raw bytes: no echo, no translation, receiver on, modem status lines and flow control off,
    // reads that return at once.
    TPlatformResult MakeRaw();
    // Any rate the driver takes. BaudRate when it refuses it, or stores a rate more than 3 % off
    // (a serial line's tolerance).
    TPlatformResult SetBaudRate(std::uint32_t baud);
    // dataBits 5 to 8; parity 0 none, 1 odd, 2 even, 3 mark, 4 space; stopBits 1 or 2.
    // Settings for any other value.
    TPlatformResult SetFraming(int dataBits, int parity, int stopBits);

    // Bytes waiting to be read, and whether the other side has hung up (a hung-up device may
    // also refuse the count).
    TPlatformResult InQueue(std::uint32_t& count, bool& hungUp);
    // Bytes not yet sent; 0 where the driver keeps no count (pseudo-terminals).
    std::uint32_t OutQueue();
    // At most count bytes of what is there; never waits (got 0 for nothing).
    TPlatformResult Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& got);
    // Writes count bytes, waiting at most timeOutMs while the driver's queue is full (TimedOut
    // after it); written says how many left, failure or not.
    TPlatformResult Write(const std::uint8_t* buffer, std::uint32_t count, int timeOutMs,
                          std::uint32_t& written);
    // Waits at most timeOutMs for something to read (or the other side's hang-up); false when
    // nothing came.
    bool WaitReadable(int timeOutMs);
    // Waits at most timeOutMs until the transmit queue is empty; TimedOut when it did not empty.
    TPlatformResult WaitUntilSent(int timeOutMs);
    TPlatformResult Purge(bool receive, bool transmit);

    // DTR / RTS; NotSupported where the device has no such line (pseudo-terminals).
    TPlatformResult SetDTR(bool on) { return SetLine(Line_DTR, on); }
    TPlatformResult SetRTS(bool on) { return SetLine(Line_RTS, on); }
    // The modem status lines.
    struct TModemLines {
        bool CTS = false, DSR = false, RI = false, DCD = false;
    };
    TPlatformResult GetModemLines(TModemLines& lines);

    // The low-latency flag of the serial driver (TIOCSSERIAL, no privilege needed).
    TPlatformResult SetLowLatency(bool on);
    // The serial driver's port type (TIOCGSERIAL); NotSupported when the device has none.
    TPlatformResult GetSerialType(int& type);

private:
    enum ELine { Line_DTR, Line_RTS };
    TPlatformResult SetLine(ELine line, bool on);

    int fFd = -1;
};

} // namespace vexo::platform
