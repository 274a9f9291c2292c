// MAT export: the file written at Close, its versions, the compressed
// names, the serialised version 7.3 writes, and the files as scipy and h5py
// read them.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MATTestSupport.h"
#include "data/Strings.h"
#include "data/Times.h"
#include "dll/Version.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

using nlohmann::json;
using test::Field;
using test::FieldNames;
using test::MatNodes;
using test::MatSettings;
using test::SamplingAt;
using test::ReachableMATWriter;
using test::ReadMat;
using test::Timed;
using test::kMatSource;
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, which is why tests check the size before
// they take parts of the result.
std::string bytesOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class MATFile : public testing::Test {
protected:
    // Passing true lets the tests use bare names: a file written as "log.mat" is found under
    // dir.Path() as well.
    test::TempDir dir{true};
    // The keys are node numbers, while the tree's names come from the device: node 12 appears as
    // node_7 and node 3 as gateway_1. Node 12's configuration gives a rate of 100 and, with the
    // divisor 4, a GNSS rate of 25.
    MatNodes nodes{{{12, {test::NodeDevice(7), SamplingAt(100, 4), {}}},
                    {3, {test::GatewayDevice(1), TavorinConfig(), {}}}}};

    // Node 12 gets two rows, node 3 one; then the writer closes.
    static void Feed(MATLogWriter& writer)
    {
        Sample first = Timed(0.5);
        // Of the three samples only this one has a valid acceleration, so in the tables the
        // acceleration of the others must read as NaN.
        first.accelValid = true;
        first.accel = {1.0, 2.0, 3.0};
        writer.ReceivedSample(12, first);
        writer.ReceivedSample(12, Timed(1.0));
        writer.ReceivedSample(3, Timed(0.25));
    }

    static LogWriterSettings Settings(const std::wstring& name, std::uint32_t version)
    {
        // The 3 is the number of rows laid out per node. Node 12 fills two of them and node 3 one;
        // the remaining rows stay NaN.
        LogWriterSettings settings = MatSettings(name, 3, version);
        settings.matSettings.columns.gps = true;
        settings.sourceInfo.createDate = 1700000000;
        // A character outside ASCII shows whether text survives the way into the file and back.
        settings.sourceInfo.description = L"Caf\u00e9 run";
        settings.sourceInfo.versionInfo = L"v1";
        // Left empty on purpose of the check below: sourceInfo must list the field even when it
        // has no text.
        settings.sourceInfo.originalFilename = L"";
        return settings;
    }
};

struct HeaderCase {
    std::uint32_t version;
    std::string versionBytes;
    // The first element's type, or the HDF5 signature at 512.
    std::string marker;
};

class MATFileVersion : public MATFile, public testing::WithParamInterface<HeaderCase> {};

TEST_P(MATFileVersion, HeaderTellsTheVersionAndTheMaker)
{
    MATLogWriter writer(Settings(L"log.mat", GetParam().version), kMatSource);
    Feed(writer);
    writer.Close();
    const std::string bytes = bytesOf("log.mat");
    // The furthest read below takes 8 bytes from offset 512 and so ends at 520; substr throws if
    // its start lies beyond the end.
    ASSERT_GT(bytes.size(), 520U);
    const std::string expected = "Created with " + utils::wstr2str(version::GetDescription()) + " v" +
                                 utils::wstr2str(GetLibraryVersionFull()) + ", libmatio 1.5.26, on ";
    // The header's text has room for 116 bytes, so a longer expected string is compared only up to
    // there. The time of writing follows "on " and is left out of the comparison.
    const std::size_t shown = std::min<std::size_t>(expected.size(), 116);
    EXPECT_EQ(bytes.substr(0, shown), expected.substr(0, shown));
    EXPECT_EQ(bytes.substr(124, 4), GetParam().versionBytes);
    // A version 7.3 file is an HDF5 file behind a block of 512 bytes, so its signature stands
    // there. In the other versions the first data element follows the 128 byte header directly.
    if (GetParam().version == 2) {
        EXPECT_EQ(bytes.substr(512, 8), GetParam().marker);
    } else {
        EXPECT_EQ(bytes.substr(128, 4), GetParam().marker);
    }
}

