/*
 * Implements the tty device with POSIX and Linux calls. Open stores the descriptor, and every
 * other method checks it first, returning NotOpen while it is -1. MakeRaw and SetFraming each read
 * the current settings and write them back with their own changes; SetBaudRate goes through the
 * termios2 helpers because it needs the kernel's struct. Reads never wait, while writes and drains
 * loop against a steady-clock deadline. Modem-line and serial-driver calls report ENOTTY as
 * NotSupported.
 */
#ifdef __linux__
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "PlatformResult.h"
#include "Termios2.h"
#include "TtyDevice.h"

namespace vexo::platform {

namespace {

// Maps an errno from open or tcgetattr to a result category; EWOULDBLOCK counts as InUse, and any
// unlisted code counts as Failed.
EPlatformError OpenError(int err) {
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR: return EPlatformError::NoSuchDevice;
    case EACCES:
    case EPERM: return EPlatformError::NoPermission;
    case EBUSY:
    case EWOULDBLOCK: return EPlatformError::InUse;
    default: return EPlatformError::Failed;
    }
}

// Builds a failure for operation through SystemFailure, with the category Failed unless the caller
// names another.
TPlatformResult Errno(const char* operation, EPlatformError error = EPlatformError::Failed) {
    return TPlatformResult::SystemFailure(error, operation);
}

TPlatformResult NotOpen(const char* operation) {
    return TPlatformResult::Failure(EPlatformError::NotOpen, operation);
}

// Milliseconds until deadline, clamped to 0 once it has passed, so callers can test left <= 0 and
// pass the value to poll; duration_cast truncates, so 0.9 ms left reads as 0.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

// Closing first means a second Open never leaves the earlier descriptor open; the result of that
// Close is ignored.
TPlatformResult TTtyDevice::Open(const std::string& path) {
    Close();
    // O_NONBLOCK keeps open from waiting for carrier and makes read and write return at once;
    // O_NOCTTY keeps the port from becoming the controlling terminal; O_CLOEXEC keeps it out of
    // child processes.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Errno("open", OpenError(errno));
    // tcgetattr serves only to prove the file is a terminal; the settings it reads are discarded.
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        // errno is saved before close, which could overwrite it.
        const int err = errno;
        ::close(fd);
        // Not a terminal at all: no serial port, whatever the file is.
        return TPlatformResult::Failure(err == ENOTTY ? EPlatformError::Failed : OpenError(err), "open", err);
    }
    // The lock shows a holder that opened the port before us; TIOCEXCL keeps later users out.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close for the same reason.
        const int err = errno;
        ::close(fd);
        // A lock held through another descriptor means someone opened the port earlier, so this is
        // InUse whatever the errno.
        return TPlatformResult::Failure(EPlatformError::InUse, "lock", err);
    }
    ::ioctl(fd, TIOCEXCL);
    // The descriptor is kept only after every check passed; each failing path above closed it
    // itself.
    fFd = fd;
    return {};
}

// fFd becomes -1 even when close fails, so the same descriptor is never closed twice; errno is
// read every time but used only on failure.
TPlatformResult TTtyDevice::Close() {
    if (fFd < 0) return NotOpen("close");
    ::ioctl(fFd, TIOCNXCL);
    const bool ok = ::close(fFd) == 0;
    const int err = errno;
    fFd = -1;
    return ok ? TPlatformResult() : TPlatformResult::Failure(EPlatformError::Failed, "close", err);
}

TPlatformResult TTtyDevice::MakeRaw() {
    termios tio{};
    if (fFd < 0) return NotOpen("raw mode");
    if (::tcgetattr(fFd, &tio) != 0) return Errno("raw mode");
    ::cfmakeraw(&tio);
    // CLOCAL ignores carrier detect, so reads and writes do not depend on DCD; CREAD turns the
    // receiver on.
    tio.c_cflag |= CREAD | CLOCAL;
    // No hardware handshake, and no dropping of the modem lines when the last descriptor closes.
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | HUPCL);
    // Software flow control and input parity checking are turned off explicitly here as well.
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    // With VMIN 0 and VTIME 0 a read returns at once with whatever is queued, possibly nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fFd, TCSANOW, &tio) != 0) return Errno("raw mode");
    return {};
}

