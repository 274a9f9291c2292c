// The replay of a CSV log: one scan of the whole file for its legend, the
// nodes' sampling rates and its line count, then one sample per data line,
// paced on the read timer (a fixed number of lines per tick, not the file's
// timestamps) or read on request. The main file's columns come back except
// the custom ones; companions, provenance and other records do not.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dll/LogColumns.h"
#include "io/logger/LogReader.h"

namespace boost::system {
class error_code;
}

namespace tavorin {

class CSVLogWriter;
class DecompressedReader;

class CSVLogReader : public LogReader {
public:
    // Scans the file and opens it for reading; with writeReplay, opens the
    // "-replay" copy. Throws std::runtime_error when logfile is empty.
    explicit CSVLogReader(const LogReaderSettings& settings, const ReplayEnvironment& environment = {});
    ~CSVLogReader() override;

    // Lines without a node do not count. Throws std::runtime_error when
    // reading on the timer.
    SamplesByNode getSamples(unsigned int count) override;
    // The file's provenance is not read back.
    LogWriterSourceInfo GetSourceInfo() override { return {}; }
    bool AsyncRead() override;
    void Stop(bool releaseTransformer) override;
    bool IsFinished() override { return finished; }
    // A tick never pauses: nothing to cut short.
    void InterruptAsyncRead() override {}

    // A legend line sets the columns; a partial group refuses the whole
    // legend (columns unchanged).
    bool parseCSVHeader(const std::string& line, LogColumns& legend) const;
    // The line's node id, 0 for a line to drop.
    unsigned parseCSVLine(const std::string& line, Sample& sample) const;
    // Throws std::runtime_error "CSVLogReader::file stream dried up" past
    // the end.
    Sample getNext(unsigned& node);
    // found: 1 when a brief configuration form was seen, 2 a full one.
    void InitializeFileInfo(unsigned& found);
    // Gives the decoder the node's identity, once per node.
    void InitNodeInfo(unsigned node);
    // The unsigned number after marker (or at the start when marker is
    // empty), up to the next blank, which must be there.
    static bool GetNumberFromString(const std::string& text, const std::string& marker, unsigned& number);

    const LogColumns& Columns() const { return columns; }
    // The header level the scan found, as the copy's includeInfo.
    unsigned FoundInfo() const { return foundInfo; }
    std::uint32_t TotalLines() const { return totalLines; }

private:
    void readHandler(const boost::system::error_code& error);
    // Reads one tick's lines and delivers their samples.
    void ReadTick();
    // The next line's sample, processed and copied; false for a line
    // without a node, which is dropped.
    bool NextSample(unsigned& node, Sample& sample);
    // Identity, orientation and battery charge, as a live sample gets them.
    void Process(unsigned node, Sample& sample);
    std::uint32_t LinesPercent() const;

    std::shared_ptr<CSVLogWriter> replayWriter;
    LogColumns columns;
    std::shared_ptr<DecompressedReader> stream;
    // Read by registry queries without readMutex.
    std::atomic<bool> finished{false};
    std::uint32_t totalLines = 0;
    std::uint32_t linesRead = 0;
    std::vector<std::uint32_t> knownNodes;
    unsigned foundInfo = 0;
    std::string line;
};

}  // namespace tavorin
