/*
 * File and folder operations over std::filesystem and the native APIs, taking paths as UTF-8
 * strings converted by PathFromText and TextFromPath. ReadFileBytes reads a whole file into
 * memory. ReplaceFileWhole follows symlinks to the real target, writes a temporary beside it,
 * flushes it to disk and moves it over the target, so readers see either the old content or the
 * new. The open tests open and close at once and say nothing of later; on POSIX exclusivity is
 * judged by an flock lock, and the attribute setters do nothing.
 */
#include "FileSystem.h"
#include "PlatformResult.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <algorithm>

#include "Win32Text.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace vexo::platform {

namespace {

#ifndef _WIN32
// "what: the system's text (system error N)", as every failure of this layer reads.
std::string ErrnoText(const char* what) {
    return TPlatformResult::SystemFailure(EPlatformError::Failed, what).Describe();
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& data) {
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped, and a call
    // interrupted by a signal is simply retried.
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}
#endif

} // namespace

fs::path PathFromText(const std::string& path) {
    // The bytes are taken as UTF-8 as they stand, so on Windows a non-ASCII name is not read in
    // the narrow code page.
    return fs::path(std::u8string(path.begin(), path.end()));
}

std::string TextFromPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string FolderOf(const std::string& path) {
    return TextFromPath(PathFromText(path).parent_path());
}

std::string NameOf(const std::string& path) {
    return TextFromPath(PathFromText(path).filename());
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(PathFromText(path), ec);
}

bool DirectoryExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(PathFromText(path), ec);
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(PathFromText(path), ec);
    // On failure the path comes back unchanged rather than empty.
    if (ec) return path;
    // lexically_normal works on the text only, e.g. "/a/b/../c" becomes "/a/c" without touching
    // the disk.
    return TextFromPath(abs.lexically_normal());
}

bool IsRelativePath(const std::string& path) {
    return PathFromText(path).is_relative();
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& data, std::string& error) {
    data.clear();
    const fs::path file = PathFromText(path);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = TPlatformResult::SystemFailure(EPlatformError::Failed, "cannot open for reading").Describe();
        return false;
    }
    // One read of the size the file has now (a tracking file of years runs to a hundred
    // megabytes and more); a file that grew meanwhile, or one that tells no size (a pipe, a
    // file under /proc), is read on in blocks until its end.
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    // A size that cannot be read starts from an empty buffer, and the loop below grows it.
    data.resize(ec ? 0 : static_cast<std::size_t>(size));
    std::size_t done = 0;
    for (;;) {
        // Buffer full: peek tells whether the file really ended; if not, it grows by 64 KiB. E.g.
        // a /proc file reporting size 0: peek sees a byte, the buffer grows to 65536, the read
        // gets 900 bytes and stops, and data is trimmed to 900.
        if (done == data.size()) {
            if (in.peek() == std::ifstream::traits_type::eof()) break;
            data.resize(done + 65536);
        }
        in.read(reinterpret_cast<char*>(data.data() + done),
                static_cast<std::streamsize>(data.size() - done));
        done += static_cast<std::size_t>(in.gcount());
        // A short read sets eofbit and failbit and ends the loop; its bytes were already counted
        // through gcount.
        if (!in) break;
    }
    data.resize(done);
    // Only badbit is an error; the eof and fail bits of the last short read are the normal end.
    if (in.bad()) {
        error = TPlatformResult::SystemFailure(EPlatformError::Failed, "read error").Describe();
        data.clear();
        return false;
    }
    return true;
}

