// Version texts, port lists, and what the transformers know of their nodes.
#include "dll/TavorinAPI.h"

#include "calc/Calibrate.h"
#include "data/BinaryFiller.h"
#include "data/CommandLine.h"
#include "data/DeviceInfo.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "io/BLEWrapper.h"
#include "io/CEnumerateSerial.h"
#include "io/PcapWrapper.h"

namespace tavorin {

std::wstring GetLibraryVersion() { return version::GetVersion(false, false); }

std::vector<std::wstring> SplitCommandLine(const std::wstring& text) { return utils::splitCommandLine(text, L' '); }

std::map<std::wstring, std::wstring> GetSerialPortList()
{
    EnumOptions options;
    options.includeUsb = true;
    options.includeBluetooth = false;
    return CEnumerateSerial::GetPortList(options);
}

std::map<std::wstring, std::wstring> GetBluetoothPortList()
{
    EnumOptions options;
    options.includeUsb = false;
    options.includeBluetooth = true;
    auto ports = CEnumerateSerial::GetPortList(options);
    // A Bluetooth LE connection is opened under the device's address.
    for (const BLE_Device& device : BLEWrapper::GetBLEDevicesList()) {
        ports[device.address] = device.name;
    }
    return ports;
}

std::map<std::wstring, std::wstring> GetNetworkAdapterList() { return PcapWrapper::GetNetworkAdapterList(); }

int GetSerialDriverVersion() { return CEnumerateSerial::GetDriverVersion(); }

void GetPcapAvailable(bool& available, bool& adaptersFound) { PcapWrapper::IsPcapAvailable(available, adaptersFound); }

std::vector<unsigned int> GetNodeIDs(const std::wstring& name)
{
    const auto transformer = TransformSample::FindTransformer(name);
    return transformer ? transformer->getAvailableAddrIDs() : std::vector<unsigned int>();
}

void ClearNodeIDs(const std::wstring& name, const std::vector<unsigned int>& nodes, bool validationOnly)
{
    const auto transformer = TransformSample::FindTransformer(name);
    if (!transformer) {
        return;
    }
    for (const unsigned int node : nodes) {
        transformer->removeNode(node, validationOnly);
    }
}

TavorinConfig GetConfiguration(const std::wstring& name, unsigned int node)
{
    const auto transformer = TransformSample::FindTransformer(name);
    return transformer ? transformer->getLastConfig(node) : TavorinConfig();
}

double GetSamplingFrequency(const std::wstring& name, unsigned int node, ConfigType type, std::uint32_t sensorID,
                            std::int32_t instance)
{
    const auto transformer = TransformSample::FindTransformer(name);
    return transformer ? transformer->getSamplingFrequency(node, type, sensorID, instance) : -1.0;
}

DeviceInfo GetDeviceInfo(const std::wstring& name, unsigned int node)
{
    if (const auto transformer = TransformSample::FindTransformer(name)) {
        return transformer->getDeviceInfo(node);
    }
    if (BinaryFiller::HasDeviceInfo(name)) {
        return BinaryFiller::GetDeviceInfo(name, node);
    }
    if (const auto calibration = Calibrate::Find(name)) {
        return calibration->getDeviceInfo(node);
    }
    return DeviceInfo(0UL);
}

void SetAutoUpdateSensorSamplingRate(bool on) { TransformSample::setAutoUpdateSensorSamplingRate(on); }

void SetUseRawADCSamples(bool on) { TransformSample::setUseRawADCSamples(on); }

}  // namespace tavorin
