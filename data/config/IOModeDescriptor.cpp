/*
 * Reads and writes the settings of a single I/O mode as a fixed-size binary descriptor and as
 * option text. The base class handles the mode id, the sizes per mode and the shared steps; each
 * derived class adds its fields at the byte offsets named at the top and a static form with its
 * text keys. A derived constructor lets the base read the id, calls TakeOwnMode to settle id and
 * length, and reads its fields after that. Writing starts with AppendDescriptor, which lays out a
 * zeroed descriptor of the right size for the derived class to fill.
 */
#include "data/config/IOModeDescriptor.h"

#include "data/Bytes.h"
#include "data/TextForm.h"
#include "data/config/FlagBits.h"

namespace tavorin {

// The text form of the base class alone, with modeID as its one key. It is also applied to the
// text of derived descriptors, whose constructors run the base constructor first.
struct IOModeDescriptorText {
    static const text::Form<IOModeDescriptor>& form()
    {
        // A text without modeID yields Undetermined, which TakeOwnMode in a derived class then
        // replaces by the class's own id.
        static const text::Form<IOModeDescriptor> form{"IOModeDescriptor", {
            text::Unsigned("modeID", &IOModeDescriptor::modeID, static_cast<unsigned>(IOModeID::Undetermined),
                           "modeID"),
        }};
        return form;
    }
};

namespace {

constexpr unsigned kModeByte = 0;

// Sync.
constexpr unsigned kSyncFreqByte = 1;
// The frequency float takes bytes 1 to 4 and the phase shift bytes 5 to 8, which makes the 9 bytes
// LengthOf reports for Sync.
constexpr unsigned kPhaseShiftByte = 5;

// Triggers.
constexpr unsigned kTriggerTypeByte = 1;
// The flags fill one byte here. Byte 3 is not read, and it is written as the zero that
// AppendDescriptor puts there.
constexpr unsigned kTriggerFlagsByte = 2;
// Bytes 4 to 7 hold a value whose meaning depends on the class and type: the hold-off time of an
// input, the pulse duration of a pulse output, or the reset flags of a level output.
constexpr unsigned kTriggerValueByte = 4;
constexpr std::uint32_t kTriggerDisabled = 0xFFFFFFFFu;
constexpr std::uint32_t kPulse = 0;
constexpr std::uint32_t kLevel = 1;
// A toggle output has no value of its own, so bytes 4 to 7 stay zero when it is written.
constexpr std::uint32_t kToggle = 2;

// Inputs and outputs.
constexpr unsigned kLevelFlagsByte = 1;
// The two levels are 16 bits each, in bytes 3 to 4 and 5 to 6. Byte 2 is not read and is written
// as zero.
constexpr unsigned kLowLevelByte = 3;
constexpr unsigned kHighLevelByte = 5;

using TI = IOModeDescriptorTriggerInput;
using TO = IOModeDescriptorTriggerOutput;
using In = IOModeDescriptorInput;
using Out = IOModeDescriptorOutput;

// The order of the members is part of the wire format: Pack and Unpack get nothing but this array
// to tell which flag belongs to which bit. Reordering would still round-trip here but would change
// the meaning of the bytes for everyone else.
constexpr bool TI::*kTriggerInputFlags[] = {&TI::startLogging, &TI::stopLogging, &TI::resetFrameCounter,
                                            &TI::sendTimestampMessage};
constexpr bool TO::*kTriggerOutputFlags[] = {&TO::startLogging, &TO::stopLogging, &TO::resetFrameCounter};
// Kept apart from kTriggerOutputFlags because these two are packed into the value byte, and only
// for the level type.
constexpr bool TO::*kLevelResetFlags[] = {&TO::levelResetStopLogging, &TO::levelResetGPIOReset};
constexpr bool In::*kInputFlags[] = {&In::invertPolarity, &In::setLowLevelThreshold, &In::setHighLevelThreshold,
                                     &In::enable50OhmImp};
constexpr bool Out::*kOutputFlags[] = {&Out::invertPolarity, &Out::setLowLevelVoltage, &Out::setHighLevelVoltage,
                                       &Out::enable50OhmImp};

// Both levels of inputs and outputs are signed 16-bit numbers, so the cast to std::int16_t drops
// nothing from a 16-bit read; the range is -32768 to 32767.
std::int16_t readLevel(const unsigned char* at) { return static_cast<std::int16_t>(utils::getSigned(at, 16)); }

// The option help is taken from the same form that parses the text, so a key added to a form shows
// up in both.
template <class Descriptor>
boost::program_options::options_description describe(const char* caption, const text::Form<Descriptor>& form)
{
    return text::Recaption(caption, form.Describe());
}

const text::Form<IOModeDescriptorADC>& adcForm()
{
    // ADC has no keys of its own. Handing over the base class's option description makes modeID
    // known to this form too.
    static const text::Form<IOModeDescriptorADC> form{"IOModeDescriptorADC", {},
                                                     &IOModeDescriptor::GetOptionDescription};
    return form;
}

const text::Form<IOModeDescriptorDAC>& dacForm()
{
    static const text::Form<IOModeDescriptorDAC> form{"IOModeDescriptorDAC", {},
                                                     &IOModeDescriptor::GetOptionDescription};
    return form;
}

const text::Form<IOModeDescriptorSync>& syncForm()
{
    using S = IOModeDescriptorSync;
    // The base class's option description comes last here as in the other derived forms, because
    // the text to be read also carries modeID.
    static const text::Form<S> form{"IOModeDescriptorSync", {
        text::Float("syncFreq", &S::syncFreq, 0.0f, "syncFreq"),
        text::Float("phaseShift", &S::phaseShift, 0.0f, "phaseShift"),
    }, &IOModeDescriptor::GetOptionDescription};
    return form;
}

const text::Form<IOModeDescriptorTriggerInput>& triggerInputForm()
{
    // Of the flags, sendTimestampMessage alone defaults to true, so a text that leaves it out
    // turns the message on.
    static const text::Form<TI> form{"IOModeDescriptorTriggerInput", {
        text::Unsigned("triggerType", &TI::triggerType, 0, "triggerType"),
        text::Flag("startLogging", &TI::startLogging, false, "startLogging"),
        text::Flag("stopLogging", &TI::stopLogging, false, "stopLogging"),
        text::Flag("resetFrameCounter", &TI::resetFrameCounter, false, "resetFrameCounter"),
        text::Flag("sendTimestampMessage", &TI::sendTimestampMessage, true, "sendTimestampMessage"),
        text::Float("holdOffTime", &TI::holdOffTime, 0.0f, "holdOffTime"),
    }, &IOModeDescriptor::GetOptionDescription};
    return form;
}

const text::Form<IOModeDescriptorTriggerOutput>& triggerOutputForm()
{
    // Every key is read; the type decides which of the last ones are written.
    const auto pulse = [](const TO& d) { return d.triggerType == kPulse; };
    const auto level = [](const TO& d) { return d.triggerType == kLevel; };
    // The default type 1 is kLevel. A text without any of these keys therefore describes a level
    // output with startLogging and levelResetStopLogging set.
    static const text::Form<TO> form{"IOModeDescriptorTriggerOutput", {
        text::Unsigned("triggerType", &TO::triggerType, 1, "triggerType"),
        text::Flag("startLogging", &TO::startLogging, true, "startLogging"),
        text::Flag("stopLogging", &TO::stopLogging, false, "stopLogging"),
        text::Flag("resetFrameCounter", &TO::resetFrameCounter, false, "resetFrameCounter"),
        text::Float("pulseDuration", &TO::pulseDuration, 0.0f, "pulseDuration").WrittenWhen(pulse),
        text::Flag("levelResetStopLogging", &TO::levelResetStopLogging, true, "levelResetStopLogging")
            .WrittenWhen(level),
        text::Flag("levelResetGPIOReset", &TO::levelResetGPIOReset, false, "levelResetGPIOReset").WrittenWhen(level),
    }, &IOModeDescriptor::GetOptionDescription};
    return form;
}

const text::Form<IOModeDescriptorInput>& inputForm()
{
    static const text::Form<In> form{"IOModeDescriptorInput", {
        text::Signed("lowLevelThreshold", &In::lowLevelThreshold, 0, "lowLevelThreshold").Cut(),
        text::Signed("highLevelThreshold", &In::highLevelThreshold, 0, "highLevelThreshold").Cut(),
        text::Flag("invertPolarity", &In::invertPolarity, false, "invertPolarity"),
        text::Flag("setLowLevelThreshold", &In::setLowLevelThreshold, false, "setLowLevelThreshold"),
        text::Flag("setHighLevelThreshold", &In::setHighLevelThreshold, false, "setHighLevelThreshold"),
        text::Flag("enable50OhmImp", &In::enable50OhmImp, false, "enable50OhmImp"),
    }, &IOModeDescriptor::GetOptionDescription};
    return form;
}

const text::Form<IOModeDescriptorOutput>& outputForm()
{
    // The same strings are used for reading and writing, so they are a fixed part of the text
    // format. Note the lower-case l in highlevelVoltage, unlike setHighLevelVoltage: the key has
    // to be spelled that way.
    static const text::Form<Out> form{"IOModeDescriptorOutput", {
        text::Signed("lowLevelVoltage", &Out::lowLevelVoltage, 0, "lowLevelVoltage").Cut(),
        text::Signed("highlevelVoltage", &Out::highlevelVoltage, 0, "highlevelVoltage").Cut(),
        text::Flag("invertPolarity", &Out::invertPolarity, false, "invertPolarity"),
        text::Flag("setLowLevelVoltage", &Out::setLowLevelVoltage, false, "setLowLevelVoltage"),
        text::Flag("setHighLevelVoltage", &Out::setHighLevelVoltage, false, "setHighLevelVoltage"),
        text::Flag("enable50OhmImp", &Out::enable50OhmImp, false, "enable50OhmImp"),
    }, &IOModeDescriptor::GetOptionDescription};
    return form;
}

}  // namespace

// --- base ---

IOModeDescriptor::IOModeDescriptor(IOModeID modeID) : modeID(modeID) { SetDescrLength(modeID); }

// Looks at the mode byte alone. Whether the rest of the descriptor is present is settled later by
// TakeOwnMode with a length.
IOModeDescriptor::IOModeDescriptor(const unsigned char* data, unsigned length)
{
    // Without this test data[0] would be read from an empty range. modeID then keeps its initial
    // value until the derived class puts in its own.
    if (length == 0) {
        TAVORIN_LOG(0, L"_ioLength=" << length << L" < 1");
        return;
    }
    modeID = static_cast<IOModeID>(data[kModeByte]);
    SetDescrLength(modeID);
}

IOModeDescriptor::IOModeDescriptor(const std::wstring& text)
{
    IOModeDescriptorText::form().Read(text, *this, TAVORIN_HERE);
    // Has to follow Read, because the length is derived from the modeID just taken from the text.
    SetDescrLength(modeID);
}

// The sizes include the mode byte and must match the offsets above: Sync is 1 + 4 + 4 = 9, a
// trigger 1 + 1 + 1 + 1 + 4 = 8, an input or output 1 + 1 + 1 + 2 + 2 = 7.
// IOConfigurationDescriptorSpecific uses them to step from one descriptor to the next, and
// AppendDescriptor to size the output.
unsigned IOModeDescriptor::LengthOf(IOModeID id)
{
    switch (id) {
    case IOModeID::Sync:
        return 9;
    case IOModeID::TriggerInput:
    case IOModeID::TriggerOutput:
        return 8;
    case IOModeID::Input:
    case IOModeID::Output:
        return 7;
    // Covers ADC and DAC, which consist of the mode byte alone, and also ids that are not known,
    // so a reader skipping such an id advances by one byte.
    default:
        return 1;
    }
}

void IOModeDescriptor::GetBytes(std::vector<unsigned char>& bytes) const
{
    bytes.push_back(static_cast<unsigned char>(modeID));
}

std::wstring IOModeDescriptor::ToString() const { return IOModeDescriptorText::form().Items(*this); }

std::wstring IOModeDescriptor::ToSimpleString() const { return {}; }

boost::program_options::options_description IOModeDescriptor::GetOptionDescription()
{
    return describe("IOModeDescriptor Options", IOModeDescriptorText::form());
}

// The class wins over the id that was read. A Sync built from a text without modeID is logged as a
// mismatch and then becomes Sync with length 9, so that later writing uses the right id and size.
void IOModeDescriptor::TakeOwnMode(IOModeID own, const char* className)
{
    if (modeID != own) {
        TAVORIN_LOG(-1, className << L" modeID=" << static_cast<std::uint32_t>(modeID) << L" is not its own, kept "
                                  << static_cast<std::uint32_t>(own));
    }
    modeID = own;
    SetDescrLength(own);
}

// Returns whether the derived constructor may read its fields. The length must match exactly: for
// Sync both 8 and 10 bytes give false, and the fields then keep their initial values.
bool IOModeDescriptor::TakeOwnMode(IOModeID own, const char* className, unsigned length)
{
    // No id was read from empty data and the base constructor has logged that already, so the id
    // is set directly without a second message about a mismatch.
    if (length == 0) {
        modeID = own;
        SetDescrLength(own);
    } else {
        TakeOwnMode(own, className);
    }
    // Compares against the length of the class's own mode, which is why the id and descrLength are
    // settled before this point.
    if (length != static_cast<unsigned>(descrLength)) {
        TAVORIN_LOG(0, L"_descrLength != descrLength: " << length << L" < " << descrLength);
        return false;
    }
    return true;
}

// Returns a pointer to the mode byte of the new descriptor, so the offsets above can be applied to
// it directly. The pointer is valid only until the vector grows again; callers fill the fields at
// once and append nothing in between.
unsigned char* IOModeDescriptor::AppendDescriptor(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    // The qualified name bypasses virtual dispatch. A plain GetBytes call would land in the
    // derived override, which calls this method, and recurse without end.
    IOModeDescriptor::GetBytes(bytes);
    // With 2 bytes already in the buffer, a Sync descriptor grows it to 2 + 9 = 11. The zeros
    // cover the fields and also the bytes no class fills.
    bytes.resize(start + LengthOf(modeID), 0);
    // Taken after the resize, since growing may move the vector's storage.
    return bytes.data() + start;
}

// --- ADC and DAC ---

IOModeDescriptorADC::IOModeDescriptorADC() : IOModeDescriptor(IOModeID::ADC) {}

IOModeDescriptorADC::IOModeDescriptorADC(const unsigned char* data, unsigned length) : IOModeDescriptor(data, length)
{
    // The result is not needed: there are no fields to read, so a wrong length is logged and
    // changes nothing else.
    TakeOwnMode(IOModeID::ADC, "IOModeDescriptorADC", length);
}

IOModeDescriptorADC::IOModeDescriptorADC(const std::wstring& text) : IOModeDescriptor(text)
{
    TakeOwnMode(IOModeID::ADC, "IOModeDescriptorADC");
    adcForm().Read(text, *this, TAVORIN_HERE);
}

// The returned pointer is ignored because the mode byte is the whole descriptor. The same holds
// for DAC.
void IOModeDescriptorADC::GetBytes(std::vector<unsigned char>& bytes) const { AppendDescriptor(bytes); }

// With no keys of its own, the class name is followed directly by the base items, that is, modeID.
std::wstring IOModeDescriptorADC::ToString() const { return L"IOModeDescriptorADC" + IOModeDescriptor::ToString(); }

boost::program_options::options_description IOModeDescriptorADC::GetOptionDescription()
{
    return describe("IOModeDescriptorADC Options", adcForm());
}

IOModeDescriptorDAC::IOModeDescriptorDAC() : IOModeDescriptor(IOModeID::DAC) {}

IOModeDescriptorDAC::IOModeDescriptorDAC(const unsigned char* data, unsigned length) : IOModeDescriptor(data, length)
{
    TakeOwnMode(IOModeID::DAC, "IOModeDescriptorDAC", length);
}

IOModeDescriptorDAC::IOModeDescriptorDAC(const std::wstring& text) : IOModeDescriptor(text)
{
    TakeOwnMode(IOModeID::DAC, "IOModeDescriptorDAC");
    dacForm().Read(text, *this, TAVORIN_HERE);
}

void IOModeDescriptorDAC::GetBytes(std::vector<unsigned char>& bytes) const { AppendDescriptor(bytes); }

std::wstring IOModeDescriptorDAC::ToString() const { return L"IOModeDescriptorDAC" + IOModeDescriptor::ToString(); }

boost::program_options::options_description IOModeDescriptorDAC::GetOptionDescription()
{
    return describe("IOModeDescriptorDAC Options", dacForm());
}

// --- Sync ---

IOModeDescriptorSync::IOModeDescriptorSync() : IOModeDescriptor(IOModeID::Sync) {}

IOModeDescriptorSync::IOModeDescriptorSync(const unsigned char* data, unsigned length) : IOModeDescriptor(data, length)
{
    // The floats are read only after the length is confirmed to be 9, as the second one extends to
    // byte 8.
    if (TakeOwnMode(IOModeID::Sync, "IOModeDescriptorSync", length)) {
        syncFreq = utils::getFloat(data + kSyncFreqByte);
        phaseShift = utils::getFloat(data + kPhaseShiftByte);
    }
}

IOModeDescriptorSync::IOModeDescriptorSync(const std::wstring& text) : IOModeDescriptor(text)
{
    // The id is fixed before the form reads the remaining keys. The base constructor has already
    // parsed the same text once for modeID.
    TakeOwnMode(IOModeID::Sync, "IOModeDescriptorSync");
    syncForm().Read(text, *this, TAVORIN_HERE);
}

void IOModeDescriptorSync::GetBytes(std::vector<unsigned char>& bytes) const
{
    // Nothing may be appended to `bytes` while this pointer is in use.
    unsigned char* descriptor = AppendDescriptor(bytes);
    utils::setFloat(descriptor + kSyncFreqByte, syncFreq);
    utils::setFloat(descriptor + kPhaseShiftByte, phaseShift);
}

std::wstring IOModeDescriptorSync::ToString() const
{
    // The base items are passed along so that modeID is written together with the Sync keys and
    // the text can be read back as this class.
    return syncForm().Write(*this, IOModeDescriptor::ToString());
}

std::wstring IOModeDescriptorSync::ToSimpleString() const
{
    std::wostringstream out;
    out << L"Sync Settings:" << L" Frequency: " << syncFreq << L" Hz" << L", Phase Shift: " << phaseShift << L" s";
    return out.str();
}

boost::program_options::options_description IOModeDescriptorSync::GetOptionDescription()
{
    return describe("IOModeDescriptorSync Options", syncForm());
}

// --- trigger input ---

IOModeDescriptorTriggerInput::IOModeDescriptorTriggerInput() : IOModeDescriptor(IOModeID::TriggerInput) {}

IOModeDescriptorTriggerInput::IOModeDescriptorTriggerInput(const unsigned char* data, unsigned length)
    : IOModeDescriptor(data, length)
{
    // Needs all 8 bytes: the type in byte 1, the flags in byte 2 and the hold-off time in bytes 4
    // to 7.
    if (TakeOwnMode(IOModeID::TriggerInput, "IOModeDescriptorTriggerInput", length)) {
        triggerType = data[kTriggerTypeByte];
        flags::Unpack(data[kTriggerFlagsByte], *this, kTriggerInputFlags);
        holdOffTime = utils::getFloat(data + kTriggerValueByte);
    }
}

IOModeDescriptorTriggerInput::IOModeDescriptorTriggerInput(const std::wstring& text) : IOModeDescriptor(text)
{
    TakeOwnMode(IOModeID::TriggerInput, "IOModeDescriptorTriggerInput");
    triggerInputForm().Read(text, *this, TAVORIN_HERE);
}

void IOModeDescriptorTriggerInput::GetBytes(std::vector<unsigned char>& bytes) const
{
    unsigned char* descriptor = AppendDescriptor(bytes);
    descriptor[kTriggerTypeByte] = static_cast<unsigned char>(triggerType);
    // Uses the same member table as the constructor, which keeps the bit of each flag the same in
    // both directions.
    descriptor[kTriggerFlagsByte] = flags::Pack(*this, kTriggerInputFlags);
    utils::setFloat(descriptor + kTriggerValueByte, holdOffTime);
}

std::wstring IOModeDescriptorTriggerInput::ToString() const
{
    return triggerInputForm().Write(*this, IOModeDescriptor::ToString());
}

std::wstring IOModeDescriptorTriggerInput::ToSimpleString() const
{
    std::wostringstream out;
    out << L"Trigger Settings: ";
    // A disabled trigger returns early, as its other settings would tell the reader nothing.
    if (triggerType == kTriggerDisabled) {
        out << L"Disabled";
        return out.str();
    }
    out << (triggerType == 0 ? L"Input Type: Edge" : triggerType == 1 ? L"Input Type: Level" : L"")
        << L", Start Logging: " << utils::boolToYesNo(startLogging)
        << L", Stop Logging: " << utils::boolToYesNo(stopLogging)
        << L", Reset Frame Counter: " << utils::boolToYesNo(resetFrameCounter)
        << L", Send Timestamp Message: " << utils::boolToYesNo(sendTimestampMessage)
        << L", Hold-off Time: " << holdOffTime << L" s";
    return out.str();
}

boost::program_options::options_description IOModeDescriptorTriggerInput::GetOptionDescription()
{
    return describe("IOModeDescriptorTriggerInput Options", triggerInputForm());
}

// --- trigger output ---

IOModeDescriptorTriggerOutput::IOModeDescriptorTriggerOutput() : IOModeDescriptor(IOModeID::TriggerOutput) {}

IOModeDescriptorTriggerOutput::IOModeDescriptorTriggerOutput(const unsigned char* data, unsigned length)
    : IOModeDescriptor(data, length)
{
    // On a wrong length none of the fields is touched, neither the type nor the flags.
    if (!TakeOwnMode(IOModeID::TriggerOutput, "IOModeDescriptorTriggerOutput", length)) {
        return;
    }
    triggerType = data[kTriggerTypeByte];
    flags::Unpack(data[kTriggerFlagsByte], *this, kTriggerOutputFlags);
    // The type has to be known first because it decides how the value bytes are read: as a float
    // for a pulse, as flags in byte 4 alone for a level. The field that does not apply keeps its
    // initial value.
    if (triggerType == kPulse) {
        pulseDuration = utils::getFloat(data + kTriggerValueByte);
    } else if (triggerType == kLevel) {
        flags::Unpack(data[kTriggerValueByte], *this, kLevelResetFlags);
    }
}

IOModeDescriptorTriggerOutput::IOModeDescriptorTriggerOutput(const std::wstring& text) : IOModeDescriptor(text)
{
    TakeOwnMode(IOModeID::TriggerOutput, "IOModeDescriptorTriggerOutput");
    triggerOutputForm().Read(text, *this, TAVORIN_HERE);
}

void IOModeDescriptorTriggerOutput::GetBytes(std::vector<unsigned char>& bytes) const
{
    unsigned char* descriptor = AppendDescriptor(bytes);
    descriptor[kTriggerTypeByte] = static_cast<unsigned char>(triggerType);
    descriptor[kTriggerFlagsByte] = flags::Pack(*this, kTriggerOutputFlags);
    // Mirrors the constructor. For a level bytes 5 to 7 remain zero, and for the remaining types
    // all four value bytes do.
    if (triggerType == kPulse) {
        utils::setFloat(descriptor + kTriggerValueByte, pulseDuration);
    } else if (triggerType == kLevel) {
        descriptor[kTriggerValueByte] = flags::Pack(*this, kLevelResetFlags);
    }
}

std::wstring IOModeDescriptorTriggerOutput::ToString() const
{
    // The form leaves out keys that do not belong to the type: pulseDuration appears for a pulse,
    // and the two levelReset keys for a level.
    return triggerOutputForm().Write(*this, IOModeDescriptor::ToString());
}

std::wstring IOModeDescriptorTriggerOutput::ToSimpleString() const
{
    std::wostringstream out;
    out << L"Trigger Settings: ";
    if (triggerType == kTriggerDisabled) {
        out << L"Disabled";
        return out.str();
    }
    out << (triggerType == kPulse    ? L"Output Type: Pulse"
            : triggerType == kLevel  ? L"Output Type: Level"
            : triggerType == kToggle ? L"Output Type: Toggle"
                                     : L"")
        << L", Start of Flash Logging: " << utils::boolToYesNo(startLogging)
        << L", Stop of Flash Logging: " << utils::boolToYesNo(stopLogging)
        << L", Reset of Frame Counter: " << utils::boolToYesNo(resetFrameCounter);
    // Shows just the extra setting that matches the type; a toggle has none.
    if (triggerType == kPulse) {
        out << L", Pulse Duration: " << pulseDuration << L" s";
    } else if (triggerType == kLevel) {
        out << L", Reset Stop Flash Logging: " << utils::boolToYesNo(levelResetStopLogging)
            << L", Reset GPIO: " << utils::boolToYesNo(levelResetGPIOReset);
    }
    return out.str();
}

boost::program_options::options_description IOModeDescriptorTriggerOutput::GetOptionDescription()
{
    return describe("IOModeDescriptorTriggerOutput Options", triggerOutputForm());
}

// --- input and output ---

IOModeDescriptorInput::IOModeDescriptorInput() : IOModeDescriptor(IOModeID::Input) {}

IOModeDescriptorInput::IOModeDescriptorInput(const unsigned char* data, unsigned length)
    : IOModeDescriptor(data, length)
{
    // All 7 bytes must be there before the high level is read from bytes 5 and 6.
    if (TakeOwnMode(IOModeID::Input, "IOModeDescriptorInput", length)) {
        flags::Unpack(data[kLevelFlagsByte], *this, kInputFlags);
        lowLevelThreshold = readLevel(data + kLowLevelByte);
        highLevelThreshold = readLevel(data + kHighLevelByte);
    }
}

IOModeDescriptorInput::IOModeDescriptorInput(const std::wstring& text) : IOModeDescriptor(text)
{
    TakeOwnMode(IOModeID::Input, "IOModeDescriptorInput");
    inputForm().Read(text, *this, TAVORIN_HERE);
}

void IOModeDescriptorInput::GetBytes(std::vector<unsigned char>& bytes) const
{
    unsigned char* descriptor = AppendDescriptor(bytes);
    // The flags say which thresholds are set, but both threshold values are written in either
    // case, so the descriptor keeps its fixed size.
    descriptor[kLevelFlagsByte] = flags::Pack(*this, kInputFlags);
    utils::setSigned(descriptor + kLowLevelByte, lowLevelThreshold, 16);
    utils::setSigned(descriptor + kHighLevelByte, highLevelThreshold, 16);
}

std::wstring IOModeDescriptorInput::ToString() const
{
    return inputForm().Write(*this, IOModeDescriptor::ToString());
}

std::wstring IOModeDescriptorInput::ToSimpleString() const
{
    std::wostringstream out;
    out << L"Input Settings:";
    // A threshold is shown only when its set flag is on. Each one ends with its own comma, so the
    // text joins up with the polarity part whether none, one or both are present.
    if (setLowLevelThreshold) {
        out << L" Low threshold: " << lowLevelThreshold << L" V,";
    }
    if (setHighLevelThreshold) {
        out << L" High threshold: " << highLevelThreshold << L" V,";
    }
    out << L" Invert Polarity: " << utils::boolToYesNo(invertPolarity)
        << L", 50 Ohm Impedance: " << utils::boolToYesNo(enable50OhmImp);
    return out.str();
}

boost::program_options::options_description IOModeDescriptorInput::GetOptionDescription()
{
    return describe("IOModeDescriptorInput Options", inputForm());
}

IOModeDescriptorOutput::IOModeDescriptorOutput() : IOModeDescriptor(IOModeID::Output) {}

IOModeDescriptorOutput::IOModeDescriptorOutput(const unsigned char* data, unsigned length)
    : IOModeDescriptor(data, length)
{
    // Shares the byte layout of the input descriptor and differs in the mode id and in what the
    // flags and levels refer to.
    if (TakeOwnMode(IOModeID::Output, "IOModeDescriptorOutput", length)) {
        flags::Unpack(data[kLevelFlagsByte], *this, kOutputFlags);
        lowLevelVoltage = readLevel(data + kLowLevelByte);
        highlevelVoltage = readLevel(data + kHighLevelByte);
    }
}

IOModeDescriptorOutput::IOModeDescriptorOutput(const std::wstring& text) : IOModeDescriptor(text)
{
    // Replaces any other modeID given in the text, so the object is written with the Output id
    // even if the text named a different mode.
    TakeOwnMode(IOModeID::Output, "IOModeDescriptorOutput");
    outputForm().Read(text, *this, TAVORIN_HERE);
}

void IOModeDescriptorOutput::GetBytes(std::vector<unsigned char>& bytes) const
{
    unsigned char* descriptor = AppendDescriptor(bytes);
    descriptor[kLevelFlagsByte] = flags::Pack(*this, kOutputFlags);
    // Passes 16 bits as the width, matching readLevel, so a value written here is read back from
    // the same two bytes.
    utils::setSigned(descriptor + kLowLevelByte, lowLevelVoltage, 16);
    utils::setSigned(descriptor + kHighLevelByte, highlevelVoltage, 16);
}

std::wstring IOModeDescriptorOutput::ToString() const
{
    return outputForm().Write(*this, IOModeDescriptor::ToString());
}

std::wstring IOModeDescriptorOutput::ToSimpleString() const
{
    std::wostringstream out;
    // Dividing by 1000.0 rather than 1000 keeps the fraction: a stored 3300 is shown as 3.3 V,
    // where integer division would give 3.
    out << L"Output Settings:" << L" Voltage range: " << lowLevelVoltage / 1000.0 << L" V - "
        << highlevelVoltage / 1000.0 << L" V" << L", Invert Polarity: " << utils::boolToYesNo(invertPolarity)
        << L", 50 Ohm Impedance: " << utils::boolToYesNo(enable50OhmImp);
    return out.str();
}

boost::program_options::options_description IOModeDescriptorOutput::GetOptionDescription()
{
    return describe("IOModeDescriptorOutput Options", outputForm());
}

}  // namespace tavorin
