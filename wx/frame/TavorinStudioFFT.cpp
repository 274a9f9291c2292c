// The main window's live spectra: which channels the library transforms, the
// sampling frequency each (node, cell) is read at, and the turn of a spectrum
// into an averaged series of amplitudes over bin frequencies.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "data/Sample.h"
#include "data/TavorinConfig.h"
#include "data/config/ADC2Config.h"
#include "wx/app/CallJournal.h"
#include "wx/app/GuiLibrary.h"
#include "wx/controls/MathPlot.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// Without a rate from the library, a live node is read at this rate.
constexpr double kFFTDefaultRate = 200.0;
// Generic sensor numbers above these have records of their own kind.
constexpr int kFFTLargestTripleSensor = 14;
// Both limits are inclusive: single-axis sensor 7 is still looked up as a generic one, while 8
// falls back to the quantity's own record.
constexpr int kFFTLargestSingleSensor = 7;
// The single-axis sensor that carries the analog inputs.
constexpr unsigned kFFTAnalogSingleSensor = 2;

// Decides whether a cell takes part in the spectra; RestartFFT and UpdateFFTPlots both ask it, so
// the cells started are judged by the same rule as the cells drawn.
bool IsFFTCell(const TavorinStudioConfig& settings, unsigned cell)
{
    if (cell >= settings.graphTypes.size() || settings.graphTypes[cell].valueFunction != tavorin::FUNCTION_FFT) {
        return false;
    }
    // The hidden list may be shorter than the list of graphs. A cell past its end counts as
    // visible: with 4 graphs and 2 hidden flags, cell 3 is transformed.
    return !(cell < settings.graphHidden.size() && settings.graphHidden[cell]);
}

// Where the library keeps the sampling rate of a channel's values.
struct FFTRateSource {
    // These defaults are a valid answer in themselves: a quantity that FFTRateSourceFor does not
    // map is read at the node's global sampling rate.
    tavorin::ConfigType kind = tavorin::CONFIG_GLOBAL_SAMPLING;
    std::uint32_t sensor = 0;
    // Stays -1 except for analog inputs read through the single-axis record.
    std::int32_t channel = -1;
};

// The position of the sampling group that carries the analog input, 0 when
// the node's record names none.
std::uint32_t FFTAnalogGroupIndex(const tavorin::TavorinConfig& config, unsigned input)
{
    if (!config.HasConfig(tavorin::CONFIG_ADC2)) {
        return 0;
    }
    const tavorin::ADC2Config& record = config.GetADC2Config();
    const auto entry = std::find_if(record.inputs.begin(), record.inputs.end(),
                                    [&](const tavorin::ADCInputDescriptor& in) { return in.inputADCIndex == input; });
    if (entry == record.inputs.end()) {
        return 0;
    }
    // Second step of the lookup: the input gave a sampling channel, and the group with that
    // channel is searched. The result is the group's position, not its channel number: for groups
    // with channels 0, 2 and 3, an input on channel 2 gives 1.
    const auto group =
        std::find_if(record.groups.begin(), record.groups.end(), [&](const tavorin::ADCGroupDescriptor& descriptor) {
            return descriptor.samplingChannel == entry->samplingChannel;
        });
    return group == record.groups.end() ? 0 : static_cast<std::uint32_t>(group - record.groups.begin());
}

// The sensor dialog answers -1 for a node without such a sensor; that node
// has no generic sensor of the quantity, so its own record kind holds the rate.
bool FFTGenericSensor(int sensor, int largest) { return sensor >= 0 && sensor <= largest; }

