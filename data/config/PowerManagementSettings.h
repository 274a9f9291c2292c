// A node's power supplies (other-axis sensor 0): the settings of each
// supply, and what each supply can do. Both payloads are lists of
// self-describing entries with one 3-byte header: the entry's length, its
// kind, and the supply's instance in bits 7-5 of the third byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/SpecificSensorSettings.h"

namespace tavorin {

enum class PowerManagementDescriptorID : std::uint8_t {
    UniPolar = 0,
    BiPolar = 1,
    Charging = 2,
    // An entry whose kind was not given.
    NotGiven = 3,
};

// The root of the setting entries; a bare root only reads a header.
class PowerManagementConfig {
public:
    // As read from the wire or the text; the entry classes write their own.
    std::uint8_t descrLength = 0;
    PowerManagementDescriptorID descrID = PowerManagementDescriptorID::NotGiven;
    // 3 bits travel.
    std::uint8_t instance = 0;

    explicit PowerManagementConfig(PowerManagementDescriptorID kind);
    // Reads the header when `length` is at least 3.
    PowerManagementConfig(const unsigned char* data, unsigned length);
    explicit PowerManagementConfig(const std::wstring& text);
    virtual ~PowerManagementConfig() = default;

    // The entry's length in bytes.
    virtual unsigned GetLength() const { return descrLength; }
    // Appends the header; an entry class appends its fields behind it.
    virtual void GetBytes(std::vector<unsigned char>& bytes) const;
    // The header's keys, without a class word.
    virtual std::wstring ToString() const;
    PowerManagementDescriptorID GetDescrID() const { return descrID; }
    static boost::program_options::options_description GetOptionDescription();

protected:
    PowerManagementConfig(const PowerManagementConfig&) = default;
    PowerManagementConfig& operator=(const PowerManagementConfig&) = default;

    // An entry class is its kind: a kind read or parsed that is not `own`
    // is replaced, with a warning.
    void TakeOwnKind(PowerManagementDescriptorID own, const char* className);
};

// One output voltage.
class PowerManagementConfigUniPolar : public PowerManagementConfig {
public:
    bool enableSupply = false;
    bool useSupplyOnDemand = false;
    // 2 bits travel.
    std::uint8_t dropoutVoltage = 0;
    float outputVoltage = 0.0f;

    PowerManagementConfigUniPolar();
    // Reads an entry of `length` bytes; throws std::runtime_error when they
    // do not hold its 7.
    PowerManagementConfigUniPolar(const unsigned char* data, unsigned length);
    explicit PowerManagementConfigUniPolar(const std::wstring& text);

    unsigned GetLength() const override;
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

// A positive and a negative output voltage.
class PowerManagementConfigBiPolar : public PowerManagementConfig {
public:
    bool enableSupply = false;
    bool useSupplyOnDemand = false;
    // 2 bits travel.
    std::uint8_t dropoutVoltage = 0;
    float posOutputVoltage = 0.0f;
    float negOutputVoltage = 0.0f;

    PowerManagementConfigBiPolar();
    // Reads an entry of `length` bytes; throws std::runtime_error when they
    // do not hold its 11.
    PowerManagementConfigBiPolar(const unsigned char* data, unsigned length);
    explicit PowerManagementConfigBiPolar(const std::wstring& text);

    unsigned GetLength() const override;
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

// A battery charger and data for its application.
class PowerManagementConfigCharging : public PowerManagementConfig {
public:
    bool enableCharger = false;
    bool enableTemperatureCompensation = false;
    std::uint16_t chargeCurrentLimit = 0;
    // At most 250 bytes fit the entry's length byte.
    std::vector<unsigned char> applicationData;

    PowerManagementConfigCharging();
    // Reads an entry of `length` bytes, the application data being the bytes
    // behind the first 5; throws std::runtime_error when they do not hold 5.
    PowerManagementConfigCharging(const unsigned char* data, unsigned length);
    explicit PowerManagementConfigCharging(const std::wstring& text);

    unsigned GetLength() const override;
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

class PowerManagementSettings : public SpecificSensorSettings {
public:
    // In wire order, never null; copies share them.
    std::vector<std::shared_ptr<PowerManagementConfig>> configs;

