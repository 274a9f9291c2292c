#include "io/CEnumerateSerial.h"

#include <mutex>

namespace tavorin {
namespace {

std::mutex portsMutex;
std::map<std::wstring, CEnumerateSerial::PortInfo> knownPorts;

}  // namespace

void CEnumerateSerial::SetPorts(const std::map<std::wstring, PortInfo>& ports)
{
    std::lock_guard<std::mutex> lock(portsMutex);
    knownPorts = ports;
}

std::map<std::wstring, CEnumerateSerial::PortInfo> CEnumerateSerial::GetPortList(EnumOptions options)
{
    std::lock_guard<std::mutex> lock(portsMutex);
    std::map<std::wstring, PortInfo> listed;
    for (const auto& port : knownPorts) {
        if ((port.second.usb && !options.includeUSB) || (port.second.bluetooth && !options.includeBluetooth)) {
            continue;
        }
        listed.insert(port);
    }
    return listed;
}

}  // namespace tavorin
