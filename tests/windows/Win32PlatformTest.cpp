// The Windows platform layer for real (in CI under Wine): the shell's known folders and the
// program's folders, files replaced with MoveFileEx, the exclusive open, the registry with the
// Bluetooth COM port discovery, and the locale's collation and dates.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "BluetoothThread.h"
#include "Collation.h"
#include "FileSystem.h"
#include "Folders.h"
#include "Registry.h"
#include "TestSystem.h"
#include "paths.h"

#include "TestRegistry.h"

using vexo::platform::CreateSystemRegistry;

namespace {

namespace fs = std::filesystem;
namespace sys = vexo::platform;

// Upper-cases ASCII letters only, shifting 'a'..'z' down by 32 (for example 'r', 114, becomes 'R',
// 82); all other bytes, including those of multi-byte characters, pass through unchanged.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
}

// Suffix test that ignores ASCII case, so a folder reported as "...\appdata\roaming" still matches
// "\\AppData\\Roaming". The size check comes first, so substr is never given a start past the end
// of text.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && Upper(text.substr(text.size() - end.size())) == Upper(end);
}

// Binary mode keeps CR LF as two bytes, which the replace tests need to show that no newline
// translation took place. A file that cannot be opened reads as an empty string, the same as an
// empty file.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies each char into the byte vector that ReplaceFileWhole takes; no terminator is added.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Goes through fs::path to get the wide string for the W call; a missing file yields
// INVALID_FILE_ATTRIBUTES, so callers first make sure the file exists.
DWORD Attributes(const std::string& path) {
    return ::GetFileAttributesW(fs::path(path).c_str());
}

// Owns a fresh temporary folder for a single test. The error_code overload of remove_all keeps the
// destructor from throwing if the removal fails.
struct TFolder {
    fs::path Path = MakeTempFolder("vexo-win32-");
    ~TFolder() {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
    // Builds the native path of a file inside the folder, in the string form the platform calls
    // take, as in dir / "a.tsv".
    std::string operator/(const std::string& name) const { return NativePath(Path, name); }
    // Counts only the folder's direct entries; the replace tests use it to show that no temporary
    // file was left beside the target.
    std::size_t Count() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(Path), {}));
    }
};

// The per-user key of a program named appName, as the installer would leave it.
struct TUserProgramKey {
    // The path is relative to HKEY_CURRENT_USER and held wide because the W registry calls are
    // used directly.
    std::wstring Path;
    // Creates the key, or opens it if it exists, and closes the handle at once, since only the
    // key's presence matters. A failed create is ignored here and shows up in the test's
    // expectations instead.
    explicit TUserProgramKey(const std::string& appName)
        : Path(TTestRegistry::Wide("SOFTWARE\\zr4\\" + appName)) {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, Path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr) == ERROR_SUCCESS)
            ::RegCloseKey(key);
    }
    // The tree delete removes the program key together with anything under it. The parent can only
    // be deleted once nothing remains under it.
    ~TUserProgramKey() {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, Path.c_str());
        ::RegDeleteKeyW(HKEY_CURRENT_USER, L"SOFTWARE\\zr4"); // only when empty
    }
};

} // namespace

// The user folder must be the absolute roaming application-data folder and the all-users folder
// must end in Documents, and both must exist. The executable folder must contain this test binary
// itself.
TEST(Win32Folders, ShellFoldersAndTheProgramsOwn) {
    EXPECT_EQ(sys::PathSeparator(), '\\');
    const std::string user = sys::UserConfigFolder(), all = sys::AllUsersDocumentsFolder();
    EXPECT_TRUE(EndsWith(user, "\\AppData\\Roaming")) << user;
    EXPECT_TRUE(sys::DirectoryExists(user)) << user;
    EXPECT_FALSE(sys::IsRelativePath(user));
    EXPECT_TRUE(EndsWith(all, "\\Documents")) << all;
    EXPECT_TRUE(sys::DirectoryExists(all)) << all;
    EXPECT_TRUE(sys::FileExists(sys::ExecutableFolder() + "\\test_windows_platform.exe"))
        << sys::ExecutableFolder();
}

