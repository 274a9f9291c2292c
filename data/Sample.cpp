/*
 * Averages a range of samples in two passes. The first adds every sample into local accumulators,
 * where each optional quantity has its own count of the samples that carried it. The second
 * divides and stores mostly through the SampleData setters, so a presence flag is raised only if
 * there was something to average. Frame numbers, timestamp and lost samples have no such count and
 * are divided by the length of the range. The adc, io and custom maps are summed directly in the
 * result and divided in place.
 */
#include "data/Sample.h"

#include <algorithm>

#include "data/SampleData.h"

namespace tavorin {
namespace {

// Sums in 64 bits, narrowed only after dividing: RTC values are Unix seconds,
// and three of them overflow 32 bits.
std::uint32_t mean(std::uint64_t sum, std::uint64_t count) { return static_cast<std::uint32_t>(sum / count); }

// Sum of one three-component quantity over the samples that have it.
struct TripleSum {
    std::array<double, 3> sum{};
    // Only samples with the quantity count: accelerations of 2 and 4 among three samples average
    // to 3, not 2.
    unsigned count = 0;

    void Add(bool valid, const std::array<double, 3>& value)
    {
        if (!valid) {
            return;
        }
        for (std::size_t i = 0; i < sum.size(); ++i) {
            sum[i] += value[i];
        }
        ++count;
    }
    // With a count of 0 the setter is not called, which avoids a division by zero and leaves the
    // quantity marked absent in the result.
    template <typename Setter>
    void Store(Sample& result, Setter setter) const
    {
        if (count != 0) {
            setter(result, sum[0] / count, sum[1] / count, sum[2] / count);
        }
    }
};

// The same scheme as TripleSum for a quantity with one component.
struct ScalarSum {
    double sum = 0.0;
    unsigned count = 0;

