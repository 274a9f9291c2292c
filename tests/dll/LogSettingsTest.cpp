// Log writer, log format and log reader settings; conversion and firmware
// settings.
#include <gtest/gtest.h>

#include <boost/program_options.hpp>

#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "dll/ConvertSettings.h"
#include "dll/FirmwareSettings.h"
#include "dll/LogSettings.h"

namespace tavorin {
namespace {

using test::narrow;
using test::reread;
using test::textOf;
using test::wide;

// The type is a plain number so that a case can also hold 6, which is above the highest file type.
struct FileTypeCase {
    unsigned type;
    std::string logfile;
    unsigned expected;
};

class LogFileTypeUsed : public testing::TestWithParam<FileTypeCase> {};

// Writer and reader each work out the type themselves; if they disagreed, a file could be written
// in one format and read back as another.
TEST_P(LogFileTypeUsed, WriterAndReaderResolveAlike)
{
    const auto type = static_cast<LogFileType>(GetParam().type);
    const LogWriterFileSettings writer(false, wide(GetParam().logfile), EXIST_AUTO_NUMBER, L"", type);
    const LogReaderSettings reader(wide(GetParam().logfile), 5000, true, type);
    EXPECT_EQ(writer.GetLogFileTypeUsed(), GetParam().expected);
    EXPECT_EQ(reader.GetLogFileTypeUsed(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, LogFileTypeUsed,
                         testing::Values(FileTypeCase{0, "a.CSV", 2}, FileTypeCase{0, "a.csv.gz", 2},
                                         FileTypeCase{0, "a.v3d.Z", 5}, FileTypeCase{0, "a.mat.bz2", 4},
                                         FileTypeCase{0, "a.tvlog", 1}, FileTypeCase{0, "a.txt", 1},
                                         FileTypeCase{0, "a", 1}, FileTypeCase{0, "a.csv.gz.bz2", 1},
                                         FileTypeCase{0, "dir.csv/a.BVH", 3}, FileTypeCase{0, "", 1},
                                         FileTypeCase{0, ".gz", 1}, FileTypeCase{6, "a.csv", 1},
                                         FileTypeCase{3, "a.csv", 3}, FileTypeCase{0, "run1.CSV.gz", 2},
                                         FileTypeCase{0, "run1", 1}, FileTypeCase{6, "run1", 1}));

// Empty texts are written as a pair of single quotes, so every key is present even when it has no
// value.
const char* const kDefaultFileText =
    "LogWriterFileSettings --enableLogging=false --logfile='' --logFileType=0 --existBehaviour=2 "
    "--logfilePostfix='' --maxFileSize=0 --maxDuration=0 --useFlashCreateDate=false";

TEST(LogWriterFileSettings, DefaultsWriteTheirTextAndLargeEnumerationsAreClamped)
{
    EXPECT_EQ(textOf(LogWriterFileSettings()), kDefaultFileText);
    EXPECT_EQ(reread<LogWriterFileSettings>(""), kDefaultFileText);

    // Values above the last enumerator are pulled down to it: 9 becomes type 5 and 7 becomes
    // behaviour 4.
    const LogWriterFileSettings clamped(L"LogWriterFileSettings --logFileType=9 --existBehaviour=7");
    EXPECT_EQ(clamped.logFileType, LOG_FILE_V3D);
    EXPECT_EQ(clamped.existBehaviour, EXIST_DATE_TIME_UTC);

    // Exactly the highest values pass unchanged. The leading word is not compared with the class
    // name, a negative size is kept, the duration needs more than 32 bits, and the escaped quote
    // inside the quoted name is read as a plain one.
    const LogWriterFileSettings edge(L"x --logFileType=5 --existBehaviour=4 --maxFileSize=-3 "
                                     L"--maxDuration=9000000000 --logfile='/tmp/a b\\'s.csv'");
    EXPECT_EQ(edge.logFileType, LOG_FILE_V3D);
    EXPECT_EQ(edge.existBehaviour, EXIST_DATE_TIME_UTC);
    EXPECT_EQ(edge.maxFileSize, -3);
    EXPECT_EQ(edge.maxDuration, 9000000000);
    EXPECT_EQ(edge.logfile, L"/tmp/a b's.csv");
    EXPECT_EQ(reread<LogWriterFileSettings>(textOf(edge)), textOf(edge));
}

TEST(LogWriterFileSettings, FieldConstructorTakesItsOwnOrder)
{
    // The postfix comes before the type here, whereas the text writes the type right after the
    // file name. The given type is stored as it is, although the name ends in .mat.
    const LogWriterFileSettings settings(true, L"f.mat", EXIST_APPEND, L"replay", LOG_FILE_CSV);
    EXPECT_TRUE(settings.enableLogging);
    EXPECT_EQ(settings.logfile, L"f.mat");
    EXPECT_EQ(settings.existBehaviour, EXIST_APPEND);
    EXPECT_EQ(settings.logfilePostfix, L"replay");
    EXPECT_EQ(settings.logFileType, LOG_FILE_CSV);
    EXPECT_EQ(settings.maxFileSize, 0);
    EXPECT_EQ(settings.maxDuration, 0);
    EXPECT_FALSE(settings.useFlashCreateDate);
}

TEST(LogWriterCSVSettings, TextDefaultOfIncludeInfoDiffersFromTheConstructor)
{
    // The two ways to a default object disagree on purpose of this check: the constructor gives 2,
    // a text without the key gives 0. Code that swaps one for the other changes the output.
    EXPECT_EQ(LogWriterCSVSettings().includeInfo, 2u);
    const LogWriterCSVSettings empty(L"");
    EXPECT_EQ(empty.includeInfo, 0u);
    EXPECT_FALSE(empty.perNode);
    EXPECT_TRUE(empty.onlyValidTimestamps);
    EXPECT_TRUE(empty.onlyWithSamples);
    EXPECT_EQ(textOf(empty.columns), textOf(LogColumns()));
    // Values above 2 are reduced to 2, and 1 passes through.
    EXPECT_EQ(LogWriterCSVSettings(L"LogWriterCSVSettings --includeInfo=5").includeInfo, 2u);
    EXPECT_EQ(LogWriterCSVSettings(L"LogWriterCSVSettings --includeInfo=1").includeInfo, 1u);

    // The columns are a complete settings text of their own, nested in double quotes as a single
    // option value.
    EXPECT_EQ(textOf(LogWriterCSVSettings()),
              "LogWriterCSVSettings --perNode=false --includeInfo=2 --columns=\"" + textOf(LogColumns()) +
                  "\" --usePrevious=false --interpolateMissingSample=false --onlyValidTimestamps=true "
                  "--onlyWithSamples=true --includeAllConfigurations=false");
}

struct MatVersionCase {
    std::string text;
    // The version the object must hold after reading, whichever keys it came from.
    unsigned expected;
};

class MatFileVersion : public testing::TestWithParam<MatVersionCase> {};

TEST_P(MatFileVersion, GivenOrDerivedFromTheOlderKeys)
{
    const LogWriterMATSettings parsed(wide("LogWriterMATSettings " + GetParam().text));
    EXPECT_EQ(parsed.matFileVersion, GetParam().expected);
    // Whatever keys were read, only the newer one is written, so a text in the older form is
    // converted by reading and writing it once.
    EXPECT_NE(textOf(parsed).find(" --matFileVersion=" + std::to_string(GetParam().expected) + " "),
              std::string::npos);
    EXPECT_EQ(textOf(parsed).find("--matVersion"), std::string::npos);
    EXPECT_EQ(textOf(parsed).find("--matCompression"), std::string::npos);
}

// The older keys count only if matFileVersion is missing. Version 6 without compression gives 0,
// version 6 alone gives 1 because compression is on unless denied, and anything else gives 2, even
// with compression denied. A given matFileVersion wins over both and is not clamped, as 9 shows.
INSTANTIATE_TEST_SUITE_P(Texts, MatFileVersion,
                         testing::Values(MatVersionCase{"--matVersion=6 --matCompression=false", 0},
                                         MatVersionCase{"--matVersion=6", 1}, MatVersionCase{"", 2},
                                         MatVersionCase{"--matCompression=false", 2},
                                         MatVersionCase{"--matFileVersion=0 --matVersion=7", 0},
                                         MatVersionCase{"--matFileVersion=1 --matVersion=6 --matCompression=false", 1},
                                         MatVersionCase{"--matFileVersion=9", 9}));

TEST(LogWriterMATSettings, DefaultTextAndDescriptionOrder)
{
    // The constructor gives 1, while reading an empty text gives 2, as the version cases above
    // show.
    EXPECT_EQ(LogWriterMATSettings().matFileVersion, 1u);
    EXPECT_EQ(textOf(LogWriterMATSettings()), "LogWriterMATSettings --sampleCount=0 --structName='tavorin' "
                                              "--matFileVersion=1 --columns=\"" +
                                                  textOf(LogColumns()) + "\"");

    // The description lists columns first, but the text writes them last, so neither order can be
    // derived from the other. The older version keys are accepted when read and yet do not appear
    // here.
    const boost::program_options::options_description description = LogWriterMATSettings::GetOptionDescription();
    std::vector<std::string> keys;
    for (const auto& option : description.options()) {
        keys.push_back(option->long_name());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"columns", "sampleCount", "structName", "matFileVersion"}));

    LogWriterMATSettings large;
    // The largest unsigned 64-bit value; passing it through a signed integer or a double on the
    // way would change it.
    large.sampleCount = 18446744073709551615ull;
    EXPECT_EQ(LogWriterMATSettings(large.ToString()).sampleCount, 18446744073709551615ull);
}

TEST(LogFormatSettings, EmptyQuotedTextsReadBackAsTheirTextDefaults)
{
    LogWriterMATSettings mat;
    // An empty name is written as '' but read back as the default, so emptiness does not survive a
    // round trip for this field.
    mat.structName.clear();
    EXPECT_NE(textOf(mat).find(" --structName='' "), std::string::npos);
    EXPECT_EQ(LogWriterMATSettings(mat.ToString()).structName, L"tavorin");

    LogWriterV3DSettings v3d;
    // The same holds for the owner, which comes back as GLOBAL.
    v3d.owner.clear();
    EXPECT_EQ(LogWriterV3DSettings(v3d.ToString()).owner, L"GLOBAL");
    EXPECT_EQ(textOf(LogWriterV3DSettings()),
              "LogWriterV3DSettings --columns=\"" + textOf(LogColumns()) +
                  "\" --usePrevious=false --owner='GLOBAL' --emptyValue='' --enablePointRate=true "
                  "--pointRateStartTime=0 --enableAnalogRate=false --analogRateStartTime=0");
}

TEST(LogWriterBVHSettings, FaultyJointIsLoggedTwiceAndSkipped)
{
    // The node ID is not a number, so this joint cannot be read.
    const std::string badJoint = "BVHJoint --name='b' --nodeID=x";
    // The faulty joint stands between two good ones, which shows that reading carries on behind it
    // and that the settings around the list are kept.
    const std::string text = "LogWriterBVHSettings --separator=7 --BVHJoint=\"BVHJoint --name='a' --nodeID=1\" "
                             "--BVHJoint=\"" + badJoint + "\" --BVHJoint=\"BVHJoint --name='c' --nodeID=3 "
                             "--parentID=1\"";
    // Has to exist before the parsing, since the lines are written while the constructor runs.
    test::LogCapture log(0);
    const LogWriterBVHSettings parsed(wide(text));
    const std::vector<std::string> logged = log.Texts();

    // Joint b leaves no gap: c moves up to index 1.
    ASSERT_EQ(parsed.joints.size(), 2u);
    EXPECT_EQ(parsed.joints[0].name, L"a");
    EXPECT_EQ(parsed.joints[1].name, L"c");
    EXPECT_EQ(parsed.joints[1].parentID, 1u);
    EXPECT_EQ(parsed.separator, 7u);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].rfind("BVHJoint exception: ", 0), 0u) << logged[0];
    // The second line contains the whole first line and adds the text of the joint, so the faulty
    // argument can be found in the log.
    EXPECT_EQ(logged[1], "BVHJoint exception=" + logged[0] + ", for arguments=\"" + badJoint + "\"");
}

