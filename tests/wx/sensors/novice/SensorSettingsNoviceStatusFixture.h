// The novice dialog's IMA, RTC, status and GNSS pages on node 5: the GNSS
// descriptor built from the record classes, the warning colour, quiet edits
// read back at once, and screenshots of the painted page.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/config/GPSConfiguration.h"
#include "data/config/OtherAxisConfig.h"
#include "wx/sensors/SensorSettingsNoviceSensorFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {

// GNSS settings of a receiver type; a divider other than 1 travels with its adopt flag.
inline std::shared_ptr<tavorin::GPSConfiguration> Receiver(std::uint32_t type, std::uint32_t mod = 1)
{
    auto settings = std::make_shared<tavorin::GPSConfiguration>();
    settings->gpsType = type;
    settings->gpsVersion = 1;
    settings->mod = mod;
    settings->adoptMod = mod != 1;
    settings->instanceMask = 1;
    settings->samplingChannel = 5;
    return settings;
}

inline std::shared_ptr<tavorin::GenericSensorConfig> Gnss(const std::shared_ptr<tavorin::GPSConfiguration>& settings)
{
    auto descriptor = std::make_shared<tavorin::OtherAxisConfig>(2, 1, 0);
    descriptor->specificSensorSettings = settings;
    return Generic(tavorin::CONFIG_OTHER_AXIS, {descriptor});
}

class NoviceStatusPage : public NoviceSensorPage {
protected:
    bool Orange(const std::string& control) const
    {
        return Find<wxWindow>(control)->GetBackgroundColour() == wxColour(255, 128, 0);
    }
    // The page's boxes set without their events, then read back once.
    void SetQuietlyAndReadBack(const std::vector<std::pair<std::string, wxString>>& boxes)
    {
        {
            wxEventBlocker quiet(noting);
            for (const auto& [box, text] : boxes) {
                Box(box)->SetValue(text);
            }
        }
        noting->UpdateModifiedConfig(false);
    }
    // The shown dialog, saved for a person to look at.
    void PaintedScreenshot(const wxString& name)
    {
        noting->Show();
        SaveScreenshot(noting, name);
    }
};

}  // namespace studio::test
