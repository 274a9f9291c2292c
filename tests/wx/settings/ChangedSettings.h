// A settings object with every plain setting away from its default and
// every collection filled, for the tests that carry settings through files.
#pragma once

#include <cstdint>
#include <type_traits>
#include <variant>

#include "data/Strings.h"
#include "wx/settings/StudioSettingTables.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace studio::test {

// Every plain setting away from its default, every collection filled.
inline TavorinStudioConfig EverythingChanged()
{
    TavorinStudioConfig settings;
    settings.SetUserMode(USER_MODE_EXPERT);
    const StudioSettingTables& tables = GetStudioSettingTables();
    // Grows by one per entry, so neighbouring settings of the same kind move by different amounts
    // and values that were swapped between them are easier to notice.
    unsigned step = 3;
    // Walks the table of settings, so a setting added there is changed here without further work.
    // The collections and special values below are set by hand.
    for (const StudioSettingEntry& entry : tables.inFileOrder) {
        std::visit(
            [&settings, &step](const auto& setting) {
                using Setting = std::decay_t<decltype(setting)>;
                if constexpr (std::is_same_v<Setting, StudioTextSetting>) {
                    // The doubled percent sign yields a single one. Percent, dollar and umlaut are
                    // characters that formatting, variable expansion or a wrong encoding would
                    // alter on the way through a file.
                    settings.*setting.member = wxString::Format(wxT("%s %% $HOME ü %u"), setting.key, step);
                } else if constexpr (std::is_same_v<Setting, StudioSetting<bool>>) {
                    // A flag has only one value other than its default, so the step plays no part.
                    settings.*setting.member = !setting.byDefault;
                } else if constexpr (std::is_same_v<Setting, StudioSetting<double>>) {
                    // Multiples of 0.125 are exact in binary: the first step, 3, gives 0.375 below
                    // the default.
                    settings.*setting.member = setting.byDefault - 0.125 * step;
                } else {
                    // The sum may have a wider type than the setting, hence the cast back to the
                    // type of the default.
                    settings.*setting.member = static_cast<decltype(setting.byDefault)>(setting.byDefault + step);
                }
            },
            entry);
        ++step;
    }
    // Edge values, set after the loop because it would overwrite them: the largest 32-bit unsigned
    // number here and a negative position next.
    settings.legendShowCol = 4294967295U;
    settings.windowX = -1;
    settings.loggingDescription = wxT("Kalibrierung über 5 m, 100% $PATH");
    // Starts from an empty list, so that it holds exactly the two names added below.
    settings.convertSources = wxArrayString();
    settings.convertSources.Add(wxT("a.tvlog"));
    settings.convertSources.Add(wxT("b ü.tvlog"));
    settings.fillLossSources.Add(wxT("c.tvlog"));

    settings.orientationSettings.algorithm = 3;
    settings.orientationSettings.useCompass = true;
    settings.calibrationSettings.maxBurst = 7;
    settings.csvSettings.columns.SetAnalogDefaults();
    settings.csvSettings.perNode = true;
    settings.bvhSettings.rotationAngle = 12.5;
    settings.matSettings.columns.SetIMUDefaults();
    settings.v3dSettings.columns.SetIMUDefaults();
    settings.tvlogSettings.description = L"field test";
    settings.pdrSettings.threshLow = 60.0;
    settings.pdrEnabled = true;

    const GraphSpec adc(std::wstring(L"ADC_1_0__"));
    const GraphSpec pressure(std::wstring(L"Pressure_0_0__"));
    const GraphSpec yaw(std::wstring(L"Quaternion_2_0_Euler_"));
    settings.SetLabel(adc, wxT("Kraft (N)"));
    settings.SetLabel(pressure, wxT("Druck"));
    settings.GetLabel(yaw);
    // A loaded channel group has all bounds, so the original has them too.
    double bound = -1.5;
    bool locked = true;
    // Gives twelve different bounds in steps of 1.25: the first channel gets -1.5, -0.25, 1.0 and
    // 2.25, the second starts at 3.5 and the last bound is 12.25. A mix-up of channels or axes
    // therefore shows.
    for (const GraphSpec& channel : {adc, pressure, yaw}) {
        for (auto* bounds : {&settings.yMin, &settings.yMax, &settings.xMin, &settings.xMax}) {
            (*bounds)[channel] = bound;
            bound += 1.25;
        }
        // With four locks per channel the alternation starts again with true each time, so a
        // minimum is locked and its maximum is not.
        for (auto* locks : {&settings.yMinLocked, &settings.yMaxLocked, &settings.xMinLocked, &settings.xMaxLocked}) {
            (*locks)[channel] = locked;
            locked = !locked;
        }
    }
    settings.graphTypes[5] = adc;
    settings.graphHidden[5] = true;

    // One connection with a source ID and an open port, the other without either, so that both
    // forms are carried along.
    tavorin::ConnectionSettings usb(L"/dev/ttyUSB0", tavorin::CONNECTION_SERIAL);
    usb.sourceID = 9;
    settings.connectionSettings[wxT("/dev/ttyUSB0")] = usb;
    settings.portStates[wxT("/dev/ttyUSB0")] = PORT_OPEN;
    settings.connectionSettings[wxT("COM3")] = tavorin::ConnectionSettings(L"COM3", tavorin::CONNECTION_SERIAL);
    settings.portStates[wxT("COM3")] = PORT_CLOSED_BY_USER;

    // The keys 1 and 4 leave a gap and differ from the node numbers 3 and 5, so neither position
    // nor node can stand in for the key.
    settings.bodies[1] = BodySettings(L"Unterarm", 3, 30, 8, 8, 1);
    settings.bodies[4] = BodySettings(L"Kopf", 5, 20, 15, 18, 0);

    PlotLayoutInfo layout(L"Zwei Reihen");
    layout.Resize(2, 3);
    // With three columns cell 4 is the second cell of the second row. The other cells stay as
    // Resize made them.
    layout.cells[4] = adc;
    settings.plotLayouts.push_back(layout);

    // The first key needs more than 32 bits and would be cut by a narrower type; the second is as
    // small as a plain node number. Their low 8 bits give the node IDs 52 and 17.
    for (const std::uint64_t key : {std::uint64_t{0x50000001234}, std::uint64_t{17}}) {
        NodeInfo& node = settings.nodeInfo[key];
        node.nodeID = static_cast<std::uint32_t>(key & 0xFF);
        node.hardwareID = 5;
        node.colour = wxColour(10, 200, 30);
        node.description = L"Knoten ü";
        node.capacities[2] = 470;
        node.conversions[1] = 0.5;
        tavorin::Channel custom(16, 3);
        custom.sensorID = 4;
        node.customChannels[7] = custom;
    }
    return settings;
}

}  // namespace studio::test