TEST(LogWriterBVHSettings, DoublesKeepSixSignificantDigits)
{
    LogWriterBVHSettings settings;
    BVHJoint joint(L"hip", 2, 0, 0);
    // Chosen to need rounding: 0.1234567 is written as 0.123457, and 1e-7 switches to the exponent
    // form 1e-07.
    joint.SetOffset(0.1234567, -2, 1e-7);
    joint.SetPosition(1, 2, 3);
    // The numbers are node, parent and child index, so the second joint has node 0 and hangs below
    // node 2.
    settings.joints = {joint, BVHJoint(L"end", 0, 2, 1)};
    settings.rotationAngle = 90.5;

    const std::string text = textOf(settings);
    EXPECT_EQ(text, "LogWriterBVHSettings --rotationAngle=90.5 --initialPositionTime=1 "
                    "--initialPositionDuration=0.25 --separator=0 --BVHJoint=\"BVHJoint --name='hip' --nodeID=2 "
                    "--parentID=0 --childIndex=0 --offsetX=0.123457 --offsetY=-2 --offsetZ=1e-07 --posX=1 --posY=2 "
                    "--posZ=3\" --BVHJoint=\"BVHJoint --name='end' --nodeID=0 --parentID=2 --childIndex=1 "
                    "--offsetX=0 --offsetY=0 --offsetZ=0 --posX=0 --posY=0 --posZ=0\"");
    const LogWriterBVHSettings parsed(wide(text));
    ASSERT_EQ(parsed.joints.size(), 2u);
    // The rounded value comes back, not the original one. Precision is lost once, at the first
    // writing; the text is stable from then on, as the comparison of texts below shows.
    EXPECT_EQ(parsed.joints[0].offsetX, 0.123457);
    EXPECT_EQ(parsed.joints[0].offsetZ, 1e-7);
    EXPECT_EQ(parsed.joints[1].parentID, 2u);
    EXPECT_EQ(textOf(parsed), text);
    EXPECT_TRUE(LogWriterBVHSettings(L"").joints.empty());
}

