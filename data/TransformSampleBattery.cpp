// Status readings of sample blocks, status held back until a sample takes
// it, and the battery percentage estimated for nodes that do not report one.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <utility>

#include "data/TransformSample.h"

namespace tavorin {
namespace {

using Knot = std::pair<double, double>;

// Straight lines between the knots (ascending x), the end values beyond them.
template <std::size_t N>
double alongCurve(const Knot (&knots)[N], double x)
{
    // At or below the first knot the curve is flat; a value past the last knot runs through the
    // loop and gets the last knot's value instead.
    if (x <= knots[0].first) {
        return knots[0].second;
    }
    for (std::size_t i = 1; i < N; ++i) {
        const Knot& from = knots[i - 1];
        const Knot& to = knots[i];
        if (x < to.first) {
            // On kGenericCurve, 3.85 lies between 3.6 and 4.1: 10 + 0.25 / 0.5 * 90 = 55.
            return from.second + (x - from.first) / (to.first - from.first) * (to.second - from.second);
        }
    }
    return knots[N - 1].second;
}

constexpr Knot kGenericCurve[] = {{3.45, 0}, {3.6, 10}, {4.1, 100}};
constexpr Knot kBatteryCurve[] = {{3.3, 0}, {3.5, 3}, {3.67, 6}, {3.85, 58}, {3.98, 80}, {4.17, 100}};
constexpr Knot kChargingCurveBit2[] = {{3.6, 0}, {3.73, 4}, {3.84, 10}, {3.89, 20}, {4.04, 65}, {4.18, 80}};
constexpr Knot kChargingCurve[] = {{3.65, 0}, {4.0, 6}, {4.07, 25}, {4.18, 68}};
// Unlike the voltage curves above, x is the charge current here, and the percentage falls as it
// rises.
constexpr Knot kCurrentCurveBit2[] = {{0.12, 99}, {0.475, 81}};
constexpr Knot kCurrentCurve[] = {{0.12, 99}, {0.36, 90}, {1.015, 69}};

// A node whose lower power bits are set is full a little earlier.
constexpr double kEarlyFullVoltage = 4.15;
// The mask takes in kAlternateChargerBit, so a node with that bit also counts as full early.
constexpr std::uint32_t kEarlyFullBits = 0xFF;
constexpr std::uint32_t kExternalPowerBit = 1U << 8;
constexpr std::uint32_t kChargingByVoltageBit = 1U << 9;
constexpr std::uint32_t kAlternateChargerBit = 1U << 2;
constexpr double kCurrentlessLow = 3.55;
constexpr double kCurrentlessHigh = 4.18;
constexpr double kCurrentlessFull = 99.0;
constexpr double kStepPerSecond = 5.0;

}  // namespace

void TransformSample::setStatus(const std::uint8_t* data, Sample& sample, const Channel& channel) const
{
    if (channel.nValues != 0) {
        ParseStatusV0Data(data, channel.conversionFactors, sample.status);
    } else {
        ParseStatusV1Data(data, channel.conversionFactors, sample.status);
    }
}

void TransformSample::setPendingStatusSample(unsigned addrID, const std::map<StatusMeasurementID, StatusValue>& status)
{
    std::lock_guard<std::mutex> lock(infoMutex);
    auto& pending = pendingStatus[addrID];
    for (const auto& entry : status) {
        // Readings that arrive before a sample takes them add up; a repeated id keeps its newest
        // value.
        pending[entry.first] = entry.second;
    }
    pendingNodes = pendingStatus.size();
}

std::map<StatusMeasurementID, StatusValue> TransformSample::getPendingStatusSample(unsigned addrID)
{
    // A status stored just after this check is not lost: it waits for the node's next call.
    if (pendingNodes.load() == 0) {
        return {};
    }
    std::lock_guard<std::mutex> lock(infoMutex);
    const auto found = pendingStatus.find(addrID);
    if (found == pendingStatus.end()) {
        return {};
    }
    // Moving the entry out and erasing it under one lock hands each held status to one caller
    // only.
    auto taken = std::move(found->second);
    pendingStatus.erase(found);
    pendingNodes = pendingStatus.size();
    return taken;
}

void TransformSample::UpdateBatPercentage(unsigned addrID, std::map<StatusMeasurementID, StatusValue>& status)
{
    if (status.empty()) {
        return;
    }
    std::lock_guard<std::mutex> lock(batMutex);
    BatInfo& bat = batInfo[addrID];
    const auto voltage = status.find(STATUS_BAT_VOLTAGE);
    if (voltage != status.end()) {
        bat.voltage = voltage->second.value;
    }
    const auto current = status.find(STATUS_CHARGE_CURRENT);
    if (current != status.end()) {
        bat.batCurrent = current->second.value;
    }
    // Stays set for later messages, so a map that already carries an estimate from this method
    // must not be passed in again.
    if (status.count(STATUS_SOC_VOLTAGE) != 0) {
        bat.reportsSoc = true;
    }
    const auto power = status.find(STATUS_POWER_INPUT_PRESENT);
    if (power != status.end()) {
        bat.statusFormat = power->second.itemForm ? 1 : 0;
        if (power->second.itemForm) {
            bat.powerFlags = power->second.raw;
            bat.externalPower = (power->second.raw & kExternalPowerBit) != 0;
        } else {
            bat.externalPower = power->second.raw != 0;
        }
    }
    // The readings above are kept even so: a current or power state from this message serves a
    // later one that brings a voltage.
    if (bat.reportsSoc || voltage == status.end()) {
        return;
    }

    const double v = bat.voltage;
    const bool alternate = (bat.powerFlags & kAlternateChargerBit) != 0;
    double p = 0.0;
    // Runs with batMutex held, so getDeviceInfo may take only locks later in the order, such as
    // infoMutex. Until a power reading has set statusFormat, the generic curve applies.
    if (!getDeviceInfo(addrID).IsZentaloV() || bat.statusFormat == -1) {
        p = alongCurve(kGenericCurve, v);
    } else if (!bat.externalPower) {
        // At 4.16 V a node with one of these bits reads 100, one without them about 98.9.
        const double full = (bat.powerFlags & kEarlyFullBits) != 0 ? kEarlyFullVoltage : kBatteryCurve[5].first;
        p = v >= full ? 100.0 : alongCurve(kBatteryCurve, v);
    } else if ((bat.powerFlags & kChargingByVoltageBit) != 0) {
        p = alternate ? alongCurve(kChargingCurveBit2, v) : alongCurve(kChargingCurve, v);
    } else if (std::isnan(bat.batCurrent)) {
        // Linear from 0 to 99 between the limits: 3.865 V gives 0.315 / 0.63 * 99 = 49.5.
        p = (std::min(std::max(v, kCurrentlessLow), kCurrentlessHigh) - kCurrentlessLow) /
            (kCurrentlessHigh - kCurrentlessLow) * kCurrentlessFull;
    } else if (bat.batCurrent == 0.0) {
        // No current flows: the last estimate still holds.
        if (bat.history.empty() || std::isnan(bat.history.back())) {
            return;
        }
        p = bat.history.back();
    } else {
        p = alternate ? alongCurve(kCurrentCurveBit2, bat.batCurrent) : alongCurve(kCurrentCurve, bat.batCurrent);
    }
    // Taken before the step limit and the averaging, so it holds the unsmoothed estimate without
    // its fraction.
    const auto whole = static_cast<std::uint32_t>(p);

    if (!bat.history.empty()) {
        const double last = bat.history.back();
        // The more values the history holds, the smaller the step: 5 points with one value, 2.5
        // with two, 1 from five on. With two values and a last one of 50, an estimate of 60 is
        // held to 52.5.
        const double step = std::max(kStepPerSecond / static_cast<double>(bat.history.size()), 1.0);
        p = std::min(std::max(p, last - step), last + step);
    }
    bat.history.push_back(p);
    // Needs a history capacity of at least 1, or the push stores nothing and the size is zero.
    const double average =
        std::accumulate(bat.history.begin(), bat.history.end(), 0.0) / static_cast<double>(bat.history.size());
    status[STATUS_SOC_VOLTAGE] = StatusValue{true, average, whole};
}

}  // namespace tavorin