// Maps a plotted quantity to the configuration record whose rate applies. The answer depends on
// what the node has: a generic sensor wins over the quantity's own record, and the global rate is
// left where neither is known.
FFTRateSource FFTRateSourceFor(const SensorConfigDialog* sensors, const wxString& port, unsigned node,
                               const GraphSpec& channel)
{
    FFTRateSource source;
    if (sensors == nullptr) {
        return source;
    }
    const int sensor = sensors->GetSensorID(node, channel.valueType);
    // Writes its choice straight into source. For the own record kind the sensor stays 0, since
    // only the generic records are addressed by sensor number here.
    const auto generic = [&](int largest, tavorin::ConfigType genericKind, tavorin::ConfigType ownKind) {
        if (FFTGenericSensor(sensor, largest)) {
            source.kind = genericKind;
            source.sensor = static_cast<std::uint32_t>(sensor);
        } else {
            source.kind = ownKind;
        }
    };
    switch (channel.valueType) {
    case tavorin::VALUE_ACCELERATION:
        generic(kFFTLargestTripleSensor, tavorin::CONFIG_TRIPLE_AXIS,
                sensors->HasConfig(node, tavorin::CONFIG_ACCEL_EXT, 0) ? tavorin::CONFIG_ACCEL_EXT
                                                                       : tavorin::CONFIG_ACCEL);
        break;
    case tavorin::VALUE_COMPASS:
        generic(kFFTLargestTripleSensor, tavorin::CONFIG_TRIPLE_AXIS, tavorin::CONFIG_COMPASS);
        break;
    case tavorin::VALUE_GYROSCOPE:
        generic(kFFTLargestTripleSensor, tavorin::CONFIG_TRIPLE_AXIS, tavorin::CONFIG_GYRO);
        break;
    case tavorin::VALUE_TEMPERATURE:
        generic(kFFTLargestSingleSensor, tavorin::CONFIG_SINGLE_AXIS, tavorin::CONFIG_TEMPERATURE);
        break;
    // High-g acceleration and pressure have no record kind of their own in this mapping, so
    // without a generic sensor they use the global rate.
    case tavorin::VALUE_ACCELERATION_HIGH_G:
        generic(kFFTLargestTripleSensor, tavorin::CONFIG_TRIPLE_AXIS, tavorin::CONFIG_GLOBAL_SAMPLING);
        break;
    case tavorin::VALUE_PRESSURE:
        generic(kFFTLargestSingleSensor, tavorin::CONFIG_SINGLE_AXIS, tavorin::CONFIG_GLOBAL_SAMPLING);
        break;
    case tavorin::VALUE_ADC:
        // The order matters for a node that has several analog records: ADC2 first, then the
        // single-axis sensor, then the plain ADC. With none of them the global default stays.
        if (sensors->HasConfig(node, tavorin::CONFIG_ADC2, 0)) {
            source.kind = tavorin::CONFIG_ADC2;
            source.sensor =
                FFTAnalogGroupIndex(GetGuiLibrary().GetConfiguration(port.ToStdWstring(), node), channel.index);
        } else if (sensors->HasConfig(node, tavorin::CONFIG_SINGLE_AXIS, kFFTAnalogSingleSensor)) {
            source.kind = tavorin::CONFIG_SINGLE_AXIS;
            source.sensor = kFFTAnalogSingleSensor;
            // The channel number is one above the plotted index, so index 0 asks for channel 1.
            source.channel = static_cast<std::int32_t>(channel.index) + 1;
        } else if (sensors->HasConfig(node, tavorin::CONFIG_ADC, 0)) {
            source.kind = tavorin::CONFIG_ADC;
        }
        break;
    default:
        break;
    }
    return source;
}

// 20 log10 of the amplitude in dB mode.
double FFTAmplitude(double re, double im, double scale, bool decibel)
{
    // For re 3, im 4 and scale 0.5 this gives 2.5, or about 7.96 in dB mode. An amplitude of zero
    // becomes minus infinity in dB, which PlotFFT has to filter out before averaging.
    const double amplitude = std::sqrt(re * re + im * im) * scale;
    return decibel ? 20.0 * std::log10(amplitude) : amplitude;
}

}  // namespace

// Brings the library's transforms in line with the current graphs. Everything is stopped and the
// noted rates and averages are dropped before anything starts again, so old averages cannot mix
// with spectra of another channel in the same cell.
void TavorinStudio::RestartFFT()
{
    GuiLibrary& library = GetGuiLibrary();
    library.FFTStop();
    m_nodeData.fftFrequencies.clear();
    m_nodeData.fftAveragingCounts.clear();
    m_nodeData.fftAverages.clear();
    // With visualization off the method ends here, with the transforms stopped and the state
    // empty.
    if (!m_settings.visualizeData) {
        return;
    }
    for (unsigned cell = 0; cell < m_settings.graphTypes.size(); ++cell) {
        if (IsFFTCell(m_settings, cell)) {
            library.FFTStart(m_settings.graphTypes[cell]);
        }
    }
}

