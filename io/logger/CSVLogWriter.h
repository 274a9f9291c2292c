// Comma-separated text logs: one main file per node or one combined file,
// GNSS and raw status companions, a comment header (provenance, node
// configurations, gyroscope bias table, units) and a legend line above the
// sample lines. The lines are also the text form of a sample sent to TCP
// peers, so their formatters stand on their own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "io/logger/LogColumnGroups.h"
#include "io/logger/LogWriter.h"

namespace tavorin {

class Channel;
class TransformSample;

class CSVLogWriter : public LogWriter {
public:
    CSVLogWriter(const LogWriterSettings& settings, const std::wstring& source);
    ~CSVLogWriter() override;

    // Creates the main file or files the node needs, with their headers.
    // Callers hold filesMutex; open failures propagate.
    void InitializeFiles(bool writeHeaders, unsigned node);
    // Open a companion file; true when its name did not exist before.
    bool CreateGPSFile(unsigned fileIndex);
    bool CreateStatusFile(unsigned fileIndex);

    void ReceivedSample(unsigned node, const Sample& sample) override;
    void ReceivedConfig(unsigned node, const TavorinConfig& config) override;
    // One ready-made line (step tracking) into the node's main file.
    void ReceivedString(unsigned node, const std::string& line);
    void Close() override;

    // Whether the sample holds a value for an enabled data column.
    bool HasSamplesToPrint(const Sample& sample) const;

    // Lines without their line feed; no filter, no lock, no merging.
    static std::string SampleToCSV(const DeviceInfo& device, const Sample& sample, const LogColumns& columns,
                                   const std::map<unsigned int, Channel>& channels);
    // The sample's line appended to `line`.
    static void AppendSampleCSV(std::string& line, const DeviceInfo& device, const Sample& sample,
                                const LogColumns& columns, const std::map<unsigned int, Channel>& channels);
    static std::string GPSSampleToCSV(const DeviceInfo& device, const Sample& sample);
    static std::string StatusSampleToCSV(const DeviceInfo& device, const Sample& sample);

    // The node id, with "(gw)" for a gateway.
    static std::wstring CreateFileLabel(const DeviceInfo& info);

    // Header texts in UTF-8, without their last line feed.
    std::string CreateInfoString() const;
    std::string CreateConfigString(unsigned node, const TavorinConfig& config) const;
    std::string CreateBiasTableString(unsigned node) const;
    std::string CreateUnits() const;
    static std::string CreateGPSUnits();
    static std::string CreateStatusUnits();
    static std::string CreateLegend(const LogWriterCSVSettings& csvSettings);
    static std::string CreateGPSLegend();
    static std::string CreateStatusLegend();

private:
    using CompanionFiles = std::map<std::uint32_t, std::shared_ptr<CompressedWriter>>;

    bool CreateCompanionFile(CompanionFiles& companions, unsigned fileIndex, const std::wstring& kind);
    // Opens the companion with its header when it is not open, then writes the line.
    void WriteCompanionLine(CompanionFiles& companions, unsigned fileIndex, bool (CSVLogWriter::*create)(unsigned),
                            std::string (*units)(), std::string (*legend)(), const std::string& line,
                            const Sample& sample, unsigned node);
    void WriteConfigHeader(unsigned fileIndex);
    unsigned FileIndexOf(unsigned node) const;
    // Logging on and the try-lock taken ("mutex already locked" when not),
    // and the writer not closed meanwhile.
    bool ReadyToWrite(const std::unique_lock<std::mutex>& lock) const;

    // What a node's lines take from its decoder. Asking for them takes the
    // decoder's locks, once per line; kept instead while the decoder's
    // generation stands.
    struct NodeLineInfo {
        // Keeps the decoder's control block, so no other decoder can take
        // its place unnoticed.
        std::weak_ptr<TransformSample> decoder;
        std::uint64_t generation = 0;
        DeviceInfo device{0UL};
        std::shared_ptr<const std::map<std::uint32_t, Channel>> channels;
    };
    const NodeLineInfo& LineInfoOf(unsigned node, const std::shared_ptr<TransformSample>& nodeDecoder);

    CompanionFiles gpsFiles;
    CompanionFiles statusFiles;
    std::map<unsigned, Sample> previousSamples;
    std::map<std::uint32_t, bool> initializedFiles;
    std::map<unsigned, bool> configWritten;
    std::map<unsigned, NodeLineInfo> lineInfo;
    // The main line being written, kept at its size to reuse its storage.
    std::string lineBuffer;
    LogColumnLayout lineLayout;
};

}  // namespace tavorin
