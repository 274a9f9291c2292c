// The mode descriptors of one IO port: its use as analog input or output,
// synchronisation signal, trigger input or output, and the electrical
// settings of a digital input or output. A port's IO configuration entry
// holds a list of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"

namespace tavorin {

// The IO configuration commands use the same numbers.
enum class IOModeID : std::uint32_t {
    ADC = 0,
    DAC = 1,
    Sync = 2,
    TriggerInput = 3,
    TriggerOutput = 4,
    Input = 5,
    Output = 6,
    // The readers' starting value; every id from 7 up is unknown.
    Undetermined = 7,
};

struct IOModeDescriptorText;

// A descriptor on the wire is its mode id byte and the mode's fields; its
// length follows from the id: 1, 1, 9, 8, 8, 7, 7 bytes for ids 0 to 6, 1
// for unknown ids.
class IOModeDescriptor {
public:
    explicit IOModeDescriptor(IOModeID modeID);
    // Reads the mode id from byte 0 of `length` bytes; none is read from 0
    // bytes (logged, the id stays 7).
    IOModeDescriptor(const unsigned char* data, unsigned length);
    // Reads `modeID` (7 when absent).
    explicit IOModeDescriptor(const std::wstring& text);
    virtual ~IOModeDescriptor() = default;

    // Appends the mode id byte.
    virtual void GetBytes(std::vector<unsigned char>& bytes) const;
    // " --modeID=<id>", without a class word.
    virtual std::wstring ToString() const;
    // Empty.
    virtual std::wstring ToSimpleString() const;

    IOModeID GetModeID() const { return modeID; }
    int GetDescrLength() const { return descrLength; }
    // Derives the descriptor length from a mode id.
    void SetDescrLength(IOModeID id) { descrLength = static_cast<int>(LengthOf(id)); }
    // Bytes a descriptor of the mode takes on the wire.
    static unsigned LengthOf(IOModeID id);
    static boost::program_options::options_description GetOptionDescription();

protected:
    IOModeDescriptor(const IOModeDescriptor&) = default;
    IOModeDescriptor& operator=(const IOModeDescriptor&) = default;

    // A mode's class is its mode: an id read or parsed that is not `own` is
    // replaced (with a warning) before any field is read. Returns whether
    // `length` bytes, as given to a byte reader, hold the mode's fields;
    // when they do not, it is logged and the fields keep their defaults.
    bool TakeOwnMode(IOModeID own, const char* className, unsigned length);
    void TakeOwnMode(IOModeID own, const char* className);
    // Appends the mode's descriptor filled with zeros behind the id byte and
    // returns its first byte.
    unsigned char* AppendDescriptor(std::vector<unsigned char>& bytes) const;

    IOModeID modeID = IOModeID::Undetermined;
    int descrLength = 0;

    friend struct IOModeDescriptorText;
};

class IOModeDescriptorADC : public IOModeDescriptor {
public:
    IOModeDescriptorADC();
    IOModeDescriptorADC(const unsigned char* data, unsigned length);
    explicit IOModeDescriptorADC(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

class IOModeDescriptorDAC : public IOModeDescriptor {
public:
    IOModeDescriptorDAC();
    IOModeDescriptorDAC(const unsigned char* data, unsigned length);
    explicit IOModeDescriptorDAC(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

class IOModeDescriptorSync : public IOModeDescriptor {
public:
    // Hz.
    float syncFreq = 0.0f;
    // Seconds.
    float phaseShift = 0.0f;

    IOModeDescriptorSync();
    IOModeDescriptorSync(const unsigned char* data, unsigned length);
    explicit IOModeDescriptorSync(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    std::wstring ToSimpleString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

class IOModeDescriptorTriggerInput : public IOModeDescriptor {
public:
    // 0 edge, 1 level, 0xFFFFFFFF disabled; 8 bits travel.
    std::uint32_t triggerType = 0;
    // Seconds.
    float holdOffTime = 0.0f;
    bool startLogging = false;
    bool stopLogging = false;
    bool resetFrameCounter = false;
    bool sendTimestampMessage = true;

    IOModeDescriptorTriggerInput();
    IOModeDescriptorTriggerInput(const unsigned char* data, unsigned length);
    explicit IOModeDescriptorTriggerInput(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    std::wstring ToSimpleString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

class IOModeDescriptorTriggerOutput : public IOModeDescriptor {
public:
    // 0 pulse, 1 level, 2 toggle, 0xFFFFFFFF disabled; 8 bits travel.
    std::uint32_t triggerType = 1;
    // Seconds; travels for pulses only.
    float pulseDuration = 0.0f;
    bool startLogging = true;
    bool stopLogging = false;
    bool resetFrameCounter = false;
    // Travel for levels only.
    bool levelResetStopLogging = true;
    bool levelResetGPIOReset = false;

    IOModeDescriptorTriggerOutput();
    IOModeDescriptorTriggerOutput(const unsigned char* data, unsigned length);
    explicit IOModeDescriptorTriggerOutput(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    std::wstring ToSimpleString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

class IOModeDescriptorInput : public IOModeDescriptor {
public:
    std::int16_t lowLevelThreshold = 0;
    std::int16_t highLevelThreshold = 0;
    bool invertPolarity = false;
    bool setLowLevelThreshold = false;
    bool setHighLevelThreshold = false;
    bool enable50OhmImp = false;

    IOModeDescriptorInput();
    IOModeDescriptorInput(const unsigned char* data, unsigned length);
    explicit IOModeDescriptorInput(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    std::wstring ToSimpleString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

class IOModeDescriptorOutput : public IOModeDescriptor {
public:
    // Millivolts.
    std::int16_t lowLevelVoltage = 0;
    // The text form defaults it to 0.
    std::int16_t highlevelVoltage = 5000;
    bool invertPolarity = false;
    bool setLowLevelVoltage = false;
    bool setHighLevelVoltage = false;
    bool enable50OhmImp = false;

    IOModeDescriptorOutput();
    IOModeDescriptorOutput(const unsigned char* data, unsigned length);
    explicit IOModeDescriptorOutput(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    std::wstring ToSimpleString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
