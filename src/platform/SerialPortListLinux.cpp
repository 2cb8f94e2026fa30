/*
 * Builds the Linux COM port list by reading every entry of the tty class, keeping the usable ones
 * by name and sorting them into the list's order. Empty roots fall back to the system's.
 */
#ifdef __linux__
#include <algorithm>

#include "SerialPortList.h"
#include "SysfsTty.h"

namespace vexo::platform {

void ListSerialPorts(std::vector<std::string>& ComPorts, const std::string& sysfsRoot,
                     const std::string& devRoot) {
    bool classFound = false;
    const std::string dev = devRoot.empty() ? DevRoot() : devRoot;
    const std::vector<TSysfsTtyText> entries =
        ReadSysfsTtys(sysfsRoot.empty() ? SysfsRoot() : sysfsRoot, dev, true, classFound);
    // An unreadable or empty class leaves the caller's list as it was, but a readable class with
    // no usable port empties it.
    if (!classFound) return;
    std::vector<std::string> ports;
    for (const auto& entry : entries)
        if (IsUsableSerialPort(entry)) ports.push_back(entry.Name);
    std::sort(ports.begin(), ports.end(), SerialPortListOrder);
    ComPorts = std::move(ports);
}

} // namespace vexo::platform
#endif
