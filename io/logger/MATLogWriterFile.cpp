// The MAT file: the tree of structs built from the tables when the writer is
// closed, written through matio, and compressed into place for a compressed
// name.
#include <matio.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "data/Bytes.h"
#include "data/DeviceInfo.h"
#include "data/Files.h"
#include "data/Strings.h"
#include "data/Times.h"
#include "dll/DebugLog.h"
#include "dll/Version.h"
#include "io/CompressStream.h"
#include "io/logger/MATLogWriter.h"

namespace tavorin {
namespace {

// Only header text: the layout written is that of this release.
constexpr const char* kMatioVersionText = "1.5.26";
constexpr std::size_t kCopyBlock = 4096;

// Freeing a struct also frees the fields attached to it, so only the top-level variable needs such
// an owner.
struct VariableFree {
    void operator()(matvar_t* variable) const { Mat_VarFree(variable); }
};
using Variable = std::unique_ptr<matvar_t, VariableFree>;

std::string narrowPath(const std::wstring& path)
{
    return std::filesystem::path(path).string();
}

// UTF-16 code units of a text, through its UTF-8 form.
std::vector<std::uint16_t> utf16Of(const std::wstring& text)
{
    std::vector<std::uint16_t> units;
    for (const wchar_t c : utils::str2wstr(utils::wstr2str(text))) {
        const auto point = static_cast<std::uint32_t>(c);
        if (point < 0x10000) {
            units.push_back(static_cast<std::uint16_t>(point));
        } else {
            // A code point above 0xFFFF becomes a surrogate pair. For 0x1F600 the offset is
            // 0xF600: its upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
            const std::uint32_t offset = point - 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (offset >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (offset & 0x3FF)));
        }
    }
    return units;
}

matvar_t* doubleRow(std::vector<double> values)
{
    std::size_t dims[2] = {1, values.size()};
    // Flags of 0 make matio copy the values, so the local vector may go when the function returns.
    return Mat_VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, values.data(), 0);
}


// With elements above 1 the result is a struct array whose elements share the field names. The
// caller owns it until it is attached to a parent.
matvar_t* structOf(const std::vector<std::string>& names, std::size_t elements = 1)
{
    std::vector<const char*> fields;
    for (const std::string& name : names) {
        fields.push_back(name.c_str());
    }
    std::size_t dims[2] = {1, elements};
    return Mat_VarCreateStruct(nullptr, 2, dims, fields.empty() ? nullptr : fields.data(),
                               static_cast<unsigned>(fields.size()));
}

void attach(matvar_t* parent, const char* fieldName, matvar_t* value, std::size_t index = 0)
{
    // A field is set once, so nothing is replaced.
    Mat_VarFree(Mat_VarSetStructFieldByName(parent, fieldName, index, value));
}

// matio reports neither a failed flush nor a failed close (a full disk),
// so the file written is checked: a MAT 5 file must end where its last
// element's byte count says, a MAT 7.3 file must open with its variable.
bool matFileComplete(const std::string& path, bool hdf5)
{
    // An HDF5 file has no chain of byte counts to follow, so it is opened again and asked for its
    // first variable.
    if (hdf5) {
        mat_t* file = Mat_Open(path.c_str(), MAT_ACC_RDONLY);
        if (file == nullptr) {
            return false;
        }
        const Variable first(Mat_VarReadNextInfo(file));
        Mat_Close(file);
        return first != nullptr;
    }
    constexpr std::uint64_t kHeaderSize = 128;
    constexpr std::uint64_t kTagSize = 8;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::ifstream input(path, std::ios_base::binary);
    unsigned char header[kHeaderSize];
    // A file with no room for one tag after the header holds no variable and counts as incomplete.
    if (error || size < kHeaderSize + kTagSize || !input.read(reinterpret_cast<char*>(header), kHeaderSize)) {
        return false;
    }
    // The two bytes at 126 tell the byte order in which the file was written; anything else there
    // is not a version 5 header.
    const bool littleEndian = header[126] == 'I' && header[127] == 'M';
    if (!littleEndian && !(header[126] == 'M' && header[127] == 'I')) {
        return false;
    }
    std::uint64_t position = kHeaderSize;
    while (position < size) {
        unsigned char tag[kTagSize];
        if (size - position < kTagSize || !input.seekg(static_cast<std::streamoff>(position)) ||
            !input.read(reinterpret_cast<char*>(tag), kTagSize)) {
            return false;
        }
        // The upper half of the tag is the element's byte count. It is read with the most
        // significant byte first and so has to be swapped for a little-endian file.
        std::uint32_t length = utils::getUnsigned(tag + 4, 32);
        if (littleEndian) {
            length = __builtin_bswap32(length);
        }
        // An element at 128 with a count of 1000 ends at 128 + 8 + 1000 = 1136. The contents are
        // stepped over unread, so the check stays quick for a large file.
        position += kTagSize + length;
    }
    // In a file cut short the last count leads past the end, and position comes out larger than
    // size.
    return position == size;
}

