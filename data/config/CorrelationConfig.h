// Window and history of the node's correlation algorithm.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/AbstractConfig.h"

namespace tavorin {

// The ranges are those the node expects; neither form enforces them.
class CorrelationConfig : public LegacyConfig {
public:
    std::uint8_t windowSize = 1;      // 1-24
    std::uint8_t windowOverlap = 1;   // 1-24
    std::uint8_t history = 4;         // N, 4-12
    std::uint8_t minimumHistory = 1;  // 1 to N

    CorrelationConfig() = default;
    explicit CorrelationConfig(const unsigned char* bytes);
    explicit CorrelationConfig(const std::wstring& text);
    ~CorrelationConfig() override = default;

    static unsigned GetLength() { return 6; }

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    ConfigType GetConfigType() const override { return CONFIG_CORRELATION; }
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;

    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
