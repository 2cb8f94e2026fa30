/*
 * Creates and drives the master side of a pseudo-terminal on POSIX. Open makes a raw, non-blocking
 * master and records the slave's path. Read and WaitReadable wait with poll for bytes from the
 * slave, and Write pushes a whole buffer through, waiting while the master cannot take more. Every
 * call fails once Close has set the descriptor to -1, and on Windows every method fails or does
 * nothing.
 */
#include "PseudoTerminal.h"

#ifndef _WIN32
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace vexo::platform {

bool TPseudoTerminal::Open() {
    // Reopening drops any earlier pair first, so a second Open never leaks the old master.
    Close();
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    char name[PATH_MAX];
    // The slave can be opened only after grantpt and unlockpt succeed; its path comes from
    // ptsname_r into a PATH_MAX buffer.
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
        ::close(fd);
        return false;
    }
    // The slave's line discipline would otherwise echo and translate what passes.
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    fMaster = fd;
    fSlavePath = name;
    return true;
}

void TPseudoTerminal::Close() {
    if (fMaster >= 0) ::close(fMaster);
    fMaster = -1;
    fSlavePath.clear();
}

std::int32_t TPseudoTerminal::Read(std::uint8_t* buffer, std::uint32_t count, int timeOutMs) {
    if (fMaster < 0) return -1;
    pollfd p{fMaster, POLLIN, 0};
    // A timeout or a poll failure reads as zero bytes, not as failure.
    if (::poll(&p, 1, timeOutMs) <= 0) return 0;
    const ssize_t got = ::read(fMaster, buffer, count);
    // EIO, which the master reports while no slave holds the device open, counts as nothing to
    // read, as EAGAIN and EINTR do.
    if (got < 0) return (errno == EAGAIN || errno == EINTR || errno == EIO) ? 0 : -1;
    return static_cast<std::int32_t>(got);
}

bool TPseudoTerminal::WaitReadable(std::int64_t timeOutUs) {
    if (fMaster < 0) return false;
    pollfd p{fMaster, POLLIN, 0};
    // Splits microseconds into seconds and nanoseconds: 1'500'000 us becomes 1 s and 500'000'000
    // ns.
    const timespec t{static_cast<time_t>(timeOutUs / 1'000'000),
                     static_cast<long>(timeOutUs % 1'000'000) * 1000};
    return ::ppoll(&p, 1, &t, nullptr) > 0;
}

std::int32_t TPseudoTerminal::Write(const std::uint8_t* buffer, std::uint32_t count) {
    if (fMaster < 0) return -1;
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(fMaster, buffer + done, count - done);
        if (put > 0) {
            done += static_cast<std::uint32_t>(put);
            continue;
        }
        // A zero-byte write or a temporary error waits up to one second for room; any other error,
        // or a second with no room, ends the loop and returns the partial count.
        if (put < 0 && errno != EAGAIN && errno != EINTR) break;
        pollfd p{fMaster, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0) break;
    }
    return static_cast<std::int32_t>(done);
}

} // namespace vexo::platform

#else

namespace vexo::platform {

bool TPseudoTerminal::Open() {
    return false;
}
void TPseudoTerminal::Close() {}
std::int32_t TPseudoTerminal::Read(std::uint8_t*, std::uint32_t, int) {
    return -1;
}
bool TPseudoTerminal::WaitReadable(std::int64_t) {
    return false;
}
std::int32_t TPseudoTerminal::Write(const std::uint8_t*, std::uint32_t) {
    return -1;
}

} // namespace vexo::platform

#endif
