// Status samples of the selected connection: the status view, the legend's
// battery column, and the log notices about a node's battery and charger.
// Each notice is re-armed only well past its level, so a battery hovering
// around a threshold is announced once.
#include <cmath>

#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "wx/app/CallJournal.h"
#include "wx/app/GuiClock.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/tracking/StatusDialog.h"

namespace {

// Turns the status values of one sample into an entry in the status view, the node's stored
// battery state with its legend column, and log notices drawn from that state, in this order. The
// state lives in m_nodeData.batInfos and carries over between samples, so a sample without a
// battery or input value works with the earlier one. Notices depend on the change between the old
// and the new charging flag and on armed flags, which are cleared when a notice is given and set
// again at the rearm levels.
constexpr double kBatteryEmpty = 5.0;
constexpr double kBatteryLow = 15.0;
constexpr double kBatteryEmptyRearm = 20.0;
constexpr double kBatteryLowRearm = 30.0;
constexpr double kBatteryChargedRearm = 85.0;
constexpr double kBatteryFull = 100.0;
// External input kind 1 reports charging in bit 8 and the charger in bits 0 to 3.
constexpr int kChargerInputKind = 1;
constexpr std::uint32_t kChargingBit = 0x100;
constexpr unsigned kHardwareTypeWallAdapter = 32;
constexpr int kExpertUserMode = 2;

const char* const kVFamilyChargers[] = {"Dedicated Charger (DCP, 2400mA)", "High Power USB Connection (CDP, 1000mA)",
                                        "Low Power USB Connection (SDP, 500mA)"};
const char* const kWallAdapterChargers[] = {"6-24V Wall Adapter (2000mA)", "Dedicated Charger (1000mA)",
                                            "High Power USB Connection (500mA)", "Low Power USB Connection (100mA)"};

// The first charger named by a set flag; empty when none is.
template <std::size_t Count>
wxString StatusChargerName(const char* const (&names)[Count], std::uint32_t flags)
{
    // Bits are tried from 0 upwards, so the lowest set flag wins: flags 0x6 give names[1]. Bits
    // beyond the table, such as the charging bit 0x100, are not looked at.
    for (std::size_t bit = 0; bit < Count; ++bit) {
        if ((flags >> bit & 1u) != 0) {
            return names[bit];
        }
    }
    return {};
}

// The same bit names different chargers on different devices: flags 0x104 give the low power USB
// entry for the V family, but the high power USB entry for hardware type 32. Other devices get an
// empty text, which leaves the charger out of the notice.
wxString StatusChargerText(const tavorin::DeviceInfo& info, std::uint32_t flags)
{
    if (info.IsZentaloV()) {
        return StatusChargerName(kVFamilyChargers, flags);
    }
    if (info.hardwareID == kHardwareTypeWallAdapter) {
        return StatusChargerName(kWallAdapterChargers, flags);
    }
    return {};
}

}  // namespace