// The strings with zero bytes are built with an explicit length, as a plain literal would end at
// its first zero. Versions 0 and 1 share their version bytes and differ only in the marker.
INSTANTIATE_TEST_SUITE_P(Versions, MATFileVersion,
                         testing::Values(HeaderCase{0, std::string("\x00\x01IM", 4), std::string("\x0e\0\0\0", 4)},
                                         HeaderCase{1, std::string("\x00\x01IM", 4), std::string("\x0f\0\0\0", 4)},
                                         HeaderCase{2, std::string("\x00\x02IM", 4),
                                                    "\x89HDF\r\n\x1a\n"}));

class MATConsumers : public MATFile, public testing::WithParamInterface<std::uint32_t> {};

// The reader passes NaN on as JSON null. It is turned into -999 here because NaN does not compare
// equal to itself, and a vector holding it could not be checked with EXPECT_EQ.
std::vector<double> column(const json& matrix, std::size_t index)
{
    std::vector<double> values;
    for (const json& row : matrix["data"]) {
        values.push_back(row[index].is_null() ? -999.0 : row[index].get<double>());
    }
    return values;
}

TEST_P(MATConsumers, ReadTheTreeInOrder)
{
    {
        ReachableMATWriter writer(Settings(L"log.mat", GetParam()), kMatSource);
        Feed(writer);
        // Arrives after the samples and must become the second configuration, without changing the
        // rates already taken from the first.
        writer.ReceivedConfig(12, SamplingAt(200, 5));
        writer.Close();
    }
    const json tree = ReadMat((dir.Path() / "log.mat").string());
    ASSERT_TRUE(tree.is_object()) << "consumer failed";
    ASSERT_TRUE(tree.contains("tavorin"));
    const json& top = tree["tavorin"];
    // The nodes come in the order of their numbers, 3 before 12, although node 12 was fed first;
    // sourceInfo closes the list.
    EXPECT_EQ(FieldNames(top), (std::vector<std::string>{"gateway_1", "node_7", "sourceInfo"}));

    const json node = Field(top, "node_7");
    EXPECT_EQ(FieldNames(node),
              (std::vector<std::string>{"columns", "fields", "data", "samplingRate", "configurations", "gps_columns",
                                        "gps_data", "gps_samplingRate"}));
    const json columns = Field(node, "columns");
    EXPECT_EQ(FieldNames(columns).size(), 22U);
    // The columns struct holds positions counted from 1, as MATLAB does. So gx at 10 is index 9 in
    // the JSON rows, and the gyro group below starts with the same 10.
    EXPECT_EQ(Field(columns, "gx")["data"], json::parse("[[10.0]]"));
    const json fields = Field(node, "fields");
    EXPECT_EQ(FieldNames(fields), (std::vector<std::string>{"time", "accel", "compass", "gyro", "quat", "adc"}));
    EXPECT_EQ(Field(fields, "time")["data"], json::parse("[[1.0]]"));
    EXPECT_EQ(Field(fields, "accel")["data"], json::parse("[[4.0, 5.0, 6.0]]"));
    EXPECT_EQ(Field(fields, "compass")["data"], json::parse("[[7.0, 8.0, 9.0]]"));
    EXPECT_EQ(Field(fields, "gyro")["data"], json::parse("[[10.0, 11.0, 12.0]]"));
    EXPECT_EQ(Field(fields, "quat")["data"], json::parse("[[15.0, 16.0, 17.0, 18.0]]"));
    EXPECT_EQ(Field(fields, "adc")["data"], json::parse("[[19.0, 20.0, 21.0, 22.0]]"));

    const json data = Field(node, "data");
    EXPECT_EQ(data["shape"], json::parse("[3, 22]"));
    // The times of the two samples node 12 received, then the third row, which was laid out but
    // not filled.
    EXPECT_EQ(column(data, 0), (std::vector<double>{0.5, 1.0, -999.0}));
    // The second column holds the device's ID 7, not the node number 12 the samples were delivered
    // under.
    EXPECT_EQ(column(data, 1), (std::vector<double>{7.0, 7.0, -999.0}));
    EXPECT_EQ(column(data, 3), (std::vector<double>{1.0, -999.0, -999.0}));
    // Still the first configuration's rate. Had the later one, with 200 and 5, been taken, the two
    // rates would read 200 and 40 instead of 100 and 25.
    EXPECT_EQ(Field(node, "samplingRate")["data"], json::parse("[[100.0]]"));
    EXPECT_EQ(Field(node, "gps_samplingRate")["data"], json::parse("[[25.0]]"));
    // The GNSS table has as many rows as the main one here, though none of the samples fed carries
    // a position.
    EXPECT_EQ(Field(node, "gps_data")["shape"], json::parse("[3, 21]"));
    EXPECT_EQ(FieldNames(Field(node, "gps_columns")).size(), 21U);

    const json configurations = Field(node, "configurations");
    ASSERT_TRUE(configurations.contains("structs")) << configurations.dump();
    ASSERT_EQ(configurations["structs"].size(), 2U);
    // Field expects a node of the tree with a "struct" member, so the bare array element is
    // wrapped in one. Its index field counts from 1 and is therefore 2 for the second element.
    const json second = json{{"struct", configurations["structs"][1]}};
    EXPECT_EQ(Field(second, "index")["data"], json::parse("[[2.0]]"));
    EXPECT_EQ(Field(second, "config")["text"], utils::wstr2str(SamplingAt(200, 5).ToString()));
    // The gateway's library configuration is empty, its rate not given.
    EXPECT_EQ(Field(Field(top, "gateway_1"), "data")["shape"], json::parse("[3, 22]"));

    const json source = Field(top, "sourceInfo");
    EXPECT_EQ(FieldNames(source),
              (std::vector<std::string>{"createDate", "description", "versionInfo", "originalFilename"}));
    EXPECT_EQ(Field(source, "createDate")["data"], json::parse("[[1700000000.0]]"));
    // The two bytes c3 a9 are the UTF-8 form of the accented letter set in Settings.
    EXPECT_EQ(Field(source, "description")["text"], "Caf\xc3\xa9 run");
    EXPECT_EQ(Field(source, "versionInfo")["text"], "v1");
}