// The three flags are listed separately because they do not exclude each other.
struct JointKindCase {
    unsigned nodeID;
    unsigned parentID;
    bool root;
    bool endSite;
    bool joint;
};

class BVHJointKind : public testing::TestWithParam<JointKindCase> {};

TEST_P(BVHJointKind, FromNodeAndParent)
{
    const BVHJoint joint(L"j", GetParam().nodeID, GetParam().parentID, 0);
    EXPECT_EQ(joint.IsRoot(), GetParam().root);
    EXPECT_EQ(joint.IsEndSite(), GetParam().endSite);
    EXPECT_EQ(joint.IsJoint(), GetParam().joint);
}

// Parent 0 makes a root and node 0 makes an end site, each regardless of the other, so a joint
// with both at 0 is both at once. A plain joint needs both numbers to be non-zero; they may be
// equal, as in {3, 3}.
INSTANTIATE_TEST_SUITE_P(Joints, BVHJointKind,
                         testing::Values(JointKindCase{3, 0, true, false, false}, JointKindCase{0, 3, false, true, false},
                                         JointKindCase{3, 3, false, false, true},
                                         JointKindCase{0, 0, true, true, false}));

TEST(LogWriterSettings, MissingPartsTakeTheirTextDefaults)
{
    // Names one part only, and in it one key, to show how the gaps are filled at both levels.
    const LogWriterSettings parsed(L"LogWriterSettings --fileSettings=\"LogWriterFileSettings --enableLogging=true\"");
    EXPECT_TRUE(parsed.fileSettings.enableLogging);
    LogWriterFileSettings file;
    file.enableLogging = true;
    EXPECT_EQ(textOf(parsed.fileSettings), textOf(file));
    EXPECT_EQ(textOf(parsed.csvSettings), reread<LogWriterCSVSettings>(""));
    // A missing part is read from an empty text and not default-constructed. That is why
    // includeInfo is 0 and matFileVersion is 2 here, where the constructors give 2 and 1.
    EXPECT_EQ(parsed.csvSettings.includeInfo, 0u);
    EXPECT_EQ(textOf(parsed.bvhSettings), reread<LogWriterBVHSettings>(""));
    EXPECT_EQ(parsed.matSettings.matFileVersion, 2u);
    EXPECT_EQ(textOf(parsed.v3dSettings), reread<LogWriterV3DSettings>(""));
    // The version text is likewise empty after reading, although a constructed object carries one.
    EXPECT_EQ(parsed.sourceInfo.versionInfo, L"");
    EXPECT_EQ(parsed.sourceInfo.createDate, 0);
}

