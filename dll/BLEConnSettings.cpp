/*
 * Gives the Bluetooth LE settings their text form: one table pairs each key with its member,
 * default and help text, and reading, writing and the option description all go through it.
 */
#include "dll/BLEConnSettings.h"

#include "dll/SettingsForm.h"

namespace tavorin {
namespace {

const settings::Form<BLEConnSettings>& bleConnForm()
{
    // Built on the first call and shared from then on. The 20 repeats the header's initializer,
    // which a record built without text takes, so change both together.
    static const settings::Form<BLEConnSettings> form{"BLEConnSettings", {
        text::Text("macAddress", &BLEConnSettings::macAddress, L"", "MAC address of device"),
        text::Text("deviceName", &BLEConnSettings::deviceName, L"", "name of device"),
        text::Unsigned("payloadSize", &BLEConnSettings::payloadSize, 20, "payload size"),
    }, settings::kConnectionErrorLevel};
    return form;
}

}  // namespace

BLEConnSettings::BLEConnSettings(const std::wstring& macAddress, const std::wstring& deviceName)
    : macAddress(macAddress), deviceName(deviceName)
{
}

BLEConnSettings::BLEConnSettings(const std::wstring& text) { bleConnForm().Read(text, *this, TAVORIN_HERE); }

std::wstring BLEConnSettings::ToString() const { return bleConnForm().Write(*this); }

boost::program_options::options_description BLEConnSettings::GetOptionDescription() { return bleConnForm().Describe(); }

}  // namespace tavorin
