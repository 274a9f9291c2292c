/*
 * Reads and writes the capability descriptor of a single-value sensor as bytes and as text.
 * AxisConfig handles the header; this class adds the instance mask and what follows it. For sensor
 * 2 that is a parsed capability list, for other sensors the raw bytes left in unparsedData. The
 * sensor id therefore has to be known before the rest is read, which the base constructors see to.
 */
#include "data/config/SingleAxisCapability.h"

#include <exception>

#include "data/TextForm.h"
#include "data/config/VyraDAQSettings.h"

namespace tavorin {
namespace {

constexpr std::uint8_t kDaqSensor = 2;
// A revision-0 header counts 4-byte words: up to 3 zero bytes of padding
// may follow the capability list.
constexpr unsigned kSingleAxisCapabilityRevision0Fill = 3;

// A list that cannot be parsed is logged and dropped: the exception leaves make_shared before the
// assignment, so the pointer keeps its former value and the rest of the text still counts. The
// byte constructor has no such catch and lets the exception out.
void readList(SingleAxisCapability& capability, const std::string& value)
{
    if (capability.GetSensorID() != kDaqSensor) {
        return;
    }
    try {
        capability.specificSensorSettings = std::make_shared<VyraDAQCapabilities>(utils::str2wstr(value));
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"SingleAxisCapability " << utils::str2wstr(error.what()));
    }
}

// Dereferences the pointer unchecked and so relies on the WrittenWhen condition in
// singleAxisCapabilityForm().
void writeList(std::wostream& out, const SingleAxisCapability& capability)
{
    out << L'"' << capability.specificSensorSettings->ToString() << L'"';
}

const text::Form<SingleAxisCapability>& singleAxisCapabilityForm()
{
    using C = SingleAxisCapability;
    static const text::Form<C> form{"SingleAxisCapability", {
        text::Unsigned("instanceMask", &C::instanceMask, 1, "instanceMask").Cut(),
        text::Custom<C, std::string>("specificSensorSettings", "", "specificSensorSettings", writeList, readList)
            .WrittenWhen([](const C& capability) { return capability.specificSensorSettings != nullptr; }),
    }, &AxisConfig::GetOptionDescription};
    return form;
}

}  // namespace

SingleAxisCapability::SingleAxisCapability(std::uint8_t sensorID, std::uint8_t headerRevision,
                                           std::uint8_t sensorRevision)
    : AxisConfig(CONFIG_SINGLE_AXIS, AXIS_CAPABILITY, sensorID, headerRevision, sensorRevision)
{
}

SingleAxisCapability::SingleAxisCapability(const unsigned char* data, unsigned length)
    : AxisConfig(CONFIG_SINGLE_AXIS, data, length)
{
    descriptorType = AXIS_CAPABILITY;
    const unsigned header = GetHeaderSize();
    // Without a byte behind the header there is no mask to read, and it stays 0.
    if (length <= header) {
        return;
    }
    // One byte behind the header is the mask alone, so that the mask written
    // back does not add a byte each time.
    instanceMask = data[header];
    // Takes the mask out of the raw bytes, since GetBytes() writes it separately. With mask, A and
    // B behind the header, A and B remain here and the three bytes go out again in order.
    unparsedData.erase(unparsedData.begin());
    if (sensorID == kDaqSensor) {
        specificSensorSettings =
            std::make_shared<VyraDAQCapabilities>(data, header + 1, length, headerRevision == 0 ? kSingleAxisCapabilityRevision0Fill : 0);
        // The list now owns these bytes.
        unparsedData.clear();
    }
}

// Whatever type the text gives, this class is a capability.
SingleAxisCapability::SingleAxisCapability(const std::wstring& text) : AxisConfig(CONFIG_SINGLE_AXIS, text)
{
    descriptorType = AXIS_CAPABILITY;
    singleAxisCapabilityForm().Read(text, *this, TAVORIN_HERE);
}

void SingleAxisCapability::GetBytes(std::vector<unsigned char>& bytes) const
{
    // The body is built before `bytes` is touched, so a list that throws while being written
    // leaves the caller's buffer as it was.
    std::vector<unsigned char> body{instanceMask};
    if (specificSensorSettings) {
        specificSensorSettings->GetBytes(body, body.size());
    } else {
        body.insert(body.end(), unparsedData.begin(), unparsedData.end());
    }
    const std::size_t start = bytes.size();
    AxisConfig::GetBytes(bytes);
    bytes.insert(bytes.end(), body.begin(), body.end());
    // The total length is known only now. `start` marks this descriptor's header, as `bytes` may
    // already hold others.
    SetLength(bytes, start, bytes.size() - start);
}

std::wstring SingleAxisCapability::ToString() const
{
    // SingleAxisConfig writes the same word for sensor 2, so the word alone does not tell a
    // capability from a configuration.
    return singleAxisCapabilityForm().Write((sensorID == kDaqSensor ? L"VyraDAQChannel" : L"SingleAxisCapability") + AxisConfig::ToString(),
                        *this);
}

std::wstring SingleAxisCapability::ToSimpleString(unsigned short /*globalRate*/) const
{
    if (sensorID != kDaqSensor) {
        return {};
    }
    // A channel without a list reads as one with an empty list.
    const auto* list = dynamic_cast<const VyraDAQCapabilities*>(specificSensorSettings.get());
    // The cast also gives null for settings of another class, which the public base-class pointer
    // may hold. Without list text the label is left out as well.
    const std::wstring listText = list != nullptr ? list->ToSimpleString() : std::wstring();
    return listText.empty() ? std::wstring() : L"  VyraDAQ Channel: " + listText + L"\n";
}

boost::program_options::options_description SingleAxisCapability::GetOptionDescription()
{
    return singleAxisCapabilityForm().Describe();
}

}  // namespace tavorin