// Forgets the rates of one node, so the next UpdateFFTPlots asks for them again and refits the
// plots. The averages are kept.
void TavorinStudio::ResetFFTfreq(unsigned addressingID) { m_nodeData.fftFrequencies.erase(addressingID); }

double TavorinStudio::FFTSamplingFrequency(const wxString& port, unsigned node, const GraphSpec& channel)
{
    const std::shared_ptr<SensorConfigDialog>& sensors = GetSensorConfigDialog(true);
    const FFTRateSource source = FFTRateSourceFor(sensors.get(), port, node, channel);
    const double rate =
        GetGuiLibrary().GetSamplingFrequency(port.ToStdWstring(), node, source.kind, source.sensor, source.channel);
    // Zero, negative and NaN rates all fail this test and lead to the fallback.
    if (rate > 0.0) {
        return rate;
    }
    // A port named with the "log:" prefix is a replay and uses the replay rate from the settings,
    // as the fixed default is meant for live nodes.
    return port.StartsWith("log:") ? static_cast<double>(m_settings.replaySamplingRate) : kFFTDefaultRate;
}

// Fetches the spectra of each visible FFT cell, makes sure a rate is noted for the node and cell,
// and lets PlotFFT update the series. The buffers go back to the library once all nodes of the
// cell are done.
void TavorinStudio::UpdateFFTPlots()
{
    const wxString port = GetSerial();
    if (!m_settings.visualizeData || !IsPortOpen(port)) {
        return;
    }
    GuiLibrary& library = GetGuiLibrary();
    // Graph settings and plot windows are separate lists, so both lengths bound the index.
    for (unsigned cell = 0; cell < m_settings.graphTypes.size() && cell < m_plotWindows.size(); ++cell) {
        if (!IsFFTCell(m_settings, cell)) {
            continue;
        }
        const GraphSpec channel = m_settings.graphTypes[cell];
        std::map<unsigned, std::vector<double>> spectra = library.FFTGet(port.ToStdWstring(), channel, true);
        for (const auto& [node, spectrum] : spectra) {
            if (spectrum.empty()) {
                continue;
            }
            std::map<unsigned, double>& noted = m_nodeData.fftFrequencies[node];
            const bool first = noted.count(cell) == 0;
            if (first) {
                // Has to happen before PlotFFT, which reads the rate from this map. Noting it once
                // also spares a configuration lookup on each update.
                noted[cell] = FFTSamplingFrequency(port, node, channel);
            }
            mpWindow* window = m_plotWindows[cell];
            if (PlotFFT(cell, node, spectrum)) {
                window->RefreshPlot();
                if (first) {
                    window->Fit();
                }
            } else if (first) {
                // The node has no layer yet. Dropping the noted rate makes the next spectrum count
                // as the first again, so the plot is still fitted once the layer exists.
                m_nodeData.fftFrequencies[node].erase(cell);
                window->Fit();
            }
        }
        // Each spectrum is megabytes: computed afresh in new memory every
        // half second, its first writes cost the library more than the transform.
        library.FFTGiveBack(port.ToStdWstring(), std::move(spectra));
    }
}

