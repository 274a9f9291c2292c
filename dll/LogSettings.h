// What log writers and log readers are told: the file, its type and naming,
// the options of each output format, the provenance written into the file,
// and how a recorded file is read back.
//
// Every record has a text form ("ClassName --key=value ..."). Some option
// defaults of the text form differ from the constructor defaults on purpose:
// a settings text written by an older version, which lacks the key, keeps
// the meaning it had there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "dll/LogColumns.h"

namespace tavorin {

enum LogFileType : std::uint32_t {
    // Decided by the file name's extension.
    LOG_FILE_BY_EXTENSION = 0,
    LOG_FILE_TVLOG = 1,
    LOG_FILE_CSV = 2,
    LOG_FILE_BVH = 3,
    LOG_FILE_MAT = 4,
    LOG_FILE_V3D = 5,
    // Counts as the own binary log wherever the type is resolved; the text
    // form never produces it.
    LOG_FILE_TVLOG_ALIAS = 6,
};

// What a writer does when its target file exists.
enum ExistBehaviour : std::uint32_t {
    EXIST_OVERWRITE = 0,
    EXIST_APPEND = 1,
    // A counter is added to the name until the name is free.
    EXIST_AUTO_NUMBER = 2,
    // The local time "%Y%m%dT%H%M%S" is added to the name.
    EXIST_DATE_TIME = 3,
    // The UTC time "%Y%m%dT%H%M%S" and "Z" are added to the name.
    EXIST_DATE_TIME_UTC = 4,
};

// The effective type of a log file: a set type as it is (the alias as the
// own binary log); otherwise taken from the lower-cased name with at most one
// compression suffix (".gz", ".bz2", ".z") removed, the own binary log when
// the extension is none of the known ones. Never 0 or the alias.
LogFileType GetLogFileTypeUsed(LogFileType type, const std::wstring& logfile);

class LogWriterFileSettings {
public:
    bool enableLogging = false;
    // Its extension decides the type when logFileType is 0.
    std::wstring logfile;
    LogFileType logFileType = LOG_FILE_BY_EXTENSION;
    ExistBehaviour existBehaviour = EXIST_AUTO_NUMBER;
    // Extra text added to the file name (for example "replay").
    std::wstring logfilePostfix;
    // Bytes after which the own binary log starts a new file; below 1: no limit.
    std::int64_t maxFileSize = 0;
    // Seconds of sample time after which the own binary log starts a new
    // file; below 1: no limit.
    std::int64_t maxDuration = 0;
    // The written file gets the creation time of its source.
    bool useFlashCreateDate = false;

    LogWriterFileSettings() = default;
    LogWriterFileSettings(bool enableLogging, const std::wstring& logfile, ExistBehaviour existBehaviour,
                          const std::wstring& logfilePostfix, LogFileType logFileType);
    // A type above 5 reads as 5, an exist behaviour above 4 as 4. Throws
    // std::runtime_error on a text the parser refuses.
    explicit LogWriterFileSettings(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();

    LogFileType GetLogFileTypeUsed() const;
};

// Provenance written into a log file. The texts are held as they are.
class LogWriterSourceInfo {
public:
    // Time stamp of the creation of the source file.
    std::int64_t createDate = 0;
    std::wstring description;
    // Software that created the file; this library's version text by
    // default, empty when read from a text without the key.
    std::wstring versionInfo = LibraryVersionText();
    // Name of the file at its source, for example on a node's flash.
    std::wstring originalFilename;

    LogWriterSourceInfo() = default;
    explicit LogWriterSourceInfo(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();

    // "<description> v<version with build and suffix> (<revision>)".
    static std::wstring LibraryVersionText();
};

class LogWriterCSVSettings {
public:
    // One file per node (true) or one combined file.
    bool perNode = false;
    // 0 none; 1 node information, configurations and units at the head of
    // the file; 2 as 1 with detailed configurations and sensor biases.
    // A text without the key gives 0.
    std::uint32_t includeInfo = 2;
    LogColumns columns;
    // A missing value repeats the previous one (true) or leaves the cell blank.
    bool usePrevious = false;
    // When exporting from the own binary log.
    bool interpolateMissingSample = false;
    bool onlyValidTimestamps = true;
    // Lines without sample data are left out.
    bool onlyWithSamples = true;
    // With includeInfo set, every received configuration is added.
    bool includeAllConfigurations = false;

