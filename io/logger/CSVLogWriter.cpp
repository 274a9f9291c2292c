// The CSV writer's files, their comment headers and legends, configurations
// and closing. This file is UTF-8: the unit symbols are written as they stand.
#include "io/logger/CSVLogWriter.h"

#include <exception>
#include <utility>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/Times.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "dll/Version.h"
#include "io/CompressStream.h"
#include "io/logger/LogColumnGroups.h"

namespace tavorin {
namespace {

constexpr std::streamsize kCSVFileBuffer = 64 * 1024;

// Node data of the source, through the library's node-data seam.
std::vector<std::uint32_t> nodeIDsOf(const std::wstring& source)
{
    // The nodeIDs callback may be unset. The list is then empty, and in per-node mode
    // InitializeFiles has nothing to loop over and opens no file.
    const LogColumnsNodeSource nodes = LogColumns::GetNodeSource();
    return nodes.nodeIDs ? nodes.nodeIDs(source) : std::vector<std::uint32_t>();
}

DeviceInfo deviceInfoOf(const std::wstring& source, unsigned node)
{
    const LogColumnsNodeSource nodes = LogColumns::GetNodeSource();
    return nodes.deviceInfo ? nodes.deviceInfo(source, node) : DeviceInfo(0UL);
}

TavorinConfig configurationOf(const std::wstring& source, unsigned node)
{
    const LogColumnsNodeSource nodes = LogColumns::GetNodeSource();
    return nodes.configuration ? nodes.configuration(source, node) : TavorinConfig();
}

bool conversionRunning(const std::wstring& source)
{
    const LogColumnsNodeSource nodes = LogColumns::GetNodeSource();
    // An unset callback counts as no conversion, so CreateInfoString then writes "Logged from"
    // rather than "Converted from".
    return nodes.conversionRunning && nodes.conversionRunning(source);
}

// "# " before every line of a text.
std::string asComment(const std::wstring& text)
{
    std::string comment = "# " + utils::wstr2str(text);
    // The first line gets its prefix above, the following ones here: "a\nb" becomes "# a\n# b". A
    // text that ends in a line feed ends in a bare "# " line, which CreateInfoString uses as a
    // spacer and CreateConfigString trims away.
    utils::replaceAll(comment, "\n", "\n# ");
    return comment;
}

std::string columnsLine(const LogColumns& columns, LogColumnNaming naming)
{
    std::string line;
    for (const LogColumnGroupInfo& group : LogColumnGroups()) {
        const std::size_t width = LogColumnWidth(group, columns);
        // A group of width 0 adds no name. The comma depends on the line so far, not on the group,
        // so it comes out right whichever group is the first with a width. The cells of
        // appendSampleCells must keep the same order and widths, or the legend no longer fits
        // them.
        for (std::size_t index = 0; index < width; ++index) {
            line += (line.empty() ? "" : ",") + LogColumnName(group, index, naming);
        }
    }
    return line;
}

}  // namespace

CSVLogWriter::CSVLogWriter(const LogWriterSettings& settings, const std::wstring& source) : LogWriter(settings, source)
{
    // Lines are written in large blocks: the kernel's cost per write, not
    // the bytes, dominated with the default 4 KiB.
    fileBufferBytes = kCSVFileBuffer;
}

CSVLogWriter::~CSVLogWriter()
{
    // An exception that leaves a destructor ends the program, so a failed close is only logged.
    // After an explicit Close this call returns at its closed test.
    try {
        CSVLogWriter::Close();
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"closing the CSV log failed: " << error.what());
    }
}

unsigned CSVLogWriter::FileIndexOf(unsigned node) const
{
    // This number is the key of files, gpsFiles, statusFiles and initializedFiles. With one file
    // per node, node 7 uses key 7; in a combined file nodes 7 and 9 both use key 0.
    return csvSettings.perNode ? node : 0;
}

bool CSVLogWriter::ReadyToWrite(const std::unique_lock<std::mutex>& lock) const
{
    // The settings are tested before the lock, so a writer with logging off does not report a
    // locked mutex. The closed flag is read last, once the lock is known to be held.
    if (!fileSettings.enableLogging || fileSettings.logfile.empty()) {
        return false;
    }
    if (!lock.owns_lock()) {
        TAVORIN_LOG(0, L"mutex already locked");
        return false;
    }
    // Close may have finished between the producer's call and the lock.
    return !closed;
}

