/*
 * Describes the LED, ADC and user GPIO entries, configuration and capability alike, as tables that
 * tie each field to its place in the bytes and its text key. Each FormOf specialisation returns
 * one static table, and the shared entry code reads and writes by it. Fields that depend on the
 * GPIO mode carry a condition, and payloads of variable shape bring their own read and write
 * functions.
 */
#include "data/config/VyraDAQUserGPIO.h"

#include <algorithm>

#include "data/config/VyraDAQEntryForm.h"

namespace tavorin {
namespace {

// Where the variable parts begin.
constexpr unsigned kBehaviorPosition = 2;
constexpr unsigned kAnalogInPosition = 2;
// The header put in front of an analog input read from bytes: revision 1,
// sensor revision 0, length 15, sensor 9.
constexpr unsigned char kAnalogInHeader[] = {0x40, 0x0F, 0x09};

enum GpioMode : unsigned { kDigitalInput = 0, kDigitalOutput = 1, kAnalogInput = 2 };

// Masks to the low two bits, as ConfigList::Parameter does with the byte, so mode 3 meets none of
// the conditions below. `mode` is captured by value because the returned function outlives this
// call.
std::function<bool(const VyraDAQChannelConfigUserGPIO&)> inMode(unsigned mode)
{
    return [mode](const VyraDAQChannelConfigUserGPIO& entry) { return (entry.gpioMode & 0x03u) == mode; };
}

void readAnalogIn(const BoundedBytes& in, VyraDAQChannelConfigUserGPIO& entry)
{
    std::vector<unsigned char> descriptor(std::begin(kAnalogInHeader), std::end(kAnalogInHeader));
    // A 15-byte entry gives 13 bytes, and a descriptor of 3 + 13 = 16. The comparison keeps the
    // unsigned subtraction from wrapping for an entry of fewer than 2 bytes.
    const unsigned count = in.Length() > kAnalogInPosition ? in.Length() - kAnalogInPosition : 0;
    const unsigned char* part = in.At(kAnalogInPosition, count, "analogIn");
    descriptor.insert(descriptor.end(), part, part + count);
    entry.analogIn = SingleAxisConfig(descriptor.data(), static_cast<unsigned>(descriptor.size()));
}

void writeAnalogIn(std::vector<unsigned char>& bytes, const VyraDAQChannelConfigUserGPIO& entry)
{
    const std::vector<unsigned char> body = entry.analogIn.GetBodyBytes();
    // Keeps the ID and mode bytes and drops or zero-fills the rest, so the body starts at position
    // 2. The header that readAnalogIn puts in front is not written.
    bytes.resize(kAnalogInPosition);
    bytes.insert(bytes.end(), body.begin(), body.end());
}

boost::program_options::options_description userGPIOOptions()
{
    boost::program_options::options_description options;
    options.add(VyraDAQChannelConfig::GetOptionDescription()).add(SingleAxisConfig::GetOptionDescription());
    return options;
}

}  // namespace

template <>
const daq::Form<VyraDAQChannelConfigLedBehavior>& daq::FormOf()
{
    using E = VyraDAQChannelConfigLedBehavior;
    static const Form<E> form{"VyraDAQChannelConfigLedBehavior", 4, {
        Flag("enableLedOverride", &E::enableLedOverride, {1, 1, 0, 1}),
        Custom(text::Bytes("ledBehavior", &E::ledBehavior, "ledBehavior"),
               [](const BoundedBytes& in, E& entry) {
                   if (in.Length() > kBehaviorPosition) {
                       entry.ledBehavior.assign(in.Data() + kBehaviorPosition, in.Data() + in.Length());
                   }
               },
               [](std::vector<unsigned char>& bytes, const E& entry) {
                   // Must come before the copy: even with an empty `ledBehavior` the buffer then
                   // holds 2 bytes, so `begin() + 2` is valid. Taking the greater size never cuts
                   // bytes already written.
                   bytes.resize(std::max<std::size_t>(bytes.size(), kBehaviorPosition + entry.ledBehavior.size()));
                   std::copy(entry.ledBehavior.begin(), entry.ledBehavior.end(), bytes.begin() + kBehaviorPosition);
               }),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigLedBehavior, LedBehavior)

template <>
const daq::Form<VyraDAQChannelConfigADC>& daq::FormOf()
{
    using E = VyraDAQChannelConfigADC;
    // All three fields share byte 1: the filter in bits 0 and 1, the OSR in bits 2 and 3, the
    // override flag in bit 4. 0x19 reads as override on, osrSelect 2, filterSelect 1.
    static const Form<E> form{"VyraDAQChannelConfigADC", 2, {
        Flag("enableAdcOverride", &E::enableAdcOverride, {1, 1, 4, 1}),
        Unsigned("osrSelect", &E::osrSelect, {1, 1, 2, 2}),
        Unsigned("filterSelect", &E::filterSelect, {1, 1, 0, 2}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigADC, ADC)

template <>
const daq::Form<VyraDAQChannelConfigUserGPIO>& daq::FormOf()
{
    using E = VyraDAQChannelConfigUserGPIO;
    // Bytes 2 and 3 mean different things by mode: channel and hold-off in mode 0, `reserved` in
    // mode 1, the start of the analog input in mode 2. The conditions look at `gpioMode`, so its
    // row stands ahead of theirs. The function behind the table hands out the mode, which
    // GetLength turns into 4 or 15 bytes.
    static const Form<E> form{"VyraDAQChannelConfigUserGPIO", 4, {
        Flag("enableUserGPIO", &E::enableUserGPIO, {1, 1, 2, 1}),
        Unsigned("gpioMode", &E::gpioMode, {1, 1, 0, 2}),
        Flag("triggerOnRisingEdge", &E::triggerOnRisingEdge, {1, 1, 4, 1}).When(inMode(kDigitalInput)),
        Flag("triggerOnFallingEdge", &E::triggerOnFallingEdge, {1, 1, 5, 1}).When(inMode(kDigitalInput)),
        Unsigned("eventChannel", &E::eventChannel, {2}).When(inMode(kDigitalInput)),
        Unsigned("eventHoldOff", &E::eventHoldOff, {3}).When(inMode(kDigitalInput)),
        Unsigned("reserved", &E::reserved, {2, 2, 0, 16}).When(inMode(kDigitalOutput)),
        // Built anew from the text also when the key is absent.
        Custom(text::Custom<E, std::string>(
                   "analogIn", "", "analogIn",
                   [](std::wostream& out, const E& entry) { out << L'"' << entry.analogIn.ToString() << L'"'; },
                   [](E& entry, const std::string& value) { entry.analogIn = SingleAxisConfig(utils::str2wstr(value)); }),
               readAnalogIn, writeAnalogIn)
            .When(inMode(kAnalogInput)),
    }, [](const E& entry) { return unsigned{entry.gpioMode}; }, &userGPIOOptions};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigUserGPIO, UserGPIO)

template <>
const daq::Form<VyraDAQChannelCapabilityLedBehavior>& daq::FormOf()
{
    // The table is empty because the entry has no payload: its ID byte is all there is.
    static const Form<VyraDAQChannelCapabilityLedBehavior> form{"VyraDAQChannelCapabilityLedBehavior", 1, {}};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityLedBehavior, LedBehavior)

template <>
const daq::Form<VyraDAQChannelCapabilityADC>& daq::FormOf()
{
    using E = VyraDAQChannelCapabilityADC;
    static const Form<E> form{"VyraDAQChannelCapabilityADC", 2, {
        Unsigned("hardwareID", &E::hardwareID, {1}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityADC, ADC)

template <>
const daq::Form<VyraDAQChannelCapabilityUserGPIO>& daq::FormOf()
{
    using E = VyraDAQChannelCapabilityUserGPIO;
    // Byte 1 holds everything: 0x31 reads as both flags set and hardwareID 1.
    static const Form<E> form{"VyraDAQChannelCapabilityUserGPIO", 2, {
        Flag("analogSamplingSupported", &E::analogSamplingSupported, {1, 1, 4, 1}),
        Flag("inputTriggerSupported", &E::inputTriggerSupported, {1, 1, 5, 1}),
        Unsigned("hardwareID", &E::hardwareID, {1, 1, 0, 4}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityUserGPIO, UserGPIO)

}  // namespace tavorin