TEST(LogWriterSettings, DefaultVersionInfoNamesThisLibrary)
{
    const std::string versionInfo = narrow(LogWriterSettings().sourceInfo.versionInfo);
    // Only the beginning is fixed; the part in brackets may vary, so it is checked merely for
    // being there.
    EXPECT_EQ(versionInfo.rfind("Tavorin Studio v3.8.1.4 (", 0), 0u) << versionInfo;
    // Being longer than the form with empty brackets means that there is something between them.
    EXPECT_GT(versionInfo.size(), std::string("Tavorin Studio v3.8.1.4 ()").size());
    EXPECT_EQ(versionInfo.back(), ')');
    // Conversion settings must name the same version as a source info built on its own.
    EXPECT_EQ(ConvertFileSettings().writerSettings.sourceInfo.versionInfo, LogWriterSourceInfo().versionInfo);
}

TEST(LogWriterSettings, EveryPartSurvivesARoundTrip)
{
    // Each part gets values that differ from its defaults, so a part lost on the way would be
    // noticed. Quotes and backslashes are spread over several depths, because every nesting level
    // has to escape the text of the level inside it.
    LogWriterSettings settings;
    settings.fileSettings = LogWriterFileSettings(true, L"C:\\logs\\my \"run\".csv", EXIST_DATE_TIME, L"replay",
                                                  LOG_FILE_CSV);
    settings.fileSettings.maxFileSize = 1 << 20;
    settings.csvSettings.perNode = true;
    settings.csvSettings.includeInfo = 1;
    settings.csvSettings.columns.SetAllDefaults();
    // A negative count inside columns that are otherwise all on must keep its sign through the
    // nesting.
    settings.csvSettings.columns.io = -5;
    settings.matSettings.columns.SetIMUDefaults();
    settings.matSettings.structName = L"it's";
    settings.matSettings.matFileVersion = 0;
    settings.v3dSettings.columns.SetAnalogDefaults();
    settings.v3dSettings.columns.sensors = true;
    settings.v3dSettings.emptyValue = L"NaN";
    // The deepest case: this name sits in a joint, in the BVH settings, in the writer settings,
    // and holds both kinds of quotes.
    BVHJoint odd(L"left \"upper\" arm's", 4, 1, 2);
    odd.SetOffset(0.1234567, 0, -1);
    settings.bvhSettings.joints = {BVHJoint(L"hips", 1, 0, 0), odd};
    settings.bvhSettings.separator = LogWriterBVHSettings::SEPARATOR_BLANK;
    // Negative and too large for 32 bits.
    settings.sourceInfo.createDate = -1234567890123;
    settings.sourceInfo.description = L"say \"hi\", it's a\\b";
    // Made of nothing but the characters that need escaping.
    settings.sourceInfo.originalFilename = L"'\"\\";

    const std::string text = textOf(settings);
    const LogWriterSettings parsed(wide(text));
    EXPECT_EQ(textOf(parsed), text);
    // Equal texts alone could hide a field that writing alters in the same way twice, so parts and
    // single fields are compared with the original objects as well.
    EXPECT_EQ(textOf(parsed.fileSettings), textOf(settings.fileSettings));
    EXPECT_EQ(parsed.fileSettings.logfile, settings.fileSettings.logfile);
    EXPECT_EQ(textOf(parsed.csvSettings), textOf(settings.csvSettings));
    EXPECT_EQ(parsed.csvSettings.columns.io, -5);
    EXPECT_EQ(textOf(parsed.matSettings.columns), textOf(settings.matSettings.columns));
    EXPECT_EQ(parsed.matSettings.structName, L"it's");
    EXPECT_EQ(parsed.matSettings.matFileVersion, 0u);
    EXPECT_EQ(textOf(parsed.v3dSettings), textOf(settings.v3dSettings));
    EXPECT_TRUE(parsed.v3dSettings.columns.sensors);
    ASSERT_EQ(parsed.bvhSettings.joints.size(), 2u);
    EXPECT_EQ(parsed.bvhSettings.joints[1].name, odd.name);
    // The one value that differs from the original, since doubles are written with six significant
    // digits.
    EXPECT_EQ(parsed.bvhSettings.joints[1].offsetX, 0.123457);
    EXPECT_EQ(parsed.bvhSettings.separator, LogWriterBVHSettings::SEPARATOR_BLANK);
    EXPECT_EQ(parsed.sourceInfo.createDate, settings.sourceInfo.createDate);
    EXPECT_EQ(parsed.sourceInfo.description, settings.sourceInfo.description);
    EXPECT_EQ(parsed.sourceInfo.versionInfo, settings.sourceInfo.versionInfo);
    EXPECT_EQ(parsed.sourceInfo.originalFilename, settings.sourceInfo.originalFilename);
}