std::string headerText()
{
    return "Created with " + utils::wstr2str(version::GetDescription()) + " v" +
           utils::wstr2str(GetLibraryVersionFull()) + ", libmatio " + kMatioVersionText + ", on " +
           utils::wstr2str(utils::timeToString(std::time(nullptr), L"%F %T", true));
}

// Reserves "<name>.tempN" by creating it, the first N that is free.
std::wstring reserveTemporary(const std::wstring& name)
{
    for (unsigned n = 0;; ++n) {
        const std::wstring candidate = name + L".temp" + std::to_wstring(n);
        if (LogWriter::exists(candidate)) {
            continue;
        }
        try {
            // CreateNew fails if the name has been taken since the check above, so two writers
            // cannot end up with the same temporary file. That failure moves on to the next
            // number; any other is passed to the caller, as no further number would help.
            CompressedWriter(candidate, CompressionScheme::None, std::ios_base::out | std::ios_base::binary,
                             FileCreation::CreateNew)
                .Close();
            return candidate;
        } catch (const std::ios_base::failure& failure) {
            if (failure.code() != std::errc::file_exists) {
                throw;
            }
        }
    }
}

// Empty when written, else why not: the system's reason for a failed write.
std::string compressInto(const std::wstring& from, const std::wstring& to, CompressionScheme scheme)
{
    std::ifstream input(narrowPath(from), std::ios_base::binary);
    if (!input) {
        return "the MAT file to compress cannot be read";
    }
    CompressedWriter output(to, scheme, std::ios_base::out | std::ios_base::binary | std::ios_base::trunc);
    char block[kCopyBlock];
    // The last read usually fails for want of a full block but still delivers bytes, which gcount
    // tells. A file of 10000 bytes goes over as 4096, 4096 and 1808.
    while (!output.fail() && (input.read(block, sizeof block) || input.gcount() > 0)) {
        output.write(block, input.gcount());
    }
    try {
        // Closing belongs to the writing: an error that shows only now still makes the result a
        // failure. The stream's own reason is preferred to the text of the exception.
        output.Close();
    } catch (const std::exception& error) {
        return output.GetFailure().empty() ? std::string(error.what()) : output.GetFailure();
    }
    // Reaching the end also sets the fail state, so only bad tells a real read error from a
    // finished copy.
    return input.bad() ? "the MAT file to compress cannot be read" : std::string();
}

// The system's reason for a failure that matio does not explain; errno
// after the step that failed. Empty when the system gave none.
std::string systemReason(int error)
{
    return error == 0 ? std::string() : std::error_code(error, std::system_category()).message();
}

}  // namespace

std::mutex MATLogWriter::singleMatWriteMutex;

MATLogWriter::~MATLogWriter()
{
    try {
        // Does nothing when Close has run before. In a destructor the call reaches this class's
        // Close even for a derived writer, and an exception must not leave it.
        Close();
    } catch (const std::exception& error) {
        TAVORIN_LOG(-1, L"closing the MAT file failed: " << error.what());
    }
}

// The write comes in as a function so that a derived class can put its own step around it or in
// its place; CreateMatFile looks only at the number returned and at errno.
int MATLogWriter::WriteVariable(const std::function<int()>& write)
{
    return write();
}