// With false the key is looked for under the user's root, with true under the machine's. The user
// key exists only inside the inner block; its destructor removes it, so the check after the block
// is false again.
TEST(Win32Folders, ProgramKeyIsLookedForUnderTheUsersAndTheMachinesRoot) {
    const std::string key = "\\SOFTWARE\\zr4\\Vexo Key Test";
    EXPECT_FALSE(sys::ProgramKeyExists(false, key));
    {
        TUserProgramKey made("Vexo Key Test");
        EXPECT_TRUE(sys::ProgramKeyExists(false, key));
        EXPECT_FALSE(sys::ProgramKeyExists(true, key));
    }
    EXPECT_FALSE(sys::ProgramKeyExists(false, key));
    TTestRegistry machine;
    ASSERT_TRUE(machine.AddKey(key));
    EXPECT_TRUE(sys::ProgramKeyExists(true, key));
}

// A program installed for the user (its registry key present) in a folder it may not write to:
// the settings go to the roaming application data, the uninstall log is hidden, and
// "-uninstall" leaves nothing behind.
TEST(Win32Folders, PerUserInstallationKeepsItsFilesInTheRoamingFolderUntilUninstalled) {
    // Appending the process id keeps separate runs from sharing a key and a folder.
    const std::string appName = "Vexo Paths Test " + std::to_string(::GetCurrentProcessId());
    TUserProgramKey key(appName);
    tPaths paths;
    // With the key present only for the user, init sets the user flag, leaves the all-users flag
    // clear, and creates configPath as <roaming>\zr4\<appName>.
    paths.init("DRConfig.ini", appName, false);
    const std::string folder = sys::UserConfigFolder() + "\\zr4\\" + appName;
    EXPECT_TRUE(paths.regUserExists);
    EXPECT_FALSE(paths.regAllUSerExists);
    ASSERT_EQ(paths.configPath, folder);
    EXPECT_TRUE(sys::DirectoryExists(folder));

    // Passing true resolves the name inside configPath. Writing that file is expected to record it
    // in uninstallFiles.log, which must then exist with the hidden and archive attributes.
    const std::string settings = paths.getFullFileName("DRConfig.ini", true);
    EXPECT_EQ(settings, folder + "\\DRConfig.ini");
    std::string error;
    ASSERT_TRUE(sys::ReplaceFileWhole(settings, Bytes("[Setup]\r\n"), error)) << error;
    const std::string log = folder + "\\uninstallFiles.log";
    ASSERT_TRUE(sys::FileExists(log));
    const DWORD attributes = Attributes(log);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << attributes;
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_ARCHIVE) << attributes;

    // The next start finds the folder and the log again.
    tPaths again;
    // A second tPaths reads the log back, and its list holds just the bare file name.
    // uninstallUserFiles then removes the listed file and the folder.
    again.init("DRConfig.ini", appName, false);
    EXPECT_EQ(again.configPath, folder);
    EXPECT_EQ(again.uninstallFileList, std::vector<std::string>{"DRConfig.ini"});
    EXPECT_TRUE(again.uninstallUserFiles());
    EXPECT_FALSE(sys::DirectoryExists(folder));
    EXPECT_FALSE(sys::FileExists(settings));
}

// Each replace leaves exactly the bytes given: a longer write after a shorter one, then an empty
// write, leaves no remnant of the old content. A count of 1 shows no temporary file remains.
TEST(Win32Files, ReplaceSwapsTheWholeFileAndLeavesNoTemporary) {
    TFolder dir;
    std::string error;
    ASSERT_TRUE(sys::ReplaceFileWhole(dir / "a.tsv", Bytes("first\r\n"), error)) << error;
    ASSERT_TRUE(sys::ReplaceFileWhole(dir / "a.tsv", Bytes("second, longer\r\n"), error)) << error;
    EXPECT_EQ(ReadAll(dir.Path / "a.tsv"), "second, longer\r\n"); // bytes as given: no CR LF translation
    ASSERT_TRUE(sys::ReplaceFileWhole(dir / "a.tsv", {}, error)) << error;
    EXPECT_EQ(ReadAll(dir.Path / "a.tsv"), "");
    EXPECT_EQ(dir.Count(), 1u);
    // Names beyond the code page.
    const std::string name = dir / "Me\xC3\x9Fwerte \xE2\x82\xAC.tsv";
    ASSERT_TRUE(sys::ReplaceFileWhole(name, Bytes("x"), error)) << error;
    EXPECT_TRUE(sys::FileExists(name));
    // The check builds the path from a u8 literal, so it finds the file only if the name's
    // characters were kept, rather than each byte becoming a character of its own.
    EXPECT_TRUE(fs::exists(dir.Path / u8"Me\u00dfwerte \u20ac.tsv")); // the name itself, not its bytes
}