TEST_P(MATConsumers, NodeWithoutConfigurationsHasAnEmptyField)
{
    LogWriterSettings settings = MatSettings(L"log.mat", 2, GetParam());
    // Switches off the groups until timestamp is the one column left, and asks for the sensors
    // field, which must then exist with nothing in it.
    settings.matSettings.columns = LogColumns(
        L"LogColumns --nodeID=false --lostSamples=false --accelerometer=false --compass=false --gyroscope=false "
        L"--rssi=false --rtc=false --quaternionEuler=0 --adc=0 --sensors=true");
    {
        MATLogWriter writer(settings, kMatSource);
        writer.ReceivedSample(12, Sample());
        writer.Close();
    }
    const json node = Field(ReadMat((dir.Path() / "log.mat").string())["tavorin"], "node_7");
    EXPECT_EQ(FieldNames(Field(node, "columns")), std::vector<std::string>{"timestamp"});
    EXPECT_EQ(Field(Field(node, "fields"), "time")["data"], json::parse("[[1.0]]"));
    // Two rows were laid out and one sample came, so the table is 2 by 1 with its second row
    // unfilled.
    EXPECT_EQ(Field(node, "data")["shape"], json::parse("[2, 1]"));
    // The field must be present though empty, so a script that reads it finds it for each node;
    // the rate is then 0 instead of missing.
    EXPECT_EQ(Field(node, "configurations"), json::parse(R"({"empty": true})"));
    EXPECT_EQ(Field(node, "samplingRate")["data"], json::parse("[[0.0]]"));
    EXPECT_TRUE(FieldNames(Field(node, "sensors")).empty());
}

INSTANTIATE_TEST_SUITE_P(Versions, MATConsumers, testing::Values(0U, 1U, 2U));

class MATCompressedName : public MATFile, public testing::WithParamInterface<bool> {};