// Averages a spectrum of interleaved real and imaginary values into the node's series. False means
// only that the node has no layer; a spectrum of unusable size returns true, so the caller keeps
// its noted rate.
bool TavorinStudio::PlotFFT(unsigned cell, unsigned node, const std::vector<double>& spectrum)
{
    const int layer = GetLayerIndex(node);
    if (layer < 0) {
        return false;
    }
    // Fewer than two complex values give no amplitude scale (n - 1 = 0),
    // and an odd count no complete last pair: such a spectrum is passed over.
    const std::size_t size = spectrum.size();
    if (size < 4 || size % 2 != 0 || cell >= m_plotSeries.size() ||
        static_cast<std::size_t>(layer) >= m_plotSeries[cell].size()) {
        return true;
    }
    // The bins run from 0 Hz to half the rate. 1024 values are 512 complex ones and give 257 bins;
    // at 200 Hz they lie 0.390625 Hz apart and bin 256 is at 100 Hz.
    const std::size_t bins = size / 4 + 1;
    double rate = 0.0;
    if (const auto nodeRates = m_nodeData.fftFrequencies.find(node); nodeRates != m_nodeData.fftFrequencies.end()) {
        if (const auto noted = nodeRates->second.find(cell); noted != nodeRates->second.end()) {
            rate = noted->second;
        }
    }
    const double resolution = rate / static_cast<double>(size);
    const double scale = 2.0 / static_cast<double>(bins - 1);
    const bool decibel = m_settings.plotUpdateFFTlogaritmic;
    const auto frequency = [&](std::size_t bin) { return 2.0 * static_cast<double>(bin) * resolution; };
    const auto amplitude = [&](std::size_t bin) {
        return FFTAmplitude(spectrum[2 * bin], spectrum[2 * bin + 1], scale, decibel);
    };

    std::vector<double>& average = m_nodeData.fftAverages[node][cell];
    int& count = m_nodeData.fftAveragingCounts[node][cell];
    // A changed spectrum length moves the bin frequencies, so the old average no longer fits and
    // starts over.
    if (average.size() != bins) {
        average.assign(bins, 0.0);
        count = 0;
    }
    // At least 1, which keeps the weight below from becoming zero.
    const int averaging = static_cast<int>(std::max<std::uint32_t>(m_settings.plotUpdateFFTaveraging, 1));
    if (count < averaging) {
        ++count;
    }
    // The weight grows with the spectra seen and then stays at the limit. With averaging 4 it runs
    // 1, 2, 3, 4, 4: a plain mean at first, then each new spectrum moves the curve by a quarter.
    // The minimum also covers a setting lowered while running.
    const double weight = static_cast<double>(std::min(averaging, count));

    std::vector<double> xs(bins, 0.0);
    for (std::size_t bin = 0; bin < bins; ++bin) {
        double x = frequency(bin);
        double y = amplitude(bin);
        if (m_settings.plotUpdateFFTlogaritmicFreq) {
            // The axis shows ten times the logarithm, so 10 Hz lies at 10 and 100 Hz at 20. Bin 0
            // has no logarithm and gets a substitute position.
            x = bin > 0 ? 10.0 * std::log10(x) : -10.0 * std::log10(static_cast<double>(bins) * resolution);
            if (std::isinf(x) || std::isinf(y)) {
                // A skipped bin keeps x at 0 and its former average. Letting an infinite y in
                // would spoil the running average for good.
                continue;
            }
            if (x < 0.0) {
                // Below 1 Hz: interpolated with the next bin onto 1 Hz, when
                // that bin exists and lies at or above it.
                if (2 * (bin + 1) + 1 >= size) {
                    continue;
                }
                const double nextX = 10.0 * std::log10(frequency(bin + 1));
                const double nextY = amplitude(bin + 1);
                if (std::isinf(nextX) || std::isinf(nextY) || nextX < 0.0) {
                    continue;
                }
                // Linear on the logarithmic axis. With bins at about 0.78 and 1.17 Hz, x is -1.07
                // and nextX 0.69, so y moves about 61 percent of the way to nextY.
                y += (nextY - y) * (0.0 - x) / (nextX - x);
                x = 0.0;
            }
        } else if (std::isinf(x) || std::isinf(y)) {
            continue;
        }
        xs[bin] = x;
        average[bin] += (y - average[bin]) / weight;
    }
    mpFXYVector* series = m_plotSeries[cell][static_cast<std::size_t>(layer)];
    // Held until the method returns, so the series cannot be read half replaced by code that takes
    // the same lock. Both vectors have one entry per bin.
    const mpFXYDataLocker lock(series);
    series->ReplaceData(xs, average);
    return true;
}
