/*
 * Replays a CSV log in two passes: the constructor scans the whole file for legend, sampling rates
 * and line count, then reopens it so that samples are read from the top. The timer path and the
 * on-request path both draw their samples from NextSample, which parses a line, completes the
 * sample and feeds the optional copy. Both hold readMutex while they use the stream and the line
 * counters. A std::invalid_argument costs the current line or tick, while another standard
 * exception, the end of the file included, leads to Stop.
 */
#include "io/logger/CSVLogReader.h"

#include <algorithm>
#include <istream>
#include <mutex>
#include <stdexcept>

#include <boost/system/error_code.hpp>

#include "calc/orientation/OrientationFilter.h"
#include "data/DataBuffer.h"
#include "data/SampleData.h"
#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/DebugLog.h"
#include "io/CompressStream.h"
#include "io/logger/CSVLogWriter.h"

namespace tavorin {

namespace {

// The copy always carries both orientation forms.
constexpr std::int32_t kCopyQuaternionEuler = 3;

std::wstring textOf(const boost::system::error_code& error) { return utils::str2wstr(error.message()); }

// The global sampling rate a configuration block line gives, 0 when none.
unsigned rateAfter(const std::string& text, const std::string& marker)
{
    // The number needs a blank behind it: "Sampling Rate: 200 Hz" gives 200, while a text ending
    // in "Sampling Rate: 200" gives 0, the same as no rate.
    unsigned rate = 0;
    return CSVLogReader::GetNumberFromString(text, marker, rate) ? rate : 0;
}

}  // namespace

CSVLogReader::CSVLogReader(const LogReaderSettings& settings, const ReplayEnvironment& environment)
    : LogReader(settings, environment)
{
    TAVORIN_LOG(1, L"Reading samples from file " << logfile);
    if (logfile.empty()) {
        throw std::runtime_error("CSVLogReader: log filename is empty");
    }
    unsigned found = 0;
    InitializeFileInfo(found);
    foundInfo = found;
    // The scan used up its own stream. The new one meets the header lines again, and they count in
    // linesRead just as they did in totalLines, so the percentage fits.
    stream = std::make_shared<DecompressedReader>(logfile, std::ios_base::in);
    if (writeReplay) {
        LogColumns copyColumns = columns;
        copyColumns.quaternionEuler = kCopyQuaternionEuler;
        LogWriterSettings copySettings;
        copySettings.fileSettings =
            LogWriterFileSettings(true, logfile, EXIST_AUTO_NUMBER, L"-replay", LOG_FILE_BY_EXTENSION);
        copySettings.csvSettings = LogWriterCSVSettings(false, found, copyColumns, false, false, true, true);
        // No source name: the copy keeps no provenance and no configuration
        // block, and takes device information and channels from this
        // replay's decoder without asking the registry inside a tick.
        replayWriter = std::make_shared<CSVLogWriter>(copySettings, std::wstring());
        replayWriter->SetDecoder(transformer);
    }
}

CSVLogReader::~CSVLogReader()
{
    // Virtual calls in a destructor resolve to this class's versions, so a derived class could not
    // add to the shutdown by overriding Stop. The lock is taken first because Stop releases the
    // stream that a tick or getSamples reads under the same mutex.
    InterruptAsyncRead();
    const std::lock_guard<std::mutex> lock(readMutex);
    Stop(true);
}

void CSVLogReader::InitializeFileInfo(unsigned& found)
{
    stream = std::make_shared<DecompressedReader>(logfile, std::ios_base::in);
    unsigned node = 0;
    bool legendFound = false;
    std::string text;
    while (stream->good()) {
        std::getline(*stream, text);
        // Counting goes on past the legend because the total is the base of the progress. A file
        // of three lines that ends in a line feed counts as four: the empty rest is read here and
        // by getNext alike.
        ++totalLines;
        if (legendFound) {
            continue;
        }
        // A refused legend leaves the columns unchanged and the search open, so later comment
        // lines are still examined and a later legend can be accepted.
        legendFound = parseCSVHeader(text, columns);
        if (text.empty() || text[0] != '#') {
            continue;
        }
        std::string rest = text.substr(1);
        utils::trim(rest);
        unsigned rate = 0;
        if (utils::hasPrefix(rest, std::string("Node "))) {
            unsigned number = 0;
            if (GetNumberFromString(rest, "Node ", number)) {
                // The number stays in force for the configuration lines below it until another
                // node line replaces it. A rate that comes before the first node has no owner and
                // is skipped.
                node = number;
            }
        } else if (utils::hasPrefix(rest, std::string("Global:"))) {
            found = 1;
            rate = rateAfter(rest, "Sampling Rate: ");
        } else if (utils::hasPrefix(rest, std::string("GlobalSamplingConfig"))) {
            found = 2;
            rate = rateAfter(rest, "--freq=");
        }
        if (rate != 0 && node != 0) {
            auto sampling = std::make_shared<GlobalSamplingConfig>();
            sampling->freq = static_cast<std::uint16_t>(rate);
            auto config = std::make_shared<TavorinConfig>();
            config->AddConfig(sampling);
            transformer->updateConfig(node, config);
        }
    }
    stream->Close();
    stream.reset();
}

void CSVLogReader::InitNodeInfo(unsigned node)
{
    // A node is remembered after its identity was set, so a failure there is tried again with the
    // node's next sample. Once the transformer is released, nothing is recorded.
    if (std::find(knownNodes.begin(), knownNodes.end(), node) != knownNodes.end() || !transformer) {
        return;
    }
    SetNodeIdentity(node);
    knownNodes.push_back(node);
}

Sample CSVLogReader::getNext(unsigned& node)
{
    // This exception is the regular end of a replay, and the callers answer it with Stop. A last
    // line without a line feed is still delivered, since the test comes before the read.
    if (!stream || !stream->good()) {
        throw std::runtime_error("CSVLogReader::file stream dried up");
    }
    std::getline(*stream, line);
    ++linesRead;
    Sample sample;
    node = parseCSVLine(line, sample);
    return sample;
}

void CSVLogReader::Process(unsigned node, Sample& sample)
{
    InitNodeInfo(node);
    // Without a copy, an orientation from the file is kept and just gets its Euler angles. With a
    // copy, the estimator runs again when enabled, even over a recorded orientation.
    if (sample.orientationValid && !writeReplay) {
        if (!sample.eulerValid) {
            SampleData::CalcEulerAngles(sample);
        }
    } else if (OrientationAlgorithmImpl::isEnabled()) {
        // Straight to the estimator: calculateOrientation would look the
        // decoder up in the registry, which a tick must not ask.
        if (const auto estimator = OrientationAlgorithmImpl::getFilter(GetNameWithLogPrefix(logfile), node, false)) {
            estimator->update(sample);
        }
    } else if (sample.orientationValid && !sample.eulerValid) {
        // Reached when a copy is written and estimation is off: the recorded orientation then goes
        // into the copy with its Euler angles filled in.
        SampleData::CalcEulerAngles(sample);
    }
    if (transformer) {
        transformer->UpdateBatPercentage(node, sample.status);
    }
}

bool CSVLogReader::NextSample(unsigned& node, Sample& sample)
{
    sample = getNext(node);
    if (node == 0) {
        return false;
    }
    // Processing comes before the copy, which would otherwise lack the computed orientation.
    Process(node, sample);
    if (replayWriter) {
        replayWriter->ReceivedSample(node, sample);
    }
    return true;
}

std::uint32_t CSVLogReader::LinesPercent() const
{
    // 64 bits: linesRead * 100 passes 32 bits above about 42.9 million lines.
    if (totalLines == 0) {
        return 0;
    }
    // The division rounds down, so 3 of 8 lines give 37. The limit keeps the result at 100 if the
    // file has grown since the scan.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{linesRead} * 100 / totalLines, 100));
}

LogReader::SamplesByNode CSVLogReader::getSamples(unsigned int count)
{
    if (autoRead) {
        throw std::runtime_error("CSVLogReader::getSamples file is already read asynchronously");
    }
    // A tick armed before a pause may still be on its way.
    const std::lock_guard<std::mutex> lock(readMutex);
    SamplesByNode result;
    unsigned int collected = 0;
    // Dropped and unreadable lines do not add to the count, so more than count lines may be read.
    // At the end of the file the caller gets what was collected, and later calls return an empty
    // map.
    while (collected < count) {
        try {
            unsigned node = 0;
            Sample sample;
            if (!NextSample(node, sample)) {
                continue;
            }
            result[node].push_back(std::move(sample));
            ++collected;
            progress = LinesPercent();
        } catch (const std::invalid_argument& error) {
            TAVORIN_LOG(0, L"Read error=" << error.what());
        } catch (const std::exception& error) {
            TAVORIN_LOG(0, L"Read error=" << error.what());
            Stop(false);
            break;
        }
    }
    return result;
}

bool CSVLogReader::AsyncRead()
{
    // Arms a single tick; readHandler arms the next one. False means that no tick was armed.
    if (!autoRead || finished) {
        return false;
    }
    // A completion already on its way when the replay goes finds it gone.
    readTimer.Wait(NextTickDelay(std::chrono::milliseconds(timerIntervalMs), std::chrono::milliseconds(0)),
                   [weak = weak_from_this()](const boost::system::error_code& error) {
                       // Tested before the object is locked, so a cancelled wait ends the chain
                       // without touching the reader.
                       if (error) {
                           TAVORIN_LOG(1, L"Aborted, " << textOf(error));
                           return;
                       }
                       if (const auto self = weak.lock()) {
                           static_cast<CSVLogReader&>(*self).readHandler(error);
                       }
                   });
    return true;
}

void CSVLogReader::readHandler(const boost::system::error_code& error)
{
    const std::lock_guard<std::mutex> lock(readMutex);
    // Stop may have run while this tick waited for the mutex, and the stream is gone then.
    if (finished) {
        TAVORIN_LOG(0, L"Stopped, error=" << textOf(error));
        return;
    }
    try {
        ReadTick();
    } catch (const std::invalid_argument& failure) {
        TAVORIN_LOG(0, L"Read error=" << failure.what());
    } catch (const std::exception& failure) {
        TAVORIN_LOG(0, L"Read error=" << failure.what());
        Stop(false);
        return;
    }
    // The next wait starts after this tick's lines are delivered, so slow receivers stretch the
    // interval instead of piling up ticks. After an invalid line the rest of its tick is given up,
    // but the replay goes on.
    AsyncRead();
}

void CSVLogReader::ReadTick()
{
    const std::wstring name = GetNameWithLogPrefix(logfile);
    // Every line counts towards the tick, also those that are dropped.
    for (std::uint32_t k = 0; k < samplesPerTick; ++k) {
        unsigned node = 0;
        Sample sample;
        if (!NextSample(node, sample)) {
            continue;
        }
        DataBuffer::Receive(name, node, sample);
        // A CSV line carries neither configuration nor commands, so both lists are empty and the
        // sample travels as a list of one.
        Received(node, std::make_shared<std::vector<TavorinConfig>>(),
                 std::make_shared<std::vector<TavorinCommands>>(),
                 std::make_shared<std::vector<Sample>>(1, std::move(sample)));
    }
    const std::uint32_t percent = LinesPercent();
    // Reports whole-percent changes: with 10000 lines and 10 lines per tick, one tick in ten sends
    // an update.
    if (percent != progress) {
        progress = percent;
        ProgressUpdate(percent);
    }
}

void CSVLogReader::Stop(bool releaseTransformer)
{
    progress = 100;
    readTimer.Cancel();
    // The stream also marks whether the end was announced. A second call, such as the destructor's
    // after the file ran out, sends no further updates but can still release the transformer.
    if (stream) {
        TAVORIN_LOG(0, L"Stopping CSVLogReader " << logfile);
        stream->Close();
        stream.reset();
        ProgressUpdate(100);
        StatusUpdate(false, L"stopped");
    }
    if (releaseTransformer) {
        transformer.reset();
    }
    // Its destruction closes the copy.
    replayWriter.reset();
    // Set last, so that a query without the mutex that sees true comes after the stream and this
    // reader's hold on the copy were released.
    finished = true;
}

}  // namespace tavorin