void TavorinStudio::AddStatusSample(const wxString& port, unsigned node, const tavorin::Sample& sample)
{
    // The battery state below is keyed by the node number alone, so samples of other connections
    // must not reach it.
    if (port != GetSerial() || sample.status.empty()) {
        return;
    }
    if (const std::shared_ptr<StatusDialog>& status = GetStatusDialog(true)) {
        const std::int64_t now = GetGuiClock().Seconds();
        JournalCall("StatusDialog", "AddStatusSample", node, now);
        status->AddStatusSample(node, now, sample);
    }
    BatInfo& bat = m_nodeData.batInfos[node];
    // Read before the input value below overwrites it: the charged and the charging notices both
    // compare the two states.
    const bool wasCharging = bat.charging;
    if (const auto battery = sample.status.find(tavorin::STATUS_SOC_VOLTAGE); battery != sample.status.end()) {
        bat.battery = battery->second.value;
    }
    if (const auto input = sample.status.find(tavorin::STATUS_POWER_INPUT_PRESENT); input != sample.status.end()) {
        // With itemForm set, the raw value is a set of flags and the charging bit alone decides,
        // so 0x002 names a charger without charging. Otherwise a raw value other than 0 means
        // charging.
        bat.inputKind = input->second.itemForm ? 1 : 0;
        if (bat.inputKind == kChargerInputKind) {
            bat.chargerFlags = input->second.raw;
            bat.charging = (input->second.raw & kChargingBit) != 0;
        } else {
            bat.charging = input->second.raw != 0;
        }
    }
    if (m_legend != nullptr) {
        JournalCall("LegendListCtrl", "SetBat", node, bat.battery, bat.charging);
        m_legend->SetBat(node, bat.battery, bat.charging);
    }
    // A level that is not a number would fail each comparison below and end in the full-battery
    // branch.
    if (port.StartsWith("log:") || std::isnan(bat.battery)) {
        return;
    }
    const tavorin::DeviceInfo info = GetDeviceInfo(port, node);
    if (info.GetNodeID() == 0) {
        return;
    }
    // The erase returns the number of entries removed, so the warning comes once for a node noted
    // under this port.
    if (const auto pending = m_transmitDisabledWarnings.find(port);
        pending != m_transmitDisabledWarnings.end() && pending->second.erase(node) != 0) {
        AddLog(LOGLEVEL_WARNING, wxString::Format("Transmitting data is disabled for %s.", NodeToStr(node, port, 0)));
    }

    const double level = bat.battery;
    // Example without charging: 4 gives the almost-empty notice and disarms it, 18 changes nothing
    // for it, 21 arms it again, and 31 also arms the below-15 notice. While charging, no low
    // notice is given and its flag stays as it was.
    if (level < kBatteryEmpty) {
        if (!bat.charging && bat.emptyArmed) {
            AddLog(LOGLEVEL_ERROR, wxString::Format("The battery of %s is almost empty.", NodeToStr(node, port, 0)));
            bat.emptyArmed = false;
        }
        bat.chargedArmed = true;
    } else if (level < kBatteryLow) {
        // Given on the way down whether or not an almost-empty notice came first.
        if (!bat.charging && bat.below15Armed) {
            AddLog(LOGLEVEL_WARNING,
                   wxString::Format("The battery level of %s is below 15%%.", NodeToStr(node, port, 0)));
            bat.below15Armed = false;
        }
        bat.chargedArmed = true;
    } else if (level <= kBatteryEmptyRearm) {
        bat.chargedArmed = true;
    } else if (level <= kBatteryLowRearm) {
        bat.emptyArmed = true;
        bat.chargedArmed = true;
    } else if (level < kBatteryFull) {
        bat.emptyArmed = true;
        bat.below15Armed = true;
        // From 85 up to 100 the charged notice keeps its state: a full battery that sags to 95 and
        // returns is not announced again, one that fell to 84 is.
        if (level < kBatteryChargedRearm) {
            bat.chargedArmed = true;
        }
    } else {
        bat.emptyArmed = true;
        bat.below15Armed = true;
        if (bat.chargedArmed) {
            if (bat.inputKind == kChargerInputKind) {
                // With charger flags, the notice waits until charging stops at full level. The
                // other input kind is announced while it still charges.
                if (wasCharging && !bat.charging) {
                    AddLog(LOGLEVEL_INFO, wxString::Format("The battery of %s is charged.", NodeToStr(node, port, 0)));
                    bat.chargedArmed = false;
                }
            } else if (bat.charging) {
                AddLog(LOGLEVEL_INFO,
                       wxString::Format("The battery of %s is (almost) charged.", NodeToStr(node, port, 0)));
                bat.chargedArmed = false;
            }
        }
    }

    if (!wasCharging && bat.charging) {
        wxString charger;
        if (GetUserMode() >= kExpertUserMode) {
            if (const wxString name = StatusChargerText(info, bat.chargerFlags); !name.empty()) {
                charger = " using " + name;
            }
        }
        AddLog(LOGLEVEL_INFO,
               wxString::Format("Charging the battery of %s%s.", NodeToStr(node, port, 0), charger));
    }
}