TEST(LogWriterSettings, SpecialHelpTexts)
{
    // The false asks for an exact name, not a prefix. A key that does not exist makes find throw,
    // so a renamed option fails the test too.
    const auto help = [](const boost::program_options::options_description& description, const char* key) {
        return description.find(key, false).description();
    };
    // The three formats with columns share this wording, and the quotes in it tell the user how to
    // pass a nested text.
    const std::string columns = "Add logColumns description, surround its options with \"quotes\"";
    EXPECT_EQ(help(LogWriterCSVSettings::GetOptionDescription(), "columns"), columns);
    EXPECT_EQ(help(LogWriterMATSettings::GetOptionDescription(), "columns"), columns);
    EXPECT_EQ(help(LogWriterV3DSettings::GetOptionDescription(), "columns"), columns);
    EXPECT_EQ(help(LogWriterSettings::GetOptionDescription(), "bvhSettings"),
              "Add bvhSettings description (experimental), surround its options with \"quotes\"");
    EXPECT_EQ(help(LogReaderSettings::GetOptionDescription(), "validateSettings"),
              "Add ValidateSettings description, surround its options with \"quotes\"");
    // This option may be repeated, once per joint, and its help speaks of a list.
    EXPECT_EQ(help(LogWriterBVHSettings::GetOptionDescription(), "BVHJoint"),
              "list of bvhJoints, surround its options with \"quotes\"");
}

