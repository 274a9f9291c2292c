// Writes the samples of one source as a tab-separated file for biomechanics
// analysis: five header rows describing every column, then one line per
// distinct timestamp with the values of all nodes side by side.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/Sample.h"
#include "io/logger/LogColumnGroups.h"
#include "io/logger/LogWriter.h"

namespace tavorin {

class V3DLogWriter : public LogWriter {
public:
    // Distinct timestamps held back so that late nodes still join their row.
    static constexpr std::size_t kPendingRows = 1000;

    V3DLogWriter(const LogWriterSettings& settings, const std::wstring& source);
    ~V3DLogWriter() override;

    // The first usable call creates the file and fixes its columns.
    void ReceivedSample(unsigned node, const Sample& sample) override;
    bool IsFormatSupported() const override;
    // Writes every pending row, then closes the file; later calls do nothing.
    void Close() override;

    struct NodeColumn {
        LogColumnGroup group;
        // Position within the group, 0-based.
        unsigned index;
        // The name without the node id, e.g. "ax_" or "adc3_".
        std::string stem;
    };
    // The columns each node gets from these switches, in file order.
    static std::vector<NodeColumn> NodeColumns(const LogColumns& columns);

private:
    using HeaderRows = std::array<std::string, 5>;

    std::string CreateHeader() const;
    void AddSignal(HeaderRows& rows, const std::string& name, const std::string& type) const;
    void CreateFile();
    void ProcessBuffer(bool flush);
    void AppendNodeFields(std::string& line, std::uint32_t number, std::uint32_t nodeID, const Sample* sample);
    void AppendCustomFields(std::string& line, std::uint32_t number, const Sample& sample);
    void AppendEmpty(std::string& line) const;

    std::map<double, std::map<std::uint32_t, Sample>> pendingRows;
    std::map<std::uint32_t, Sample> lastSamples;
    // (node number, node id) of the nodes with columns, in column order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> columnNodes;
    std::uint32_t frameNumber = 1;
    double pointRate = 1.0;
    std::string fieldSeparator = "\t";

    std::vector<NodeColumn> nodeColumns;
    std::string emptyText;
    std::size_t customColumns = 0;
};

}  // namespace tavorin
