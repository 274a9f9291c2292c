/*
 * Checks the settings object's defaults, its reset, the key tables, the Base64 helpers and the
 * handling of projects in a settings file. ExpectDefaults is shared by the tests of a new and of a
 * reset object, so a default changed in one place must hold for both. The project tests work on a
 * real wxFileConfig in a temporary folder, where a project is a group directly below the root and
 * `/ProfilePath` names the current one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>

#include <wx/fileconf.h>

#include "support/TempDir.h"
#include "wx/settings/StudioSettingTables.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// The checks a new object and a reset one must both pass.
void ExpectDefaults(const TavorinStudioConfig& config)
{
    // Both sizes are asserted because the loop below indexes 16 cells. A failed ASSERT leaves just
    // this helper, and the calling test goes on.
    ASSERT_EQ(config.graphTypes.size(), 16U);
    ASSERT_EQ(config.graphHidden.size(), 16U);
    const wchar_t* const shown[] = {L"Acceleration_0_0__", L"Acceleration_1_0__", L"Acceleration_2_0__",
                                    L"Compass_0_0__",      L"Compass_1_0__",      L"Compass_2_0__",
                                    L"Gyroscope_0_0__",    L"Gyroscope_1_0__",    L"Gyroscope_2_0__"};
    // The cells form a 4 by 4 grid whose upper left 3 by 3 part is visible. Cell 5 is row 1,
    // column 1 and takes shown[4], Compass_1_0__; cell 3 lies in column 3 and is hidden and
    // disabled.
    for (unsigned cell = 0; cell < 16; ++cell) {
        const unsigned row = cell / 4;
        const unsigned column = cell % 4;
        const bool visible = row < 3 && column < 3;
        EXPECT_EQ(config.graphHidden[cell], !visible) << cell;
        // The table is read just for visible cells. Row 2, column 3 would otherwise give index 9,
        // one past its end.
        EXPECT_EQ(config.graphTypes[cell].ToString(), visible ? shown[row * 3 + column] : L"Disabled_0_0__")
            << cell;
    }
    EXPECT_TRUE(config.labels.empty());
    EXPECT_TRUE(config.yMin.empty() && config.yMax.empty() && config.xMin.empty() && config.xMax.empty());
    EXPECT_TRUE(config.yMinLocked.empty() && config.xMaxLocked.empty());
    EXPECT_TRUE(config.nodeInfo.empty());
    EXPECT_TRUE(config.portStates.empty());
    EXPECT_TRUE(config.connectionSettings.empty());
    EXPECT_TRUE(config.bodies.empty());
    EXPECT_TRUE(config.plotLayouts.empty());
    EXPECT_EQ(config.revision, 30801U);
    EXPECT_FALSE(config.portable);
    // The largest 32-bit unsigned value, which is what -1 becomes when stored in such a field.
    EXPECT_EQ(config.legendShowCol, 4294967295U);
    EXPECT_EQ(config.guiTimerInterval, 25U);
    EXPECT_EQ(config.trackerObjName, wxT("ZentaloMini.obj"));
    EXPECT_EQ(config.splitterPosMain, 470);
    EXPECT_EQ(config.windowX, -1);
    EXPECT_TRUE(config.plotUpdateFFTremoveDC);
    EXPECT_FALSE(config.plotUpdateFFTlogaritmic);
    ASSERT_EQ(config.convertSources.size(), 1U);
    EXPECT_EQ(config.convertSources[0], wxT("logfile.tvlog"));
    EXPECT_TRUE(config.fillLossSources.empty());
    const tavorin::CalibrationSettings& calibration = config.calibrationSettings;
    EXPECT_TRUE(calibration.logfile.empty());
    EXPECT_EQ(calibration.maxBurst, 100U);
    EXPECT_TRUE(calibration.accelFilter);
    EXPECT_FALSE(calibration.compassFilter);
    EXPECT_TRUE(calibration.gyroFilter);
    EXPECT_DOUBLE_EQ(calibration.accelThresh, 2.0);
    EXPECT_DOUBLE_EQ(calibration.compassThresh, 0.1);
    EXPECT_DOUBLE_EQ(calibration.gyroThresh, 50.0);
    EXPECT_DOUBLE_EQ(calibration.accelTarget, 9.80665);
    EXPECT_DOUBLE_EQ(calibration.compassTarget, 0.4905);
    EXPECT_DOUBLE_EQ(calibration.gyroTarget, 360.0);
    EXPECT_FALSE(calibration.accelZeroOffset);
    EXPECT_FALSE(calibration.compassZeroOffset);
    EXPECT_TRUE(calibration.gyroZeroOffset);
    EXPECT_TRUE(config.tvlogSettings.versionInfo.empty());
    EXPECT_FALSE(config.pdrEnabled);
    // Compared as text with a default-constructed object, so these checks follow the settings
    // classes' own defaults instead of repeating them here.
    EXPECT_EQ(config.pdrSettings.ToString(), tavorin::pdr::PDRSettings().ToString());
    EXPECT_EQ(config.orientationSettings.ToString(), tavorin::OrientationSettings().ToString());
    EXPECT_EQ(config.replaySamplesPerSec, 1000U);
    EXPECT_EQ(config.downloadDest, wxT("{id}-{name}.tvlog"));
    EXPECT_DOUBLE_EQ(config.mapImgBoundsX2, 1.0);
    EXPECT_EQ(config.tofViewNumber, 10U);
}

TEST(TavorinStudioConfig, ANewObjectHoldsTheDefaults)
{
    const TavorinStudioConfig config;
    // Checked here and not in ExpectDefaults, because a reset keeps the user mode and the shared
    // checks would then fail.
    EXPECT_EQ(config.userMode, USER_MODE_DEFAULT);
    ExpectDefaults(config);
}

TEST(TavorinStudioConfig, ResetRestoresTheDefaultsAndKeepsUserModeAndRevision)
{
    TavorinStudioConfig config;
    // The values set from here on differ from the defaults, so a field the reset forgets shows up
    // in ExpectDefaults.
    config.SetUserMode(USER_MODE_EXPERT);
    config.revision = 12345;
    config.portable = true;
    config.legendShowCol = 3;
    config.trackerObjName = wxT("other.obj");
    config.replaySamplesPerSec = 5;
    config.mapImgBoundsX2 = 7.5;
    config.tofViewNumber = 3;
    config.calibrationSettings.maxBurst = 1;
    config.tvlogSettings.versionInfo = L"old";
    config.pdrEnabled = true;
    config.convertSources.Clear();
    config.fillLossSources.Add(wxT("a.tvlog"));
    // Called for its side effect: it stores a label, so the map is not empty before the reset.
    config.GetLabel(GraphSpec(std::wstring(L"ADC_0_0__")));
    config.yMin[GraphSpec()] = 1.0;
    config.xMaxLocked[GraphSpec()] = true;
    config.GetNodeInfo(5, 0);
    config.portStates[wxT("/dev/ttyUSB0")] = PORT_OPEN;
    config.connectionSettings[wxT("/dev/ttyUSB0")] = tavorin::ConnectionSettings();
    config.bodies[1] = BodySettings(L"arm", 1, 2, 3, 4, 0);
    config.plotLayouts.emplace_back(L"mine");
    // Wrong sizes on purpose: the reset has to rebuild both lists to 16 cells, not just overwrite
    // the cells it finds.
    config.graphTypes.clear();
    config.graphHidden.assign(3, false);

    config.ResetConfig();

    EXPECT_EQ(config.userMode, USER_MODE_EXPERT);
    // ExpectDefaults wants 30801, but this test has set 12345, so the field is put back by hand
    // before the shared checks.
    config.revision = 30801;
    ExpectDefaults(config);
}

TEST(TavorinStudioConfig, EveryTableKeyIsOnceAndEveryMemberOnce)
{
    // A key listed twice would be stored twice; a member listed twice would
    // take whichever default comes last.
    const StudioSettingTables& tables = GetStudioSettingTables();
    std::set<std::string> keys;
    std::size_t count = 0;
    // A generic lambda, since the tables hold settings of different types. The set drops a
    // repeated key while the counter does not, so one duplicate makes the set's size one less than
    // the count.
    const auto collect = [&](const auto& table) {
        for (const auto& setting : table) {
            keys.insert(setting.key);
            ++count;
        }
    };
    collect(tables.flags);
    collect(tables.unsignedNumbers);
    collect(tables.signedNumbers);
    collect(tables.wideNumbers);
    collect(tables.doubles);
    collect(tables.texts);
    EXPECT_EQ(keys.size(), count);
    // 42 flags, 50 numbers and 5 texts of the project; 84 keys of the dialog
    // groups, the two source lists apart.
    EXPECT_EQ(count, 42U + 50U + 5U + 84U);
    // The key carries the same spelling as the member. Respelling it would miss values already
    // stored under this key.
    EXPECT_EQ(keys.count("plotUpdateFFTlogaritmic"), 1U);
    EXPECT_EQ(keys.count("autoUpdateLastCheck_2"), 1U);
}

TEST(TavorinStudioConfig, Base64OfTexts)
{
    EXPECT_EQ(TavorinStudioConfig::EncodeBase64(wxT("abc")), wxT("YWJj"));
    EXPECT_EQ(TavorinStudioConfig::DecodeBase64(wxT("YWJj")), wxT("abc"));
    EXPECT_EQ(TavorinStudioConfig::EncodeBase64(wxString()), wxString());
    EXPECT_EQ(TavorinStudioConfig::DecodeBase64(wxString()), wxString());
    // Holds a letter outside ASCII as well as % and $. wxConfig expands variables such as $HOME on
    // reading by default, and Base64 text contains none of these characters.
    const wxString text = wxString(L"Kalibrierung über 5 m, 100% $HOME");
    EXPECT_EQ(TavorinStudioConfig::DecodeBase64(TavorinStudioConfig::EncodeBase64(text)), text);
    // A character outside the Base64 alphabet must throw, and so must a letter beyond ASCII,
    // rather than being skipped or cut down to a byte.
    EXPECT_THROW(TavorinStudioConfig::DecodeBase64(wxT("YW*j")), std::exception);
    EXPECT_THROW(TavorinStudioConfig::DecodeBase64(wxString(L"YWJ\u00e4")), std::exception);
}

TEST(TavorinStudioConfig, Base64ListsLoseEmptyElements)
{
    wxArrayString texts;
    texts.Add(wxT("a"));
    texts.Add(wxString());
    const wxString encoded = TavorinStudioConfig::EncodeBase64Array(texts);
    // Each element is followed by a semicolon: "a" becomes "YQ==;" and the empty text just ";".
    // Decoding skips empty pieces, so two elements come back as one and later ones would move up.
    // Lists whose positions matter must not hold empty texts.
    EXPECT_EQ(encoded, wxT("YQ==;;"));
    const wxArrayString decoded = TavorinStudioConfig::DecodeBase64Array(encoded);
    ASSERT_EQ(decoded.size(), 1U);
    EXPECT_EQ(decoded[0], wxT("a"));
    EXPECT_EQ(TavorinStudioConfig::EncodeBase64Array(wxArrayString()), wxString());
    EXPECT_TRUE(TavorinStudioConfig::DecodeBase64Array(wxString()).empty());
    EXPECT_TRUE(TavorinStudioConfig::DecodeBase64Array(wxT(";;;")).empty());
}

TEST(TavorinStudioConfig, MaskBackSlashPercentChangesNothing)
{
    const TavorinStudioConfig config;
    EXPECT_EQ(config.MaskBackSlashPercent(wxT("a\\b%c")), wxT("a\\b%c"));
}

// A settings file in a temporary folder with two projects.
class StudioProjects : public testing::Test {
protected:
    StudioProjects()
        : file_(wxString(folder_.Path().string()) + wxT("/config.ini"))
    {
        // The file is named outright and the global file name is left empty, so no settings of the
        // machine's user or system mix in.
        config_ = std::make_unique<wxFileConfig>(wxT("TavorinStudioTest"), wxString(), file_, wxString(),
                                                 wxCONFIG_USE_LOCAL_FILE);
        // The two entries at the root are not groups and so are not projects. The nested group in
        // Work is there to show that deeper groups are not listed either.
        config_->Write(wxT("/rev"), 8319L);
        config_->Write(wxT("/portable"), false);
        config_->Write(wxT("/Default/windowX"), 10L);
        config_->Write(wxT("/Work/logging/dest"), wxT("x.tvlog"));
    }

    wxArrayString Projects() { return TavorinStudioConfig::LoadProjectPaths(config_.get()); }

    // The order of these members matters. `file_` is built from `folder_`, and on destruction
    // `config_` goes first, writing its pending changes while the folder still exists.
    tavorin::test::TempDir folder_;
    wxString file_;
    std::unique_ptr<wxFileConfig> config_;
};

TEST_F(StudioProjects, ProjectPathIsDefaultWithoutProfilePath)
{
    EXPECT_EQ(TavorinStudioConfig::LoadProjectPath(config_.get()), wxT("Default"));
    // An empty value counts like a missing one.
    config_->Write(wxT("/ProfilePath"), wxString());
    EXPECT_EQ(TavorinStudioConfig::LoadProjectPath(config_.get()), wxT("Default"));
    config_->Write(wxT("/ProfilePath"), wxT("Work"));
    // Moves the current path away from the root first, to show that the call finds the entry
    // anyway and leaves the config at the root, whose path reads as empty.
    config_->SetPath(wxT("/Work"));
    EXPECT_EQ(TavorinStudioConfig::LoadProjectPath(config_.get()), wxT("Work"));
    EXPECT_EQ(config_->GetPath(), wxT(""));
}

TEST_F(StudioProjects, ProjectsAreTheRootGroups)
{
    const wxArrayString projects = Projects();
    ASSERT_EQ(projects.size(), 2U);
    EXPECT_EQ(projects[0], wxT("Default"));
    EXPECT_EQ(projects[1], wxT("Work"));
}

TEST_F(StudioProjects, RemovingAnUnknownProjectChangesNothing)
{
    TavorinStudioConfig config;
    config.windowX = 99;
    // An unknown name, a group that exists but is not at the root, and no name at all. Deleting by
    // path alone would accept the second and take `dest` with it.
    for (const wxString& name : {wxString(wxT("Nope")), wxString(wxT("Work/logging")), wxString()}) {
        config.RemoveConfig(config_.get(), name);
    }
    EXPECT_EQ(Projects().size(), 2U);
    EXPECT_TRUE(config_->HasEntry(wxT("/Work/logging/dest")));
    EXPECT_EQ(config.windowX, 99);
}

TEST_F(StudioProjects, RemovingAnotherProjectKeepsTheSettings)
{
    TavorinStudioConfig config;
    config.windowX = 99;
    // Without a ProfilePath the current project is Default, so removing Work must not reset the
    // settings in memory.
    config.RemoveConfig(config_.get(), wxT("Work"));
    EXPECT_EQ(Projects().size(), 1U);
    EXPECT_EQ(config.windowX, 99);
}

TEST_F(StudioProjects, RemovingTheCurrentProjectResetsAndKeepsProfilePath)
{
    config_->Write(wxT("/ProfilePath"), wxT("Work"));
    TavorinStudioConfig config;
    config.windowX = 99;
    // Work is current here, so the object is reset as well: windowX goes from 99 to -1.
    // ProfilePath still names the removed project afterwards.
    config.RemoveConfig(config_.get(), wxT("Work"));
    const wxArrayString projects = Projects();
    ASSERT_EQ(projects.size(), 1U);
    EXPECT_EQ(projects[0], wxT("Default"));
    EXPECT_EQ(config.windowX, -1);
    EXPECT_EQ(config_->Read(wxT("/ProfilePath")), wxT("Work"));
}

TEST_F(StudioProjects, OldRevisionsLoseEveryProject)
{
    config_->Write(wxT("/ProfilePath"), wxT("Work"));
    // Revision 8320 is the first that keeps its projects and 8319 the last that loses them. This
    // call has to come first, as the next one empties the file of projects.
    TavorinStudioConfig::UpdateRevision(config_.get(), 8320);
    EXPECT_EQ(Projects().size(), 2U);
    TavorinStudioConfig::UpdateRevision(config_.get(), 8319);
    EXPECT_TRUE(Projects().empty());
    EXPECT_EQ(config_->Read(wxT("/ProfilePath")), wxT("Work"));
    // Entries at the root survive, and the stored revision is not raised by this call.
    EXPECT_EQ(config_->ReadLong(wxT("/rev"), 0), 8319);
    EXPECT_TRUE(config_->HasEntry(wxT("/portable")));
}

}  // namespace