TPlatformResult TTtyDevice::SetBaudRate(std::uint32_t baud) {
    if (fFd < 0) return NotOpen("baud rate");
    // Zero is not a rate, so it is refused before the driver is called.
    if (baud == 0) return TPlatformResult::Failure(EPlatformError::BaudRate, "baud rate");
    if (!SetTtyBaudRate(fFd, baud)) return Errno("baud rate", EPlatformError::BaudRate);
    // A driver that cannot make the rate stores the one it made (or its fallback) instead.
    std::uint32_t stored = 0;
    if (!GetTtyBaudRate(fFd, stored)) return Errno("baud rate", EPlatformError::BaudRate);
    // Example: asking 115200 while the driver stores 117647 gives a difference of 2447, and 244700
    // <= 345600 passes; a stored 125000 gives 980000 > 345600 and fails. 64-bit arithmetic keeps
    // difference * 100 from overflowing for rates above about 42 million.
    const std::uint64_t difference = stored > baud ? stored - baud : baud - stored;
    if (difference * 100 > std::uint64_t{baud} * 3)
        return TPlatformResult::Failure(EPlatformError::BaudRate, "baud rate");
    return {};
}

TPlatformResult TTtyDevice::SetFraming(int dataBits, int parity, int stopBits) {
    // One refusal result, shared by every out-of-range argument.
    const TPlatformResult refused = TPlatformResult::Failure(EPlatformError::Settings, "framing");
    termios tio{};
    if (fFd < 0) return NotOpen("framing");
    // The device is read before the arguments are checked, so a closed or failing device is
    // reported ahead of a bad argument.
    if (::tcgetattr(fFd, &tio) != 0) return Errno("framing", EPlatformError::Settings);
    tcflag_t size;
    switch (dataBits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return refused;
    }
    tcflag_t parityBits;
    switch (parity) {
    case 0: parityBits = 0; break;
    case 1: parityBits = PARENB | PARODD; break;
    case 2: parityBits = PARENB; break;
    // CMSPAR makes the parity bit constant: with PARODD it is always 1 (mark), without it always 0
    // (space).
    case 3: parityBits = PARENB | PARODD | CMSPAR; break;
    case 4: parityBits = PARENB | CMSPAR; break;
    default: return refused;
    }
    if (stopBits != 1 && stopBits != 2) return refused;
    // The old size, parity and stop flags are all cleared first, so going from 7E2 to 8N1 leaves
    // no stale PARENB or CSTOPB.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    tio.c_cflag |= size | parityBits | (stopBits == 2 ? CSTOPB : 0);
    if (::tcsetattr(fFd, TCSANOW, &tio) != 0) return Errno("framing", EPlatformError::Settings);
    return {};
}

TPlatformResult TTtyDevice::InQueue(std::uint32_t& count, bool& hungUp) {
    count = 0;
    hungUp = false;
    if (fFd < 0) return NotOpen("queue status");
    // A zero-timeout poll only samples revents; it never waits.
    pollfd p{fFd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0) return Errno("queue status");
    // POLLERR and POLLNVAL are counted as a hang-up too.
    hungUp = (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    int n = 0;
    if (::ioctl(fFd, FIONREAD, &n) != 0)
        return Errno("queue status", hungUp ? EPlatformError::HungUp : EPlatformError::Failed);
    count = n > 0 ? static_cast<std::uint32_t>(n) : 0;
    return {};
}

std::uint32_t TTtyDevice::OutQueue() {
    int n = 0;
    // Returns 0 when closed, when TIOCOUTQ fails, or for a negative count, so WaitUntilSent treats
    // all of these as nothing left to send.
    if (fFd < 0 || ::ioctl(fFd, TIOCOUTQ, &n) != 0 || n < 0) return 0;
    return static_cast<std::uint32_t>(n);
}

TPlatformResult TTtyDevice::Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& got) {
    got = 0;
    if (fFd < 0) return NotOpen("read");
    // A zero count succeeds without touching the device.
    if (count == 0) return {};
    const ssize_t n = ::read(fFd, buffer, count);
    // EAGAIN (nothing queued on the non-blocking descriptor) and EINTR count as success with got
    // 0, as does a read that returns 0.
    if (n < 0) return (errno == EAGAIN || errno == EINTR) ? TPlatformResult() : Errno("read");
    got = static_cast<std::uint32_t>(n);
    return {};
}

