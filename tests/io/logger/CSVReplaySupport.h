// CSV replays under test: files written as text, the replay's decoder
// within reach, and the diagnostic texts a replay wrote.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "io/logger/CSVLogReader.h"
#include "support/LogCapture.h"
#include "tests/io/logger/ReplaySupport.h"

namespace tavorin::test {

// Six significant digits, as a CSV line carries a value.
inline double SixDigits(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return std::stod(text);
}

// Every quantity a CSV line restores, values at six significant digits, so
// that samples read from different files compare as text.
inline std::string Describe(const Sample& sample)
{
    std::string text;
    char cell[64];
    const auto add = [&text, &cell](const char* name, double value) {
        std::snprintf(cell, sizeof cell, " %s=%g", name, value);
        text += cell;
    };
    const auto triple = [&add, &text](const char* name, bool present, const std::array<double, 3>& values) {
        if (present) {
            text += std::string(" ") + name;
            add("x", values[0]);
            add("y", values[1]);
            add("z", values[2]);
        }
    };
    std::snprintf(cell, sizeof cell, "t=%d:%.9f", sample.timestampValid ? 1 : 0, sample.timestamp);
    text += cell;
    add("nr", sample.sampleNr);
    add("seq", sample.seqNr);
    add("slot", sample.slot);
    add("index", sample.index);
    add("lost", sample.lostSamples);
    triple("accel", sample.accelValid, sample.accel);
    triple("compass", sample.compassValid, sample.compass);
    triple("gyro", sample.gyroValid, sample.gyro);
    triple("highG", sample.accelHighGValid, sample.accelHighG);
    triple("euler", sample.eulerValid, sample.euler);
    if (sample.orientationValid) {
        triple("quat", true, {sample.orientation.x, sample.orientation.y, sample.orientation.z});
        add("w", sample.orientation.w);
    }
    if (sample.rssiValid) {
        add("rssi", sample.rssi);
    }
    if (sample.rtcValid) {
        add("rtc", sample.rtc);
    }
    if (sample.pressureValid) {
        add("pressure", sample.pressure);
    }
    if (sample.temperatureValid) {
        add("temp", sample.temperature);
    }
    for (const auto& [channel, value] : sample.adc) {
        add(("adc" + std::to_string(channel)).c_str(), value);
    }
    for (const auto& [channel, value] : sample.io) {
        add(("io" + std::to_string(channel)).c_str(), value);
    }
    for (const double value : sample.ima) {
        add("ima", value);
    }
    for (const auto& [id, value] : sample.status) {
        add(("status" + std::to_string(id)).c_str(), value.value);
    }
    return text;
}

// A replay made directly, with its decoder reachable.
class OpenCSVReader : public CSVLogReader {
public:
    using CSVLogReader::CSVLogReader;
    std::shared_ptr<TransformSample> Decoder() const { return transformer; }
};

class CSVReplayTest : public ReplayTest {
protected:
    // The lines as given, each ending in the line end.
    std::wstring WriteLines(const std::string& name, const std::vector<std::string>& lines,
                            const std::string& end = "\n") const
    {
        const auto path = dir.Path() / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines) {
            out << line << end;
        }
        return path.wstring();
    }

    static LogReaderSettings OnRequest(const std::wstring& file)
    {
        return LogReaderSettings(file, 0, false, LOG_FILE_BY_EXTENSION);
    }

    // Every sample of a replay made on request, read to its end.
    LogReader::SamplesByNode ReplayAll(const LogReaderSettings& settings)
    {
        EXPECT_TRUE(LogReader::UpdateLogReader(settings, {clock, nullptr}));
        LogReader::SamplesByNode all;
        while (LogReader::HasLogReader(settings.logfile, true)) {
            for (auto& [node, samples] : LogReader::getSamples(settings.logfile, 1000)) {
                all[node].insert(all[node].end(), samples.begin(), samples.end());
            }
        }
        return all;
    }

    static std::vector<std::string> Containing(const std::vector<std::string>& texts, const std::string& part)
    {
        std::vector<std::string> found;
        std::copy_if(texts.begin(), texts.end(), std::back_inserter(found),
                     [&part](const std::string& text) { return text.find(part) != std::string::npos; });
        return found;
    }
};

}  // namespace tavorin::test