// The validation settings are nested like the columns of the writer formats, in double quotes.
const char* const kDefaultReaderText =
    "LogReaderSettings --logfile='' --autoRead=true --maxDataBuffer=0 --readInterval=5000 --writeReplay=false "
    "--logFileType=0 --validateSettings=\"ValidateFileSettings --validateHeader=true --nodeID=0 --hardwareType=0\"";

TEST(LogReaderSettings, EmptyTextEqualsTheDefaultConstructor)
{
    // Unlike the CSV and MAT writer settings, the reader has the same defaults in its constructor
    // and in its text, so the two can stand in for each other.
    const LogReaderSettings parsed(L"");
    EXPECT_EQ(parsed.logfile, L"");
    EXPECT_EQ(parsed.readInterval, 5000u);
    EXPECT_TRUE(parsed.autoRead);
    EXPECT_EQ(parsed.maxDataBuffer, 0u);
    EXPECT_FALSE(parsed.writeReplay);
    EXPECT_EQ(parsed.logFileType, LOG_FILE_BY_EXTENSION);
    EXPECT_TRUE(parsed.validateSettings.validateHeader);
    EXPECT_EQ(parsed.validateSettings.nodeID, 0u);
    EXPECT_EQ(parsed.validateSettings.hardwareType, 0u);
    EXPECT_EQ(textOf(parsed), kDefaultReaderText);
    EXPECT_EQ(textOf(LogReaderSettings()), kDefaultReaderText);
}