std::wstring CSVLogWriter::CreateFileLabel(const DeviceInfo& info)
{
    return std::to_wstring(info.GetNodeID()) + (info.IsGateway(true) ? L"(gw)" : L"");
}

std::string CSVLogWriter::CreateInfoString() const
{
    std::wstring text = L"Created with " + version::GetDescription() + L" v" + GetLibraryVersionFull() + L"\n";
    text += (conversionRunning(sourceName) ? L"Converted" : L"Logged") + std::wstring(L" from ") + sourceName + L"\n";
    // Only the details that are present are collected, so the joining below leaves no stray
    // commas. With none of them the line is just "Source file info: ".
    std::vector<std::wstring> parts;
    if (!sourceInfo.originalFilename.empty()) {
        parts.push_back(sourceInfo.originalFilename);
    }
    if (sourceInfo.createDate != 0) {
        parts.push_back(utils::timeToString(static_cast<std::time_t>(sourceInfo.createDate), L"%F %T", true));
    }
    if (!sourceInfo.versionInfo.empty()) {
        parts.push_back(sourceInfo.versionInfo);
    }
    text += L"Source file info: ";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        text += (k == 0 ? L"" : L", ") + parts[k];
    }
    text += L"\n\n";
    if (!sourceInfo.description.empty()) {
        // A description typed on another system must not bring its carriage returns along.
        std::wstring description = sourceInfo.description;
        utils::replaceAll(description, L"\r\n", L"\n");
        text += L"Description:\n" + description + L"\n\n";
    }
    // The text ends in two line feeds here, and one is dropped. The other becomes a closing "# "
    // line in asComment, which sets this block apart from the next once the caller adds its own
    // line feed.
    text.pop_back();
    return asComment(text);
}

std::string CSVLogWriter::CreateConfigString(unsigned node, const TavorinConfig& config) const
{
    const DeviceInfo info = deviceInfoOf(sourceName, node);
    std::wstring text = (info.IsGateway(true) ? L"Gateway " : L"Node ") + std::to_wstring(info.GetNodeID()) + L" (" +
                        info.GetHardwareString() + L" " + info.GetRevisionString() + L", " + info.GetVersionString() +
                        L")\n" + config.ToReadableString(csvSettings.includeInfo == 2);
    utils::trim(text);
    return asComment(text);
}

