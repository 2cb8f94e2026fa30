#pragma once
// A serial port as the link's COM backend sees it, and the OS's port naming.
// The system implementation is one file per OS; tests and the in-process
// simulator plug in their own through TSerialPortFactory.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LinkWaiter.h"
#include "PlatformResult.h"

namespace vexo::platform {

// Purge flags, numbered as the Windows purge call takes them.
constexpr std::uint32_t SERIAL_PURGE_TXABORT = 0x0001;
constexpr std::uint32_t SERIAL_PURGE_RXABORT = 0x0002;
constexpr std::uint32_t SERIAL_PURGE_TXCLEAR = 0x0004;
constexpr std::uint32_t SERIAL_PURGE_RXCLEAR = 0x0008;

// Modem status bits, as the Windows modem status call reports them.
constexpr std::uint32_t SERIAL_MS_CTS_ON = 0x0010;
constexpr std::uint32_t SERIAL_MS_DSR_ON = 0x0020;
constexpr std::uint32_t SERIAL_MS_RING_ON = 0x0040;
constexpr std::uint32_t SERIAL_MS_RLSD_ON = 0x0080;

// Error flag of a port whose other end has gone away (hang-up); the Windows
// flags (overrun, parity, frame, break) keep their own values below it.
constexpr std::uint32_t SERIAL_ERR_HANGUP = 0x8000;

struct TSerialLineSettings {
    std::int32_t BaudRate = 9600;
    std::int32_t ByteSize = 8;
    std::uint8_t Parity = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t StopBits = 0; // 0 one, 1 one and a half, 2 two
};

struct TSerialQueueStatus {
    std::uint32_t Errors = 0; // error flags since the last query (the query clears them)
    std::uint32_t InQueue = 0;
    std::uint32_t OutQueue = 0;
};

// Every call that can fail says how, with what the system said (PlatformResult.h).
class ISerialPort {
public:
    virtual ~ISerialPort() = default;
    // Opens the device for reading and writing, exclusively. Fails NoSuchDevice, InUse,
    // NoPermission, or with the system's own error.
    virtual TPlatformResult Open(const std::string& device) = 0;
    virtual TPlatformResult Close() = 0;
    virtual bool IsOpen() const = 0;
    // Raw bytes, the given line settings, RTS on, no flow control, DTR off. Fails BaudRate when
    // the rate was refused, Settings when another setting was.
    virtual TPlatformResult ApplySettings(const TSerialLineSettings& settings) = 0;
    virtual TPlatformResult GetQueueStatus(TSerialQueueStatus& status) = 0;
    // Reads at most count bytes of what is queued; never waits for more.
    virtual TPlatformResult Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& got) = 0;
    // Writes count bytes; written says how many went out, also when the write failed.
    virtual TPlatformResult Write(const std::uint8_t* buffer, std::uint32_t count,
                                  std::uint32_t& written) = 0;
    // Waits at most timeOutMs until what was written has left the driver (TimedOut when it has
    // not). Ports without a transmit queue of their own have nothing to wait for.
    virtual TPlatformResult WaitUntilSent(int timeOutMs) { return (void)timeOutMs, TPlatformResult(); }
    virtual TPlatformResult Purge(std::uint32_t flags) = 0;
    // NotSupported where the device has no such line.
    virtual TPlatformResult SetDTR(bool on) = 0;
    virtual TPlatformResult SetRTS(bool on) = 0;
    // SERIAL_MS_* bits (0 on failure); NotSupported where the device has no modem lines.
    virtual TPlatformResult GetModemStatus(std::uint32_t& status) = 0;
    // True when WaitForInput ends as soon as input arrives; a port that cannot tell only
    // sleeps there, and its user must keep polling it.
    virtual bool CanWaitForInput() const { return false; }
    // Waits at most timeOutMs until input is queued (or the device reports trouble), or
    // until the waiter is woken from another thread.
    virtual ELinkWait WaitForInput(TLinkWaiter& waiter, int timeOutMs) { return waiter.Sleep(timeOutMs); }
};

// Passes every call on to another port: the base of a port that changes one or two things
// (the device it opens, what it counts) and leaves the rest to a real one.
class TForwardingSerialPort : public ISerialPort {
public:
    explicit TForwardingSerialPort(std::unique_ptr<ISerialPort> inner) : fInner(std::move(inner)) {}
    TPlatformResult Open(const std::string& device) override { return fInner->Open(device); }
    TPlatformResult Close() override { return fInner->Close(); }
    bool IsOpen() const override { return fInner->IsOpen(); }
    TPlatformResult ApplySettings(const TSerialLineSettings& s) override { return fInner->ApplySettings(s); }
    TPlatformResult GetQueueStatus(TSerialQueueStatus& s) override { return fInner->GetQueueStatus(s); }
    TPlatformResult Read(std::uint8_t* b, std::uint32_t n, std::uint32_t& got) override {
        return fInner->Read(b, n, got);
    }
    TPlatformResult Write(const std::uint8_t* b, std::uint32_t n, std::uint32_t& written) override {
        return fInner->Write(b, n, written);
    }
    TPlatformResult WaitUntilSent(int ms) override { return fInner->WaitUntilSent(ms); }
    TPlatformResult Purge(std::uint32_t flags) override { return fInner->Purge(flags); }
    TPlatformResult SetDTR(bool on) override { return fInner->SetDTR(on); }
    TPlatformResult SetRTS(bool on) override { return fInner->SetRTS(on); }
    TPlatformResult GetModemStatus(std::uint32_t& s) override { return fInner->GetModemStatus(s); }
    bool CanWaitForInput() const override { return fInner->CanWaitForInput(); }
    ELinkWait WaitForInput(TLinkWaiter& waiter, int ms) override { return fInner->WaitForInput(waiter, ms); }

protected:
    std::unique_ptr<ISerialPort> fInner;
};

using TSerialPortFactory = std::function<std::unique_ptr<ISerialPort>()>;

// The OS's own serial port.
std::unique_ptr<ISerialPort> CreateSystemSerialPort();
// A system port that opens device whatever name the link asks for: for a caller that knows the
// device while the window names a port of its own list. Everything else, waiting included, is the
// system port's.
std::unique_ptr<ISerialPort> CreateSystemSerialPortAt(std::string device);

// How a port picked from the COM port list is opened: on Windows it is "COM" and its number
// (ComPortDevicePath(number)); elsewhere it is its device (ComPortDevicePath(name)).
#ifdef _WIN32
constexpr bool ComPortsByNumber = true;
#else
constexpr bool ComPortsByNumber = false;
#endif
// The device of a port by its name ("ttyUSB0" -> "/dev/ttyUSB0", under the programs' device
// root); empty for a name that is no device's.
std::string ComPortDevicePath(const std::string& name);

// COM port N: the device to open ("\\.\COMN" on Windows, "/dev/rfcommN" elsewhere)
// and the name the user sees ("COMN", "rfcommN").
std::string ComPortDevicePath(std::int32_t number);
std::string ComPortDisplayName(std::int32_t number);
// The number that follows a port name's letters ("COM7" -> 7, "rfcomm0" -> 0); -1 when none.
std::int32_t ComPortNumberFromName(const std::string& name);

} // namespace vexo::platform
