// The firmware dialog's progress reports: each report of the library's
// reprogramming runs changes one device record, which is then shown.
#include <algorithm>
#include <cstdlib>

#include "data/ServiceMessage.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/transfers/FirmwareDialog.h"

namespace {

// User modes below it are the default (novice) mode.
constexpr int kProgressExpertMode = 2;
// The device answers that tell who a device is.
constexpr unsigned kSerialNumberAnswer = 2;
constexpr unsigned kVersionAnswer = 3;
// The last report of an update run.
constexpr std::uint32_t kOutcomeReport = 18;

// The record's texts that a new run empties.
wxString FirmwareDeviceInfo::*const kFirmwareRunTexts[] = {
    &FirmwareDeviceInfo::deviceHardware, &FirmwareDeviceInfo::deviceRevision,
    &FirmwareDeviceInfo::deviceVersion,  &FirmwareDeviceInfo::deviceVersionDetails,
    &FirmwareDeviceInfo::deviceFwID,     &FirmwareDeviceInfo::fileHardware,
    &FirmwareDeviceInfo::fileRevision,   &FirmwareDeviceInfo::fileVersion,
    &FirmwareDeviceInfo::fileVersionDetails, &FirmwareDeviceInfo::fileFwID,
    &FirmwareDeviceInfo::fwuVersion,     &FirmwareDeviceInfo::targetInfo,
    &FirmwareDeviceInfo::validateText,   &FirmwareDeviceInfo::uploadText,
    &FirmwareDeviceInfo::reprogramText,
};

wxString FirmwareIDText(const wxString& message) { return message.empty() ? wxString() : "fwID " + message; }

// The device's version text: the version number, and what follows it
// after a blank or from a '+' on.
void SplitDeviceVersion(const wxString& text, FirmwareDeviceInfo& record)
{
    const size_t blank = text.find(' ');
    const size_t plus = text.find('+');
    size_t split = 0;
    if (blank != wxString::npos && (plus == wxString::npos || blank < plus)) {
        split = blank;
    } else if (plus != wxString::npos) {
        split = plus;
    }
    record.deviceVersion = text.substr(0, split);
    record.deviceVersionDetails = text.substr(split);
    record.deviceVersionDetails.Trim(false);
}

}  // namespace

void FirmwareDialog::OnServiceResponse(const wxString& port, unsigned node,
                                       const std::shared_ptr<tavorin::ServiceResponse>& response)
{
    if (response && response->GetGroup() == tavorin::SERVICE_DEVICE &&
        (response->GetType() == kVersionAnswer || response->GetType() == kSerialNumberAnswer)) {
        FollowIdentity(port, node);
        return;
    }
    if (!response || response->GetGroup() != tavorin::SERVICE_REPROGRAMMING || response->GetType() != 1) {
        return;
    }
    const auto* progress = dynamic_cast<const tavorin::RRPProgress*>(response.get());
    if (progress == nullptr) {
        return;
    }
    // Only file-only runs report without a node: they must not mix into the
    // selected device's record while its own validation runs.
    FirmwareDeviceInfo& record = node == 0 ? m_noDevice : GetDevice(node);
    const wxString message(progress->message);
    const bool success = progress->success;
    const std::uint32_t item = progress->type;
    switch (item) {
    case 0:
        record.resetLocked = false;
        if (!record.busy) {
            record.resetDefaults = false;
        }
        for (wxString FirmwareDeviceInfo::*text : kFirmwareRunTexts) {
            (record.*text).clear();
        }
        break;
    case 1:
        record.validateText = message;
        break;
    case 2:
        record.fwuVersion = "fwu " + message;
        break;
    case 3: {
        const long option = std::wcstol(message.wc_str(), nullptr, 10);
        record.resetLocked = option == 2 && m_mainFrame->GetUserMode() < kProgressExpertMode;
        if (!record.busy) {
            record.resetDefaults = option != 0;
        }
        break;
    }
    case 4:
        record.deviceHardware = message + " ";
        break;
    case 5:
        record.deviceFwID = FirmwareIDText(message);
        break;
    case 6:
        record.deviceRevision = message;
        break;
    case 7:
        SplitDeviceVersion(message, record);
        break;
    case 8:
        record.fileHardware = message + " ";
        break;
    case 9:
        record.fileFwID = FirmwareIDText(message);
        break;
    case 10:
        record.fileRevision = message;
        break;
    case 11:
        record.fileVersion = message.BeforeFirst(' ') + " ";
        record.fileVersionDetails = message.AfterFirst(' ');
        break;
    case 12:
        record.targetInfo = message;
        break;
    case 13:
        record.validateText = message;
        record.invalid = !success;
        break;
    case 14:
        record.uploadText = message;
        record.busy = record.busy && success;
        break;
    case 15:
        record.reprogramText = message;
        if (message.StartsWith("Updating")) {
            // The device restarts into its loader: gone until it answers again.
            m_mainFrame->UpdateNodeID(port, node, true, false);
        } else if (message == "OK") {
            record.busy = false;
            record.deviceHardware.clear();
            record.deviceVersion.clear();
            record.deviceVersionDetails.clear();
        }
        break;
    case 16:
        if (message.StartsWith("Validating")) {
            record.validateText = message;
        } else if (message.StartsWith("Uploading")) {
            record.uploadText = message;
        } else {
            record.reprogramText = message;
        }
        record.busy = record.busy && success;
        break;
    case 17:
        record.resetSucceeded = success;
        if (message == "OK") {
            record.busy = false;
            record.validateText = success ? "Restart the device!" : "Unable to reset configuration!";
        }
        break;
    case kOutcomeReport: {
        // One line per update run, whether the device is shown or not; the
        // record keeps the name the node had before it restarted.
        record.busy = false;
        const wxString name = record.title.empty() ? m_mainFrame->NodeToStr(node, port, 0) : record.title;
        m_mainFrame->AddLog(success ? LOGLEVEL_OK : LOGLEVEL_ERROR, name + ": firmware " + message + ".");
        break;
    }
    default:
        record.validateText = "Unknown type! " + message;
        break;
    }
    record.lastProgressType = record.progressType;
    record.progressType = item;
    // A file-only report stays out of view while a device is selected.
    if (&record != &m_noDevice || &GetDevice(0) == &m_noDevice) {
        ShowDeviceInfo(record, false);
    }
    UpdateControlsState();
}

void FirmwareDialog::FollowIdentity(const wxString& port, unsigned node)
{
    // The main window announces a device again when its identity arrives,
    // but not one of hardware type 4 or 6 under a sub-address, as a gateway
    // may be: its record, made before the identity was known, would keep its
    // number-only name. Only a device still connected there is touched.
    const auto record = std::find_if(m_devices.begin(), m_devices.end(), [node](const FirmwareDeviceInfo& device) {
        return device.addrID == node;
    });
    if (record == m_devices.end()) {
        return;
    }
    const bool connectedThere = std::any_of(record->ports.begin(), record->ports.end(),
                                            [&port](const FirmwareDeviceInfo::FirmwarePortInfo& entry) {
                                                return entry.port == port && entry.connected;
                                            });
    if (connectedThere) {
        OnNodeUpdate(port, static_cast<int>(node), false);
    }
}