TEST_P(MATCompressedName, IsWrittenThroughAFreshTemporary)
{
    const bool temp0Taken = GetParam();
    if (temp0Taken) {
        // Stands for a file of someone else under the first temporary name. The writer must move
        // on to temp1 and leave this one with its content.
        std::ofstream("log.mat.gz.temp0") << "kept";
    }
    const std::string expectedTemporary = temp0Taken ? "log.mat.gz.temp1" : "log.mat.gz.temp0";
    bool temporaryDuringWrite = false;
    {
        ReachableMATWriter writer(Settings(L"log.mat.gz", 1), kMatSource);
        // The hook wraps the call into matio, the one moment when the temporary must be there: it
        // is gone once Close returns. The hook has to run the write and return its result, or no
        // MAT file would be produced.
        writer.write = [&](const std::function<int()>& write) {
            temporaryDuringWrite = fs::exists(expectedTemporary);
            return write();
        };
        Feed(writer);
        writer.Close();
    }
    EXPECT_TRUE(temporaryDuringWrite);
    EXPECT_FALSE(fs::exists(expectedTemporary));
    // temp0 is there afterwards only if it was there before; in the other case it was the writer's
    // own and has been removed.
    EXPECT_EQ(fs::exists("log.mat.gz.temp0"), temp0Taken);
    if (temp0Taken) {
        EXPECT_EQ(bytesOf("log.mat.gz.temp0"), "kept");
    }
    const test::ProgramResult unpacked = test::RunProgram({"gzip", "-dc", "log.mat.gz"});
    ASSERT_EQ(unpacked.exitCode, 0);
    // The reader takes a plain MAT file, so the unpacked bytes are stored under a second name
    // first. The temporary stream is closed before ReadMat opens it.
    std::ofstream("unpacked.mat", std::ios::binary) << unpacked.output;
    const json tree = ReadMat((dir.Path() / "unpacked.mat").string());
    EXPECT_EQ(FieldNames(tree["tavorin"]), (std::vector<std::string>{"gateway_1", "node_7", "sourceInfo"}));
}

INSTANTIATE_TEST_SUITE_P(Temporaries, MATCompressedName, testing::Bool());

struct SpillCase {
    std::uint32_t version;
    // Rows kept in memory per block; 0 keeps whole tables there.
    std::uint64_t blockRows;
    std::wstring name;
};

class MATSpillRun : public MATFile {
protected:
    // A conversion's two passes over three nodes with GNSS and status rows;
    // the second pass misses node 12's last sample, whose row stays NaN.
    static void Convert(ReachableMATWriter& writer)
    {
        // Both passes deliver the samples in the same order: pass 0 counts the rows, and pass 1
        // fills the tables sized by that count.
        for (unsigned pass = 0; pass < 2; ++pass) {
            writer.SetPass(pass);
            // 23 rows are no multiple of the block sizes 5 and 7 used below, so the last block is
            // a partial one.
            for (unsigned k = 0; k < 23; ++k) {
                // The nodes take turns sample by sample, so rows of different tables are filled
                // alternately and not one table after another.
                for (const unsigned node : {12U, 3U, 5U}) {
                    // Pass 0 has counted this sample, so node 12 still gets 23 rows and the last
                    // is never filled. With k = 22 it carries neither a position nor a status
                    // value, so those tables are complete.
                    if (pass == 1 && node == 12 && k == 22) {
                        continue;
                    }
                    // The time tells node and row: row 1 of node 12 is at 12.01.
                    Sample sample = Timed(0.01 * k + node);
                    sample.accelValid = k % 3 != 0;
                    sample.accel = {k * 1.5, -1.0 * node, 0.25};
                    // True for k = 0, 4, 8, 12, 16 and 20, which makes six GNSS rows per node; the
                    // last has latitude 50 + 20 = 70.
                    if (k % 4 == 0) {
                        sample.gps = std::make_shared<GPSsample>();
                        sample.gps->positionValid = true;
                        sample.gps->latitude = 50.0 + k;
                    }
                    // True for k = 1, 6, 11, 16 and 21, so the status rows are fewer than the
                    // samples and fall on other samples than most positions.
                    if (k % 5 == 1) {
                        sample.status[STATUS_TEMP_INSIDE] = StatusValue{true, 21.5, 215 + k};
                    }
                    writer.ReceivedSample(node, sample);
                }
            }
        }
        writer.Close();
    }

