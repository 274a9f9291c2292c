// The MAT export: per node, column-major double tables (main, GNSS, raw
// status and one per sensor with axis data), written as one struct variable
// when the writer is closed, since a MAT matrix must be sized before it is
// written. A conversion sizes the tables by counting in a first pass; a live
// recording gives every node sampleCount rows. Small tables are kept in
// memory; a large one of a version 5 file keeps only a block of rows there
// and its columns in a temporary file, from which the file is assembled.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dll/LogColumns.h"
#include "io/logger/LogColumnGroups.h"
#include "io/logger/MATColumnFile.h"
#include "io/logger/LogWriter.h"

struct matvar_t;

namespace tavorin {

// One matrix; row r, column c is data[c * rows + r].
struct MatArrayInfo {
    std::uint64_t count = 0;
    std::uint64_t rows = 0;
    std::uint64_t cols = 0;
    std::vector<double> data;

    MatArrayInfo() = default;
    // NaN-filled.
    MatArrayInfo(std::uint64_t rows, std::uint64_t cols);

    // Sizes data to rows x cols, NaN-filled, unless it has that size
    // already; a spilled table keeps its block.
    void Allocate();

    // From now on data holds `block` rows from `first` on, and the rows
    // before them are in the file.
    void Spill(std::shared_ptr<MatColumnFile> file, std::uint64_t block);
    // Moves the block on when row `count` lies past it.
    void PrepareRow();
    // Every row into the file, those never written NaN.
    void FinishSpill();

    // Set while the columns live in a file.
    std::shared_ptr<MatColumnFile> spill;
    std::uint64_t first = 0;
    std::uint64_t blockRows = 0;

private:
    void WriteBlock();
};

struct MatConfigInfo {
    // 0 while not yet known.
    std::uint32_t nodeID = 0;
    // The decoder generation at which a node id of 0 was last given.
    std::uint64_t nodeIDGeneration = 0;
    double samplingRate = 0;
    double gpsSamplingRate = 0;
    // Text form of each configuration, by the number of main rows filled when it came.
    std::map<std::uint64_t, std::wstring> configs;
};

class MATLogWriter : public LogWriter {
public:
    MATLogWriter(const LogWriterSettings& settings, const std::wstring& source);
    // Writes the file when Close was not called; its errors are only logged.
    ~MATLogWriter() override;

    void ReceivedSample(unsigned node, const Sample& sample) override;
    void ReceivedConfig(unsigned node, const TavorinConfig& config) override;
    // Pass 0 counts rows, any other pass fills them.
    void SetPass(unsigned pass) override;
    // Counting a row needs no orientation, nor do tables without its columns.
    bool ReadsOrientation(unsigned pass) const override;
    bool IsFormatSupported() const override;
    // Writes the file; std::runtime_error "Error writing MAT file" when it
    // cannot be made, followed by ": " and the reason where one is known
    // ("No space left on device"), and then no file is left.
    void Close() override;

    // The column names of the current settings, in column order.
    std::vector<std::string> GetColumnNames() const;
    static std::vector<std::string> GetGPSColumnNames();
    static std::vector<std::string> GetStatusColumnNames();
    // 1-based position in GetColumnNames(); 0 when absent.
    double GetColPos(const std::string& name) const;

    // Stores into row `count`; a column outside the matrix stores nothing
    // and gives false.
    static bool SetArrayData(MatArrayInfo& table, std::uint64_t column, double value);

    // Held for the whole writing of a version 7.3 file, process-wide: the
    // HDF5 layer below matio is not safe for concurrent writers.
    static std::mutex singleMatWriteMutex;

protected:
    // Runs matio's write of the top-level variable; zero on success.
    virtual int WriteVariable(const std::function<int()>& write);

    // False when the file cannot be made, with the reason where one is known.
    bool CreateMatFile(const std::wstring& path, std::string& reason);
    void CreateMatNodeStruct(matvar_t* parent, unsigned node, const char* fieldName);
    void CreateMatColumnStruct(matvar_t* parent, const char* fieldName, const std::vector<std::string>& names) const;
    void CreateMatFieldStruct(matvar_t* parent, const char* fieldName) const;
    void CreateMatConfigStruct(matvar_t* parent, unsigned node, const char* fieldName) const;
    void CreateSourceInfoStruct(matvar_t* parent, const char* fieldName);
    matvar_t* CreateMatStringVar(const std::wstring& text) const;

    std::map<unsigned, MatArrayInfo> nodeData;
    std::map<unsigned, MatArrayInfo> gpsData;
    std::map<unsigned, MatArrayInfo> statusData;
    std::map<unsigned, std::map<std::wstring, MatArrayInfo>> sensorData;
    bool countOnly;
    std::map<unsigned, MatConfigInfo> configInfo;
    // Tables of at least this many bytes are spilled, in blocks of about
    // spillBlockBytes.
    std::uint64_t spillFromBytes = std::uint64_t{8} << 20;
    std::uint64_t spillBlockBytes = std::uint64_t{1} << 20;

private:
    void OpenPlaceholder();
    void CountRow(unsigned node, const Sample& sample);
    void FillRow(unsigned node, const Sample& sample);
    void WriteMainRow(unsigned node, MatArrayInfo& table, const Sample& sample);
    void WriteGPSRow(MatArrayInfo& table, const Sample& sample);
    static void WriteStatusRow(MatArrayInfo& table, const Sample& sample);
    void WriteSensorRow(unsigned node, const std::wstring& sensor, MatArrayInfo& table, const Sample& sample,
                        const std::vector<double>& values);
    std::uint32_t CachedNodeID(unsigned node);
    // The top-level field name of each node, in ascending node number.
    std::vector<std::pair<unsigned, std::string>> NodeFieldNames() const;
    // Tables that were counted but never got a row are allocated, so that
    // every table handed to matio holds rows x cols values.
    void SettleTables();
    void ForEachTable(const std::function<void(MatArrayInfo&)>& visit);
    void WriteFile(const std::wstring& name);
    // Spills a large table of a version 5 file before its first row.
    void MaybeSpill(MatArrayInfo& table);
    // The table as matio writes it, or the marker that stands for a spilled one.
    matvar_t* TableVariable(MatArrayInfo& table);

    LogColumnsNodeSource nodes;
    LogColumnLayout rowLayout;
    // Only the feeder reads and sets it.
    bool placeholderOpen = false;
    // Only the first Close writes the file, whichever thread calls it.
    std::atomic<bool> closeStarted{false};
    // Node and sensor pairs whose surplus values were reported already.
    std::set<std::pair<unsigned, std::wstring>> reportedSurplus;
    // The spilled tables in the order their markers were made.
    std::vector<const MatArrayInfo*> markedTables;
};

}  // namespace tavorin
