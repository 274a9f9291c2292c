/*
 * Picks the payload class of a descriptor by its sensor id and converts the descriptor between
 * bytes and text. Two tables, one for configurations and one for capabilities, map an id to the
 * functions that build, print and query its payload. AxisConfig must read the header or text
 * first, because the lookup needs the sensor id it finds there. The templates then do the same
 * work for both descriptor classes, and a descriptor without a payload writes the unparsed bytes
 * it holds instead.
 */
#include "data/config/OtherAxisConfig.h"

#include <exception>
#include <type_traits>

#include "data/TextForm.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/IOCapability.h"
#include "data/config/IOConfiguration.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SchedulerSettings.h"
#include "data/config/TOFConfiguration.h"

namespace tavorin {
namespace {

using Settings = SpecificSensorSettings;

// The payload class of a sensor id and the class word of its descriptor.
struct Payload {
    std::uint8_t sensorID;
    const wchar_t* classWord;
    std::shared_ptr<Settings> (*fromBytes)(const unsigned char* data, unsigned offset, unsigned length);
    std::shared_ptr<Settings> (*fromText)(const std::wstring& text);
    // These cast to the payload class, and throw std::bad_cast for another.
    std::wstring (*simple)(const Settings& settings, unsigned short frequency);
    std::uint8_t (*instanceMask)(const Settings& settings);
};

// Makes one table row. The lambdas capture nothing and so convert to plain function pointers, with
// P fixed per row. A new payload class needs a constructor from data, offset and length, one from
// text, and a ToSimpleString.
template <class P>
Payload payload(std::uint8_t sensorID, const wchar_t* classWord)
{
    return {sensorID, classWord,
            [](const unsigned char* data, unsigned offset, unsigned length) -> std::shared_ptr<Settings> {
                return std::make_shared<P>(data, offset, length);
            },
            [](const std::wstring& text) -> std::shared_ptr<Settings> { return std::make_shared<P>(text); },
            [](const Settings& settings, unsigned short frequency) {
                const P& own = dynamic_cast<const P&>(settings);
                // Chosen at compile time, so a payload class needs only one of the two signatures.
                // ToSimpleString must not be overloaded in P, or taking its address here would be
                // ambiguous.
                if constexpr (std::is_invocable_v<decltype(&P::ToSimpleString), const P&, unsigned short>) {
                    return own.ToSimpleString(frequency);
                } else {
                    return own.ToSimpleString();
                }
            },
            [](const Settings& settings) -> std::uint8_t {
                // Only payloads derived from SamplerConfig have an instance mask; the others
                // report 0.
                if constexpr (std::is_base_of_v<SamplerConfig, P>) {
                    return dynamic_cast<const P&>(settings).instanceMask;
                } else {
                    return 0;
                }
            }};
}

// What one of the two descriptor classes carries.
struct Holder {
    const char* className;
    const wchar_t* classWord;
    AxisConfigDescriptorType descriptorType;
    std::vector<Payload> payloads;

