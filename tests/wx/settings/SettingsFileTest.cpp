/*
 * Checks how a TavorinStudioConfig is written to and read from an INI file through wxFileConfig.
 * The fixture gives a test its own folder, writes INI text by hand or lets the settings object
 * store itself, and then looks at the raw file text, the open config or a second object that loads
 * the result. Closing or flushing the config comes before reading the file text, because
 * wxFileConfig keeps changes in memory until then. Besides plain round trips, the tests cover
 * migration of older keys, rejected values that leave the previous setting in place, and names
 * that clash with config paths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <wx/fileconf.h>

#include "data/Strings.h"
#include "data/TransformSample.h"
#include "data/config/SingleAxisConfig.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "wx/settings/StudioSettingTables.h"
#include "wx/settings/ChangedSettings.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

using studio::test::EverythingChanged;
using tavorin::test::LogCapture;

// A plain substring search. Checks for a whole entry therefore put line breaks around it:
// "\nwindowX=-1\n" cannot match a longer key ending in windowX or a value such as -10.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The part has to lie within a single line, as lines are not joined. An empty list gives false, so
// a missing log message fails the check.
bool AnyLineContains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines) {
        if (Contains(line, part)) {
            return true;
        }
    }
    return false;
}

// A settings file in a fresh folder, written by hand or by the object.
class SettingsFile : public testing::Test {
protected:
    // Builds the same path that Open and FileText use for their streams, so the config object and
    // the raw file access meet on one file.
    wxString PathOf(const std::string& name) const { return wxString((folder_.Path() / name).string()); }

    // Opens the file, first written with the given INI text when there is one.
    std::unique_ptr<wxFileConfig> Open(const std::string& text = std::string(), const std::string& name = "config.ini")
    {
        // Without text an existing file stays as it is, which lets a test reopen what an earlier
        // config stored under the same name. With text the file is truncated and replaced as a
        // whole. The stream is a temporary, closed at the end of the statement, so the text is on
        // disk before wxFileConfig parses the file.
        if (!text.empty()) {
            std::ofstream((folder_.Path() / name).string(), std::ios::binary) << text;
        }
        // With only the local file flag and an absolute path, the settings come from this one file
        // and no system-wide config is merged in.
        return std::make_unique<wxFileConfig>(wxT("TavorinStudioTest"), wxString(), PathOf(name), wxString(),
                                              wxCONFIG_USE_LOCAL_FILE);
    }

    // Reads what is on disk, not what an open config holds in memory. A caller has to let the
    // config go out of scope first or rely on the store having flushed it. Binary mode keeps line
    // endings and bytes unchanged.
    std::string FileText(const std::string& name = "config.ini") const
    {
        std::ifstream file((folder_.Path() / name).string(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The project read from a hand-written file into an object with
    // defaults (or the given object).
    TavorinStudioConfig Loaded(const std::string& text, const wxString& project = wxT("Default"))
    {
        // The object starts with its defaults, so any value that the INI text does not name shows
        // the default after the load.
        TavorinStudioConfig settings;
        // Uses config.ini and replaces its content, so calls within one test do not mix as long as
        // the text is not empty. Loading also updates entries such as rev and ProfilePath, and
        // these reach the file when the config is destroyed here.
        const auto config = Open(text);
        settings.LoadFromConfig(config.get(), project, false);
        return settings;
    }

    // GoogleTest builds a new fixture object for each test, so files never carry over between
    // tests. Within one test, loop passes included, the folder and its files are shared.
    tavorin::test::TempDir folder_;
};

// Stores, loads and stores again, then compares the two files byte for byte. A key that the load
// ignored would come out of the second store with its default and make the files differ, so
// settings without a check of their own are covered too.
TEST_F(SettingsFile, EverySettingSurvivesAStoreAndALoad)
{
    // The blocks below limit the life of each config object: its destructor writes the file, which
    // has to happen before the next step opens it or reads its text.
    TavorinStudioConfig original = EverythingChanged();
    {
        const auto config = Open(std::string(), "first.ini");
        original.StoreToConfig(config.get(), wxT("Trip"));
    }
    TavorinStudioConfig loaded;
    // Bodies and step tracking are written in expert mode or when the project already holds them.
    // second.ini starts empty, so the mode has to be set for them to be stored there.
    loaded.SetUserMode(USER_MODE_EXPERT);
    {
        const auto config = Open(std::string(), "first.ini");
        loaded.LoadFromConfig(config.get(), wxT("Trip"), false);
    }
    {
        const auto config = Open(std::string(), "second.ini");
        loaded.StoreToConfig(config.get(), wxT("Trip"));
    }
    const std::string first = FileText("first.ini");
    EXPECT_EQ(FileText("second.ini"), first);

    EXPECT_EQ(loaded.fwuFile, original.fwuFile);
    EXPECT_EQ(loaded.loggingDescription, original.loggingDescription);
    // The largest 32-bit unsigned value would turn into -1 or be cut off if it passed through a
    // signed type on the way.
    EXPECT_EQ(loaded.legendShowCol, 4294967295U);
    EXPECT_EQ(loaded.windowX, -1);
    EXPECT_EQ(loaded.convertSources, original.convertSources);
    EXPECT_EQ(loaded.portStates[wxT("/dev/ttyUSB0")], PORT_OPEN);
    EXPECT_EQ(loaded.portStates[wxT("COM3")], PORT_NOT_CONNECTED);
    EXPECT_EQ(loaded.connectionSettings[wxT("/dev/ttyUSB0")].sourceID, 9U);
    ASSERT_EQ(loaded.plotLayouts.size(), 1U);
    EXPECT_EQ(loaded.plotLayouts[0].cells[4].ToString(), L"ADC_1_0__");
    EXPECT_EQ(loaded.nodeInfo.at(17).colour, wxColour(10, 200, 30));
    EXPECT_EQ(loaded.nodeInfo.at(17).customChannels.at(7), original.nodeInfo.at(17).customChannels.at(7));
    EXPECT_EQ(loaded.bodies.at(4).ToString(), original.bodies.at(4).ToString());
    // Texts with "%", "$" and umlauts reach the file as written or in Base64.
    EXPECT_TRUE(Contains(first, "fwuFile=fwuFile % $HOME ü")) << first;
    EXPECT_FALSE(Contains(first, "100% $PATH"));
}

// Fixes the text format itself, which a round trip cannot do: a renamed key or another encoding
// used by both store and load would still survive a round trip.
TEST_F(SettingsFile, DefaultsAreWrittenInTheirOrderAndEncodings)
{
    TavorinStudioConfig settings;
    settings.loggingDescription = wxT("Kalibrierung über 5 m");
    {
        const auto config = Open();
        settings.StoreToConfig(config.get(), wxString());
    }
    const std::string text = FileText();
    // The entries are matched as one piece of text, so their order counts as well as their values.
    // The project name is empty here, and the store falls back to Default.
    EXPECT_TRUE(Contains(text, "ProfilePath=Default\nrev=30801\nportable=0\n")) << text;
    EXPECT_TRUE(Contains(text, "[Default]\nantiAliasing=0\nautoScaleY=1\nautoOpenExportWindow=0\nautoStoreSettings=1\n"))
        << text;
    EXPECT_TRUE(Contains(text, "\nlegendShowCol=4294967295\n"));
    EXPECT_TRUE(Contains(text, "\nwindowX=-1\n"));
    EXPECT_TRUE(Contains(text, "\nmapImgBoundsX2=1\n"));
    EXPECT_TRUE(Contains(text, "\ndescription=S2FsaWJyaWVydW5nIMO8YmVyIDUgbQ==\n"));
    // Each list element is encoded on its own and followed by a semicolon, so a list with one
    // element still ends in one.
    EXPECT_TRUE(Contains(text, "[Default/convert]\nsources=bG9nZmlsZS50dmxvZw==;\nexists=2\n")) << text;
    // Novice mode and a project without them: no bodies and no step tracking.
    EXPECT_FALSE(Contains(text, "pdrSettings"));
    EXPECT_FALSE(Contains(text, "pdrEnabled"));

    // Feeds the written text back in, which shows that the encoded description decodes to the
    // umlaut text set above.
    const TavorinStudioConfig loaded = Loaded(text);
    EXPECT_EQ(loaded.loggingDescription, wxT("Kalibrierung über 5 m"));
}

// A file may hold -1 for an unsigned setting. It has to wrap to 4294967295, while signed settings
// such as windowX keep their negative value.
TEST_F(SettingsFile, UnsignedNumbersReadMinusOneAsAllBitsSet)
{
    const TavorinStudioConfig loaded = Loaded("[Default]\nlegendShowCol=-1\nmapUpdateInterval=12\nwindowX=-7\n");
    EXPECT_EQ(loaded.legendShowCol, 4294967295U);
    EXPECT_EQ(loaded.mapUpdateInterval, 12U);
    EXPECT_EQ(loaded.windowX, -7);
}

// With the last argument true, the load stops after the portable flag. windowX keeps its default
// -1 although the file says 5, and no ProfilePath is added. Even rev=100, low enough to have the
// projects dropped in a full load, stays unchanged along with the Default group.
TEST_F(SettingsFile, PortableOnlyReadsTheFlagAndWritesNothing)
{
    TavorinStudioConfig settings;
    const auto config = Open("portable=1\nrev=100\n[Default]\nwindowX=5\n");
    settings.LoadFromConfig(config.get(), wxString(), true);
    EXPECT_TRUE(settings.portable);
    EXPECT_EQ(settings.windowX, -1);
    EXPECT_EQ(config->ReadLong(wxT("/rev"), 0), 100);
    EXPECT_FALSE(config->HasEntry(wxT("/ProfilePath")));
    EXPECT_TRUE(config->HasGroup(wxT("/Default")));
}

// The limit lies at 8320: with rev=8319 the stored projects are deleted and the object keeps its
// 77, with rev=8320 they stay and windowX becomes 5. A revision above the current one, 40000,
// keeps them too. In each case the load writes rev 30801 and the project name back.
TEST_F(SettingsFile, RevisionDecidesWhetherProjectsAreKept)
{
    struct Case {
        const char* rev;
        bool kept;
    };
    for (const Case& c : {Case{"", true}, Case{"rev=8319\n", false}, Case{"rev=8320\n", true},
                          Case{"rev=40000\n", true}}) {
        TavorinStudioConfig settings;
        // Differs from both the default -1 and the stored 5, so the check can tell a skipped load
        // from one that reset the value.
        settings.windowX = 77;
        const auto config = Open(std::string(c.rev) + "[Default]\nwindowX=5\n[Other]\nwindowY=3\n");
        settings.LoadFromConfig(config.get(), wxString(), false);
        EXPECT_EQ(settings.windowX, c.kept ? 5 : 77) << c.rev;
        EXPECT_EQ(config->HasGroup(wxT("/Other")), c.kept) << c.rev;
        EXPECT_EQ(config->ReadLong(wxT("/rev"), 0), 30801) << c.rev;
        EXPECT_EQ(config->Read(wxT("/ProfilePath"), wxString()), wxT("Default")) << c.rev;
    }
}

// Loading an unknown project makes it the current one in ProfilePath but must not create its
// group, or it would turn up in the project list. The values of Default are not borrowed: windowX
// stays -1 rather than 5.
TEST_F(SettingsFile, LoadingANeverStoredProjectMakesNoGroup)
{
    TavorinStudioConfig settings;
    const auto config = Open("[Default]\nwindowX=5\n");
    settings.LoadFromConfig(config.get(), wxT("Neu"), false);
    const wxArrayString projects = TavorinStudioConfig::LoadProjectPaths(config.get());
    ASSERT_EQ(projects.size(), 1U);
    EXPECT_EQ(projects[0], wxT("Default"));
    EXPECT_EQ(config->Read(wxT("/ProfilePath"), wxString()), wxT("Neu"));
    EXPECT_EQ(settings.windowX, -1);
}

// The store switches ProfilePath to the new name and leaves the group of the former project in
// place, so it acts like a save under another name.
TEST_F(SettingsFile, StoringToANewNameMakesItTheCurrentProject)
{
    TavorinStudioConfig settings;
    const auto config = Open("ProfilePath=Default\n[Default]\nwindowX=5\n");
    settings.StoreToConfig(config.get(), wxT("Neu"));
    EXPECT_EQ(TavorinStudioConfig::LoadProjectPath(config.get()), wxT("Neu"));
    EXPECT_TRUE(config->HasEntry(wxT("/Neu/windowX")));
    EXPECT_TRUE(config->HasEntry(wxT("/Default/windowX")));
}

// Each case loads a few older lines into a default object. Which key wins when both forms are
// present differs by setting, so the pairs of cases matter: plotUpdateMaxFetch=700 beats its older
// key, while zoomX=30 beats zoomXms=5000 and gives 30 * 1000 = 30000. A replay interval of 2000
// becomes 1000000 / 2000 = 500 samples per second, and an interval of 0 gives 0 without a
// division, even next to samplesPerSec=40.
TEST_F(SettingsFile, OlderKeysAreMigrated)
{
    struct Case {
        const char* lines;
        std::function<void(const TavorinStudioConfig&)> check;
    };
    const std::vector<Case> cases = {
        {"plotBackgroundWhite=0\nplotAppearance=0\n", [](const auto& s) { EXPECT_EQ(s.plotAppearance, 2U); }},
        {"plotBackgroundWhite=1\nplotAppearance=0\n", [](const auto& s) { EXPECT_EQ(s.plotAppearance, 1U); }},
        {"zoomX=30\nzoomXms=5000\n", [](const auto& s) { EXPECT_EQ(s.zoomXms, 30000U); }},
        {"plotUpdateMaxSamples=500\n", [](const auto& s) { EXPECT_EQ(s.plotUpdateMaxFetch, 500U); }},
        {"plotUpdateMaxSamples=500\nplotUpdateMaxFetch=700\n",
         [](const auto& s) { EXPECT_EQ(s.plotUpdateMaxFetch, 700U); }},
        {"[Default/replay]\ninterval=2000\n", [](const auto& s) { EXPECT_EQ(s.replaySamplesPerSec, 500U); }},
        {"[Default/replay]\ninterval=0\nsamplesPerSec=40\n",
         [](const auto& s) { EXPECT_EQ(s.replaySamplesPerSec, 0U); }},
        {"windowX=1\n",
         [](const auto& s) {
             // A failed ASSERT leaves only this lambda, which guards the element access below it.
             // The loop then goes on with the next case.
             ASSERT_EQ(s.convertSources.size(), 1U);
             EXPECT_EQ(s.convertSources[0], wxT("logfile.tvlog"));
             ASSERT_EQ(s.fillLossSources.size(), 1U);
             EXPECT_EQ(s.fillLossSources[0], wxString());
         }},
        {"[Default/convert]\nsource=a.tvlog\n",
         [](const auto& s) {
             ASSERT_EQ(s.convertSources.size(), 1U);
             EXPECT_EQ(s.convertSources[0], wxT("a.tvlog"));
         }},
        {"useCompassForOrientaion=1\n", [](const auto& s) { EXPECT_TRUE(s.orientationSettings.useCompass); }},
        {"useCompassForOrientaion=1\nuseCompassForOrientation=0\norientationAlgorithm=2\n",
         [](const auto& s) {
             // The correctly spelled key wins over the misspelled one even when it holds 0, so its
             // presence decides and not its value.
             EXPECT_FALSE(s.orientationSettings.useCompass);
             EXPECT_EQ(s.orientationSettings.algorithm, 2U);
         }},
        {"[Default/mapSettings]\nmapEnablePDR=1\n", [](const auto& s) { EXPECT_TRUE(s.pdrEnabled); }},
        {"pdrEnabled=0\n[Default/mapSettings]\nmapEnablePDR=1\n", [](const auto& s) { EXPECT_FALSE(s.pdrEnabled); }},
        {"autoUpdateLastCheck=5\nautoUpdateLastCheck_2=1700000000\n",
         [](const auto& s) { EXPECT_EQ(s.autoUpdateLastCheck_2, 1700000000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        std::string lines = c.lines;
        // Bare keys belong to the project and need its group header in front. Cases that begin
        // with a bracket bring their own header, and a second group may follow inside the lines.
        if (lines.front() != '[') {
            lines = "[Default]\n" + lines;
        }
        c.check(Loaded(lines));
    }
}

// The load turns the older keys into current values and the store writes only those. If the older
// keys stayed in the file, the next load would migrate again: a leftover zoomX=3 would override a
// zoomXms changed since.
TEST_F(SettingsFile, OlderKeysAreGoneAfterTheNextStore)
{
    TavorinStudioConfig settings;
    const auto config = Open("[Default]\nplotBackgroundWhite=0\nplotAppearance=0\nzoomX=3\n[Default/replay]\n"
                             "interval=100\n");
    settings.LoadFromConfig(config.get(), wxString(), false);
    settings.StoreToConfig(config.get(), wxString());
    // The config is still open here, so the check also relies on StoreToConfig flushing its
    // changes to disk.
    const std::string text = FileText();
    EXPECT_TRUE(Contains(text, "\nplotAppearance=2\n"));
    EXPECT_FALSE(Contains(text, "plotBackgroundWhite"));
    EXPECT_FALSE(Contains(text, "zoomX="));
    EXPECT_FALSE(Contains(text, "interval=100"));
}

// A list holding one empty name must not collapse into an empty list. The semicolon after each
// element keeps them apart: one empty element is written as a lone semicolon and read back as one
// element.
TEST_F(SettingsFile, EmptyLossFillingNameSurvivesAsOneElement)
{
    TavorinStudioConfig settings = Loaded("[Default]\nwindowX=1\n");
    {
        const auto config = Open(std::string(), "again.ini");
        settings.StoreToConfig(config.get(), wxString());
    }
    EXPECT_TRUE(Contains(FileText("again.ini"), "[Default/fillLoss]\nconvert=0\nsources=;\n"));
    TavorinStudioConfig again;
    const auto config = Open(std::string(), "again.ini");
    again.LoadFromConfig(config.get(), wxString(), false);
    ASSERT_EQ(again.fillLossSources.size(), 1U);
    EXPECT_EQ(again.fillLossSources[0], wxString());
}

// Covers both ways to get these entries written: expert mode, or a project that already contains
// them. The third case stays in default mode and still expects them, so a user who leaves expert
// mode does not lose stored data on the next save.
TEST_F(SettingsFile, BodiesAndStepTrackingFollowUserModeOrTheStoredProject)
{
    struct Case {
        UserMode mode;
        const char* stored;
        bool written;
    };
    for (const Case& c : {Case{USER_MODE_DEFAULT, "[Default]\nwindowX=1\n", false},
                          Case{USER_MODE_EXPERT, "[Default]\nwindowX=1\n", true},
                          Case{USER_MODE_DEFAULT, "[Default]\npdrSettings=x\n[Default/body]\n1=x\n", true}}) {
        TavorinStudioConfig settings;
        settings.SetUserMode(c.mode);
        // Gives the object a body in every case, so a missing body group comes from the rule under
        // test and not from an empty map.
        settings.bodies[1] = BodySettings(L"Arm", 1, 2, 3, 4, 0);
        // Replaces the whole file on each pass. Otherwise groups written by the expert case would
        // remain and count as already stored.
        const auto config = Open(c.stored);
        settings.StoreToConfig(config.get(), wxString());
        EXPECT_EQ(config->HasGroup(wxT("/Default/body")), c.written) << c.stored;
        EXPECT_EQ(config->HasEntry(wxT("/Default/pdrEnabled")), c.written) << c.stored;
        EXPECT_EQ(config->HasEntry(wxT("/Default/pdrSettings")), c.written) << c.stored;
    }
}

// wxConfig treats a slash as a group separator, so /dev/ttyUSB0 ends up as the group ttyUSB0
// inside dev. The load has to walk nested groups of differing depth and rebuild the name with its
// leading slash, while COM3 comes back without one.
TEST_F(SettingsFile, PortsWithSlashesMakeGroupLevelsAndAreFoundAgain)
{
    TavorinStudioConfig settings;
    for (const wchar_t* port : {L"/dev/ttyUSB0", L"COM3", L"/dev/serial/by-id/usb-X"}) {
        settings.connectionSettings[port] = tavorin::ConnectionSettings(port, tavorin::CONNECTION_SERIAL);
        settings.portStates[port] = PORT_OPEN;
    }
    const auto config = Open();
    settings.StoreToConfig(config.get(), wxString());
    EXPECT_TRUE(config->HasEntry(wxT("/Default/connection/dev/ttyUSB0/settings")));
    EXPECT_TRUE(config->HasEntry(wxT("/Default/connection/dev/ttyUSB0/opened")));
    EXPECT_TRUE(config->HasEntry(wxT("/Default/connection/COM3/opened")));

    TavorinStudioConfig loaded;
    loaded.LoadFromConfig(config.get(), wxString(), false);
    // Checked before the lookups below, because the index operator adds an entry for a name it
    // does not find and would change the count.
    ASSERT_EQ(loaded.connectionSettings.size(), 3U);
    for (const auto& [port, connection] : settings.connectionSettings) {
        EXPECT_EQ(loaded.connectionSettings[port].ToString(), connection.ToString()) << port;
        EXPECT_EQ(loaded.portStates[port], PORT_OPEN) << port;
    }
}

// wxConfig resolves ".." in a path. From /Default/connection the name ../../Evil would lead to
// /Evil, a top-level group that would then be listed as a project. Such ports and layouts are left
// out of the store, while the valid COM3 next to them is still written.
TEST_F(SettingsFile, NamesThatWouldLeaveTheirGroupAreNotStored)
{
    TavorinStudioConfig settings;
    settings.connectionSettings[wxT("../../Evil")] = tavorin::ConnectionSettings(L"x", tavorin::CONNECTION_SERIAL);
    settings.connectionSettings[wxT("COM3")] = tavorin::ConnectionSettings(L"COM3", tavorin::CONNECTION_SERIAL);
    settings.plotLayouts.emplace_back(L"../../Evil2");
    const auto config = Open();
    LogCapture log(-1);
    settings.StoreToConfig(config.get(), wxString());
    const wxArrayString projects = TavorinStudioConfig::LoadProjectPaths(config.get());
    ASSERT_EQ(projects.size(), 1U);
    EXPECT_EQ(projects[0], wxT("Default"));
    EXPECT_TRUE(config->HasEntry(wxT("/Default/connection/COM3/settings")));
    EXPECT_TRUE(AnyLineContains(log.Texts(), "Port ../../Evil not stored"));
}

// Only PORT_OPEN survives a store and a load. A port closed by the user, like the cast value 3,
// comes back as PORT_NOT_CONNECTED, so a caller cannot learn from a loaded file that the user
// closed it.
TEST_F(SettingsFile, OnlyAnOpenPortLoadsAsOpen)
{
    for (const PortState state : {PORT_NOT_CONNECTED, PORT_CLOSED_BY_USER, PORT_OPEN, static_cast<PortState>(3)}) {
        TavorinStudioConfig settings;
        settings.connectionSettings[wxT("COM3")] = tavorin::ConnectionSettings(L"COM3", tavorin::CONNECTION_SERIAL);
        settings.portStates[wxT("COM3")] = state;
        // Reopens the file of the previous pass, as no text is given. The store therefore also has
        // to overwrite the earlier state of COM3.
        const auto config = Open();
        settings.StoreToConfig(config.get(), wxString());
        TavorinStudioConfig loaded;
        loaded.LoadFromConfig(config.get(), wxString(), false);
        EXPECT_EQ(loaded.portStates[wxT("COM3")], state == PORT_OPEN ? PORT_OPEN : PORT_NOT_CONNECTED) << state;
    }
}

// The settings text and the opened flag are handled separately. The text with sourceID=x is
// refused and the object keeps its 4, yet opened=1 is still applied.
TEST_F(SettingsFile, ARejectedPortSettingIsLoggedAsAWarningAndKept)
{
    const std::string ini = "[Default/connection/dev/ttyUSB0]\nsettings=ConnectionSettings --sourceID=x\nopened=1\n";
    TavorinStudioConfig settings;
    settings.connectionSettings[wxT("/dev/ttyUSB0")].sourceID = 4;
    const auto config = Open(ini);
    LogCapture log(-1);
    settings.LoadFromConfig(config.get(), wxString(), false);
    const std::vector<std::string> lines = log.Texts();
    EXPECT_TRUE(AnyLineContains(lines, "Problem using ConnectionSettings for /dev/ttyUSB0 from registry: "));
    EXPECT_EQ(settings.connectionSettings[wxT("/dev/ttyUSB0")].sourceID, 4U);
    EXPECT_EQ(settings.portStates[wxT("/dev/ttyUSB0")], PORT_OPEN);
}

// The label decides whether a channel gets a group; bounds are added only where they are set, each
// with its lock flag. Xmax=7 is followed by XmaxLocked=0 although no lock was set. On loading,
// missing bounds are filled with -2 to 2 for y and 0 to 10 for x, all unlocked.
TEST_F(SettingsFile, ChannelGroupsHoldLabelsAndBounds)
{
    TavorinStudioConfig settings;
    const GraphSpec bare(std::wstring(L"ADC_0_0__"));
    const GraphSpec bounded(std::wstring(L"ADC_1_0__"));
    settings.SetLabel(bare, wxT("Bare"));
    settings.SetLabel(bounded, wxT("Bounded"));
    settings.yMin[bounded] = -1.5;
    settings.yMinLocked[bounded] = true;
    settings.xMax[bounded] = 7.0;
    // Bounds without a label make no group.
    settings.yMin[GraphSpec(std::wstring(L"ADC_2_0__"))] = 1.0;
    const auto config = Open();
    settings.StoreToConfig(config.get(), wxString());
    const std::string text = FileText();
    // The bracket after the label line is the start of the next group, which proves that no bounds
    // were written for this channel.
    EXPECT_TRUE(Contains(text, "[Default/GraphType/ADC_0_0__]\nlabel=Bare\n[")) << text;
    EXPECT_TRUE(Contains(text, "[Default/GraphType/ADC_1_0__]\nlabel=Bounded\nYmin=-1.5\nYminLocked=1\nXmax=7\n"
                               "XmaxLocked=0\n"))
        << text;
    EXPECT_FALSE(Contains(text, "ADC_2_0__"));

    TavorinStudioConfig loaded;
    loaded.LoadFromConfig(config.get(), wxString(), false);
    EXPECT_EQ(loaded.labels[bare], wxT("Bare"));
    EXPECT_DOUBLE_EQ(loaded.yMin.at(bare), -2.0);
    EXPECT_DOUBLE_EQ(loaded.yMax.at(bare), 2.0);
    EXPECT_DOUBLE_EQ(loaded.xMin.at(bare), 0.0);
    EXPECT_DOUBLE_EQ(loaded.xMax.at(bare), 10.0);
    EXPECT_FALSE(loaded.yMinLocked.at(bare) || loaded.yMaxLocked.at(bare) || loaded.xMinLocked.at(bare) ||
                 loaded.xMaxLocked.at(bare));
    EXPECT_DOUBLE_EQ(loaded.yMin.at(bounded), -1.5);
    EXPECT_TRUE(loaded.yMinLocked.at(bounded));
    EXPECT_DOUBLE_EQ(loaded.xMax.at(bounded), 7.0);
}

// A plot cell can be stored under a flat index or under row_column. 1_1 is cell 1 * 4 + 1 = 5, so
// both groups describe the same cell. The forms are merged key by key: the channel comes from 1_1,
// and graphHidden, which only the flat group has, still applies.
TEST_F(SettingsFile, TheNewerCellFormWins)
{
    const TavorinStudioConfig loaded = Loaded("[Default/Plot/5]\ngraphTypeStr=ADC_0_0__\ngraphHidden=1\n"
                                              "[Default/Plot/1_1]\ngraphTypeStr=Pressure_0_0__\n");
    EXPECT_EQ(loaded.graphTypes[5].ToString(), L"Pressure_0_0__");
    EXPECT_TRUE(loaded.graphHidden[5]);
    EXPECT_EQ(loaded.graphTypes[0].ToString(), L"Acceleration_0_0__");
}

// Both RSSI groups are folded into the one status channel: Ymin=-90 comes from the first, Ymax=5
// from the second. Their labels Mine and Other are replaced by a fixed one. The load itself
// deletes the groups from the config, without waiting for a store.
TEST_F(SettingsFile, SignalStrengthGroupsBecomeTheStatusChannel)
{
    TavorinStudioConfig settings;
    const auto config = Open("[Default/GraphType/RSSI_0_0__]\nlabel=Mine\nYmin=-90\n"
                             "[Default/GraphType/RSSI_0_0__FFT]\nlabel=Other\nYmax=5\n");
    settings.LoadFromConfig(config.get(), wxString(), false);
    const GraphSpec status(std::wstring(L"Status_3_0__"));
    EXPECT_EQ(settings.labels[status], wxT("RSSI (dBm)"));
    EXPECT_DOUBLE_EQ(settings.yMin.at(status), -90.0);
    EXPECT_DOUBLE_EQ(settings.yMax.at(status), 5.0);
    EXPECT_FALSE(config->HasGroup(wxT("/Default/GraphType/RSSI_0_0__")));
    EXPECT_FALSE(config->HasGroup(wxT("/Default/GraphType/RSSI_0_0__FFT")));
}

// Older factors sit under vyraConversion, current ones under vyraConversions. The division must
// happen only once, so the store writes the result under the current name and the older group has
// to be gone; otherwise a later load could divide again.
TEST_F(SettingsFile, OlderConversionFactorsAreDividedByTheRangeFactor)
{
    TavorinStudioConfig settings;
    const auto config = Open("[Default/nodeInfo/7/vyraConversion]\n2=10\n");
    settings.LoadFromConfig(config.get(), wxString(), false);
    const double expected = 10.0 / tavorin::SingleAxisConfig(2, 1, 0).GetRangeFactor();
    EXPECT_DOUBLE_EQ(settings.nodeInfo.at(7).conversions.at(2), expected);
    EXPECT_EQ(settings.nodeInfo.at(7).nodeID, 7U);
    settings.StoreToConfig(config.get(), wxString());
    double stored = 0.0;
    EXPECT_TRUE(config->Read(wxT("/Default/nodeInfo/7/vyraConversions/2"), &stored));
    // The tolerance is relative to the expected value, as the range factor sets its magnitude.
    EXPECT_NEAR(stored, expected, std::abs(expected) * 1e-5);
    EXPECT_FALSE(config->HasGroup(wxT("/Default/nodeInfo/7/vyraConversion")));
}

// The values are compared with EXPECT_EQ, not EXPECT_DOUBLE_EQ, which would accept neighbouring
// doubles. 1.0 / 3.0 needs 17 significant digits to come back exactly, and -1.0e-300 would become
// zero in a format with fixed decimals.
TEST_F(SettingsFile, DoublesReadBackBitForBitAndOlderTextsStillRead)
{
    TavorinStudioConfig settings;
    const GraphSpec adc(std::wstring(L"ADC_1_0__"));
    // A channel's bounds are stored in its group, which a shown label opens.
    settings.GetLabel(adc);
    settings.nodeInfo[7].conversions[2] = 0.1234567890123;
    settings.nodeInfo[7].conversions[3] = -1.0e-300;
    settings.yMax[adc] = 1.0 / 3.0;
    settings.yMin[adc] = 0.0;
    settings.xMin[adc] = 0.0;
    settings.xMax[adc] = 0.0;
    settings.mapPDRstartCoordX = 48.137154123456789;
    {
        const auto config = Open();
        settings.StoreToConfig(config.get(), wxString());
    }
    const TavorinStudioConfig loaded = Loaded(FileText());
    EXPECT_EQ(loaded.nodeInfo.at(7).conversions.at(2), 0.1234567890123);
    EXPECT_EQ(loaded.nodeInfo.at(7).conversions.at(3), -1.0e-300);
    EXPECT_EQ(loaded.yMax.at(adc), 1.0 / 3.0);
    EXPECT_EQ(loaded.mapPDRstartCoordX, 48.137154123456789);

    // As the toolkit and the shown texts wrote them before.
    const TavorinStudioConfig older =
        Loaded("[Default/mapSettings]\nmapPDRstartCoordX=48.13715412\n"
               "[Default/nodeInfo/7/vyraConversions]\n2=0.123457\n");
    // Shorter texts must parse to the double nearest to their decimal form, the same one the
    // compiler picks for the literal.
    EXPECT_EQ(older.nodeInfo.at(7).conversions.at(2), 0.123457);
    EXPECT_EQ(older.mapPDRstartCoordX, 48.13715412);
}

// Two separate older groups are merged into one record per node number. Node 12 gets a colour and
// a description, 13 only a description and so an invalid colour. The entries for 0 and x make no
// record, which leaves two.
TEST_F(SettingsFile, OlderNodeGroupsGiveColourAndDescription)
{
    const TavorinStudioConfig loaded = Loaded("[Default/NodeColor]\n12=rgb(1, 2, 3)\n0=rgb(4, 5, 6)\nx=red\n"
                                              "[Default/NodeDescription]\n12=Links\n13=Rechts\n");
    ASSERT_EQ(loaded.nodeInfo.size(), 2U);
    EXPECT_EQ(loaded.nodeInfo.at(12).nodeID, 12U);
    EXPECT_EQ(loaded.nodeInfo.at(12).colour, wxColour(1, 2, 3));
    EXPECT_EQ(loaded.nodeInfo.at(12).description, L"Links");
    EXPECT_FALSE(loaded.nodeInfo.at(13).colour.IsOk());
    EXPECT_EQ(loaded.nodeInfo.at(13).description, L"Rechts");
}

// Key 0 is skipped by the store even when its record holds data, in line with the load of older
// groups, which ignores node 0.
TEST_F(SettingsFile, NodeRecordOfKeyZeroIsNeverWritten)
{
    TavorinStudioConfig settings;
    settings.nodeInfo[0].description = L"none";
    settings.nodeInfo[3].description = L"three";
    const auto config = Open();
    settings.StoreToConfig(config.get(), wxString());
    EXPECT_FALSE(config->HasGroup(wxT("/Default/nodeInfo/0")));
    EXPECT_TRUE(config->HasEntry(wxT("/Default/nodeInfo/3/description")));
    // The fallback x tells an absent entry from an empty one: a node without a valid colour is
    // stored with an empty colour text.
    EXPECT_EQ(config->Read(wxT("/Default/nodeInfo/3/colour"), wxT("x")), wxString());
}

// A valid custom channel has to arrive in two places, the node record and the lookup in
// TransformSample. The text with nValues=three is refused, logged and must reach neither of them.
TEST_F(SettingsFile, CustomChannelsAreRegisteredOrRejected)
{
    const std::uint64_t key = 0x7A000042;
    tavorin::Channel custom(16, 2);
    custom.sensorID = 3;
    // The node's group is named by the decimal form of its key, here 2046820418 for 0x7A000042.
    const std::string ini = "[Default/nodeInfo/" + std::to_string(key) + "/customChannel]\n5=" +
                            tavorin::utils::wstr2str(custom.ToString()) + "\n6=Channel --nValues=three\n";
    TavorinStudioConfig settings;
    const auto config = Open(ini);
    LogCapture log(1);
    settings.LoadFromConfig(config.get(), wxString(), false);
    const NodeInfo& node = settings.nodeInfo.at(key);
    ASSERT_EQ(node.customChannels.size(), 1U);
    EXPECT_EQ(node.customChannels.at(5), custom);
    // The lookup gets only the key and no settings object, so the load itself must have registered
    // the channel outside of the settings.
    const auto registered = tavorin::TransformSample::CustomChannelGet(key);
    ASSERT_EQ(registered.count(5), 1U);
    EXPECT_EQ(registered.at(5), custom);
    EXPECT_EQ(registered.count(6), 0U);
    EXPECT_TRUE(AnyLineContains(log.Texts(), "Problem using tavorin::Channel: "));
}

// A group name has to be a number that fits the node key. abc is no number and the long row of
// nines exceeds 64 bits; both are skipped rather than cut down to some other node, and node 8
// still loads.
TEST_F(SettingsFile, NodeGroupsWithoutANumberAreSkipped)
{
    const TavorinStudioConfig loaded = Loaded("[Default/nodeInfo/abc]\ndescription=x\n"
                                              "[Default/nodeInfo/99999999999999999999999]\ndescription=y\n"
                                              "[Default/nodeInfo/8]\ndescription=z\n");
    ASSERT_EQ(loaded.nodeInfo.size(), 1U);
    EXPECT_EQ(loaded.nodeInfo.at(8).description, L"z");
}

// When a project has no export records, the CSV columns depend on the project name: Rask test gets
// the analog preset, Default the IMU preset. The MAT and V3D columns get the full set in both
// cases.
TEST_F(SettingsFile, AbsentExportRecordsGetTheirColumnPresets)
{
    struct Case {
        const char* project;
        void (tavorin::LogColumns::*preset)();
    };
    for (const Case& c : {Case{"Rask test", &tavorin::LogColumns::SetAnalogDefaults},
                          Case{"Default", &tavorin::LogColumns::SetIMUDefaults}}) {
        const TavorinStudioConfig loaded = Loaded(std::string("[") + c.project + "]\nwindowX=1\n", c.project);
        tavorin::LogColumns expected;
        (expected.*c.preset)();
        EXPECT_EQ(loaded.csvSettings.columns.ToString(), expected.ToString()) << c.project;
        tavorin::LogColumns all;
        all.SetAllDefaults();
        EXPECT_EQ(loaded.matSettings.columns.ToString(), all.ToString());
        EXPECT_EQ(loaded.v3dSettings.columns.ToString(), all.ToString());
    }
}

// The refused bvhSettings leaves the angle at 3.0, and matSettings in the same file is still
// applied, so one bad record does not end the load. The same load runs again with a capture level
// of -2, at which no message may appear.
TEST_F(SettingsFile, ARejectedRecordKeepsItsValueAndLoadingGoesOn)
{
    const std::string ini = "[Default]\nbvhSettings=LogWriterBVHSettings --rotationAngle=abc\n"
                            "matSettings=LogWriterMATSettings --structName=probe\n";
    {
        TavorinStudioConfig settings;
        settings.bvhSettings.rotationAngle = 3.0;
        const auto config = Open(ini);
        LogCapture log(1);
        settings.LoadFromConfig(config.get(), wxString(), false);
        EXPECT_DOUBLE_EQ(settings.bvhSettings.rotationAngle, 3.0);
        EXPECT_EQ(settings.matSettings.structName, L"probe");
        // Counts the messages instead of looking for one, so a record that is tried or reported
        // twice also fails.
        std::size_t problems = 0;
        for (const std::string& line : log.Texts()) {
            problems += Contains(line, "Problem using bvhSettings: ") ? 1 : 0;
        }
        EXPECT_EQ(problems, 1U);
    }
    TavorinStudioConfig settings;
    const auto config = Open(ini);
    LogCapture quiet(-2);
    settings.LoadFromConfig(config.get(), wxString(), false);
    EXPECT_TRUE(quiet.Texts().empty());
}

// Segments are taken one by one: number 1 is added from the file, while the unreadable text for
// number 2 leaves the body already in the object untouched.
TEST_F(SettingsFile, ARejectedBodySegmentKeepsItsValue)
{
    const std::string valid = tavorin::utils::wstr2str(BodySettings(L"Arm", 2, 30, 5, 5, 1).ToString());
    TavorinStudioConfig settings;
    settings.bodies[2] = BodySettings(L"Bein", 4, 40, 6, 6, 0);
    const auto config = Open("[Default/body]\n1=" + valid + "\n2=BodySettings --length=lang\n");
    LogCapture log(1);
    settings.LoadFromConfig(config.get(), wxString(), false);
    EXPECT_EQ(tavorin::utils::wstr2str(settings.bodies.at(1).ToString()), valid);
    EXPECT_EQ(settings.bodies.at(2).name, L"Bein");
    EXPECT_TRUE(AnyLineContains(log.Texts(), "Problem using BodySettings for 2 from registry: "));
}

// Loaded layouts go behind those already in the object, so 1 + 3 gives 4. A size that is zero or
// far too large, such as 100000 * 100000 = 10000000000 cells, keeps the named layout but gives it
// no cells, which avoids a huge allocation. In Voll, the group 0_1 fills cell 1, and cell 0
// without a group becomes Disabled_0_0__.
TEST_F(SettingsFile, LayoutsAreAppendedWithOrWithoutCells)
{
    TavorinStudioConfig settings;
    settings.plotLayouts.emplace_back(L"Schon da");
    const auto config = Open("[Default/plotLayouts/Leer]\nrows=0\ncolumns=3\n"
                             "[Default/plotLayouts/Voll]\nrows=1\ncolumns=2\n"
                             "[Default/plotLayouts/Voll/0_1]\ngraphTypeStr=ADC_0_0__\n"
                             "[Default/plotLayouts/Riesig]\nrows=100000\ncolumns=100000\n");
    settings.LoadFromConfig(config.get(), wxString(), false);
    // The file enumerates its groups by name.
    ASSERT_EQ(settings.plotLayouts.size(), 4U);
    EXPECT_EQ(settings.plotLayouts[0].name, L"Schon da");
    EXPECT_EQ(settings.plotLayouts[1].name, L"Leer");
    EXPECT_TRUE(settings.plotLayouts[1].cells.empty());
    EXPECT_EQ(settings.plotLayouts[2].name, L"Riesig");
    EXPECT_TRUE(settings.plotLayouts[2].cells.empty());
    EXPECT_EQ(settings.plotLayouts[3].name, L"Voll");
    // The size has to be confirmed before the cells are indexed, since an index beyond the end is
    // undefined behaviour.
    ASSERT_EQ(settings.plotLayouts[3].cells.size(), 2U);
    EXPECT_EQ(settings.plotLayouts[3].cells[0].ToString(), L"Disabled_0_0__");
    EXPECT_EQ(settings.plotLayouts[3].cells[1].ToString(), L"ADC_0_0__");
}

// The character @ is not part of the Base64 alphabet, so neither text can be decoded. The
// description keeps the value it had, and for the sources the load falls back to the older plain
// source key, just as if sources were not in the file.
TEST_F(SettingsFile, UnreadableBase64IsTakenAsAbsent)
{
    TavorinStudioConfig settings;
    settings.loggingDescription = wxT("kept");
    const auto config = Open("[Default/logging]\ndescription=@@@\n[Default/convert]\nsource=a.tvlog\nsources=@@@\n");
    LogCapture log(1);
    settings.LoadFromConfig(config.get(), wxString(), false);
    EXPECT_EQ(settings.loggingDescription, wxT("kept"));
    ASSERT_EQ(settings.convertSources.size(), 1U);
    EXPECT_EQ(settings.convertSources[0], wxT("a.tvlog"));
    EXPECT_TRUE(AnyLineContains(log.Texts(), "Problem using logging/description: "));
}

}  // namespace