    std::string Written(const std::wstring& name, std::uint32_t version, std::uint64_t blockRows)
    {
        LogWriterSettings settings = Settings(name, version);
        // Zero leaves the number of rows to the counting pass, which spilling depends on.
        settings.matSettings.sampleCount = 0;
        settings.matSettings.columns.statusRaw = true;
        ReachableMATWriter writer(settings, kMatSource);
        // With a threshold of 0 bytes even these small tables are spilled. The block size is given
        // in bytes of doubles: 7 rows make 56. For blockRows 0 the defaults stay, and the tables
        // remain in memory.
        if (blockRows != 0) {
            writer.spillFromBytes = 0;
            writer.spillBlockBytes = blockRows * sizeof(double);
        }
        Convert(writer);
        // Makes sure the intended way was taken; otherwise the comparison could hold two files
        // that were both written from memory.
        EXPECT_EQ(writer.nodeData.at(12).spill != nullptr, blockRows != 0);
        std::vector<std::string> left;
        // Listed while the writer still exists: by the end of Close the spill files and
        // temporaries must be gone, not just after destruction.
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            left.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(left, std::vector<std::string>{fs::path(name).string()});
        const fs::path path = dir.Path() / name;
        std::string bytes = bytesOf(path);
        // A compressed file is compared as gzip unpacks it: the header's text
        // holds the time of the write, and a second that passes between two
        // writes would change every compressed byte after it.
        if (path.extension() == ".gz") {
            const test::ProgramResult unpacked = test::RunProgram({"gzip", "-dc", path.string()});
            EXPECT_EQ(unpacked.exitCode, 0);
            bytes = unpacked.output;
        }
        // The next call writes under the same name and expects the directory to hold nothing else,
        // so the file must go.
        fs::remove(path);
        return bytes;
    }
};

class MATSpill : public MATSpillRun, public testing::WithParamInterface<SpillCase> {};

// The file assembled from spilled columns is the one matio writes from
// memory, byte for byte (unpacked, for a compressed name) after the header's
// text (which holds the time).
TEST_P(MATSpill, FileIsTheOneWrittenFromMemory)
{
    const SpillCase& spill = GetParam();
    const std::string fromMemory = Written(spill.name, spill.version, 0);
    const std::string spilled = Written(spill.name, spill.version, spill.blockRows);
    constexpr std::size_t kHeaderText = 116;
    ASSERT_GT(fromMemory.size(), kHeaderText);
    // Checked before the contents, so that a difference in length is reported with its numbers.
    // The comparison after it is a plain bool, which keeps binary data out of the failure message.
    ASSERT_EQ(spilled.size(), fromMemory.size());
    EXPECT_TRUE(spilled.compare(kHeaderText, std::string::npos, fromMemory, kHeaderText, std::string::npos) == 0);
}

// With 23 rows, blocks of 1 give 23 full blocks, blocks of 7 leave 2 rows for the last, and 1000
// holds a whole column in one partly filled block.
INSTANTIATE_TEST_SUITE_P(Blocks, MATSpill,
                         testing::Values(SpillCase{0, 1, L"log.mat"}, SpillCase{0, 7, L"log.mat"},
                                         SpillCase{1, 1, L"log.mat"}, SpillCase{1, 7, L"log.mat"},
                                         SpillCase{1, 1000, L"log.mat"}, SpillCase{0, 7, L"log.mat.gz"}));

// What matio writes itself, the tree as scipy reads it, comes out of the
// spilled columns: the NaN of the row never filled included.
TEST_F(MATSpillRun, SpilledTablesReadBackInScipy)
{
    LogWriterSettings settings = Settings(L"log.mat", 1);
    settings.matSettings.sampleCount = 0;
    ReachableMATWriter writer(settings, kMatSource);
    writer.spillFromBytes = 0;
    // Blocks of 5 rows split the 23 into four full blocks and one of 3.
    writer.spillBlockBytes = 5 * sizeof(double);
    Convert(writer);
    const json tree = ReadMat((dir.Path() / "log.mat").string());
    const json node = Field(tree["tavorin"], "node_7");
    const json data = Field(node, "data");
    ASSERT_FALSE(data.is_null());
    ASSERT_EQ(data["shape"][0], 23);
    EXPECT_DOUBLE_EQ(data["data"][1][0].get<double>(), 12.01);
    // Row 22 is the one pass 1 skipped. Each cell must be NaN, the node's ID included, as nothing
    // was written to that row.
    for (const json& cell : data["data"][22]) {
        EXPECT_TRUE(cell.is_null());
    }
    const json gps = Field(node, "gps_data");
    ASSERT_EQ(gps["shape"][0], 6);
    // Row 5 is the last of the six GNSS rows, made at k = 20, and index 9 is its latitude.
    EXPECT_DOUBLE_EQ(gps["data"][5][9].get<double>(), 70.0);
}

