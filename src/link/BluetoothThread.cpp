/*
 * Lists ports from the registry when Registry is set, and otherwise from the serial ports found
 * under SysfsRoot and DevDir.
 */
#include "BluetoothThread.h"

#include "SerialPortList.h"

using vexo::platform::ListBluetoothComPorts;
using vexo::platform::ListSerialPorts;

void TBluetoothThread::GetComPorts(std::vector<std::string>& ComPorts) const {
    if (Registry)
        ListBluetoothComPorts(*Registry, ComPorts);
    else
        ListSerialPorts(ComPorts, SysfsRoot, DevDir);
}
