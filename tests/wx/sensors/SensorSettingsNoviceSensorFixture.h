// The novice dialog with node 5 (model 5) of "COM1" carrying a global
// record of 200 Hz and the sensor records of a test, one sensor page shown:
// the records built from the library's classes, the page's fields by their
// short names, and what the last read-back wrote or said.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>

#include "data/config/AccelConfig.h"
#include "data/config/ChipSpecificSettings.h"
#include "data/config/CompassConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/sensors/SensorSettingsNoviceGlobalFixture.h"

namespace studio::test {

inline std::shared_ptr<tavorin::TripleAxisConfig> ThreeAxis(std::uint8_t sensorID, std::uint16_t sensitivity)
{
    auto descriptor = std::make_shared<tavorin::TripleAxisConfig>(sensorID, 1, 0);
    descriptor->instanceMask = 1;
    descriptor->sensitivity = sensitivity;
    return descriptor;
}

inline std::shared_ptr<tavorin::SingleAxisConfig> OneAxis(std::uint8_t sensorID)
{
    auto descriptor = std::make_shared<tavorin::SingleAxisConfig>(sensorID, 1, 0);
    descriptor->instanceMask = 1;
    return descriptor;
}

class NoviceSensorPage : public NoviceNode {
protected:
    void SetUp() override
    {
        NoviceNode::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_NE(MakeNoting(), nullptr);
    }

    // Node `node` with the global record and `records`, the tree item `page` shown.
    void ShowPage(const wxString& page, const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records,
                  std::uint16_t globalRate = 200, unsigned node = 5)
    {
        std::vector<std::shared_ptr<tavorin::AbstractConfig>> all{Global(globalRate)};
        all.insert(all.end(), records.begin(), records.end());
        Show(kDefaultModel, all, node);
        Choose(page);
        // A hidden dialog refills nothing on its own.
        noting->OnNodeListUpdate(kMarkerPageRefill);
        Idle();
        noting->Forget();
    }

    // The working copy replaced by `records` as built, the page filled again.
    void ReplaceWorking(const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records,
                        std::uint16_t globalRate = 200)
    {
        std::vector<std::shared_ptr<tavorin::AbstractConfig>> all{Global(globalRate)};
        all.insert(all.end(), records.begin(), records.end());
        noting->SetWorking(port, 5, *Config(all));
        noting->OnNodeListUpdate(kMarkerPageRefill);
        Idle();
        noting->Forget();
    }

    std::string Value(const std::string& box) const { return Box(box)->GetValue().ToStdString(); }
    bool Red(const std::string& control) const
    {
        return Find<wxWindow>(control)->GetBackgroundColour() == wxColour(255, 0, 0);
    }
    bool Enabled(const std::string& control) const { return Find<wxWindow>(control)->IsEnabled(); }
    bool Checked(const std::string& box) const { return Find<wxCheckBox>(box)->GetValue(); }
    std::string Selection(const std::string& choice) const
    {
        return Choice(choice)->GetStringSelection().ToStdString();
    }
    // UTF-8: the limits carry a plus-minus sign.
    std::string Message() const { return noting->GetInfoBarMessage().utf8_string(); }

    // The working copy's descriptors of node 5.
    const tavorin::TripleAxisConfig& WorkingTriple(unsigned sensorID) const
    {
        return Working().GetTripleAxisConfig(sensorID);
    }
    const tavorin::SingleAxisConfig& WorkingSingle(unsigned sensorID) const
    {
        return Working().GetSingleAxisConfig(sensorID, -1);
    }
};

}  // namespace studio::test
