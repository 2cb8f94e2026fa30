// The rules over sysfs text; no system header here, so every OS builds them and tests feed
// them anything.
#include "SysfsTty.h"

#include <algorithm>
#include <sstream>

namespace vexo::platform {

namespace {

// A sysfs attribute without its trailing newline and blanks.
std::string Trimmed(const std::string& text) {
    // Trailing newline, CR, space and tab are dropped, but only space and tab at the front, so "
    // 42\n" gives "42".
    std::size_t end = text.size();
    while (end > 0 &&
           (text[end - 1] == '\n' || text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
        --end;
    std::size_t begin = 0;
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    return text.substr(begin, end - begin);
}

// Takes digits only, with no sign or prefix. It fails on empty text, more than 20 characters, a
// digit foreign to the base, or any step past limit. For example, "1A2b" in base 16 gives 6699,
// and "0x10" fails on the x. value may be left partly built on failure.
bool ParseNumber(const std::string& text, int base, unsigned long long limit, unsigned long long& value) {
    const std::string t = Trimmed(text);
    if (t.empty() || t.size() > 20) return false;
    value = 0;
    for (char c : t) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // Checking after every digit stops at the first one that passes limit: "10000" in base 16
        // reaches 65536 and fails a 0xFFFF limit.
        if (value > limit) return false;
    }
    return true;
}

// A USB string as the device box can show it: one line, no control characters.
std::string UsbText(const std::string& text) {
    std::string out = Trimmed(text);
    // Control characters and DEL inside the text become '?', so "Ab\tc" shows as "Ab?c". Bytes
    // above 0x7F stay.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

// "ttyUSB12" -> "ttyUSB" and 12; false unless the name is the prefix and a plain number.
bool SplitPortName(const std::string& name, std::string& prefix, unsigned long long& number) {
    std::size_t i = name.size();
    while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') --i;
    // A name without trailing digits fails, as does one with more than nine, which keeps stoull
    // well in range. A name of digits alone splits with an empty prefix.
    if (i == name.size() || name.size() - i > 9) return false;
    prefix = name.substr(0, i);
    number = std::stoull(name.substr(i));
    // "ttyUSB01" is not a name the kernel gives.
    return name.size() - i == 1 || name[i] != '0';
}

// Any other prefix ranks 4, after the four known kinds.
int KindRank(const std::string& prefix) {
    static const char* const kinds[] = {"ttyUSB", "ttyACM", "rfcomm", "ttyS"};
    for (int i = 0; i < 4; ++i)
        if (prefix == kinds[i]) return i;
    return 4;
}

} // namespace

std::uint32_t UsbLocationId(const std::string& usbName, const std::string& busNum,
                            const std::string& devNum) {
    // "bus-port.port…": every number one hex digit.
    const std::string name = Trimmed(usbName);
    std::uint32_t id = 0;
    int digits = 0;
    bool ok = !name.empty();
    std::size_t i = 0;
    // The first part must end at '-' and every later part at '.'. For example, "3-1.10" fails on
    // 10 and falls back, so busnum 3 and devnum 7 give 0x307.
    for (bool first = true; ok && i <= name.size(); first = false) {
        const std::size_t end = name.find(first ? '-' : '.', i);
        const std::string part = name.substr(i, end == std::string::npos ? std::string::npos : end - i);
        unsigned long long level = 0;
        // ParseNumber trims its input, so part == Trimmed(part) is what rejects a blank around a
        // level. The count of eight keeps every level inside the 32 bits of id.
        ok = (!first || end != std::string::npos) && ParseNumber(part, 10, 15, level) && level > 0 &&
             part == Trimmed(part) && ++digits <= 8;
        id = id << 4 | static_cast<std::uint32_t>(level);
        if (end == std::string::npos) break;
        i = end + 1;
    }
    // A root hub name such as "usb1" has no '-' and takes the fallback.
    if (ok && digits >= 2) return id;
    unsigned long long bus = 0, device = 0;
    // Bus fits 24 bits and device 8, so bus << 8 | device stays within 32 bits. If either cannot
    // be read, the result is 0.
    if (!ParseNumber(busNum, 10, 0xFFFFFF, bus) || !ParseNumber(devNum, 10, 0xFF, device)) return 0;
    return static_cast<std::uint32_t>(bus << 8 | device);
}

bool ParseFtdiTty(const TSysfsTtyText& text, TFtdiTty& tty) {
    // The name must also split as prefix and number below. Vendor and product must parse, while a
    // bad release number only becomes 0.
    if (text.Driver != "ftdi_sio" || !text.HasDevice || text.UsbName.empty()) return false;
    std::string prefix;
    unsigned long long number = 0;
    if (!SplitPortName(text.Name, prefix, number)) return false;
    unsigned long long vendor = 0, product = 0, bcd = 0;
    if (!ParseNumber(text.IdVendor, 16, 0xFFFF, vendor) || !ParseNumber(text.IdProduct, 16, 0xFFFF, product))
        return false;
    // Without its release number the chip's type is unknown, nothing worse.
    if (!ParseNumber(text.BcdDevice, 16, 0xFFFF, bcd)) bcd = 0;
    // tty is reset only after every check has passed, so a false return leaves it as it was.
    tty = TFtdiTty{};
    tty.Name = text.Name;
    tty.Vendor = static_cast<std::uint16_t>(vendor);
    tty.Product = static_cast<std::uint16_t>(product);
    tty.Bcd = static_cast<std::uint16_t>(bcd);
    tty.LocationId = UsbLocationId(text.UsbName, text.BusNum, text.DevNum);
    tty.Serial = UsbText(text.Serial);
    tty.Description = UsbText(text.Product);
    tty.PortFolder = text.PortFolder;
    return true;
}

bool IsUsableSerialPort(const TSysfsTtyText& text) {
    std::string prefix;
    unsigned long long number = 0;
    // Every kind needs its device node. rfcomm is accepted even without a device behind it.
    if (!text.HasNode || !SplitPortName(text.Name, prefix, number)) return false;
    if (prefix == "rfcomm") return true;
    if (prefix == "ttyUSB" || prefix == "ttyACM") return text.HasDevice;
    if (prefix != "ttyS" || !text.HasDevice) return false;
    // Ports the 8250 driver made up without hardware have type 0 (or none that can be read).
    if (text.Driver != "serial8250") return true;
    unsigned long long type = 0;
    // An unreadable or empty type fails the parse and counts as no hardware.
    return ParseNumber(text.SerialType, 10, 0xFFFFFFFF, type) && type != 0;
}

// Numbers compare as numbers, so ttyUSB2 comes before ttyUSB10.
bool SerialPortListOrder(const std::string& a, const std::string& b) {
    std::string pa, pb;
    unsigned long long na = 0, nb = 0;
    const bool sa = SplitPortName(a, pa, na), sb = SplitPortName(b, pb, nb);
    // A name that does not split goes after every name that does. Two such names fall back to
    // plain string order.
    if (!sa || !sb) return sa != sb ? sa : a < b;
    const int ka = KindRank(pa), kb = KindRank(pb);
    if (ka != kb) return ka < kb;
    // Unknown prefixes share rank 4, so they are grouped by prefix text before number.
    if (pa != pb) return pa < pb;
    return na < nb;
}

// Every whitespace-separated word of every line is tried, and the first word that matches returns
// true. Empty text gives false.
bool LocksHoldFile(const std::string& procLocks, unsigned major, unsigned minor, unsigned long long inode) {
    // "1: FLOCK  ADVISORY  WRITE 1234 00:05:567 0 EOF": the file as major:minor (hex) and inode.
    std::istringstream lines(procLocks);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            const std::size_t c1 = word.find(':');
            const std::size_t c2 = c1 == std::string::npos ? c1 : word.find(':', c1 + 1);
            // A word needs exactly two colons, not the first character. The "1:" index has only
            // one colon and is skipped.
            if (c1 == 0 || c2 == std::string::npos || word.find(':', c2 + 1) != std::string::npos) continue;
            unsigned long long ma = 0, mi = 0, in = 0;
            // Major and minor are hex and the inode is decimal. In the example, 00:05:567 matches
            // major 0, minor 5 and inode 567, while "00:1a:99" would be minor 26.
            if (ParseNumber(word.substr(0, c1), 16, 0xFFFFFFFF, ma) &&
                ParseNumber(word.substr(c1 + 1, c2 - c1 - 1), 16, 0xFFFFFFFF, mi) &&
                ParseNumber(word.substr(c2 + 1), 10, ~0ULL / 10, in) && ma == major && mi == minor &&
                in == inode)
                return true;
        }
    }
    return false;
}

} // namespace vexo::platform
