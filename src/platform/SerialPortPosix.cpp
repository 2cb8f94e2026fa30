#ifndef _WIN32
// A COM port on Linux: its tty device. Pseudo-terminals are ports too: they report no
// transmit queue and have no modem lines, and both are tolerated.
#include "SerialPort.h"
#include "TtyDevice.h"

namespace vexo::platform {

namespace {

// A write that the other side does not drain must not hold the link thread forever.
constexpr int WriteTimeOutMs = 1000;

class TPosixSerialPort final : public ISerialPort {
public:
    TPlatformResult Open(const std::string& device) override { return fTty.Open(device); }
    TPlatformResult Close() override { return fTty.Close(); }
    bool IsOpen() const override { return fTty.IsOpen(); }

    TPlatformResult ApplySettings(const TSerialLineSettings& settings) override {
        const TPlatformResult raw = fTty.MakeRaw();
        // termios knows no one and a half stop bits; two is the nearest.
        const int stopBits = settings.StopBits == 0 ? 1 : (settings.StopBits <= 2 ? 2 : 0);
        const TPlatformResult framing = fTty.SetFraming(settings.ByteSize, settings.Parity, stopBits);
        const TPlatformResult baud = settings.BaudRate > 0
                                         ? fTty.SetBaudRate(static_cast<std::uint32_t>(settings.BaudRate))
                                         : TPlatformResult::Failure(EPlatformError::BaudRate, "baud rate");
        // The lines are set whatever else failed; a pseudo-terminal has none.
        fTty.SetRTS(true);
        fTty.SetDTR(false);
        // A refused rate weighs most: the port cannot talk at all.
        if (!baud) return baud;
        if (!raw) return raw;
        return framing;
    }

    TPlatformResult GetQueueStatus(TSerialQueueStatus& status) override {
        status = {};
        bool hungUp = false;
        const TPlatformResult counted = fTty.InQueue(status.InQueue, hungUp);
        if (hungUp) status.Errors |= SERIAL_ERR_HANGUP;
        // A port whose other side hung up may refuse the count; the hang-up is the news.
        if (!counted && !hungUp) return counted;
        status.OutQueue = fTty.OutQueue();
        return {};
    }

    TPlatformResult Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& got) override {
        return fTty.Read(buffer, count, got);
    }

    TPlatformResult Write(const std::uint8_t* buffer, std::uint32_t count, std::uint32_t& written) override {
        return fTty.Write(buffer, count, WriteTimeOutMs, written);
    }

    TPlatformResult WaitUntilSent(int timeOutMs) override { return fTty.WaitUntilSent(timeOutMs); }

    TPlatformResult Purge(std::uint32_t flags) override {
        return fTty.Purge(flags & (SERIAL_PURGE_RXABORT | SERIAL_PURGE_RXCLEAR),
                          flags & (SERIAL_PURGE_TXABORT | SERIAL_PURGE_TXCLEAR));
    }

    TPlatformResult SetDTR(bool on) override { return fTty.SetDTR(on); }
    TPlatformResult SetRTS(bool on) override { return fTty.SetRTS(on); }

    TPlatformResult GetModemStatus(std::uint32_t& status) override {
        status = 0;
        TTtyDevice::TModemLines lines;
        const TPlatformResult result = fTty.GetModemLines(lines);
        if (!result) return result;
        if (lines.CTS) status |= SERIAL_MS_CTS_ON;
        if (lines.DSR) status |= SERIAL_MS_DSR_ON;
        if (lines.RI) status |= SERIAL_MS_RING_ON;
        if (lines.DCD) status |= SERIAL_MS_RLSD_ON;
        return {};
    }

    bool CanWaitForInput() const override { return true; }
    ELinkWait WaitForInput(TLinkWaiter& waiter, int timeOutMs) override {
        return waiter.WaitDescriptor(fTty.Fd(), timeOutMs);
    }

private:
    TTtyDevice fTty;
};

} // namespace

std::unique_ptr<ISerialPort> CreateSystemSerialPort() {
    return std::make_unique<TPosixSerialPort>();
}

} // namespace vexo::platform
#endif