// The held file blocks the swap, and the error text names the failed step. Afterwards the folder
// still holds only the file, and it still reads "old".
TEST(Win32Files, AFailedReplaceKeepsTheOldFileWhole) {
    TFolder dir;
    const std::string file = dir / "held.tsv";
    std::string error;
    ASSERT_TRUE(sys::ReplaceFileWhole(file, Bytes("old"), error)) << error;
    {
        // Another program has the file open without sharing.
        THeldFile held(file);
        ASSERT_TRUE(held.Held());
        EXPECT_FALSE(sys::ReplaceFileWhole(file, Bytes("new"), error));
        EXPECT_NE(error.find("cannot replace the file"), std::string::npos) << error;
    }
    EXPECT_EQ(ReadAll(file), "old");
    EXPECT_EQ(dir.Count(), 1u);

    // No folder to write the temporary into.
    EXPECT_FALSE(sys::ReplaceFileWhole(dir / "missing\\x.tsv", Bytes("new"), error));
    // The temporary is created in the target's folder, so a missing folder fails at that first
    // step, with its own error text.
    EXPECT_NE(error.find("cannot create a temporary file"), std::string::npos) << error;
}

TEST(Win32Files, OpenTestsAndAttributes) {
    TFolder dir;
    const std::string file = dir / "f.tsv";
    // Before the file exists, both the exclusive open and the read open fail; after OpenOrCreate,
    // all three opens succeed.
    EXPECT_FALSE(sys::CanOpenExclusive(file));
    EXPECT_FALSE(sys::CanOpenForReading(file));
    ASSERT_TRUE(sys::OpenOrCreate(file));
    EXPECT_TRUE(sys::CanOpenForReadWrite(file));
    EXPECT_TRUE(sys::CanOpenExclusive(file));
    {
        // Even a reader that shares everything keeps the exclusive open out.
        HANDLE reader = ::CreateFileW(fs::path(file).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        // While the sharing reader is open, only the exclusive open is refused; once the handle is
        // closed, the exclusive open succeeds again.
        EXPECT_FALSE(sys::CanOpenExclusive(file));
        EXPECT_TRUE(sys::CanOpenForReading(file));
        ::CloseHandle(reader);
    }
    EXPECT_TRUE(sys::CanOpenExclusive(file));

    sys::SetFileAttributesHiddenArchive(file);
    // The mask limits the comparison to these two bits, so other attributes Windows may set do not
    // matter; SetFileAttributesArchive must clear hidden.
    EXPECT_EQ(Attributes(file) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    sys::SetFileAttributesArchive(file);
    EXPECT_EQ(Attributes(file) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              DWORD(FILE_ATTRIBUTE_ARCHIVE));

    // Read-only: Windows refuses writing and replacing. Wine, run as root as in CI, lets root
    // write it anyway; there the check has nothing to show.
    ASSERT_TRUE(::SetFileAttributesW(fs::path(file).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(sys::CanOpenForReading(file));
    // The replace check runs only where the read-write open is refused. The file must still be
    // empty, as OpenOrCreate left it.
    if (!sys::CanOpenForReadWrite(file)) {
        std::string error;
        EXPECT_FALSE(sys::ReplaceFileWhole(file, Bytes("new"), error));
        EXPECT_EQ(ReadAll(file), "");
    }
    ::SetFileAttributesW(fs::path(file).c_str(), FILE_ATTRIBUTE_NORMAL);
}

namespace {

// All keys this test writes sit under this root in the machine's registry. The trailing backslash
// lets names be appended directly.
const std::string TestRoot = "\\SOFTWARE\\Vexo Registry Test\\";

} // namespace

TEST(Win32Registry, ReadsKeysAndTextValuesOfTheMachine) {
    TTestRegistry writer;
    ASSERT_TRUE(writer.SetString(TestRoot + "Ports", "\\Device\\Serial0", "COM1"));
    ASSERT_TRUE(writer.SetString(TestRoot + "Ports", "Expand", "%SystemRoot%", REG_EXPAND_SZ));
    ASSERT_TRUE(writer.SetString(TestRoot + "Ports", "Ger\xC3\xA4t", "Z\xC3\xA4hler \xE2\x82\xAC"));
    ASSERT_TRUE(writer.SetDword(TestRoot + "Ports", "Number", 7));
    ASSERT_TRUE(writer.AddKey(TestRoot + "Ports\\Beta"));
    ASSERT_TRUE(writer.AddKey(TestRoot + "Ports\\Alpha"));

    auto reg = CreateSystemRegistry();
    // Key lookups ignore case and a trailing backslash.
    EXPECT_TRUE(reg->KeyExists("\\software\\vexo registry test\\PORTS\\"));
    EXPECT_FALSE(reg->KeyExists(TestRoot + "Nowhere"));
    std::vector<std::string> names;
    ASSERT_TRUE(reg->GetKeyNames(TestRoot + "Ports", names));
    // Alpha comes first although Beta was added first.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta"})); // as the registry lists them
    ASSERT_TRUE(reg->GetValueNames(TestRoot + "Ports", names));
    // Four values: the three strings and the DWORD.
    EXPECT_EQ(names.size(), 4u);
    EXPECT_FALSE(reg->GetKeyNames(TestRoot + "Nowhere", names));
    // A failed listing clears the vector instead of leaving the earlier names in it.
    EXPECT_TRUE(names.empty());

    std::string value;
    // Value names also match regardless of case.
    EXPECT_TRUE(reg->ReadString(TestRoot + "Ports", "\\DEVICE\\SERIAL0", value));
    EXPECT_EQ(value, "COM1");
    EXPECT_TRUE(reg->ReadString(TestRoot + "Ports", "Expand", value));
    EXPECT_EQ(value, "%SystemRoot%"); // as stored, not expanded
    EXPECT_TRUE(reg->ReadString(TestRoot + "Ports", "Ger\xC3\xA4t", value));
    EXPECT_EQ(value, "Z\xC3\xA4hler \xE2\x82\xAC");
    EXPECT_TRUE(reg->ValueExists(TestRoot + "Ports", "Number"));
    // A DWORD value exists, but ReadString refuses it and empties the output.
    EXPECT_FALSE(reg->ReadString(TestRoot + "Ports", "Number", value)); // no text
    EXPECT_EQ(value, "");
    EXPECT_FALSE(reg->ValueExists(TestRoot + "Ports", "Missing"));
    EXPECT_FALSE(reg->ReadString(TestRoot + "Nowhere", "x", value));
}

// Destroying the writer at the end of the block must remove both the key made under TestRoot and
// the single value added under SERIALCOMM.
TEST(Win32Registry, TestKeysAreGoneAfterwards) {
    {
        TTestRegistry writer;
        ASSERT_TRUE(writer.SetString(TestRoot + "A\\B", "v", "1"));
        ASSERT_TRUE(writer.SetString("\\HARDWARE\\DEVICEMAP\\SERIALCOMM", "\\Device\\VexoGone", "COM99"));
    }
    auto reg = CreateSystemRegistry();
    EXPECT_FALSE(reg->KeyExists(TestRoot));
    EXPECT_FALSE(reg->ValueExists("\\HARDWARE\\DEVICEMAP\\SERIALCOMM", "\\Device\\VexoGone"));
}

namespace {

const std::string SerialComm = "\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
const std::string ClassKey =
    "\\SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{86e0d1e0-8089-11d0-9ce4-08003e301f73}\\";

// One COM port interface with its device, as Windows registers it.
void AddPort(TTestRegistry& reg, const std::string& interfaceName, const std::string& instance,
             const std::string& service, const std::string& portName) {
    // A port is written in three linked places: the interface's DeviceInstance names the Enum
    // device key, that key holds Service and FriendlyName, and its Device Parameters subkey holds
    // PortName.
    reg.SetString(ClassKey + interfaceName, "DeviceInstance", instance);
    const std::string device = "\\SYSTEM\\CurrentControlSet\\Enum\\" + instance;
    reg.SetString(device, "Service", service);
    reg.SetString(device, "FriendlyName", "Standard Serial over Bluetooth link (" + portName + ")");
    reg.SetString(device + "\\Device Parameters", "PortName", portName);
}

// The list is taken by value and given a stale entry, so the result shows whether GetComPorts
// replaces the list rather than appending to it.
std::vector<std::string> SystemPorts(std::vector<std::string> before) {
    TBluetoothThread bt;
    bt.GetComPorts(before); // the machine's registry
    return before;
}

} // namespace

TEST(Win32Registry, BluetoothPortsFromTheMachinesRegistry) {
    TTestRegistry reg;
    // A present Bluetooth port, one switched off, a USB port, and one named in lower case.
    AddPort(reg, "##?#VEXOBTH#A_C00000000#9", "VEXOBTH\\A_C00000000\\9", "BTHMODEM", "COM19");
    AddPort(reg, "##?#VEXOBTH#B_C00000000#8", "VEXOBTH\\B_C00000000\\8", "BTHMODEM", "COM18");
    AddPort(reg, "##?#VEXOUSB#VID_0403+PID_6015_C#7", "VEXOUSB\\VID_0403+PID_6015_C\\7", "FTSER2K", "COM17");
    AddPort(reg, "##?#VEXOBTH#D_C00000000#6", "VEXOBTH\\D_C00000000\\6", "BTHMODEM", "com16");
    reg.SetString(SerialComm, "\\Device\\VexoBthModem0", "COM19 ");
    reg.SetString(SerialComm, "\\Device\\VexoVCP0", "COM17");
    reg.SetString(SerialComm, "\\Device\\VexoBthModem1", "com16");
    // Only COM19 is expected. COM18 has no SERIALCOMM value, COM17's service is not BTHMODEM, and
    // com16 is left out. The SERIALCOMM value for COM19 carries a trailing space and still counts.
    EXPECT_EQ(SystemPorts({"stale"}), std::vector<std::string>{"COM19"});
}

TEST(Win32Locale, CollationAndRegionalDatesFollowTheChosenLocale) {
    // The regional formats as the OS has them (Windows writes German days and months with two
    // digits, Wine with one).
    struct Case {
        const char* locale;
        // de_DE and en_US put the umlaut word before "zebra"; sv_SE puts it after.
        int umlautVersusZ; // the sign of comparing "ärger" with "zebra"
        const char* dateTime;
        const char* date;
    } cases[] = {
        {"de_DE", -1, "20\\.0?5\\.2026 14:05:09", "20\\.0?5\\.2026"},
        {"sv_SE", 1, "2026-05-20 14:05:09", "2026-05-20"},
        {"en_US", -1, "5/20/2026 2:05:09 PM", "5/20/2026"},
    };
    for (const auto& c : cases) {
        sys::SetUserLocale(c.locale);
        const int r = sys::CompareLocaleText("\xC3\xA4rger", "zebra", true);
        // Reduces r to its sign: r = -2 gives 0 - 1 = -1, so only the direction of the comparison
        // is checked.
        EXPECT_EQ((r > 0) - (r < 0), c.umlautVersusZ) << c.locale;
        // With true, case is ignored and "abc" equals "ABC"; with false they differ, and "abc"
        // still sorts before "ABD".
        EXPECT_EQ(sys::CompareLocaleText("abc", "ABC", true), 0) << c.locale;
        EXPECT_NE(sys::CompareLocaleText("abc", "ABC", false), 0) << c.locale;
        EXPECT_LT(sys::CompareLocaleText("abc", "ABD", false), 0) << c.locale;
        // In the German patterns, "0?" accepts the month with or without a leading zero.
        EXPECT_TRUE(std::regex_match(sys::FormatLocaleDateTime({2026, 5, 20, 14, 5, 9}, true),
                                     std::regex(c.dateTime)))
            << c.locale << ": " << sys::FormatLocaleDateTime({2026, 5, 20, 14, 5, 9}, true);
        EXPECT_TRUE(
            std::regex_match(sys::FormatLocaleDateTime({2026, 5, 20, 14, 5, 9}, false), std::regex(c.date)))
            << c.locale;
    }
    // A name Windows does not know leaves the user's own locale.
    sys::SetUserLocale("en_US_POSIX");
    // After an unknown locale name, comparing and formatting still work with the user's own
    // locale.
    EXPECT_EQ(sys::CompareLocaleText("abc", "ABC", true), 0);
    EXPECT_FALSE(sys::FormatLocaleDateTime({2026, 5, 20, 14, 5, 9}, false).empty());
    sys::SetUserLocale("");
}