struct FailedWriteCase {
    const char* name;
    const wchar_t* file;
    std::uint32_t version;
    bool fullDevice;  // the file is a link to /dev/full, else matio's write fails
    bool spill;       // the tables are spilled and the file assembled from them
    const char* error;
};

class MATFailedWrite : public MATFile, public testing::WithParamInterface<FailedWriteCase> {};

// A file that could not be written whole is not left, and the error names
// the system's reason where the system gave one.
TEST_P(MATFailedWrite, LeavesNoFileAndTellsWhy)
{
    const FailedWriteCase& given = GetParam();
    if (given.fullDevice) {
        // The link stands under the output's own name, so the writer opens the device through it
        // and its writes fail for lack of space.
        fs::create_symlink("/dev/full", given.file);
    }
    LogWriterSettings settings = Settings(given.file, given.version);
    if (given.spill) {
        // Tables are spilled when a counting pass has sized them.
        settings.matSettings.sampleCount = 0;
    }
    ReachableMATWriter writer(settings, kMatSource);
    if (!given.fullDevice) {
        // Reports failure without calling matio, so no system error accompanies it and the message
        // must end without a reason.
        writer.write = [](const std::function<int()>&) { return -1; };
    }
    if (given.spill) {
        writer.spillFromBytes = 0;
        writer.spillBlockBytes = sizeof(double);
        // The samples are fed twice: once in pass 0 to size the tables, and again below in pass 1
        // to fill them.
        writer.SetPass(0);
        Feed(writer);
        writer.SetPass(1);
    }
    Feed(writer);
    // Caught by hand instead of with EXPECT_THROW because the text matters; a Close that returns
    // normally is reported as a failure of its own.
    try {
        writer.Close();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), given.error);
    }
    EXPECT_EQ(writer.nodeData.at(12).spill != nullptr, given.spill);
    // The directory must hold no output, temporary or spill file, and the link to the device must
    // be gone as well.
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MATFailedWrite,
    testing::Values(
        // matio's failure alone gives no reason.
        FailedWriteCase{"write_fails", L"log.mat", 1, false, false, "Error writing MAT file"},
        FailedWriteCase{"compressed_name_write_fails", L"log.mat.gz", 1, false, false, "Error writing MAT file"},
        FailedWriteCase{"full_v5", L"full.mat", 0, true, false, "Error writing MAT file: No space left on device"},
        FailedWriteCase{"full_v5_compressed", L"full.mat", 1, true, false,
                        "Error writing MAT file: No space left on device"},
        FailedWriteCase{"full_compressed_name", L"full.mat.gz", 1, true, false,
                        "Error writing MAT file: No space left on device"},
        FailedWriteCase{"full_spilled", L"full.mat", 1, true, true, "Error writing MAT file: No space left on device"}),
    [](const testing::TestParamInfo<FailedWriteCase>& info) { return std::string(info.param.name); });

// A version 7.3 file that HDF5 cannot create (a full disk) leaves HDF5
// broken for the rest of the process: it never frees that file's blocks
// and cannot close. So the child writes it and leaves without its exit
// handlers; it says what it was told between brackets.
TEST(MATFileDeathTest, AVersion73FileOnAFullDiskTellsWhy)
{
    // In this style the child starts the test program anew and runs just this test, so it does not
    // inherit the state of threads or libraries from the tests before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string said = "no error";
            {
                const test::TempDir dir(true);
                fs::create_symlink("/dev/full", "full.mat");
                MATLogWriter writer(MatSettings(L"full.mat", 1, 2), kMatSource);
                writer.ReceivedSample(12, Timed(0.5));
                try {
                    writer.Close();
                } catch (const std::runtime_error& error) {
                    said = error.what();
                }
                if (!fs::is_empty(dir.Path())) {
                    // The pattern wants the closing bracket right after "device", so this addition
                    // makes the match fail and shows the cause in the output.
                    said += ", a file is left";
                }
            }
            std::cerr << '[' << said << ']' << std::endl;
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "\\[Error writing MAT file: No space left on device\\]");
}

