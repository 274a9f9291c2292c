/*
 * Converts the settings of log writers and readers to and from text, and works out which file type
 * a log name stands for. Each record has one form, a table built on first use that its text
 * constructor, ToString and GetOptionDescription all go through. Forms nest: the writer form holds
 * the file, CSV, BVH, MAT, V3D and source records, and the CSV, MAT and V3D forms hold a
 * LogColumns, so reading the outer text also builds the inner records. BVH joints and the MAT
 * version have fields of their own, because they need more than one key for one member.
 */
#include "dll/LogSettings.h"

#include <algorithm>
#include <exception>

#include "dll/SettingsForm.h"
#include "dll/Version.h"

namespace tavorin {
namespace {

namespace po = boost::program_options;

// Shared by the CSV, MAT and V3D forms. The quotes keep the inner options together as one value of
// the outer text.
const char* const kColumnsHelp = "Add logColumns description, surround its options with \"quotes\"";

// The cap comes before the cast, so a number such as 9 from a text becomes 5 instead of an enum
// value beyond the range.
LogFileType clampLogFileType(unsigned value) { return static_cast<LogFileType>(std::min(value, 5u)); }

// Same cap with 4 as the highest value: 7 becomes 4, while 0 to 4 pass unchanged.
ExistBehaviour clampExistBehaviour(unsigned value) { return static_cast<ExistBehaviour>(std::min(value, 4u)); }

// Levels above 2 count as 2. Only the form applies these caps; the constructors that take single
// values store what they are given.
std::uint32_t clampIncludeInfo(unsigned value) { return std::min(value, 2u); }

// Size and duration are 64-bit fields, so a limit in bytes can exceed 4 GiB. The file type and the
// behaviour for an existing file are read as plain numbers and pass through the clamps above.
const settings::Form<LogWriterFileSettings>& fileForm()
{
    using FS = LogWriterFileSettings;
    static const settings::Form<FS> form{"LogWriterFileSettings", {
        text::Flag("enableLogging", &FS::enableLogging, false, "enable logging(true) or disable(false)"),
        text::Text("logfile", &FS::logfile, L"", "logfile for writing samples"),
        settings::Clamped<unsigned>("logFileType", &FS::logFileType, 0u,
                                    "Type of file to create: based on extension (0), tvlog (1), csv (2), bvh (3)",
                                    clampLogFileType),
        settings::Clamped<unsigned>("existBehaviour", &FS::existBehaviour, 2u,
                                    "when logfile exists: Overwrite (0), Append(1), Auto-number(2), Date-time(3)",
                                    clampExistBehaviour),
        text::Text("logfilePostfix", &FS::logfilePostfix, L"", "extra string to add to logfile name, e.g. 'replay'"),
        settings::Signed64("maxFileSize", &FS::maxFileSize, 0,
                           "maximum size of the file (in bytes), after which a new file is started"),
        settings::Signed64("maxDuration", &FS::maxDuration, 0,
                           "maximum duration of the file (in seconds), after which a new file is started"),
        text::Flag("useFlashCreateDate", &FS::useFlashCreateDate, false,
                   "set the timestamps of the file to the timestamps of the source file"),
    }, settings::kLogErrorLevel};
    return form;
}

// The help texts name base64 for two of the fields, but nothing in this table encodes or decodes:
// the caller supplies the encoded string and gets it back as text.
const settings::Form<LogWriterSourceInfo>& sourceInfoForm()
{
    using SI = LogWriterSourceInfo;
    static const settings::Form<SI> form{"LogWriterSourceInfo", {
        settings::Signed64("createDate", &SI::createDate, 0, "timestamp the file was created"),
        text::Text("description", &SI::description, L"", "base64 encoded description of the file"),
        text::Text("versionInfo", &SI::versionInfo, L"",
                   "base64 encoded version string of software that created the file"),
        text::Text("originalFilename", &SI::originalFilename, L"",
                   "original name of the file, e.g. when downloaded from flash"),
    }, settings::kLogErrorLevel};
    return form;
}

// The columns travel as a complete LogColumns text inside this one, so a key added to LogColumns
// needs no change here.
const settings::Form<LogWriterCSVSettings>& csvForm()
{
    using CSV = LogWriterCSVSettings;
    static const settings::Form<CSV> form{"LogWriterCSVSettings", {
        text::Flag("perNode", &CSV::perNode, false, "logfile per node (true) or a combined one (false)"),
        settings::Clamped<unsigned>("includeInfo", &CSV::includeInfo, 0u,
                                    "Add the configuration of the node(s) to the beginning of the logfile",
                                    clampIncludeInfo),
        settings::Nested("columns", &CSV::columns, kColumnsHelp),
        text::Flag("usePrevious", &CSV::usePrevious, false,
                   "when value is missing: use previous value(true) or leave blank(false)"),
        text::Flag("interpolateMissingSample", &CSV::interpolateMissingSample, false,
                   "interpolate missing sample when exporting from tvlog"),
        text::Flag("onlyValidTimestamps", &CSV::onlyValidTimestamps, true,
                   "do not print samples that do not have a valid timestamp (true) or write anyway (false)"),
        text::Flag("onlyWithSamples", &CSV::onlyWithSamples, true, "do not print lines that have no sample data"),
        text::Flag("includeAllConfigurations", &CSV::includeAllConfigurations, false,
                   "when includeInfo is enabled, add all received configurations to the file"),
    }, settings::kLogErrorLevel};
    return form;
}

// Used on its own and, through BVHJoint's text constructor and ToString, once for every joint in a
// skeleton's list. The tree is expressed by ids: parentID refers to the nodeID of another joint.
const settings::Form<BVHJoint>& jointForm()
{
    static const settings::Form<BVHJoint> form{"BVHJoint", {
        text::Text("name", &BVHJoint::name, L"", "name of the joint"),
        text::Unsigned("nodeID", &BVHJoint::nodeID, 0, "nodeID of the joint"),
        text::Unsigned("parentID", &BVHJoint::parentID, 0, "parent nodeID of the joint"),
        text::Unsigned("childIndex", &BVHJoint::childIndex, 0, "index within parent node"),
        text::Double("offsetX", &BVHJoint::offsetX, 0, "x offset in meters"),
        text::Double("offsetY", &BVHJoint::offsetY, 0, "y offset in meters"),
        text::Double("offsetZ", &BVHJoint::offsetZ, 0, "z offset in meters"),
        text::Double("posX", &BVHJoint::posX, 0, "x position in meters"),
        text::Double("posY", &BVHJoint::posY, 0, "y position in meters"),
        text::Double("posZ", &BVHJoint::posZ, 0, "z position in meters"),
    }, settings::kLogErrorLevel};
    return form;
}

// The one repeatable option. A joint text that fails costs only that joint:
// a skeleton edited by hand keeps the joints that are sound.
text::Field<LogWriterBVHSettings> jointList()
{
    // The lambdas below capture the key by value, because they are kept in the form and run long
    // after this function has returned.
    const std::string key = "BVHJoint";
    return {key, "list of bvhJoints, surround its options with \"quotes\"",
            [] { return po::value<std::vector<std::string>>()->composing(); },
            [key](std::wostream& out, const LogWriterBVHSettings& record) {
                // Writes one item per joint, so two joints give the key twice. The quotes hold a
                // joint's own options together; without them they would read as options of the
                // skeleton.
                for (const auto& joint : record.joints) {
                    text::Item(out, key) << L'"' << joint.ToString() << L'"';
                }
            },
            [key](const po::variables_map& values, LogWriterBVHSettings& record) {
                // Reading replaces the list instead of adding to it, also when the text names no
                // joint.
                record.joints.clear();
                // The option has no default value, so without the key there is nothing to convert,
                // and as() on an empty value would throw.
                if (values.count(key) == 0) {
                    return;
                }
                for (const auto& jointText : values[key].as<std::vector<std::string>>()) {
                    const std::wstring wideText = utils::str2wstr(jointText);
                    // The try block sits inside the loop so that one failure does not end it: of
                    // three joints with a bad second one, the first and third are kept, in their
                    // order.
                    try {
                        // The joint is parsed while it is being added; if its constructor throws,
                        // the list stays as it was before the call.
                        record.joints.emplace_back(wideText);
                    } catch (const std::exception& error) {
                        TAVORIN_LOG(settings::kLogErrorLevel, L"BVHJoint exception=" << utils::str2wstr(error.what())
                                                                                    << L", for arguments=\""
                                                                                    << wideText << L'"');
                    }
                }
            }};
}

// The scalar options come first and the repeatable joint option last. Times are in seconds, so the
// default calibration uses 0.25 seconds of data.
const settings::Form<LogWriterBVHSettings>& bvhForm()
{
    using BVH = LogWriterBVHSettings;
    static const settings::Form<BVH> form{"LogWriterBVHSettings", {
        text::Double("rotationAngle", &BVH::rotationAngle, 0,
                     "Yaw rotation to apply to make the model line up with the data"),
        text::Double("initialPositionTime", &BVH::initialPositionTime, 1.0,
                     "Number of seconds after which to stop calibrating"),
        text::Double("initialPositionDuration", &BVH::initialPositionDuration, 0.25,
                     "Number of seconds to use for calibration data"),
        text::Unsigned("separator", &BVH::separator, 0, "Separation characters between frame angles"),
        jointList(),
    }, settings::kLogErrorLevel};
    return form;
}

// Keys older settings texts carry; read, never written nor listed.
const char* const kMatCompression = "matCompression";
// Both names are used in three places: to register the keys in matForm, to look up their values in
// matFileVersion and to filter them out in GetOptionDescription.
const char* const kMatVersion = "matVersion";

// Only reads: the value of the older keys goes into matFileVersion.
template <class Value>
text::Field<LogWriterMATSettings> legacyMatKey(const std::string& key, Value byDefault, const std::string& help)
{
    // The default value matters although the reader here does nothing: matFileVersion converts
    // both keys without testing for them, and this keeps a value present when the text leaves them
    // out. Value must be the type asked for there, bool or unsigned, or the conversion throws.
    return {key, help, [byDefault] { return po::value<Value>()->default_value(byDefault); },
            [](std::wostream&, const LogWriterMATSettings&) {}, [](const po::variables_map&, LogWriterMATSettings&) {}};
}

// Given in the text, the version is taken as it stands; otherwise matVersion
// 7 means 7.3 and an older matVersion means 7 or 6 by matCompression.
text::Field<LogWriterMATSettings> matFileVersion()
{
    // The stored number is an index, not the version itself: 0 stands for v6, 1 for v7 and 2 for
    // v7.3.
    const std::string key = "matFileVersion";
    return {key, "MAT file version, v7.3, v7 (default) or v6", [] { return po::value<unsigned>()->default_value(1); },
            [key](std::wostream& out, const LogWriterMATSettings& record) {
                text::Item(out, key) << record.matFileVersion;
            },
            [key](const po::variables_map& values, LogWriterMATSettings& record) {
                // defaulted() tells a key given in the text from one filled in by default_value.
                // An explicit 1 is therefore kept even when the same text also carries matVersion
                // 7.
                if (!values[key].defaulted()) {
                    record.matFileVersion = values[key].as<unsigned>();
                } else if (values[kMatVersion].as<unsigned>() == 7) {
                    record.matFileVersion = 2;
                } else {
                    // For example, matVersion 6 with matCompression true gives 1, and with
                    // matCompression false gives 0.
                    record.matFileVersion = values[kMatCompression].as<bool>() ? 1 : 0;
                }
            }};
}

// Built through text::Form because the help has an order of its own: it starts with columns, while
// the table starts with sampleCount. The two older keys have to stay in the table, since
// matFileVersion reads their values.
const settings::Form<LogWriterMATSettings>& matForm()
{
    using MAT = LogWriterMATSettings;
    static const settings::Form<MAT> form{text::Form<MAT>("LogWriterMATSettings", {
        settings::Unsigned64("sampleCount", &MAT::sampleCount, 0, "Number of samples (when logging directly to MAT)"),
        text::Text("structName", &MAT::structName, L"tavorin", "Name of structure in MAT file"),
        matFileVersion(),
        settings::Nested("columns", &MAT::columns, kColumnsHelp),
        legacyMatKey<bool>(kMatCompression, true, "Use MAT compression"),
        legacyMatKey<unsigned>(kMatVersion, 7, "MAT file version: 6 (matio 5) or 7 (for 7.3, default)"),
    }, nullptr, settings::kLogErrorLevel).HelpOrder({"columns", "sampleCount", "structName", "matFileVersion",
                                                      kMatCompression, kMatVersion})};
    return form;
}

// usePrevious and emptyValue belong together: by the help texts, emptyValue fills a gap only while
// usePrevious is false. Each rate column has its own switch and its own start value.
const settings::Form<LogWriterV3DSettings>& v3dForm()
{
    using V3D = LogWriterV3DSettings;
    static const settings::Form<V3D> form{"LogWriterV3DSettings", {
        settings::Nested("columns", &V3D::columns, kColumnsHelp),
        text::Flag("usePrevious", &V3D::usePrevious, false,
                   "when value is missing: use previous value(true) or use emptyValue (false)"),
        text::Text("owner", &V3D::owner, L"GLOBAL", "Source of data"),
        text::Text("emptyValue", &V3D::emptyValue, L"", "Value to use when data is missing"),
        text::Flag("enablePointRate", &V3D::enablePointRate, true, "Add point rate column"),
        text::Double("pointRateStartTime", &V3D::pointRateStartTime, 0, "Start value in point rate column"),
        text::Flag("enableAnalogRate", &V3D::enableAnalogRate, false, "Add analog rate column"),
        text::Double("analogRateStartTime", &V3D::analogRateStartTime, 0, "Start value in analog rate column"),
    }, settings::kLogErrorLevel};
    return form;
}

// Holds nothing but nested records, so a columns text sits two levels deep here: inside the CSV,
// MAT or V3D text, which is itself one value of this text.
const settings::Form<LogWriterSettings>& writerForm()
{
    using WS = LogWriterSettings;
    static const settings::Form<WS> form{"LogWriterSettings", {
        settings::Nested("fileSettings", &WS::fileSettings),
        settings::Nested("csvSettings", &WS::csvSettings),
        settings::Nested("bvhSettings", &WS::bvhSettings,
                         "Add bvhSettings description (experimental), surround its options with \"quotes\""),
        settings::Nested("matSettings", &WS::matSettings),
        settings::Nested("v3dSettings", &WS::v3dSettings),
        settings::Nested("sourceInfo", &WS::sourceInfo),
    }, settings::kLogErrorLevel};
    return form;
}

// The two numbers are fallbacks for files that do not carry them. The whole record travels as one
// nested value in the reader's text.
const settings::Form<ValidateFileSettings>& validateForm()
{
    using VF = ValidateFileSettings;
    static const settings::Form<VF> form{"ValidateFileSettings", {
        text::Flag("validateHeader", &VF::validateHeader, true, "Validate the (TVLOG) header."),
        text::Unsigned("nodeID", &VF::nodeID, 0, "NodeID to use when it is not encoded in the file"),
        text::Unsigned("hardwareType", &VF::hardwareType, 0, "HardwareType to use when it is not encoded in the file"),
    }, settings::kLogErrorLevel};
    return form;
}

// The interval is in microseconds: the default of 5000 is 5 ms, or at most 200 reads a second.
// File types go through the same clamp as on the writer's side.
const settings::Form<LogReaderSettings>& readerForm()
{
    using RS = LogReaderSettings;
    static const settings::Form<RS> form{"LogReaderSettings", {
        text::Text("logfile", &RS::logfile, L"", "logfile with samples"),
        text::Flag("autoRead", &RS::autoRead, true,
                   "automatic read with given readInterval (true), or synchronously (false)"),
        text::Unsigned("maxDataBuffer", &RS::maxDataBuffer, 0,
                       "maximum number of samples to buffer for DataReadAPI (0 for default)"),
        text::Unsigned("readInterval", &RS::readInterval, 5000,
                       "interval between subsequent line reads in microseconds"),
        text::Flag("writeReplay", &RS::writeReplay, false,
                   "true: write logging of replay (e.g. to update orientation)"),
        settings::Clamped<unsigned>("logFileType", &RS::logFileType, 0u,
                                    "Type of file to read: based on extension (0), tvlog (1), csv (2), bvh (3)",
                                    clampLogFileType),
        settings::Nested("validateSettings", &RS::validateSettings,
                         "Add ValidateSettings description, surround its options with \"quotes\""),
    }, settings::kLogErrorLevel};
    return form;
}

}  // namespace

// An explicit type wins over the name; the name is looked at only for LOG_FILE_BY_EXTENSION. For
// example, "Run1.CSV.GZ" is lowered, loses ".gz", ends in ".csv" and gives LOG_FILE_CSV.
LogFileType GetLogFileTypeUsed(LogFileType type, const std::wstring& logfile)
{
    // Folds the alias into the plain type, so callers that switch on the result need no case for
    // it.
    if (type == LOG_FILE_TVLOG_ALIAS) {
        return LOG_FILE_TVLOG;
    }
    if (type != LOG_FILE_BY_EXTENSION) {
        return type;
    }
    // Works on a lowered copy because the suffixes below are in lower case; the caller's name is
    // left alone.
    std::wstring name = logfile;
    utils::toLower(name);
    for (const wchar_t* compression : {L".gz", L".bz2", L".z"}) {
        if (utils::hasSuffix(name, compression)) {
            // The suffix just matched has its only dot at its start, so the last dot of the name
            // is where it begins.
            name.erase(name.rfind(L'.'));
            // Only one compression suffix is taken off: "a.csv.gz.bz2" becomes "a.csv.gz", matches
            // no extension below and ends as LOG_FILE_TVLOG.
            break;
        }
    }
    const std::pair<const wchar_t*, LogFileType> extensions[] = {
        {L".tvlog", LOG_FILE_TVLOG}, {L".csv", LOG_FILE_CSV}, {L".bvh", LOG_FILE_BVH},
        {L".mat", LOG_FILE_MAT},     {L".v3d", LOG_FILE_V3D},
    };
    for (const auto& [extension, fileType] : extensions) {
        if (utils::hasSuffix(name, extension)) {
            return fileType;
        }
    }
    // Reached by an empty name, a name without extension and an unknown extension alike; none of
    // them is reported as an error.
    return LOG_FILE_TVLOG;
}

// The file type is the last parameter although the member comes earlier in the form. The size and
// duration limits and useFlashCreateDate have no parameter and must be set afterwards.
LogWriterFileSettings::LogWriterFileSettings(bool enableLogging, const std::wstring& logfile,
                                             ExistBehaviour existBehaviour, const std::wstring& logfilePostfix,
                                             LogFileType logFileType)
    : enableLogging(enableLogging), logfile(logfile), logFileType(logFileType), existBehaviour(existBehaviour),
      logfilePostfix(logfilePostfix)
{
}

// The text constructors in this file work alike: the members are initialised first, then the
// form's Read fills them in from the text.
LogWriterFileSettings::LogWriterFileSettings(const std::wstring& text) { fileForm().Read(text, *this, TAVORIN_HERE); }

std::wstring LogWriterFileSettings::ToString() const { return fileForm().Write(*this); }

boost::program_options::options_description LogWriterFileSettings::GetOptionDescription()
{
    return fileForm().Describe();
}

LogFileType LogWriterFileSettings::GetLogFileTypeUsed() const
{
    // The qualification is needed: inside the class the plain name finds this member, which takes
    // no arguments, and hides the free function.
    return tavorin::GetLogFileTypeUsed(logFileType, logfile);
}

LogWriterSourceInfo::LogWriterSourceInfo(const std::wstring& text) { sourceInfoForm().Read(text, *this, TAVORIN_HERE); }

std::wstring LogWriterSourceInfo::ToString() const { return sourceInfoForm().Write(*this); }

boost::program_options::options_description LogWriterSourceInfo::GetOptionDescription()
{
    return sourceInfoForm().Describe();
}

// Gives the description, " v" and the version, then the revision in parentheses. The result is
// plain text, so a caller that wants base64 for versionInfo has to encode it.
std::wstring LogWriterSourceInfo::LibraryVersionText()
{
    return version::GetDescription() + L" v" + version::GetVersion(true, true) + L" (" + version::GetRevision() + L")";
}

// Stores includeInfo without the cap the form applies. includeAllConfigurations has no parameter
// and is set separately.
LogWriterCSVSettings::LogWriterCSVSettings(bool perNode, std::uint32_t includeInfo, const LogColumns& columns,
                                           bool usePrevious, bool interpolateMissingSample, bool onlyValidTimestamps,
                                           bool onlyWithSamples)
    : perNode(perNode), includeInfo(includeInfo), columns(columns), usePrevious(usePrevious),
      interpolateMissingSample(interpolateMissingSample), onlyValidTimestamps(onlyValidTimestamps),
      onlyWithSamples(onlyWithSamples)
{
}

LogWriterCSVSettings::LogWriterCSVSettings(const std::wstring& text) { csvForm().Read(text, *this, TAVORIN_HERE); }

std::wstring LogWriterCSVSettings::ToString() const { return csvForm().Write(*this); }

boost::program_options::options_description LogWriterCSVSettings::GetOptionDescription()
{
    return csvForm().Describe();
}

// Sets the joint's place in the tree only; SetOffset and SetPosition supply the geometry.
BVHJoint::BVHJoint(const std::wstring& name, std::uint32_t nodeID, std::uint32_t parentID, std::uint32_t childIndex)
    : name(name), nodeID(nodeID), parentID(parentID), childIndex(childIndex)
{
}

// Called for each entry of a skeleton's list, where an exception from here is caught and logged; a
// direct caller has to handle it.
BVHJoint::BVHJoint(const std::wstring& text) { jointForm().Read(text, *this, TAVORIN_HERE); }

std::wstring BVHJoint::ToString() const { return jointForm().Write(*this); }

boost::program_options::options_description BVHJoint::GetOptionDescription() { return jointForm().Describe(); }

// Replaces all three components at once, in meters, the unit the form's help gives.
void BVHJoint::SetOffset(double x, double y, double z)
{
    offsetX = x;
    offsetY = y;
    offsetZ = z;
}

// Kept apart from the offset: setting one does not recompute the other.
void BVHJoint::SetPosition(double x, double y, double z)
{
    posX = x;
    posY = y;
    posZ = z;
}

// A joint that fails to parse does not make this constructor throw; it is missing from the list,
// and the log holds its text.
LogWriterBVHSettings::LogWriterBVHSettings(const std::wstring& text) { bvhForm().Read(text, *this, TAVORIN_HERE); }

std::wstring LogWriterBVHSettings::ToString() const { return bvhForm().Write(*this); }

boost::program_options::options_description LogWriterBVHSettings::GetOptionDescription()
{
    return bvhForm().Describe();
}

LogWriterMATSettings::LogWriterMATSettings(const std::wstring& text) { matForm().Read(text, *this, TAVORIN_HERE); }

// Writes the version under matFileVersion only, as the older keys have empty writers. A text with
// matVersion 6 and matCompression false is read as 0, and that 0 is what gets written.
std::wstring LogWriterMATSettings::ToString() const { return matForm().Write(*this); }

// Builds a second list because the form's own description includes the older keys, which the
// parser still has to know. The kept options are shared with the full list through their pointers,
// not copied.
boost::program_options::options_description LogWriterMATSettings::GetOptionDescription()
{
    const boost::program_options::options_description full = matForm().Describe();
    boost::program_options::options_description listed("Allowed LogWriterMATSettings options");
    for (const auto& option : full.options()) {
        if (option->long_name() != kMatCompression && option->long_name() != kMatVersion) {
            listed.add(option);
        }
    }
    return listed;
}

LogWriterV3DSettings::LogWriterV3DSettings(const std::wstring& text) { v3dForm().Read(text, *this, TAVORIN_HERE); }

std::wstring LogWriterV3DSettings::ToString() const { return v3dForm().Write(*this); }

boost::program_options::options_description LogWriterV3DSettings::GetOptionDescription()
{
    return v3dForm().Describe();
}

// Reading goes down through the nested forms, so this one call also fills the columns of the CSV,
// MAT and V3D records.
LogWriterSettings::LogWriterSettings(const std::wstring& text) { writerForm().Read(text, *this, TAVORIN_HERE); }

std::wstring LogWriterSettings::ToString() const { return writerForm().Write(*this); }

boost::program_options::options_description LogWriterSettings::GetOptionDescription()
{
    return writerForm().Describe();
}

ValidateFileSettings::ValidateFileSettings(const std::wstring& text) { validateForm().Read(text, *this, TAVORIN_HERE); }

std::wstring ValidateFileSettings::ToString() const { return validateForm().Write(*this); }

boost::program_options::options_description ValidateFileSettings::GetOptionDescription()
{
    return validateForm().Describe();
}

// The parameter order differs from the form's order. The buffer size, writeReplay and the validate
// settings have no parameter and are set separately.
LogReaderSettings::LogReaderSettings(const std::wstring& logfile, std::uint32_t readInterval, bool autoRead,
                                     LogFileType logFileType)
    : logfile(logfile), readInterval(readInterval), autoRead(autoRead), logFileType(logFileType)
{
}

LogReaderSettings::LogReaderSettings(const std::wstring& text) { readerForm().Read(text, *this, TAVORIN_HERE); }

std::wstring LogReaderSettings::ToString() const { return readerForm().Write(*this); }

boost::program_options::options_description LogReaderSettings::GetOptionDescription()
{
    return readerForm().Describe();
}

// Uses the same rule as the writer, so a given type and name resolve to the same format on both
// sides.
LogFileType LogReaderSettings::GetLogFileTypeUsed() const { return tavorin::GetLogFileTypeUsed(logFileType, logfile); }

}  // namespace tavorin
