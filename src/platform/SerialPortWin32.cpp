#ifdef _WIN32
// Win32 communications port: exclusive CreateFile, device control block, ClearCommError.
// The handle is overlapped so that the link thread can wait for the comm event (a byte
// received) together with its wake-up; reads and writes still finish before they return.
#include <algorithm>
#include <atomic>

#include "LinkWaiter.h"
#include "SerialPort.h"
#include "Win32Text.h"

namespace vexo::platform {

namespace {

// Windows reaches COM10 and above only through the device namespace ("\\.\COM10"); the
// namespace serves every other port name as well. A path is taken as given.
std::wstring DeviceNamespacePath(const std::string& device) {
    if (device.find_first_of("\\/:") != std::string::npos) return vexo::platform::win32::Widen(device);
    return L"\\\\.\\" + vexo::platform::win32::Widen(device);
}

TPlatformResult LastError(const char* operation, EPlatformError error = EPlatformError::Failed) {
    return TPlatformResult::SystemFailure(error, operation);
}

TPlatformResult NotOpen(const char* operation) {
    return TPlatformResult::Failure(EPlatformError::NotOpen, operation);
}

EPlatformError OpenError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return EPlatformError::NoSuchDevice;
    // Windows says "access denied" for a port another program holds.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EPlatformError::InUse;
    default: return EPlatformError::Failed;
    }
}

// A manual-reset event for one overlapped operation at a time.
struct TOverlapped {
    OVERLAPPED Ov{};
    TOverlapped() { Ov.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~TOverlapped() {
        if (Ov.hEvent) ::CloseHandle(Ov.hEvent);
    }
    TOverlapped(const TOverlapped&) = delete;
    TOverlapped& operator=(const TOverlapped&) = delete;
    OVERLAPPED* Start() {
        HANDLE event = Ov.hEvent;
        Ov = OVERLAPPED{};
        Ov.hEvent = event;
        ::ResetEvent(event);
        return &Ov;
    }
};

class TWin32SerialPort final : public ISerialPort {
public:
    ~TWin32SerialPort() override { Close(); }

    TPlatformResult Open(const std::string& device) override {
        Close();
        HANDLE h = ::CreateFileW(DeviceNamespacePath(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            return TPlatformResult::Failure(OpenError(error), "open", static_cast<int>(error));
        }
        fHandle = h;
        // Reads return at once with what is queued; writes wait until done. The port keeps
        // whatever its last user set otherwise, and a read would wait for every byte asked.
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        ::SetCommTimeouts(fHandle, &timeouts);
        // The comm event the link thread waits for; a port that refuses it is polled instead.
        fEventsOn = fWait.Ov.hEvent && ::SetCommMask(fHandle, EV_RXCHAR) != 0;
        return {};
    }

    TPlatformResult Close() override {
        if (fHandle == INVALID_HANDLE_VALUE) return NotOpen("close");
        EndWait();
        fEventsOn = false;
        const bool ok = ::CloseHandle(fHandle) != 0;
        const TPlatformResult result = ok ? TPlatformResult() : LastError("close");
        fHandle = INVALID_HANDLE_VALUE;
        return result;
    }

    bool IsOpen() const override { return fHandle != INVALID_HANDLE_VALUE; }

    TPlatformResult ApplySettings(const TSerialLineSettings& settings) override {
        if (fHandle == INVALID_HANDLE_VALUE) return NotOpen("settings");
        DCB dcb{};
        dcb.DCBlength = sizeof(dcb);
        ::GetCommState(fHandle, &dcb);
        dcb.BaudRate = static_cast<DWORD>(settings.BaudRate);
        dcb.ByteSize = static_cast<BYTE>(settings.ByteSize);
        dcb.Parity = settings.Parity;
        dcb.StopBits = settings.StopBits;
        // Binary off as in the flag word 0x1000: RTS control enable, every other flag clear.
        dcb.fBinary = 0;
        dcb.fParity = 0;
        dcb.fOutxCtsFlow = 0;
        dcb.fOutxDsrFlow = 0;
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
        dcb.fDsrSensitivity = 0;
        dcb.fTXContinueOnXoff = 0;
        dcb.fOutX = 0;
        dcb.fInX = 0;
        dcb.fErrorChar = 0;
        dcb.fNull = 0;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        dcb.fAbortOnError = 0;
        const TPlatformResult applied = ::SetCommState(fHandle, &dcb)
                                            ? TPlatformResult()
                                            : LastError("settings", EPlatformError::Settings);
        // Some drivers take any rate and keep their old one: what they hold tells.
        DCB held{};
        held.DCBlength = sizeof(held);
        if (!::GetCommState(fHandle, &held)) return LastError("baud rate", EPlatformError::BaudRate);
        if (held.BaudRate != dcb.BaudRate)
            return TPlatformResult::Failure(EPlatformError::BaudRate, "baud rate");
        return applied;
    }

    TPlatformResult GetQueueStatus(TSerialQueueStatus& status) override {
        status = {};
        if (fHandle == INVALID_HANDLE_VALUE) return NotOpen("queue status");
        DWORD errors = 0;
        COMSTAT stat{};
        if (!::ClearCommError(fHandle, &errors, &stat)) return LastError("queue status");
        status.Errors = errors;
        status.InQueue = stat.cbInQue;
        status.OutQueue = stat.cbOutQue;
        return {};
    }

    // Takes only what is queued: an overlapped read may wait for more whatever the time-outs
    // say (Wine's does), and one that is somehow still going after a second is called off.
    TPlatformResult Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& got) override {
        got = 0;
        if (fHandle == INVALID_HANDLE_VALUE) return NotOpen("read");
        DWORD errors = 0;
        COMSTAT stat{};
        if (!::ClearCommError(fHandle, &errors, &stat)) return LastError("read");
        const DWORD take = std::min<DWORD>(count, stat.cbInQue);
        if (take == 0) return {};
        DWORD done = 0;
        if (!::ReadFile(fHandle, buffer, take, &done, fRead.Start())) {
            if (::GetLastError() != ERROR_IO_PENDING) return LastError("read");
            if (::WaitForSingleObject(fRead.Ov.hEvent, 1000) != WAIT_OBJECT_0)
                ::CancelIoEx(fHandle, &fRead.Ov);
            if (!::GetOverlappedResult(fHandle, &fRead.Ov, &done, TRUE) && done == 0)
                return LastError("read");
        }
        got = done;
        return {};
    }