    // Returns a pointer into the table, or nullptr for an id without a row. The pointer stays
    // valid because both holders are static.
    const Payload* Find(std::uint8_t sensorID) const
    {
        for (const Payload& candidate : payloads) {
            if (candidate.sensorID == sensorID) {
                return &candidate;
            }
        }
        return nullptr;
    }
};

// Declared without a body, so a further descriptor class does not build until it has its own
// specialisation.
template <class Descriptor>
const Holder& holder();

template <>
const Holder& holder<OtherAxisConfig>()
{
    // The ids have gaps, which is why rows are searched and not indexed: id 3 finds
    // SchedulerSettings, id 4 nothing, id 10 TOFConfiguration.
    static const Holder holder{"OtherAxisConfig", L"OtherAxisConfig", AXIS_CONFIGURATION, {
        payload<PowerManagementSettings>(0, L"PowerManagementConfig"),
        payload<IOConfiguration>(1, L"IOConfig"),
        payload<GPSConfiguration>(2, L"GPSConfig"),
        payload<SchedulerSettings>(3, L"SchedulerConfig"),
        payload<TOFConfiguration>(10, L"TOFConfig"),
    }};
    return holder;
}

template <>
const Holder& holder<OtherAxisCapability>()
{
    // Ids 2, 3 and 10 have a configuration payload but no row here, so their capabilities stay
    // without one.
    static const Holder holder{"OtherAxisCapability", L"OtherAxisCapability", AXIS_CAPABILITY, {
        payload<PowerManagementCapabilities>(0, L"PowerManagementCapability"),
        payload<IOCapability>(1, L"IOCapability"),
    }};
    return holder;
}

template <class Descriptor>
std::shared_ptr<Settings> payloadFromBytes(const Descriptor& descriptor, const unsigned char* data, unsigned length)
{
    const Payload* payload = holder<Descriptor>().Find(descriptor.GetSensorID());
    // The payload gets the start of the whole descriptor and the header size as its offset, not a
    // pointer already moved behind the header.
    return payload != nullptr ? payload->fromBytes(data, descriptor.GetHeaderSize(), length) : nullptr;
}

// A payload text that fails leaves the descriptor without a payload.
template <class Descriptor>
void readPayload(Descriptor& descriptor, const std::string& value)
{
    const Holder& own = holder<Descriptor>();
    const Payload* payload = own.Find(descriptor.GetSensorID());
    if (payload == nullptr) {
        return;
    }
    try {
        // The pointer is assigned only after the payload has been built, so a throwing constructor
        // leaves it as it was.
        descriptor.specificSensorSettings = payload->fromText(utils::str2wstr(value));
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, own.className << L" " << utils::str2wstr(error.what()));
    }
}

template <class Descriptor>
void writePayload(std::wostream& out, const Descriptor& descriptor)
{
    // The quotes keep the payload's own options together as one value. The pointer is not checked
    // here; the form's WrittenWhen condition has to rule out null.
    out << L'"' << descriptor.specificSensorSettings->ToString() << L'"';
}

template <class Descriptor>
const text::Form<Descriptor>& otherAxisForm()
{
    static const text::Form<Descriptor> form{holder<Descriptor>().className, {
        text::Custom<Descriptor, std::string>("specificSensorSettings", "", "specificSensorSettings",
                                              writePayload<Descriptor>, readPayload<Descriptor>)
            .WrittenWhen([](const Descriptor& d) { return d.specificSensorSettings != nullptr; }),
    }, &AxisConfig::GetOptionDescription};
    return form;
}

// The header, then the payload's bytes or, without one, the unparsed bytes.
// The payloads are told a position in the descriptor, which they do not use.
template <class Descriptor>
void appendDescriptor(const Descriptor& descriptor, std::vector<unsigned char>& bytes, bool positionBehindHeader)
{
    const std::size_t start = bytes.size();
    try {
        // The qualified call runs the base version directly. A virtual call would lead back to
        // this function and never end.
        descriptor.AxisConfig::GetBytes(bytes);
        if (descriptor.specificSensorSettings) {
            descriptor.specificSensorSettings->GetBytes(bytes, positionBehindHeader ? bytes.size() : start);
        } else {
            const auto& unparsed = descriptor.GetUnparsedData();
            bytes.insert(bytes.end(), unparsed.begin(), unparsed.end());
        }
        // The length is known only once the payload is in place. It leaves out what the vector
        // held before: with start 20 and a final size of 50, it is 30.
        descriptor.SetLength(bytes, start, bytes.size() - start);
    } catch (...) {
        // Removes a half-written descriptor, so that after a failure the caller's vector holds
        // just its earlier bytes.
        bytes.resize(start);
        throw;
    }
}

template <class Descriptor>
std::wstring textOf(const Descriptor& descriptor)
{
    const Holder& own = holder<Descriptor>();
    const Payload* payload = own.Find(descriptor.GetSensorID());
    // The class word follows the sensor id even when no payload is set: a configuration with id 3
    // starts with SchedulerConfig, one with id 4 with OtherAxisConfig. ToString is called with its
    // class name for the same reason as GetBytes above.
    return otherAxisForm<Descriptor>().Write((payload != nullptr ? payload->classWord : own.classWord) +
                                        descriptor.AxisConfig::ToString(),
                                    descriptor);
}

template <class Descriptor>
std::wstring simpleOf(const Descriptor& descriptor, unsigned short frequency)
{
    const Payload* payload = holder<Descriptor>().Find(descriptor.GetSensorID());
    // Both checks are needed: the id may have no row, and a known id may still lack a payload
    // after its text failed.
    if (payload == nullptr || !descriptor.specificSensorSettings) {
        return {};
    }
    return payload->simple(*descriptor.specificSensorSettings, frequency);
}

}  // namespace