    LogWriterCSVSettings() = default;
    LogWriterCSVSettings(bool perNode, std::uint32_t includeInfo, const LogColumns& columns, bool usePrevious,
                         bool interpolateMissingSample, bool onlyValidTimestamps, bool onlyWithSamples);
    // includeInfo above 2 reads as 2.
    explicit LogWriterCSVSettings(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

// One joint of a BVH skeleton. Joints name their parent by its nodeID; the
// record checks nothing of the tree.
class BVHJoint {
public:
    std::wstring name;
    // 0 marks an end site.
    std::uint32_t nodeID = 0;
    // 0 marks the root.
    std::uint32_t parentID = 0;
    // Position among the parent's children.
    std::uint32_t childIndex = 0;
    // Metres from the parent.
    double offsetX = 0;
    double offsetY = 0;
    double offsetZ = 0;
    // Metres.
    double posX = 0;
    double posY = 0;
    double posZ = 0;

    BVHJoint() = default;
    BVHJoint(const std::wstring& name, std::uint32_t nodeID, std::uint32_t parentID, std::uint32_t childIndex);
    explicit BVHJoint(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();

    void SetOffset(double x, double y, double z);
    void SetPosition(double x, double y, double z);
    bool IsRoot() const { return parentID == 0; }
    bool IsEndSite() const { return nodeID == 0; }
    bool IsJoint() const { return nodeID != 0 && parentID != 0; }
};

class LogWriterBVHSettings {
public:
    // How the three angles of a joint are separated in a motion frame; the
    // writer treats any value other than 1 as 0.
    enum BVHAngleSeparator : std::uint32_t {
        // Fixed, three decimals, right-aligned in nine characters.
        SEPARATOR_ALIGNED = 0,
        // Fixed, three decimals, after one blank.
        SEPARATOR_BLANK = 1,
    };

    std::vector<BVHJoint> joints;
    // Yaw rotation that lines the model up with the data.
    double rotationAngle = 0;
    // Seconds after which the initial-position calibration stops.
    double initialPositionTime = 1.0;
    // Seconds of data that calibration uses.
    double initialPositionDuration = 0.25;
    BVHAngleSeparator separator = SEPARATOR_ALIGNED;

    LogWriterBVHSettings() = default;
    // A joint text that fails is logged and left out; the others are kept.
    explicit LogWriterBVHSettings(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

class LogWriterMATSettings {
public:
    LogColumns columns;
    // Number of samples, when logging directly to a MAT file.
    std::uint64_t sampleCount = 0;
    // Name of the top structure.
    std::wstring structName = L"tavorin";
    // 0 version 6 (uncompressed), 1 version 7 (compressed), 2 version 7.3.
    std::uint32_t matFileVersion = 1;

    LogWriterMATSettings() = default;
    // Without matFileVersion the version comes from the older keys
    // matVersion (default 7, meaning 7.3) and matCompression, which the
    // option description does not list and ToString never writes.
    explicit LogWriterMATSettings(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

class LogWriterV3DSettings {
public:
    LogColumns columns;
    // A missing value repeats the previous one (true) or is written as emptyValue.
    bool usePrevious = false;
    // Source of the data, written with every signal.
    std::wstring owner = L"GLOBAL";
    std::wstring emptyValue;
    bool enablePointRate = true;
    double pointRateStartTime = 0;
    bool enableAnalogRate = false;
    double analogRateStartTime = 0;

    LogWriterV3DSettings() = default;
    explicit LogWriterV3DSettings(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

// Everything a log writer needs; every part held by value.
class LogWriterSettings {
public:
    LogWriterFileSettings fileSettings;
    LogWriterCSVSettings csvSettings;
    LogWriterBVHSettings bvhSettings;
    LogWriterMATSettings matSettings;
    LogWriterV3DSettings v3dSettings;
    LogWriterSourceInfo sourceInfo;

    LogWriterSettings() = default;
    // Every part is read from its key's text, an absent key giving the
    // part's text defaults (so an empty versionInfo).
    explicit LogWriterSettings(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

// How the header of a recorded file is checked, and what is assumed when
// the file does not say.
class ValidateFileSettings {
public:
    bool validateHeader = true;
    std::uint32_t nodeID = 0;
    // The hardware type code of a node's version response.
    std::uint32_t hardwareType = 0;

    ValidateFileSettings() = default;
    explicit ValidateFileSettings(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

// How a recorded log file is read back. The text form writes autoRead,
// maxDataBuffer and readInterval in that order.
class LogReaderSettings {
public:
    std::wstring logfile;
    // Microseconds between reads when reading automatically.
    std::uint32_t readInterval = 5000;
    // Read at readInterval (true) or only when asked.
    bool autoRead = true;
    // Samples buffered for the data-read interface; 0: the buffer's default.
    std::uint32_t maxDataBuffer = 0;
    // Log the replay again (for example to record recomputed orientations).
    bool writeReplay = false;
    LogFileType logFileType = LOG_FILE_BY_EXTENSION;
    ValidateFileSettings validateSettings;

    LogReaderSettings() = default;
    LogReaderSettings(const std::wstring& logfile, std::uint32_t readInterval, bool autoRead,
                      LogFileType logFileType);
    // A type above 5 reads as 5.
    explicit LogReaderSettings(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();

    LogFileType GetLogFileTypeUsed() const;
};

}  // namespace tavorin