TPlatformResult TTtyDevice::Write(const std::uint8_t* buffer, std::uint32_t count, int timeOutMs,
                                  std::uint32_t& written) {
    written = 0;
    if (fFd < 0) return NotOpen("write");
    // One deadline covers the whole call, however many partial writes it takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeOutMs);
    while (written < count) {
        const ssize_t put = ::write(fFd, buffer + written, count - written);
        // The driver may take only part of the buffer; the loop continues from where it stopped.
        if (put > 0) {
            written += static_cast<std::uint32_t>(put);
            continue;
        }
        // Only a would-block, an interruption or a zero-byte write reach the wait below.
        if (put < 0 && errno != EAGAIN && errno != EINTR) return Errno("write");
        const int left = MillisecondsLeft(deadline);
        // The deadline is checked only when the driver accepts nothing, so with timeOutMs 0 bytes
        // still go out while there is room, and TimedOut comes at the first full queue.
        if (left <= 0) return TPlatformResult::Failure(EPlatformError::TimedOut, "write");
        pollfd p{fFd, POLLOUT, 0};
        // An interrupted poll just retries the write; a poll that times out returns 0, and the
        // next pass finds the deadline passed.
        if (::poll(&p, 1, left) < 0 && errno != EINTR) return Errno("write");
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
            return TPlatformResult::Failure(EPlatformError::HungUp, "write");
    }
    return {};
}

// Both poll's error (-1) and its timeout (0) give false; a hang-up shows up in revents and so
// counts as readable. A negative timeOutMs waits without limit, as poll does.
bool TTtyDevice::WaitReadable(int timeOutMs) {
    if (fFd < 0) return false;
    pollfd p{fFd, POLLIN, 0};
    return ::poll(&p, 1, timeOutMs) > 0;
}

TPlatformResult TTtyDevice::WaitUntilSent(int timeOutMs) {
    if (fFd < 0) return NotOpen("drain");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeOutMs);
    // tcdrain would wait without bound on a line that does not move; the queue count does not.
    while (OutQueue() > 0) {
        if (MillisecondsLeft(deadline) <= 0)
            return TPlatformResult::Failure(EPlatformError::TimedOut, "drain");
        // Checks the queue every 2 ms; a driver that keeps no count makes OutQueue read 0 and ends
        // the wait at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {};
}

TPlatformResult TTtyDevice::Purge(bool receive, bool transmit) {
    if (fFd < 0) return NotOpen("purge");
    // Nothing was asked for, so the device is not touched.
    if (!receive && !transmit) return {};
    if (::tcflush(fFd, receive && transmit ? TCIOFLUSH : (transmit ? TCOFLUSH : TCIFLUSH)) != 0)
        return Errno("purge");
    return {};
}

// A device without modem lines (a pseudo-terminal) answers ENOTTY.
static TPlatformResult ModemLineFailure(const char* operation) {
    // errno must still hold the failed ioctl's code when this is called.
    return Errno(operation, errno == ENOTTY ? EPlatformError::NotSupported : EPlatformError::Failed);
}

TPlatformResult TTtyDevice::SetLine(ELine line, bool on) {
    const char* operation = line == Line_DTR ? "DTR" : "RTS";
    if (fFd < 0) return NotOpen(operation);
    int bits = line == Line_DTR ? TIOCM_DTR : TIOCM_RTS;
    // TIOCMBIS raises the lines named in bits and TIOCMBIC lowers them; other lines are left
    // alone.
    if (::ioctl(fFd, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) return ModemLineFailure(operation);
    return {};
}

TPlatformResult TTtyDevice::GetModemLines(TModemLines& lines) {
    // Cleared first, so every line reads false after any failure.
    lines = {};
    int bits = 0;
    if (fFd < 0) return NotOpen("modem status");
    if (::ioctl(fFd, TIOCMGET, &bits) != 0) return ModemLineFailure("modem status");
    // The RI field comes from TIOCM_RNG and DCD from TIOCM_CAR.
    lines.CTS = bits & TIOCM_CTS;
    lines.DSR = bits & TIOCM_DSR;
    lines.RI = bits & TIOCM_RNG;
    lines.DCD = bits & TIOCM_CAR;
    return {};
}

TPlatformResult TTtyDevice::SetLowLatency(bool on) {
    serial_struct serial{};
    if (fFd < 0) return NotOpen("low latency");
    // Read-modify-write, so only the low-latency flag changes; a device with no serial driver
    // (ENOTTY) gives NotSupported, but a refused write gives Failed.
    if (::ioctl(fFd, TIOCGSERIAL, &serial) != 0) return ModemLineFailure("low latency");
    if (on)
        serial.flags |= ASYNC_LOW_LATENCY;
    else
        serial.flags &= ~ASYNC_LOW_LATENCY;
    if (::ioctl(fFd, TIOCSSERIAL, &serial) != 0) return Errno("low latency");
    return {};
}

TPlatformResult TTtyDevice::GetSerialType(int& type) {
    serial_struct serial{};
    if (fFd < 0) return NotOpen("serial type");
    // A device with no serial driver gives NotSupported, as in SetLowLatency.
    if (::ioctl(fFd, TIOCGSERIAL, &serial) != 0) return ModemLineFailure("serial type");
    type = serial.type;
    return {};
}

} // namespace vexo::platform
#endif