TEST(LogReaderSettings, ClampedTypeConstructorAndQuotedFileName)
{
    // The same upper limit as for the writer: 12 becomes the last type.
    EXPECT_EQ(LogReaderSettings(L"LogReaderSettings --logFileType=12").logFileType, LOG_FILE_V3D);

    // The name holds blanks, double quotes and a single quote, so it survives only if writing
    // escapes what reading undoes.
    const LogReaderSettings settings(L"/data/run 1 \"x\" it's.tvlog", 2000, false, LOG_FILE_CSV);
    EXPECT_EQ(settings.readInterval, 2000u);
    EXPECT_FALSE(settings.autoRead);
    EXPECT_EQ(settings.logFileType, LOG_FILE_CSV);
    EXPECT_EQ(settings.maxDataBuffer, 0u);
    EXPECT_FALSE(settings.writeReplay);

    const LogReaderSettings parsed(settings.ToString());
    EXPECT_EQ(parsed.logfile, settings.logfile);
    EXPECT_EQ(parsed.readInterval, 2000u);
    EXPECT_FALSE(parsed.autoRead);
    EXPECT_EQ(textOf(parsed), textOf(settings));

    // The nested text reaches the inner settings with both of its keys, while the outer keys stay
    // out.
    const LogReaderSettings nested(
        L"LogReaderSettings --validateSettings=\"ValidateFileSettings --validateHeader=false --nodeID=7\"");
    EXPECT_FALSE(nested.validateSettings.validateHeader);
    EXPECT_EQ(nested.validateSettings.nodeID, 7u);
}

TEST(PlainRecords, FirmwareAndConversionDefaults)
{
    const FirmwareSettings firmware;
    EXPECT_FALSE(firmware.resetDefaults);
    EXPECT_TRUE(firmware.firmwareFile.empty());
    // All four checks are on unless a caller turns them off, so leaving a field alone never
    // loosens the validation.
    EXPECT_TRUE(firmware.validateHardwareID && firmware.validateHardwareRevision && firmware.validateFirmwareID &&
                firmware.validateComponents);
    EXPECT_TRUE(firmware.components.empty());

    const ConvertFileSettings convert;
    EXPECT_EQ(textOf(convert.validateSettings), textOf(ValidateFileSettings()));
    EXPECT_EQ(textOf(convert.writerSettings), textOf(LogWriterSettings()));
    // The writer settings inside are default-constructed and not read from text, hence 2 and not
    // 0.
    EXPECT_EQ(convert.writerSettings.csvSettings.includeInfo, 2u);
    EXPECT_FALSE(convert.overwriteDescription);
}

}  // namespace
}  // namespace tavorin