    // Waits until the driver has taken every byte, as a blocking write does.
    TPlatformResult Write(const std::uint8_t* buffer, std::uint32_t count, std::uint32_t& written) override {
        written = 0;
        if (fHandle == INVALID_HANDLE_VALUE) return NotOpen("write");
        DWORD put = 0;
        const bool ok = Finish(fWrite, ::WriteFile(fHandle, buffer, count, &put, fWrite.Start()), put);
        const TPlatformResult result = ok ? TPlatformResult() : LastError("write");
        written = put;
        return result;
    }

    bool CanWaitForInput() const override { return fEventsOn; }

    // One WaitCommEvent stays outstanding from wait to wait until it completes: issuing a new
    // one each time could miss the byte that arrived in between. A driver whose wait fails
    // (Wine's on a pseudo-terminal: it reads modem lines a pty lacks) leaves the port to the
    // link's polling cycle from then on.
    ELinkWait WaitForInput(TLinkWaiter& waiter, int timeOutMs) override {
        if (fHandle == INVALID_HANDLE_VALUE || !fEventsOn) return waiter.Sleep(timeOutMs);
        if (!fWaitPending) {
            DWORD mask = 0;
            if (::WaitCommEvent(fHandle, &mask, fWait.Start())) return ELinkWait::Input;
            if (::GetLastError() != ERROR_IO_PENDING) {
                fEventsOn = false;
                return ELinkWait::Input;
            }
            fWaitPending = true;
        }
        // Bytes that came before the wait was issued raise no event of their own.
        DWORD errors = 0;
        COMSTAT stat{};
        if (::ClearCommError(fHandle, &errors, &stat) && stat.cbInQue > 0) return ELinkWait::Input;
        const ELinkWait woke = waiter.WaitHandle(fWait.Ov.hEvent, timeOutMs);
        if (woke == ELinkWait::Input) {
            DWORD mask = 0;
            if (!::GetOverlappedResult(fHandle, &fWait.Ov, &mask, FALSE)) fEventsOn = false;
            fWaitPending = false;
        }
        return woke;
    }

    TPlatformResult WaitUntilSent(int timeOutMs) override {
        if (fHandle == INVALID_HANDLE_VALUE) return NotOpen("drain");
        const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeOutMs);
        for (;;) {
            DWORD errors = 0;
            COMSTAT stat{};
            if (!::ClearCommError(fHandle, &errors, &stat)) return LastError("drain");
            if (stat.cbOutQue == 0) return {};
            if (::GetTickCount64() >= deadline)
                return TPlatformResult::Failure(EPlatformError::TimedOut, "drain");
            ::Sleep(2);
        }
    }

    TPlatformResult Purge(std::uint32_t flags) override {
        if (fHandle == INVALID_HANDLE_VALUE) return NotOpen("purge");
        return ::PurgeComm(fHandle, flags) ? TPlatformResult() : LastError("purge");
    }

    TPlatformResult SetDTR(bool on) override { return Escape(on ? SETDTR : CLRDTR, "DTR"); }
    TPlatformResult SetRTS(bool on) override { return Escape(on ? SETRTS : CLRRTS, "RTS"); }

    TPlatformResult GetModemStatus(std::uint32_t& status) override {
        status = 0;
        DWORD bits = 0;
        if (fHandle == INVALID_HANDLE_VALUE) return NotOpen("modem status");
        if (!::GetCommModemStatus(fHandle, &bits)) return LastError("modem status");
        status = bits;
        return {};
    }

private:
    TPlatformResult Escape(DWORD function, const char* operation) {
        if (fHandle == INVALID_HANDLE_VALUE) return NotOpen(operation);
        return ::EscapeCommFunction(fHandle, function) ? TPlatformResult() : LastError(operation);
    }
    // Completes a read or write; done counts what it moved.
    bool Finish(TOverlapped& io, BOOL started, DWORD& done) {
        if (started) return true;
        if (::GetLastError() != ERROR_IO_PENDING) return false;
        return ::GetOverlappedResult(fHandle, &io.Ov, &done, TRUE) != 0;
    }
    // An outstanding comm-event wait must end before its OVERLAPPED or the handle goes.
    void EndWait() {
        if (!fWaitPending) return;
        ::CancelIoEx(fHandle, &fWait.Ov);
        DWORD mask = 0;
        ::GetOverlappedResult(fHandle, &fWait.Ov, &mask, TRUE);
        fWaitPending = false;
    }

    HANDLE fHandle = INVALID_HANDLE_VALUE;
    TOverlapped fRead, fWrite, fWait;
    bool fWaitPending = false;
    std::atomic<bool> fEventsOn{false}; // the link thread asks while another opens or closes
};

} // namespace

std::unique_ptr<ISerialPort> CreateSystemSerialPort() {
    return std::make_unique<TWin32SerialPort>();
}

} // namespace vexo::platform
#endif