std::string CSVLogWriter::CreateBiasTableString(unsigned node) const
{
    // Level 2 of includeInfo is the one that writes the table; it is also the level that sets the
    // flag of ToReadableString in CreateConfigString.
    if (csvSettings.includeInfo != 2) {
        return {};
    }
    const std::shared_ptr<TransformSample> nodeDecoder = FindDecoder();
    const std::string table = nodeDecoder ? nodeDecoder->getBiasTable(node) : std::string();
    if (table.empty()) {
        return {};
    }
    std::string text = "# Gyroscope Bias Table:\n";
    std::size_t start = 0;
    // Splits the table into lines, with or without a final line feed: "a\nb\n" and "a\nb" both
    // give "#   a\n#   b\n". In the first case start reaches the size after b, in the second it
    // passes it by one.
    while (start < table.size()) {
        std::size_t end = table.find('\n', start);
        if (end == std::string::npos) {
            end = table.size();
        }
        text += "#   " + table.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return text + "# ";
}

std::string CSVLogWriter::CreateUnits() const
{
    return columnsLine(csvSettings.columns, LogColumnNaming::Unit);
}

std::string CSVLogWriter::CreateLegend(const LogWriterCSVSettings& csvSettings)
{
    return columnsLine(csvSettings.columns, LogColumnNaming::Text);
}

std::string CSVLogWriter::CreateGPSLegend()
{
    // These 22 names must match the cells of GPSSampleToCSV one for one: two from appendLineStart,
    // then the 20 of appendGPS. CreateGPSUnits has 22 entries in the same order.
    return "timestamp,node-id,navValid,velValid,year,month,day,hour,minute,second,latitude,longitude,"
           "altitudeEllipsoid,altitudeMSL,speedOverGround,courseOverGround,numberSvsInFix,hdop,ehpe,evpe,ete,ehve";
}

std::string CSVLogWriter::CreateGPSUnits()
{
    return "s,-,-,-,-,-,-,-,-,-,°,°,m,m,m/s,°,-,-,m,m,s,m/s";
}

std::string CSVLogWriter::CreateStatusLegend()
{
    // After timestamp and node-id come eight names, in the order of the status ids 0 to 7 that
    // StatusSampleToCSV walks. Reordering them here alone would put values under the wrong name.
    return "timestamp,node-id,batVoltage,socVoltage,tempInside,tempAmbient,powerInputPresent,powerInputVoltage,"
           "powerConsumption,chargeCurrent";
}

std::string CSVLogWriter::CreateStatusUnits()
{
    return "s,-,-,-,-,-,-,-,-,-";
}

void CSVLogWriter::InitializeFiles(bool writeHeaders, unsigned node)
{
    const unsigned index = FileIndexOf(node);
    // Runs for each received sample, so a file whose header is done must leave early. In per-node
    // mode the first call goes on to prepare the files of all the nodes the source lists, not just
    // the one asked for.
    if (initializedFiles.count(index) != 0) {
        return;
    }
    const std::vector<std::uint32_t> indices =
        csvSettings.perNode ? nodeIDsOf(sourceName) : std::vector<std::uint32_t>{0};
    for (const std::uint32_t i : indices) {
        auto file = files.find(i);
        if (file == files.end() || !file->second) {
            Create(i, CreateFileLabel(deviceInfoOf(sourceName, i)));
            // The column counts are refreshed before the units and the legend are built from them
            // below.
            csvSettings.columns.UpdateCount(sourceName);
            file = files.find(i);
            if (file != files.end() && file->second && csvSettings.includeInfo != 0 && !initialized &&
                !sourceName.empty()) {
                *file->second << CreateInfoString() << '\n';
            }
        }
        // Without headers the file is opened but not marked, so a later call with writeHeaders set
        // still writes its header.
        if (!writeHeaders) {
            continue;
        }
        // With initialized set, the file is marked as done without a header.
        if (initialized) {
            initializedFiles[i] = true;
            continue;
        }
        if (initializedFiles.count(i) != 0 || file == files.end() || !file->second) {
            continue;
        }
        CompressedWriter& out = *file->second;
        // The lookup adds a false entry for a file that has had no configuration yet. The flag
        // then tells ReceivedConfig that the header is past and that later configurations need a
        // block of their own. With includeInfo 0 it is not raised, so ReceivedConfig writes none.
        if (csvSettings.includeInfo != 0 && !configWritten[i]) {
            configWritten[i] = true;
            WriteConfigHeader(i);
        }
        if (csvSettings.includeInfo != 0) {
            out << "# Unit of measurement\n# " << CreateUnits() << '\n';
        }
        out << CreateLegend(csvSettings) << '\n';
        // The header goes at once: a file that cannot be written shows at
        // its start, not some lines later when the buffer fills.
        out.flush();
        initializedFiles[i] = true;
    }
}

void CSVLogWriter::WriteConfigHeader(unsigned fileIndex)
{
    // at() throws when the file is missing; InitializeFiles has checked that it is open.
    CompressedWriter& out = *files.at(fileIndex);
    // A per-node file describes its own node, since its index is the node id. The combined file
    // describes each node of the source.
    const std::vector<std::uint32_t> nodes =
        csvSettings.perNode ? std::vector<std::uint32_t>{fileIndex} : nodeIDsOf(sourceName);
    for (const std::uint32_t n : nodes) {
        const TavorinConfig config = configurationOf(sourceName, n);
        if (!config.HasConfigs()) {
            continue;
        }
        out << CreateConfigString(n, config) << "\n# \n";
        const std::string biasTable = CreateBiasTableString(n);
        if (!biasTable.empty()) {
            out << biasTable << '\n';
        }
    }
}

bool CSVLogWriter::CreateGPSFile(unsigned fileIndex)
{
    return CreateCompanionFile(gpsFiles, fileIndex, L"-gps");
}

bool CSVLogWriter::CreateStatusFile(unsigned fileIndex)
{
    return CreateCompanionFile(statusFiles, fileIndex, L"-status");
}

bool CSVLogWriter::CreateCompanionFile(CompanionFiles& companions, unsigned fileIndex, const std::wstring& kind)
{
    const std::wstring label = CreateFileLabel(deviceInfoOf(sourceName, fileIndex));
    const std::wstring postfix = fileSettings.logfilePostfix + kind;
    const std::ios_base::openmode mode =
        fileSettings.existBehaviour == EXIST_APPEND ? std::ios_base::app : std::ios_base::trunc;
    // The lookup leaves an empty entry behind when no file gets opened. Users of the map therefore
    // have to test the pointer as well as the key.
    std::shared_ptr<CompressedWriter>& entry = companions[fileIndex];
    entry.reset();
    if (fileSettings.existBehaviour == EXIST_AUTO_NUMBER && !fileSettings.logfile.empty()) {
        // Created exclusively like the main files: a name taken meanwhile is never truncated.
        entry = OpenNumbered(label, postfix, mode, [fileIndex](const std::wstring& name) {
            TAVORIN_LOG(0, L"nodeID=" << fileIndex << L", logfile=" << name);
        });
        return true;
    }
    const std::wstring name = CheckFileName(*this, label, postfix);
    // Has to be asked before the writer is made, because opening creates the file and the answer
    // would then be yes in any case.
    const bool existed = exists(name);
    if (name.empty()) {
        return false;
    }
    TAVORIN_LOG(0, L"nodeID=" << fileIndex << L", logfile=" << name);
    NoteOutput(name, mode);
    entry = std::make_shared<CompressedWriter>(name, mode);
    return !existed;
}

void CSVLogWriter::ReceivedConfig(unsigned node, const TavorinConfig& config)
{
    // An existing flag keeps its value. A new node starts at false, which makes Close prepare its
    // file even when no sample ever arrives.
    configWritten.emplace(node, false);
    if (!csvSettings.includeAllConfigurations) {
        return;
    }
    const unsigned index = FileIndexOf(node);
    const auto written = configWritten.find(index);
    // While the header is still to come there is nothing to write: WriteConfigHeader will ask the
    // source for the configuration itself.
    if (written == configWritten.end() || !written->second) {
        return;
    }
    // A configuration that meets a held lock is dropped, not waited for, so the caller is not held
    // up by file work.
    const std::unique_lock<std::mutex> lock(filesMutex, std::try_to_lock);
    if (!ReadyToWrite(lock)) {
        return;
    }
    const auto file = files.find(index);
    if (file == files.end() || !file->second) {
        return;
    }
    TavorinConfig merged = configurationOf(sourceName, node);
    merged.Merge(config);
    *file->second << CreateConfigString(node, merged) << '\n';
    if (!CheckWritten(*file->second)) {
        TAVORIN_LOG(0, L"Problem logging config, nodeID=" << node);
    }
}

void CSVLogWriter::Close()
{
    {
        // Held over the pending headers too, so that they never meet a producer's lines.
        const std::lock_guard<std::mutex> lock(filesMutex);
        if (closed) {
            return;
        }
        // The numbers are collected first because InitializeFiles changes configWritten itself. If
        // only a configuration for node 3 came in, 3 is pending here and its file ends up with a
        // header and no sample lines.
        std::vector<unsigned> pending;
        for (const auto& [number, written] : configWritten) {
            if (!written) {
                pending.push_back(number);
            }
        }
        for (const unsigned number : pending) {
            InitializeFiles(true, number);
        }
    }
    // The first lock has ended with its block. It has to, because filesMutex is taken again below
    // and a std::mutex must not be locked twice by one thread.
    LogWriter::Close();
    const std::lock_guard<std::mutex> lock(filesMutex);
    CloseWriters(gpsFiles);
    CloseWriters(statusFiles);
}

}  // namespace tavorin