void MATLogWriter::Close()
{
    // The exchange lets one caller through. A second one returns at once, without waiting for the
    // file to be finished.
    if (closeStarted.exchange(true) || !IsFormatSupported()) {
        return;
    }
    // The name is read before the base class closes its files, since the MAT file is written under
    // it afterwards.
    const std::wstring name = GetActiveFileName(0);
    LogWriter::Close();
    if (name.empty()) {
        return;
    }
    // A node has no data when its table was never allocated, as for a node that was counted but
    // got no row in the filling pass. This must come before SettleTables, which would allocate
    // such a table. The tree follows nodeData, so the node's companion tables are left out with
    // it.
    for (auto node = nodeData.begin(); node != nodeData.end();) {
        node = node->second.data.empty() ? nodeData.erase(node) : std::next(node);
    }
    // After counting alone there are no values to write, and the file opened as a placeholder is
    // removed again.
    if (countOnly) {
        utils::removeFile(name);
        return;
    }
    SettleTables();
    WriteFile(name);
}

void MATLogWriter::SettleTables()
{
    ForEachTable([this](MatArrayInfo& table) {
        // Spilling is tried before allocating, because MaybeSpill leaves a table alone once it
        // holds data.
        MaybeSpill(table);
        table.Allocate();
    });
}

// The order of the visits is not that of the markers, which TableVariable numbers as the tree is
// built.
void MATLogWriter::ForEachTable(const std::function<void(MatArrayInfo&)>& visit)
{
    for (auto* tables : {&nodeData, &gpsData, &statusData}) {
        for (auto& entry : *tables) {
            visit(entry.second);
        }
    }
    for (auto& node : sensorData) {
        for (auto& sensor : node.second) {
            visit(sensor.second);
        }
    }
}

matvar_t* MATLogWriter::TableVariable(MatArrayInfo& table)
{
    if (table.spill) {
        // The index is the table's position in markedTables, so the first marker gets 0. The
        // marker must be made before the table is appended, or the numbers would be one too high.
        std::vector<double> marker = MatSpillMarker(markedTables.size());
        markedTables.push_back(&table);
        std::size_t dims[2] = {1, marker.size()};
        return Mat_VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, marker.data(), 0);
    }
    // matio uses the table's own memory here instead of a second copy. The table must therefore
    // outlive the variable and may not be resized until the variable is freed. A table without
    // rows passes no data.
    std::size_t dims[2] = {table.rows, table.cols};
    return Mat_VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, table.rows == 0 ? nullptr : table.data.data(),
                         MAT_F_DONT_COPY_DATA);
}

void MATLogWriter::WriteFile(const std::wstring& name)
{
    const CompressionScheme scheme = CompressedStream::GetCompressionScheme(name);
    std::wstring written = name;
    bool done = false;
    std::string reason;
    try {
        // The last block of a spilled table is still in memory and has to reach the column file
        // before that is read. Inside the try, a failed write ends as a reported reason like the
        // other failures.
        ForEachTable([](MatArrayInfo& table) { table.FinishSpill(); });
        if (scheme == CompressionScheme::None) {
            done = CreateMatFile(name, reason);
        } else {
            // For a compressed name the MAT file is first written whole under a temporary name and
            // then compressed into the real one. From here on, written names the temporary file,
            // so that a failure removes it as well.
            written = reserveTemporary(name);
            done = CreateMatFile(written, reason);
            if (done) {
                reason = compressInto(written, name, scheme);
                done = reason.empty();
                // The uncompressed file is removed whether or not the compression succeeded.
                utils::removeFile(written);
            }
        }
    } catch (const std::exception& error) {
        TAVORIN_LOG(-1, L"writing " << name << L" failed: " << error.what());
        reason = error.what();
        done = false;
    }
    if (!done) {
        // Without compression both names are the same, and the second call finds nothing left to
        // remove.
        utils::removeFile(written);
        utils::removeFile(name);
        throw std::runtime_error(reason.empty() ? "Error writing MAT file" : "Error writing MAT file: " + reason);
    }
}

std::vector<std::pair<unsigned, std::string>> MATLogWriter::NodeFieldNames() const
{
    std::vector<std::pair<unsigned, std::string>> names;
    std::set<std::string> taken;
    for (const auto& entry : nodeData) {
        const unsigned node = entry.first;
        const DeviceInfo info = nodes.deviceInfo ? nodes.deviceInfo(sourceName, node) : DeviceInfo(0UL);
        std::string name = (info.IsGateway(true) ? "gateway_" : "node_") + std::to_string(info.GetNodeID());
        // Fields are set by name, so two nodes with the same name would share one field and one
        // table would be lost. If nodes 1 and 2 both have the id 77, the fields are node_77 and
        // node_77_2.
        if (!taken.insert(name).second) {
            TAVORIN_LOG(-1, L"node " << node << L": field " << utils::str2wstr(name) << L" is taken, "
                                     << utils::str2wstr(name) << L"_" << node << L" used");
            name += "_" + std::to_string(node);
            taken.insert(name);
        }
        names.emplace_back(node, std::move(name));
    }
    return names;
}