bool ReplaceFileWhole(const std::string& path, const std::vector<std::uint8_t>& data, std::string& error) {
    // Replace what a link points to, not the link itself, also when that does not exist yet
    // (as writing through the link would create it); a chain of links ends somewhere.
    fs::path target = PathFromText(path);
    std::error_code ec;
    // Each link is resolved against the folder that holds it unless absolute, and 40 hops end the
    // walk, so a cycle of links fails instead of looping.
    for (int hops = 0; fs::is_symlink(target, ec); ++hops) {
        fs::path next = fs::read_symlink(target, ec);
        if (ec || hops == 40) {
            error = "cannot follow the link";
            return false;
        }
        target = (next.is_absolute() ? next : target.parent_path() / next).lexically_normal();
    }
    fs::path folder = target.parent_path();
    // A bare file name has an empty parent; "." puts the temporary and the folder sync in the
    // working directory.
    if (folder.empty()) folder = ".";
#ifdef _WIN32
    // A new temporary beside the target, so that the move stays on one volume.
    HANDLE file = INVALID_HANDLE_VALUE;
    fs::path temp;
    // Names like .name.PID-N.tmp are tried up to 100 times; CREATE_NEW fails on an existing name,
    // so a leftover temporary only moves on to the next number, while any other error stops at
    // once.
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp =
            folder / (L"." + target.filename().wstring() + L"." + std::to_wstring(::GetCurrentProcessId()) +
                      L"-" + std::to_wstring(attempt) + L".tmp");
        file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = TPlatformResult::SystemFailure(EPlatformError::Failed, "cannot create a temporary file")
                    .Describe();
        return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < data.size();) {
        // WriteFile takes a DWORD count, so the data goes in chunks of at most 1 GiB; a write of
        // zero bytes counts as failure rather than looping.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
        DWORD written = 0;
        ok = ::WriteFile(file, data.data() + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    if (ok) ok = ::FlushFileBuffers(file) != 0;
    if (!ok) error = TPlatformResult::SystemFailure(EPlatformError::Failed, "write error").Describe();
    ::CloseHandle(file);
    if (ok &&
        !::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = TPlatformResult::SystemFailure(EPlatformError::Failed, "cannot replace the file").Describe();
        ok = false;
    }
    // After a successful move the temporary no longer exists under its name, so only failures
    // leave one to delete.
    if (!ok) ::DeleteFileW(temp.c_str());
    return ok;
#else
    // Another program's lock on the file means it is in use, as the open tests here take it
    // and as Windows refuses to replace a file held open without sharing. Held to the end.
    int held = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) != 0) {
        ::close(held);
        error = "the file is in use by another program";
        return false;
    }
    // Closes the held descriptor on every return below, so the lock lasts until the rename is
    // done.
    struct TCloseHeld {
        int fd;
        ~TCloseHeld() {
            if (fd >= 0) ::close(fd);
        }
    } closeHeld{held};
    // mkstemp replaces the trailing XXXXXX with unique characters and needs a writable,
    // null-terminated buffer, hence the copy.
    std::string pattern = TextFromPath(folder / ("." + TextFromPath(target.filename()) + ".XXXXXX"));
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = ErrnoText("cannot create a temporary file");
        return false;
    }
    // The new file keeps the old one's permissions; a new file gets the usual ones.
    struct stat old {};
    mode_t mode;
    if (::stat(target.c_str(), &old) == 0) {
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
        mode = old.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is set and restored at once; umask 022
        // gives 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = true;
    // mkstemp creates the file with mode 0600, so the wanted mode must be set explicitly.
    if (::fchmod(fd, mode) != 0) {
        error = ErrnoText("cannot set permissions");
        ok = false;
    }
    if (ok && !WriteAll(fd, data)) {
        error = ErrnoText("write error");
        ok = false;
    }
    // The data must be on disk before the name points to it, or a crash could leave the target
    // empty.
    if (ok && ::fsync(fd) != 0) {
        error = ErrnoText("write error");
        ok = false;
    }
    // close runs even after an earlier failure, and can itself report a delayed write error.
    if (::close(fd) != 0 && ok) {
        error = ErrnoText("write error");
        ok = false;
    }
    // The temporary is in the target's folder, so rename replaces the target in one step.
    if (ok && ::rename(name.data(), target.c_str()) != 0) {
        error = ErrnoText("cannot replace the file");
        ok = false;
    }
    if (!ok) {
        ::unlink(name.data());
        return false;
    }
    // Syncing the folder makes the rename itself durable; a failure here is ignored, the new
    // content being in place already.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
#endif
}

#ifdef _WIN32
namespace {
bool TryOpen(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
    HANDLE h = CreateFileW(PathFromText(path).c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}
} // namespace

bool CanOpenForReading(const std::string& path) {
    // The read test lets others read and write; the read-write test refuses others' write access,
    // so it fails while another handle has the file open for writing.
    return TryOpen(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
}
bool CanOpenForReadWrite(const std::string& path) {
    return TryOpen(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
}
// OPEN_ALWAYS creates the file when missing.
bool OpenOrCreate(const std::string& path) {
    return TryOpen(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
}
bool CanOpenExclusive(const std::string& path) {
    // A share mode of 0 fails while any other handle has the file open.
    return TryOpen(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
}
void SetFileAttributesArchive(const std::string& path) {
    SetFileAttributesW(PathFromText(path).c_str(), FILE_ATTRIBUTE_ARCHIVE);
}
void SetFileAttributesHiddenArchive(const std::string& path) {
    SetFileAttributesW(PathFromText(path).c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
}
#else
namespace {
bool TryOpen(const std::string& path, int flags) {
    // The mode 0666, less the umask, applies only when O_CREAT creates the file.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}
} // namespace

bool CanOpenForReading(const std::string& path) {
    // Opening a folder read-only succeeds on POSIX, so folders are excluded first.
    return !DirectoryExists(path) && TryOpen(path, O_RDONLY);
}
bool CanOpenForReadWrite(const std::string& path) {
    return TryOpen(path, O_RDWR);
}
bool OpenOrCreate(const std::string& path) {
    return TryOpen(path, O_RDWR | O_CREAT);
}

bool CanOpenExclusive(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    // flock is advisory: only a program that takes such a lock itself makes this false.
    bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd); // closing releases the lock
    return free;
}

// POSIX has no archive or hidden attributes, so these do nothing.
void SetFileAttributesArchive(const std::string&) {}
void SetFileAttributesHiddenArchive(const std::string&) {}
#endif

bool MakeDirectory(const std::string& path) {
    std::error_code ec;
    fs::create_directory(PathFromText(path), ec);
    // True also when the folder already existed; a file of that name gives false.
    return !ec && DirectoryExists(path);
}

bool RemoveEmptyDirectory(const std::string& path) {
    if (!DirectoryExists(path)) return false;
    std::error_code ec;
    // An error while checking counts as not empty, so only a folder known to be empty is removed.
    if (!fs::is_empty(PathFromText(path), ec) || ec) return false;
    return fs::remove(PathFromText(path), ec) && !ec;
}

bool DeleteFileAt(const std::string& path) {
    std::error_code ec;
    // Folders are refused here, since fs::remove would delete an empty one.
    if (DirectoryExists(path)) return false;
    return fs::remove(PathFromText(path), ec) && !ec;
}

} // namespace vexo::platform