TEST_F(MATFile, NodesWithTheSameIDGetDistinctFields)
{
    // Two node numbers share the device ID 7, so both would be named node_7. Node 5 comes first
    // and keeps the plain name; the other gets its number added and becomes node_7_12.
    MatNodes twins{{{5, {test::NodeDevice(7), TavorinConfig(), {}}}, {12, {test::NodeDevice(7), TavorinConfig(), {}}}}};
    test::LogCapture capture(-1);
    {
        MATLogWriter writer(Settings(L"log.mat", 1), kMatSource);
        writer.ReceivedSample(5, Timed(1));
        writer.ReceivedSample(12, Timed(1));
        writer.Close();
    }
    EXPECT_EQ(FieldNames(ReadMat((dir.Path() / "log.mat").string())["tavorin"]),
              (std::vector<std::string>{"node_7", "node_7_12", "sourceInfo"}));
    // Counts the log lines about a taken name. One is expected, for node 12 only, as node 5 found
    // its name free.
    std::size_t taken = 0;
    for (const std::string& line : capture.Texts()) {
        taken += line.find("is taken") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(taken, 1U);
}

// Tells when a writer is inside its matio write and holds it there.
struct WriteGate {
    // Guards the two flags and the events, which the closing threads and the test's own thread
    // share.
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool released = false;
    std::vector<std::string> events;

    // Makes a hook that notes its entry, waits for Release and then writes. The hook keeps a
    // pointer to the gate, so the gate must live until the writer's Close is over.
    std::function<int(const std::function<int()>&)> Hold(const std::string& name)
    {
        return [this, name](const std::function<int()>& write) {
            {
                // The lock ends with this block, before write() runs. Kept during the write, it
                // would stop a second writer from noting its entry, and overlapping writes would
                // look like writes in turn.
                std::unique_lock<std::mutex> lock(mutex);
                events.push_back(name + " in");
                inside = true;
                changed.notify_all();
                changed.wait(lock, [this] { return released; });
            }
            const int result = write();
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(name + " out");
            return result;
        };
    }
    void WaitInside()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is tested before waiting, so it does not matter whether the writer got
        // inside before or after this call.
        changed.wait(lock, [this] { return inside; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Stays true from here on: a hook that arrives later passes without waiting.
        released = true;
        changed.notify_all();
    }
};

TEST_F(MATFile, Version73WritesTakeTurns)
{
    ReachableMATWriter first(Settings(L"first.mat", 2), kMatSource);
    ReachableMATWriter second(Settings(L"second.mat", 2), kMatSource);
    Feed(first);
    Feed(second);
    WriteGate gate;
    first.write = gate.Hold("first");
    // Notes its entry without waiting at the gate, so what holds the second writer back can only
    // be the writers' own lock.
    second.write = [&gate](const std::function<int()>& write) {
        {
            std::lock_guard<std::mutex> lock(gate.mutex);
            gate.events.push_back("second in");
        }
        return write();
    };
    std::thread firstClose([&first] { first.Close(); });
    // Without this wait the lock could be tried before the first thread has reached its write, and
    // would be found free.
    gate.WaitInside();
    // Held inside its write, the first writer keeps the process-wide turn.
    const bool turnFree = MATLogWriter::singleMatWriteMutex.try_lock();
    // Gives the lock back if it was free after all, so the test fails on the expectation below and
    // the two closing threads do not hang.
    if (turnFree) {
        MATLogWriter::singleMatWriteMutex.unlock();
    }
    EXPECT_FALSE(turnFree);
    // Started while the first writer is still held, so both want to write at once. "second in"
    // after "first out" shows that the second waited for the whole write.
    std::thread secondClose([&second] { second.Close(); });
    gate.Release();
    // Both threads must have ended before the events are read, as the comparison below takes no
    // lock.
    firstClose.join();
    secondClose.join();
    EXPECT_EQ(gate.events, (std::vector<std::string>{"first in", "first out", "second in"}));
    EXPECT_TRUE(ReadMat((dir.Path() / "second.mat").string()).contains("tavorin"));
}

TEST_F(MATFile, Version7WritesDoNotTakeTheTurn)
{
    ReachableMATWriter writer(Settings(L"log.mat", 1), kMatSource);
    Feed(writer);
    // Starts as false, so the test also fails if the hook is not called at all.
    bool turnFree = false;
    writer.write = [&turnFree](const std::function<int()>& write) {
        turnFree = MATLogWriter::singleMatWriteMutex.try_lock();
        if (turnFree) {
            MATLogWriter::singleMatWriteMutex.unlock();
        }
        return write();
    };
    writer.Close();
    EXPECT_TRUE(turnFree);
}

}  // namespace
}  // namespace tavorin