    PowerManagementSettings() = default;
    // Reads entries from index `offset` of `data` up to `totalLength`. An
    // entry of unknown kind is logged and skipped; one whose length does not
    // fit the payload or its kind is logged and ends the list.
    PowerManagementSettings(const unsigned char* data, unsigned offset, unsigned totalLength);
    // Throws std::runtime_error when the outer text cannot be parsed; an
    // entry that fails is logged and left out.
    explicit PowerManagementSettings(const std::wstring& text);

    // Appends every entry. An entry longer than 255 bytes is refused: then
    // nothing is appended and std::runtime_error is thrown.
    void GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const override;
    std::wstring ToString() const override;
    // Always empty.
    std::wstring ToSimpleString() const;
    static boost::program_options::options_description GetOptionDescription();
};

// The root of the capability entries, framed as the setting entries.
class PowerManagementCapability {
public:
    std::uint8_t descrLength = 0;
    PowerManagementDescriptorID descrID = PowerManagementDescriptorID::NotGiven;
    std::uint8_t instance = 0;

    explicit PowerManagementCapability(PowerManagementDescriptorID kind);
    PowerManagementCapability(const unsigned char* data, unsigned length);
    explicit PowerManagementCapability(const std::wstring& text);
    virtual ~PowerManagementCapability() = default;

    virtual unsigned GetLength() const { return descrLength; }
    virtual void GetBytes(std::vector<unsigned char>& bytes) const;
    virtual std::wstring ToString() const;
    PowerManagementDescriptorID GetDescrID() const { return descrID; }
    static boost::program_options::options_description GetOptionDescription();

protected:
    PowerManagementCapability(const PowerManagementCapability&) = default;
    PowerManagementCapability& operator=(const PowerManagementCapability&) = default;

    void TakeOwnKind(PowerManagementDescriptorID own, const char* className);
};

// A supply's hardware (5 bits), a bit field and an application (4 bits
// each); unipolar and bipolar supplies report the same.
class PowerManagementCapabilityUniPolar : public PowerManagementCapability {
public:
    std::uint8_t hardwareID = 0;
    std::uint8_t bitfield = 0;
    std::uint8_t applicationID = 0;

    PowerManagementCapabilityUniPolar();
    // Throws std::runtime_error when `length` does not hold 4 bytes.
    PowerManagementCapabilityUniPolar(const unsigned char* data, unsigned length);
    explicit PowerManagementCapabilityUniPolar(const std::wstring& text);

    unsigned GetLength() const override;
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

class PowerManagementCapabilityBiPolar : public PowerManagementCapability {
public:
    std::uint8_t hardwareID = 0;
    std::uint8_t bitfield = 0;
    std::uint8_t applicationID = 0;

    PowerManagementCapabilityBiPolar();
    // Throws std::runtime_error when `length` does not hold 4 bytes.
    PowerManagementCapabilityBiPolar(const unsigned char* data, unsigned length);
    explicit PowerManagementCapabilityBiPolar(const std::wstring& text);

    unsigned GetLength() const override;
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

class PowerManagementCapabilityCharging : public PowerManagementCapability {
public:
    // 5 bits travel.
    std::uint8_t hardwareID = 0;
    std::uint16_t maxChargeCurrent = 0;
    // At most 250 bytes fit the entry's length byte.
    std::vector<unsigned char> applicationData;

    PowerManagementCapabilityCharging();
    // Throws std::runtime_error when `length` does not hold 5 bytes.
    PowerManagementCapabilityCharging(const unsigned char* data, unsigned length);
    explicit PowerManagementCapabilityCharging(const std::wstring& text);

    unsigned GetLength() const override;
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

class PowerManagementCapabilities : public SpecificSensorSettings {
public:
    // In wire order, never null; copies share them.
    std::vector<std::shared_ptr<PowerManagementCapability>> capabilities;

    PowerManagementCapabilities() = default;
    // As PowerManagementSettings; entries of unknown kind are skipped
    // silently.
    PowerManagementCapabilities(const unsigned char* data, unsigned offset, unsigned totalLength);
    explicit PowerManagementCapabilities(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const override;
    std::wstring ToString() const override;
    // Always empty.
    std::wstring ToSimpleString() const;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
