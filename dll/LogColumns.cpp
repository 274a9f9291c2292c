#include "dll/LogColumns.h"

#include "dll/SettingsForm.h"

namespace tavorin {
namespace {

const settings::Form<LogColumns>& form()
{
    using LC = LogColumns;
    static const settings::Form<LC> form{"LogColumns", {
        text::Flag("sampleNumber", &LC::sampleNumber, false, "enable logging of sample number."),
        text::Flag("seqNrSlotIndex", &LC::seqNrSlotIndex, false,
                   "enable logging of sequence/frame number and slot index."),
        text::Flag("nodeID", &LC::nodeID, true, "enable logging of nodeID"),
        text::Flag("lostSamples", &LC::lostSamples, true, "enable logging of lost samples"),
        text::Flag("accelerometer", &LC::accelerometer, true, "enable logging of accelerometer"),
        text::Flag("compass", &LC::compass, true, "enable logging of compass"),
        text::Flag("gyroscope", &LC::gyroscope, true, "enable logging of gyroscope"),
        text::Flag("rssi", &LC::rssi, true, "enable logging of rssi"),
        text::Flag("rtc", &LC::rtc, true, "enable logging of rtc"),
        text::Signed("quaternionEuler", &LC::quaternionEuler, 1,
                     "enable logging of quaternions (1), Euler angles (2) or both (3). Negative or 0 to disable"),
        text::Signed("adc", &LC::adc, 4, "number of adc inputs to log, 0 or negative to disable"),
        text::Flag("status", &LC::status, false, "enable logging of status (battery, cpu temp, external input)"),
        text::Flag("accelerometerHighG", &LC::accelerometerHighG, false, "enable logging of high-g accelerometer"),
        text::Flag("pressure", &LC::pressure, false, "enable logging of pressure"),
        text::Flag("temperature", &LC::temperature, false, "enable logging of temperature"),
        text::Signed("ima", &LC::ima, -1, "number of ima inputs to log, 0 or negative to disable"),
        text::Signed("io", &LC::io, -2, "number of io inputs to log, 0 or negative to disable"),
        text::Signed("custom", &LC::custom, -1, "number of custom inputs to log, 0 or negative to disable"),
        text::Flag("gps", &LC::gps, false, "enable logging of gps data"),
        text::Flag("statusRaw", &LC::statusRaw, false, "enable logging of raw status data"),
        text::Flag("sensors", &LC::sensors, false, "enable logging of sensor data per sensorID"),
    }, settings::kLogErrorLevel};
    return form;
}

}  // namespace

LogColumns::LogColumns(bool sampleNumber, bool seqNrSlotIndex, bool nodeID, bool lostSamples, bool accelerometer,
                       bool compass, bool gyroscope, bool rssi, bool rtc, std::int32_t quaternionEuler,
                       std::int32_t adc, bool status, bool accelerometerHighG, bool pressure, bool temperature,
                       std::int32_t ima, std::int32_t io, std::int32_t custom, bool gps)
    : sampleNumber(sampleNumber), seqNrSlotIndex(seqNrSlotIndex), nodeID(nodeID), lostSamples(lostSamples),
      accelerometer(accelerometer), compass(compass), gyroscope(gyroscope), rssi(rssi), rtc(rtc),
      quaternionEuler(quaternionEuler), adc(adc), status(status), accelerometerHighG(accelerometerHighG),
      pressure(pressure), temperature(temperature), ima(ima), io(io), custom(custom), gps(gps)
{
}

LogColumns::LogColumns(const std::wstring& text) { form().Read(text, *this, TAVORIN_HERE); }

std::wstring LogColumns::ToString() const { return form().Write(*this); }

boost::program_options::options_description LogColumns::GetOptionDescription() { return form().Describe(); }

void LogColumns::SetIMUDefaults()
{
    *this = LogColumns(false, false, true, true, true, true, true, true, false, 1, -4, false, true, true, true, -1, -2,
                       -1, false);
}

void LogColumns::SetAnalogDefaults()
{
    *this = LogColumns(false, false, true, true, true, false, false, true, false, 0, 4, false, false, false, false, -1,
                       -2, -1, false);
}

void LogColumns::SetAllDefaults()
{
    *this = LogColumns(true, true, true, true, true, true, true, true, true, 3, 4, true, true, true, true, 1, 2, -1,
                       true);
}

}  // namespace tavorin
