// The map window and its page through the recording web view: the page
// address, the web view made on the first show, the scripts after loading,
// navigation, load errors, positions picked on the page and the switches
// that act on the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>


#include <wx/filedlg.h>

#include "support/LogCapture.h"
#include "wx/tracking/MapDialogFixture.h"

namespace studio::test {
namespace {

using MapDialogPageTest = MapWindow;

// weakly_canonical resolves links and dots in the part of the path that exists and keeps the rest,
// so it also accepts a file that is not there. The expected addresses need this form because the
// temporary directory may itself lie behind a link.
wxString Absolute(const std::filesystem::path& path)
{
    return wxString(std::filesystem::weakly_canonical(path).string());
}

TEST_F(MapDialogPageTest, PageAddressPrefersTheLooseFileOverTheArchive)
{
    const wxString resource = Absolute(working->Path() / "resource") + "/";
    Make(2);
    EXPECT_EQ(map->GetPageUrl(), "wxfs:///" + resource + "tavorin.xrs;protocol=zip/leaflet/mapview.html");
    // Three slashes belong to the scheme and the fourth starts the absolute path.
    EXPECT_TRUE(map->GetPageUrl().StartsWith("wxfs:////"));

    std::filesystem::create_directory(working->Path() / "resource" / "leaflet");
    std::ofstream(working->Path() / "resource" / "leaflet" / "mapview.html") << "<html></html>";
    // The window is made again once the loose file exists, so the choice between file and archive
    // is made with the file in place.
    frame->GetMapDialog(false).reset();
    map = frame->GetMapDialog(true).get();
    EXPECT_EQ(map->GetPageUrl(), "wxfs:///" + resource + "leaflet/mapview.html");
}

TEST_F(MapDialogPageTest, FirstShowCreatesTheViewOnce)
{
    Make(2);
    // Making the window alone creates no web view; that waits for the first Show.
    EXPECT_EQ(record->created, 0);
    map->Show();
    Pump();
    ASSERT_EQ(record->created, 1);
    EXPECT_EQ(record->window->GetParent(), map->FindWindow("map_webview_panel"));
    // The order counts: the wxfs handler has to be registered before LoadURL, whose address uses
    // that scheme. The agent text puts the program's name and version in front of what the view
    // reports, here "WebKitAgent/1.0".
    const std::vector<wxString> expected{"RegisterArchiveHandler(wxfs)", "LoadURL(" + map->GetPageUrl() + ")",
                                         "EnableContextMenu(false)", "AddScriptMessageHandler(wx_msg)",
                                         "SetUserAgent(TavorinStudio/3.8.1 WebKitAgent/1.0)"};
    EXPECT_EQ(record->calls, expected);
    // Showing the window again must neither build a second view nor repeat the set-up calls, so
    // the call count stays at five.
    map->Hide();
    map->Show();
    Pump();
    EXPECT_EQ(record->created, 1);
    EXPECT_EQ(record->calls.size(), expected.size());
}

TEST_F(MapDialogPageTest, ScriptsAfterLoadBuildTheChosenView)
{
    std::filesystem::create_directories(working->Path() / "t");
    const std::filesystem::path image = working->Path() / "t" / "img.png";
    std::ofstream(image) << "png";
    const wxString imageName = Absolute(image);
    // `mode` is the user mode and `selection` the stored map choice. `placed` gives the image its
    // bounds, and `page` is the page expected in map_panels.
    struct Case {
        int mode;
        int selection;
        bool osmHd;
        wxString source;
        bool placed;
        std::vector<wxString> scripts;
        int page;
    };
    // The context menu follows the user mode: off in mode 0, on in mode 2. Bounds are written with
    // Y before X, so X1=1, Y1=2, X2=3, Y2=4 give [[2, 1], [4, 3]], and an image without bounds
    // gets the unit square. A web address is passed on as it is, while a local file gets the wxfs
    // prefix. Selection 2 shows the plots page and runs no script.
    const Case cases[] = {
        {0, 0, true, "", false, {"enableContextMenu(false);", "enableLayers(true, false);", "initMap();"}, 0},
        {2, 0, false, "", false, {"enableContextMenu(true);", "enableLayers(true, true);", "initMap();"}, 0},
        {2, 1, false, "http://x/y.png", true,
         {"enableContextMenu(true);", "initImage([[2.000000, 1.000000], [4.000000, 3.000000]], 'http://x/y.png');"}, 0},
        {2, 1, false, imageName, false,
         {"enableContextMenu(true);",
          "initImage([[0.000000, 0.000000], [1.000000, 1.000000]], 'wxfs:///" + imageName + "');"}, 0},
        {2, 2, false, "", false, {}, 1},
    };
    for (const Case& entry : cases) {
        settings.ResetConfig();
        settings.mapSelection = entry.selection;
        settings.mapShowOpenStreetMapHDLayers = entry.osmHd;
        settings.mapImageSource = entry.source;
        if (entry.placed) {
            settings.mapImgBoundsX1 = 1;
            settings.mapImgBoundsY1 = 2;
            settings.mapImgBoundsX2 = 3;
            settings.mapImgBoundsY2 = 4;
        }
        // The record outlives each window, so the scripts of the previous round have to go first.
        record->scripts.clear();
        Make(entry.mode);
        ShowLoaded();
        EXPECT_TRUE(map->IsPageLoaded());
        EXPECT_EQ(record->scripts, entry.scripts) << entry.mode << " " << entry.selection;
        EXPECT_EQ(Find<wxSimplebook>("map_panels")->GetSelection(), entry.page);
        DestroyFrame();
    }
}

TEST_F(MapDialogPageTest, OnlyThePageItselfCountsAsLoadedAndReloadStartsAgain)
{
    Make(2);
    map->Show();
    Pump();
    // Sent before the page is loaded, so it is dropped and not kept for later.
    map->RunJavaScript("clearTracks();");
    // A load event for another address must not mark the page as loaded.
    Raise(wxEVT_WEBVIEW_LOADED, "about:blank");
    Pump();
    EXPECT_FALSE(map->IsPageLoaded());
    map->RunJavaScript("clearTracks();");
    EXPECT_TRUE(record->scripts.empty());

    Raise(wxEVT_WEBVIEW_LOADED, map->GetPageUrl());
    Pump();
    // Three scripts are the set-up alone; the two clearTracks calls made earlier do not turn up
    // afterwards.
    EXPECT_EQ(record->scripts.size(), 3U);
    record->calls.clear();
    record->scripts.clear();
    Press("map_reload");
    // The flag falls with the button press itself, before the view has raised an event, so no
    // script can reach a page that is about to go.
    EXPECT_FALSE(map->IsPageLoaded());
    // Reloading loads the address again and nothing more: the handlers and the user agent set on
    // the first show stay.
    EXPECT_EQ(record->calls, std::vector<wxString>{"LoadURL(" + map->GetPageUrl() + ")"});
    map->RunJavaScript("clearTracks();");
    EXPECT_TRUE(record->scripts.empty());
    Raise(wxEVT_WEBVIEW_LOADED, map->GetPageUrl());
    Pump();
    EXPECT_EQ(record->scripts,
              (std::vector<wxString>{"enableContextMenu(true);", "enableLayers(true, true);", "initMap();"}));
}

TEST_F(MapDialogPageTest, ImageSourceIsWrittenAsASafeStringLiteral)
{
    // The quote in the source becomes \' so that it does not end the JavaScript string early, and
    // "</" becomes "<\/" so that it cannot close a script element. JavaScript reads both back as
    // the original characters. The doubled backslashes here are C++ escapes for single ones.
    const std::pair<const char*, const char*> cases[] = {
        {"x');alert(1);//", "initImage([[0.000000, 0.000000], [1.000000, 1.000000]], 'x\\');alert(1);//');"},
        {"a</script>b", "initImage([[0.000000, 0.000000], [1.000000, 1.000000]], 'a<\\/script>b');"}};
    for (const auto& [source, script] : cases) {
        settings.ResetConfig();
        settings.mapSelection = 1;
        settings.mapImageSource = source;
        record->scripts.clear();
        Make(2);
        ShowLoaded();
        // The first script switches the context menu and the second builds the image view. The
        // assertion guards the index below.
        ASSERT_EQ(record->scripts.size(), 2U);
        EXPECT_EQ(record->scripts[1], script);
        DestroyFrame();
    }
}

TEST_F(MapDialogPageTest, NavigationLeavesThePageOnlyForTheBrowser)
{
    Make(2);
    map->Show();
    Pump();
    // Until the page has loaded, navigation is let through and nothing is handed to the browser.
    EXPECT_TRUE(Raise(wxEVT_WEBVIEW_NAVIGATING, "https://www.openstreetmap.org/copyright"));
    EXPECT_TRUE(record->browserUrls.empty());
    Raise(wxEVT_WEBVIEW_LOADED, map->GetPageUrl());
    Pump();

    // An anchor within the page is still the page, so the view may follow it.
    EXPECT_TRUE(Raise(wxEVT_WEBVIEW_NAVIGATING, map->GetPageUrl() + "#a"));
    // Once loaded, a web address elsewhere is vetoed in the view and opened in the browser
    // instead.
    EXPECT_FALSE(Raise(wxEVT_WEBVIEW_NAVIGATING, "https://www.openstreetmap.org/copyright"));
    EXPECT_EQ(record->browserUrls, std::vector<wxString>{"https://www.openstreetmap.org/copyright"});
    // These schemes are vetoed too, but reach the debug log and not the browser, which is why the
    // count below stays at one.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)"}) {
        EXPECT_FALSE(Raise(wxEVT_WEBVIEW_NAVIGATING, refused)) << refused;
        const auto debug = LogTexts(LOGLEVEL_DEBUG);
        EXPECT_NE(std::find(debug.begin(), debug.end(), wxString("MapDialog: navigation refused: ") + refused),
                  debug.end());
    }
    EXPECT_EQ(record->browserUrls.size(), 1U);
}

TEST_F(MapDialogPageTest, LoadErrorsAreLoggedByName)
{
    Make(2);
    map->Show();
    Pump();
    // 4 is the number of wxWEBVIEW_NAV_ERR_NOT_FOUND. 9 lies beyond the toolkit's list, so its
    // line has an empty name but is still logged.
    Raise(wxEVT_WEBVIEW_ERROR, "u", 4, "d");
    Raise(wxEVT_WEBVIEW_ERROR, "u", 9, "d");
    const auto errors = LogTexts(LOGLEVEL_ERROR);
    EXPECT_EQ(errors, (std::vector<wxString>{"Error; url='u', error='wxWEBVIEW_NAV_ERR_NOT_FOUND (d)'",
                                             "Error; url='u', error=' (d)'"}));
    EXPECT_FALSE(map->IsPageLoaded());
}

TEST_F(MapDialogPageTest, FailedScriptGoesToTheDiagnosticLogOnly)
{
    Make(2);
    map->Show();
    Pump();
    tavorin::test::LogCapture capture(0);
    // The event's number tells the outcome: 0 brings an error text, 1 a success. One captured text
    // for two events shows that success is not logged.
    Raise(wxEVT_WEBVIEW_SCRIPT_RESULT, map->GetPageUrl(), 0, "ReferenceError: Can't find variable: initMapp");
    Raise(wxEVT_WEBVIEW_SCRIPT_RESULT, map->GetPageUrl(), 1, "");
    const auto texts = capture.Texts();
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_NE(texts[0].find("ReferenceError: Can't find variable: initMapp"), std::string::npos);
    // The main window's own log must show no error for a failed script.
    EXPECT_TRUE(LogTexts(LOGLEVEL_ERROR).empty());
}

TEST_F(MapDialogPageTest, PickedPositionBecomesTheStartPoint)
{
    Make(2);
    ShowLoaded();
    PostMessage("{\"lat\":52.123456789,\"lng\":6.98765}");
    // Latitude comes first and is cut, not rounded, after six decimals: 52.123456789 gives
    // 52.123456, where rounding would give 52.123457.
    EXPECT_EQ(Field("map_start_coord")->GetValue(), "52.123456;6.98765");
    EXPECT_DOUBLE_EQ(frame->GetConfig().mapPDRstartCoordX, 52.123456);
    EXPECT_DOUBLE_EQ(frame->GetConfig().mapPDRstartCoordY, 6.98765);

    SelectView("map_view_image");
    EXPECT_EQ(frame->GetConfig().mapSelection, 1);
    PostMessage("{\"lat\":52.123456789,\"lng\":6.98765}");
    // On the image the order is turned round, longitude first, and two decimals are kept: 6.98765
    // is cut to 6.98 where rounding would give 6.99.
    EXPECT_EQ(Field("map_img_start_coord")->GetValue(), "6.98;52.12");
    EXPECT_DOUBLE_EQ(frame->GetConfig().mapImgPDRstartCoordX, 6.98);
    // 150 is no valid latitude but a fine position on an image, so no geographic limit may apply
    // here.
    PostMessage("{\"lat\":150,\"lng\":20.5}");
    EXPECT_EQ(Field("map_img_start_coord")->GetValue(), "20.5;150");
    // The pick applies the panel, which builds the view again.
    EXPECT_EQ(record->scripts.back().BeforeFirst('('), "initImage");
}

TEST_F(MapDialogPageTest, TrackSwitchesFilterAndAutoFit)
{
    Make(2);
    ShowLoaded();
    // Drops the set-up scripts, so that the comparison below sees just what the switch causes.
    record->scripts.clear();
    Tick("map_show_gps", false);
    EXPECT_FALSE(frame->GetConfig().mapShowGPStracks);
    EXPECT_TRUE(frame->GetConfig().mapShowPDRtracks);
    EXPECT_EQ(record->scripts, std::vector<wxString>{"clearTracks();"});
    Choose("map_show_gps_filter", 2);
    EXPECT_EQ(frame->GetConfig().mapShowGPSFilter, 2U);
    // Set to false first, so that the tick is a real change and the check below proves something.
    frame->GetConfig().mapAutoFitTrack = false;
    Tick("map_show_gps_auto_fit", true);
    EXPECT_TRUE(frame->GetConfig().mapAutoFitTrack);
    EXPECT_EQ(map->GetLastAutoFit(), 0);
}

TEST_F(MapDialogPageTest, ThePageReadsOnlyItsOwnFilesAndTheImage)
{
    std::filesystem::create_directories(working->Path() / "t");
    const std::filesystem::path image = working->Path() / "t" / "img.png";
    std::ofstream(image) << "png";
    // A link inside the resource folder that leads out of it, so the folder's name in an address
    // is not enough to be served.
    std::filesystem::create_directory_symlink("/etc", working->Path() / "resource" / "outside");
    settings.mapImageSource = Absolute(image);
    Make(2);
    map->Show();
    Pump();
    // The cases below call the stored check, so the test has to stop if none was registered.
    ASSERT_TRUE(record->pathCheck);
    const wxString resource = Absolute(working->Path() / "resource");
    struct Case {
        wxString address;
        bool served;
    };
    // The resolved path decides, not the spelling. "/../t/img.png" leaves the resource folder but
    // ends at the chosen image and is served, and "%2E%2E" is decoded to ".." with the same
    // result. "%65tc" decodes to "etc" and is refused like the plain form. A file missing from the
    // resource folder is refused as well.
    const Case cases[] = {
        {"///" + resource + "/tavorin.xrs;protocol=zip/leaflet/mapview.html", true},
        {"///" + resource + "/tavorin.xrs;protocol=zip/leaflet/leaflet.js", true},
        {"///" + Absolute(image), true},
        {"///" + resource + "/../t/img.png", true},
        {"///etc/hostname", false},
        {"///" + resource + "/outside/hostname", false},
        {"///" + resource + "/../../etc/hostname", false},
        {"///" + resource + "/%2E%2E/t/img.png", true},
        {"///%65tc/hostname", false},
        {"///" + resource + "/missing.png", false},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(record->pathCheck(entry.address), entry.served) << entry.address;
    }
}

// Answers the image chooser with a path once the toolkit's chooser, which
// takes it in on its own time, reports it.
class ImageChoice : public wxExpectModalBase<wxFileDialog> {
public:
    ImageChoice(const wxString& path, int id) : m_path(path), m_id(id) {}

protected:
    // The toolkit calls this in place of showing the dialog and uses the returned number as the
    // result of ShowModal. The path is set for a cancelled dialog too, so a caller that ignores
    // the result would be noticed.
    int OnInvoked(wxFileDialog* dialog) const override
    {
        dialog->SetPath(m_path);
        PumpUntil([dialog] { return !dialog->GetPath().empty(); }, std::chrono::seconds(10));
        return m_id;
    }

private:
    wxString m_path;
    int m_id;
};

TEST_F(MapDialogPageTest, TheImageChooserFillsTheSourceOrLeavesIt)
{
    std::filesystem::create_directories(working->Path() / "t");
    const std::filesystem::path chosen = working->Path() / "t" / "b.png";
    std::ofstream(chosen) << "png";
    const wxString chosenName = Absolute(chosen);
    Make(2);
    wxTextCtrl* source = Field("map_img_src");
    // ChangeValue sends no text event, unlike SetValue, so the window does not react to this
    // preparation. The red set next is therefore still there when the chooser opens.
    source->ChangeValue("http://x/y.png");
    source->SetBackgroundColour(wxColour(255, 0, 0));
    {
        ModalAnswers modal;
        modal.Expect(ImageChoice(chosenName, wxID_CANCEL));
        Press("map_img_src_browse");
    }
    // The dialog held a path, so the unchanged text and colour show that the cancel result was
    // heeded.
    EXPECT_EQ(source->GetValue(), "http://x/y.png");
    EXPECT_TRUE(IsRed(source));
    {
        ModalAnswers modal;
        modal.Expect(ImageChoice(chosenName, wxID_OK));
        Press("map_img_src_browse");
    }
    EXPECT_EQ(source->GetValue(), chosenName);
    // Taking a file from the chooser also removes the red mark left from before.
    EXPECT_FALSE(IsRed(source));
}

}  // namespace
}  // namespace studio::test