    void Add(bool valid, double value)
    {
        if (valid) {
            sum += value;
            ++count;
        }
    }
    template <typename Setter>
    void Store(Sample& result, Setter setter) const
    {
        if (count != 0) {
            setter(result, sum / count);
        }
    }
};

struct StatusSum {
    // Its value member serves as the running sum; the raw readings are summed apart in 64 bits,
    // because the raw member has only 32.
    StatusValue entry;
    std::uint64_t rawSum = 0;
    unsigned count = 0;
};

// Adds values position by position, growing the sums where they are shorter.
void addElements(std::vector<double>& sums, const std::vector<double>& values)
{
    // Sums are never shortened: adding two values to three sums leaves the third as it is.
    if (sums.size() < values.size()) {
        sums.resize(values.size(), 0.0);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        sums[i] += values[i];
    }
}

}  // namespace

Sample Sample::Average(const std::vector<Sample>& samples, unsigned first, unsigned last)
{
    Sample result;
    // Also catches an empty vector, as any first is then at or past the end, so size() - 1 below
    // cannot wrap.
    if (last < first || first >= samples.size()) {
        return result;
    }
    // With 10 samples, a range of 7 to 99 becomes 7 to 9. Both ends are included, so n is 3 and
    // never 0.
    last = static_cast<unsigned>(std::min<std::size_t>(last, samples.size() - 1));
    const std::uint64_t n = last - first + 1;

    std::uint64_t seqNr = 0;
    std::uint64_t slot = 0;
    std::uint64_t index = 0;
    std::uint64_t sampleNr = 0;
    std::uint64_t lostSamples = 0;
    double timestamp = 0.0;
    TripleSum accel;
    TripleSum compass;
    TripleSum gyro;
    TripleSum accelHighG;
    ScalarSum pressure;
    ScalarSum temperature;
    ScalarSum rssi;
    std::uint64_t rtcSum = 0;
    unsigned rtcCount = 0;
    std::map<StatusMeasurementID, StatusSum> status;
    std::vector<Quaternion> orientations;
    std::vector<double> ima;
    // Counted per position, since the lists of different samples may differ in length.
    std::vector<unsigned> imaCount;
    std::map<std::uint32_t, unsigned> adcCount;
    std::map<std::uint32_t, unsigned> ioCount;
    std::map<std::uint32_t, unsigned> customCount;

    for (unsigned i = first; i <= last; ++i) {
        const Sample& sample = samples[i];
        seqNr += sample.seqNr;
        slot += sample.slot;
        index += sample.index;
        sampleNr += sample.sampleNr;
        lostSamples += sample.lostSamples;
        timestamp += sample.timestamp;
        accel.Add(sample.accelValid, sample.accel);
        compass.Add(sample.compassValid, sample.compass);
        gyro.Add(sample.gyroValid, sample.gyro);
        accelHighG.Add(sample.accelHighGValid, sample.accelHighG);
        pressure.Add(sample.pressureValid, sample.pressure);
        temperature.Add(sample.temperatureValid, sample.temperature);
        rssi.Add(sample.rssiValid, sample.rssi);
        if (sample.rtcValid) {
            rtcSum += sample.rtc;
            ++rtcCount;
        }
        for (const auto& [id, value] : sample.status) {
            StatusSum& sum = status[id];
            if (id == STATUS_POWER_INPUT_PRESENT || id == STATUS_POWER_INPUT_VOLTAGE) {
                // A state, not a measurement: the latest reading stands.
                sum.entry = value;
                sum.rawSum = value.raw;
                // A count of 1 lets the division after the loop pass the latest reading through
                // unchanged.
                sum.count = 1;
            } else {
                sum.entry.value += value.value;
                sum.rawSum += value.raw;
                ++sum.count;
            }
        }
        if (sample.orientationValid) {
            orientations.push_back(sample.orientation);
        }
        addElements(ima, sample.ima);
        // Must follow addElements, which may have lengthened ima; new positions start at 0. Lists
        // of two and three values give the counts 2, 2 and 1.
        imaCount.resize(ima.size(), 0);
        for (std::size_t k = 0; k < sample.ima.size(); ++k) {
            ++imaCount[k];
        }
        for (const auto& [channel, value] : sample.adc) {
            // A channel seen for the first time is inserted as 0.0, so the sum needs no separate
            // start.
            result.adc[channel] += value;
            ++adcCount[channel];
        }
        for (const auto& [channel, value] : sample.io) {
            result.io[channel] += value;
            ++ioCount[channel];
        }
        for (const auto& [key, values] : sample.custom) {
            addElements(result.custom[key], values);
            ++customCount[key];
        }
    }

    // Integer means drop the fraction: sequence numbers 10 and 11 give 10.
    SampleData::SetFrameInfo(result, mean(seqNr, n), mean(slot, n), mean(index, n));
    SampleData::SetTimestamp(result, timestamp / static_cast<double>(n), mean(sampleNr, n), true);
    SampleData::SetLostSamples(result, mean(lostSamples, n));
    accel.Store(result, SampleData::SetAccel);
    compass.Store(result, SampleData::SetCompass);
    gyro.Store(result, SampleData::SetGyro);
    accelHighG.Store(result, SampleData::SetAccelHighG);
    pressure.Store(result, SampleData::SetPressure);
    temperature.Store(result, SampleData::SetTemperature);
    rssi.Store(result, SampleData::SetRSSI);
    if (rtcCount != 0) {
        SampleData::SetRTC(result, mean(rtcSum, rtcCount));
    }
    for (auto& [id, sum] : status) {
        // Never a division by zero, because an entry is created only where its count is set or
        // raised.
        sum.entry.value /= static_cast<double>(sum.count);
        sum.entry.raw = mean(sum.rawSum, sum.count);
        SampleData::SetStatus(result, id, sum.entry);
    }
    if (!orientations.empty()) {
        // The setter derives the Euler angles from the averaged quaternion. Averaging the angles
        // themselves would fail at the wrap: 179 and -179 degrees would give 0.
        SampleData::SetOrientation(result, Quaternion::average(orientations));
    }
    for (std::size_t k = 0; k < ima.size(); ++k) {
        // Each position was contributed by at least one sample, so its count is at least 1.
        ima[k] /= imaCount[k];
    }
    result.ima = std::move(ima);
    for (auto& [channel, value] : result.adc) {
        // The loop above raised a count for each channel it added, so the lookup finds one that is
        // not zero.
        value /= adcCount[channel];
    }
    for (auto& [channel, value] : result.io) {
        value /= ioCount[channel];
    }
    // Elements only some samples had are still divided by the key's full count.
    for (auto& [key, values] : result.custom) {
        for (double& value : values) {
            value /= customCount[key];
        }
    }
    return result;
}

}  // namespace tavorin