bool MATLogWriter::CreateMatFile(const std::wstring& path, std::string& reason)
{
    std::unique_lock<std::mutex> turn;
    // The lock is kept until the function returns, since the check at the end opens the file
    // through HDF5 again.
    if (matSettings.matFileVersion == 2) {
        turn = std::unique_lock<std::mutex>(singleMatWriteMutex);
    }
    // Version 2 is the HDF5 format and any other value is version 5; 0 is the only one written
    // without compression.
    const mat_ft fileVersion = matSettings.matFileVersion == 2 ? MAT_FT_MAT73 : MAT_FT_MAT5;
    const bool compressed = matSettings.matFileVersion != 0;
    // Spilled tables: matio writes the tree uncompressed with a marker for
    // each into a skeleton, from which the file is then assembled.
    bool spilled = false;
    ForEachTable([&spilled](MatArrayInfo& table) { spilled = spilled || table.spill; });
    const std::wstring skeleton = spilled ? reserveTemporary(path) : std::wstring();
    const auto dropSkeleton = [&] {
        if (spilled) {
            utils::removeFile(skeleton);
        }
    };
    // The skeleton has to be uncompressed for AssembleMat5 to work on; the wish for compression is
    // handed to that function instead.
    const matio_compression compression = compressed && !spilled ? MAT_COMPRESSION_ZLIB : MAT_COMPRESSION_NONE;
    // The markers count from 0 for each file, matching the positions in the list handed to
    // AssembleMat5.
    markedTables.clear();
    // errno is not reset by calls that succeed, so an old value would otherwise be given as the
    // reason here.
    errno = 0;
    mat_t* file = Mat_CreateVer(narrowPath(spilled ? skeleton : path).c_str(), headerText().c_str(),
                                fileVersion);
    const int createError = errno;
    if (file == nullptr) {
        reason = systemReason(createError);
        dropSkeleton();
        TAVORIN_LOG(-1, L"Error creating MAT file");
        return false;
    }
    const auto nodeFields = NodeFieldNames();
    std::vector<std::string> fieldNames;
    for (const auto& field : nodeFields) {
        fieldNames.push_back(field.second);
    }
    // Node fields begin with "gateway_" or "node_", so this name cannot clash with one of them.
    fieldNames.push_back("sourceInfo");
    std::vector<const char*> fields;
    for (const std::string& field : fieldNames) {
        fields.push_back(field.c_str());
    }
    std::size_t dims[2] = {1, 1};
    Variable top(Mat_VarCreateStruct(utils::wstr2str(matSettings.structName).c_str(), 2, dims, fields.data(),
                                     static_cast<unsigned>(fields.size())));
    if (!top) {
        TAVORIN_LOG(-1, L"Error creating variable for '" << matSettings.structName << L"'");
        Mat_Close(file);
        dropSkeleton();
        return false;
    }
    for (const auto& [node, fieldName] : nodeFields) {
        CreateMatNodeStruct(top.get(), node, fieldName.c_str());
    }
    CreateSourceInfoStruct(top.get(), "sourceInfo");
    // matio tells no reason: the system's last one after each step is kept.
    // A version 7.3 file that HDF5 could not create is still handed out, and
    // only its later steps fail, without a system call of their own.
    errno = 0;
    const int result = WriteVariable([&] { return Mat_VarWrite(file, top.get(), compression); });
    const int writeError = errno;
    // The tree is freed before errno is cleared, so that freeing it cannot leave a value that is
    // taken for the reason of a failed close.
    top.reset();
    errno = 0;
    int closed = Mat_Close(file);
    const int closeError = errno;
    std::string assembled;
    if (spilled) {
        std::vector<MatSpilledTable> tables;
        // markedTables is in marker order, so the entry at position i is the table that marker i
        // stands for.
        for (const MatArrayInfo* table : markedTables) {
            tables.push_back({table->spill, table->rows, table->cols});
        }
        // Only a skeleton written and closed without error is assembled. The outcome goes into
        // closed, so that the check below treats a failed assembly like a failed close.
        if (result == 0 && closed == 0) {
            assembled = AssembleMat5(narrowPath(skeleton), narrowPath(path), compressed, tables);
            closed = assembled.empty() ? 0 : -1;
        }
        dropSkeleton();
    }
    // The check reads the finished file under path, never the skeleton, and is made only when the
    // steps before it succeeded.
    if (result != 0 || closed != 0 || !matFileComplete(narrowPath(path), fileVersion == MAT_FT_MAT73)) {
        if (!assembled.empty()) {
            reason = assembled;
        } else {
            // A write that failed in the buffer fails again when closing flushes it.
            const int error = result == 0 && closeError != 0 ? closeError : writeError;
            // The error from creating the file is the last resort, for an HDF5 file whose creation
            // failed without a null handle.
            reason = systemReason(error != 0 ? error : createError);
        }
        TAVORIN_LOG(-1, L"Error writing MAT file" << (reason.empty() ? "" : ": ") << utils::str2wstr(reason));
        return false;
    }
    return true;
}

