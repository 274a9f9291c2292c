// Logging to the node's flash: auto start, how logged samples are numbered
// and the monitoring history.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/AbstractConfig.h"

namespace tavorin {

class LoggingConfig : public LegacyConfig {
public:
    // The node starts logging by itself.
    bool autoStart = false;
    // 0 frame numbers, 1 timestamps, 5 sample numbers; one byte on the wire.
    std::uint32_t type = 5;
    // Deprecated; carried unchanged.
    std::uint8_t frameSize = 0;
    // Minutes.
    std::uint8_t monitoringHistoryLength = 0;

    LoggingConfig() = default;
    explicit LoggingConfig(const unsigned char* bytes);
    explicit LoggingConfig(const std::wstring& text);
    ~LoggingConfig() override = default;

    static unsigned GetLength() { return 6; }

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    ConfigType GetConfigType() const override { return CONFIG_LOGGING; }
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;

    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