// A descriptor class is its descriptor type, whatever a text or a direct
// caller gave: the chain picks the class by the type, and writes a text
// back by it.

OtherAxisConfig::OtherAxisConfig(std::uint8_t sensorID, std::uint8_t headerRevision, std::uint8_t sensorRevision)
    : AxisConfig(CONFIG_OTHER_AXIS, AXIS_CONFIGURATION, sensorID, headerRevision, sensorRevision)
{
}

OtherAxisConfig::OtherAxisConfig(const unsigned char* data, unsigned length)
    : AxisConfig(CONFIG_OTHER_AXIS, data, length)
{
    descriptorType = AXIS_CONFIGURATION;
    specificSensorSettings = payloadFromBytes(*this, data, length);
    // Once a payload exists it is what GetBytes writes, so the raw copy is dropped. Without one
    // the raw bytes stay, to be written back as they are.
    if (specificSensorSettings) {
        unparsedData.clear();
    }
}

OtherAxisConfig::OtherAxisConfig(const std::wstring& text) : AxisConfig(CONFIG_OTHER_AXIS, text)
{
    descriptorType = AXIS_CONFIGURATION;
    // The base constructor has to come first, since readPayload looks up the sensor id to choose
    // the class.
    otherAxisForm<OtherAxisConfig>().Read(text, *this, TAVORIN_HERE);
}

std::uint8_t OtherAxisConfig::GetInstanceMask() const
{
    const Payload* payload = holder<OtherAxisConfig>().Find(sensorID);
    // The condition covers both tests, so an unknown id or a missing payload gives 0.
    return payload != nullptr && specificSensorSettings ? payload->instanceMask(*specificSensorSettings) : 0;
}

// The payload is told where the descriptor starts; OtherAxisCapability passes the position behind
// the header instead. With 20 bytes already in the vector, this one passes 20.
void OtherAxisConfig::GetBytes(std::vector<unsigned char>& bytes) const { appendDescriptor(*this, bytes, false); }

std::wstring OtherAxisConfig::ToString() const { return textOf(*this); }

std::wstring OtherAxisConfig::ToSimpleString(unsigned short frequency) const { return simpleOf(*this, frequency); }

boost::program_options::options_description OtherAxisConfig::GetOptionDescription()
{
    return otherAxisForm<OtherAxisConfig>().Describe();
}

OtherAxisCapability::OtherAxisCapability(std::uint8_t sensorID, std::uint8_t headerRevision,
                                         std::uint8_t sensorRevision)
    : AxisConfig(CONFIG_OTHER_AXIS, AXIS_CAPABILITY, sensorID, headerRevision, sensorRevision)
{
}

OtherAxisCapability::OtherAxisCapability(const unsigned char* data, unsigned length)
    : AxisConfig(CONFIG_OTHER_AXIS, data, length)
{
    descriptorType = AXIS_CAPABILITY;
    specificSensorSettings = payloadFromBytes(*this, data, length);
    if (specificSensorSettings) {
        unparsedData.clear();
    }
}

OtherAxisCapability::OtherAxisCapability(const std::wstring& text) : AxisConfig(CONFIG_OTHER_AXIS, text)
{
    descriptorType = AXIS_CAPABILITY;
    // For an id other than 0 or 1 the payload value is ignored without a log entry.
    otherAxisForm<OtherAxisCapability>().Read(text, *this, TAVORIN_HERE);
}

void OtherAxisCapability::GetBytes(std::vector<unsigned char>& bytes) const { appendDescriptor(*this, bytes, true); }

std::wstring OtherAxisCapability::ToString() const { return textOf(*this); }

std::wstring OtherAxisCapability::ToSimpleString(unsigned short frequency) const
{
    return simpleOf(*this, frequency);
}

boost::program_options::options_description OtherAxisCapability::GetOptionDescription()
{
    return otherAxisForm<OtherAxisCapability>().Describe();
}

}  // namespace tavorin