void MATLogWriter::CreateMatNodeStruct(matvar_t* parent, unsigned node, const char* fieldName)
{
    const LogColumns& columns = matSettings.columns;
    // Each field set further down must be named here under the same condition, because a struct
    // has only the fields it was made with.
    std::vector<std::string> names = {"columns", "fields", "data", "samplingRate", "configurations"};
    if (columns.gps) {
        names.insert(names.end(), {"gps_columns", "gps_data", "gps_samplingRate"});
    }
    if (columns.statusRaw) {
        names.insert(names.end(), {"status_columns", "status_data"});
    }
    if (columns.sensors) {
        names.emplace_back("sensors");
    }
    matvar_t* nodeStruct = structOf(names);
    // The struct is attached while still empty: from then on the top-level variable frees it, even
    // if filling it is cut short by an exception. The other structs are attached early in the same
    // way.
    attach(parent, fieldName, nodeStruct);
    if (nodeStruct == nullptr) {
        return;
    }
    MatConfigInfo& info = configInfo[node];
    CreateMatColumnStruct(nodeStruct, "columns", GetColumnNames());
    CreateMatFieldStruct(nodeStruct, "fields");
    attach(nodeStruct, "data", TableVariable(nodeData[node]));
    attach(nodeStruct, "samplingRate", doubleRow({info.samplingRate}));
    CreateMatConfigStruct(nodeStruct, node, "configurations");
    if (columns.gps) {
        CreateMatColumnStruct(nodeStruct, "gps_columns", GetGPSColumnNames());
        attach(nodeStruct, "gps_data", TableVariable(gpsData[node]));
        attach(nodeStruct, "gps_samplingRate", doubleRow({info.gpsSamplingRate}));
    }
    if (columns.statusRaw) {
        CreateMatColumnStruct(nodeStruct, "status_columns", GetStatusColumnNames());
        attach(nodeStruct, "status_data", TableVariable(statusData[node]));
    }
    if (columns.sensors) {
        auto& sensors = sensorData[node];
        // The names are converted first because the struct needs them all at once. The second loop
        // walks the same map in the same order, so name and sensor stay in step.
        std::vector<std::string> sensorNames;
        for (const auto& sensor : sensors) {
            sensorNames.push_back(utils::wstr2str(sensor.first));
        }
        matvar_t* sensorStruct = structOf(sensorNames);
        attach(nodeStruct, "sensors", sensorStruct);
        if (sensorStruct != nullptr) {
            auto name = sensorNames.begin();
            for (auto& sensor : sensors) {
                attach(sensorStruct, (name++)->c_str(), TableVariable(sensor.second));
            }
        }
    }
}

void MATLogWriter::CreateMatColumnStruct(matvar_t* parent, const char* fieldName,
                                         const std::vector<std::string>& names) const
{
    matvar_t* columns = structOf(names);
    attach(parent, fieldName, columns);
    if (columns == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Each field holds the 1-based column number of its name, so the third name gets 3 and can
        // be used directly as a MATLAB index.
        attach(columns, names[i].c_str(), doubleRow({static_cast<double>(i + 1)}));
    }
}

