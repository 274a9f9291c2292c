// Roots of every node configuration record.
#pragma once

#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/ConfigType.h"

namespace tavorin {

// A configuration record: appends its byte form, tells its kind and writes
// its text form. Records are plain values owned through
// std::shared_ptr<AbstractConfig>.
class AbstractConfig {
public:
    AbstractConfig() = default;
    explicit AbstractConfig(const unsigned char* /*bytes*/) {}
    explicit AbstractConfig(const std::wstring& /*text*/) {}
    virtual ~AbstractConfig() = default;

    // Appends the record's bytes behind what the vector holds.
    virtual void GetBytes(std::vector<unsigned char>& bytes) const = 0;
    virtual ConfigType GetConfigType() const = 0;
    virtual std::wstring ToString() const = 0;
    // Whether the text form would read the record back inside its bounds,
    // answered from the fields; Unknown for a record that cannot tell
    // without its text.
    virtual text::Bounds TextBounds(std::string& /*refusal*/) const { return text::Bounds::Unknown; }

protected:
    AbstractConfig(const AbstractConfig&) = default;
    AbstractConfig& operator=(const AbstractConfig&) = default;
};

// Root of the fixed-length records of the node protocol.
class LegacyConfig : public AbstractConfig {
public:
    LegacyConfig() = default;
    explicit LegacyConfig(const unsigned char* bytes) : AbstractConfig(bytes) {}
    explicit LegacyConfig(const std::wstring& text) : AbstractConfig(text) {}
};

}  // namespace tavorin