void MATLogWriter::CreateMatFieldStruct(matvar_t* parent, const char* fieldName) const
{
    const LogColumns& c = matSettings.columns;
    std::vector<std::string> adcNames;
    // With adc at 2 the names are adc1 and adc2; with 0 the list is empty and the group is left
    // out below.
    for (std::int32_t k = 1; k <= c.adc; ++k) {
        adcNames.push_back("adc" + std::to_string(k));
    }
    const std::vector<std::tuple<bool, std::string, std::vector<std::string>>> groups = {
        {true, "time", {"timestamp"}},
        {c.accelerometer, "accel", {"ax", "ay", "az"}},
        {c.compass, "compass", {"cx", "cy", "cz"}},
        {c.gyroscope, "gyro", {"gx", "gy", "gz"}},
        {c.quaternionEuler == 1 || c.quaternionEuler == 3, "quat", {"quat1", "quat2", "quat3", "quat4"}},
        {c.quaternionEuler == 2 || c.quaternionEuler == 3, "euler", {"roll", "pitch", "yaw"}},
        {c.adc > 0, "adc", adcNames},
        {c.status, "status", {"cpuTemp", "bat", "extIn"}},
        {c.accelerometerHighG, "accel_hg", {"axhg", "ayhg", "azhg"}},
        {c.pressure, "pressure", {"pressure"}},
    };
    std::vector<std::string> names;
    std::vector<std::vector<double>> positions;
    // Names and positions are added together, and only for enabled groups, so entry i of one
    // belongs to entry i of the other.
    for (const auto& [enabled, name, columnNames] : groups) {
        if (!enabled) {
            continue;
        }
        names.push_back(name);
        positions.emplace_back();
        for (const std::string& column : columnNames) {
            // The position is looked up by name instead of being counted here, so it follows the
            // current column settings. A name that is not among the columns gives 0, which is no
            // valid MATLAB index.
            positions.back().push_back(GetColPos(column));
        }
    }
    matvar_t* fields = structOf(names);
    attach(parent, fieldName, fields);
    if (fields == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        attach(fields, names[i].c_str(), doubleRow(positions[i]));
    }
}

void MATLogWriter::CreateMatConfigStruct(matvar_t* parent, unsigned node, const char* fieldName) const
{
    const auto info = configInfo.find(node);
    // Without a configuration the field stays unset, though the node's struct still has it.
    if (info == configInfo.end() || info->second.configs.empty()) {
        return;
    }
    const auto& configs = info->second.configs;
    // One element for each stored configuration, in ascending order of row. Configurations that
    // came at rows 0 and 500 give a 1 x 2 struct array with the indices 0 and 500.
    matvar_t* array = structOf({"index", "config"}, configs.size());
    attach(parent, fieldName, array);
    if (array == nullptr) {
        return;
    }
    std::size_t element = 0;
    for (const auto& [index, text] : configs) {
        attach(array, "index", doubleRow({static_cast<double>(index)}), element);
        attach(array, "config", CreateMatStringVar(text), element);
        ++element;
    }
}

// The details come from the sourceInfo the writer holds when the file is written, and not from the
// tables.
void MATLogWriter::CreateSourceInfoStruct(matvar_t* parent, const char* fieldName)
{
    matvar_t* info = structOf({"createDate", "description", "versionInfo", "originalFilename"});
    attach(parent, fieldName, info);
    if (info == nullptr) {
        return;
    }
    attach(info, "createDate", doubleRow({static_cast<double>(sourceInfo.createDate)}));
    attach(info, "description", CreateMatStringVar(sourceInfo.description));
    attach(info, "versionInfo", CreateMatStringVar(sourceInfo.versionInfo));
    attach(info, "originalFilename", CreateMatStringVar(sourceInfo.originalFilename));
}

matvar_t* MATLogWriter::CreateMatStringVar(const std::wstring& text) const
{
    std::vector<std::uint16_t> units = utf16Of(text);
    // The length counts UTF-16 units, not characters: a character that needs a surrogate pair
    // takes two. An empty text becomes a 1 x 0 char array without data.
    std::size_t dims[2] = {1, units.size()};
    return Mat_VarCreate(nullptr, MAT_C_CHAR, MAT_T_UTF16, 2, dims, units.empty() ? nullptr : units.data(), 0);
}

}  // namespace tavorin
