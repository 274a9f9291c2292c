// The layouts of the built resource archive against the names, classes and
// menu item kinds the program looks up. One row per control; every GUI item
// adds the rows of the layouts it needs (and a kind of row when it needs one
// the checker lacks).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_zip.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

namespace {

struct LayoutRow {
    const char* file;       // the layout file inside the archive
    const char* layout;     // the top-level object's name
    const char* name;       // the control's name; for class "wxMenu" the menu's title
    const char* className;  // its class, or a base class of it
    const char* kind;       // menu items: "normal", "check", "radio" or "submenu"; else empty
};

const LayoutRow kRows[] = {
    // The main window.
    {"TavorinStudio.xrc", "MainFrame", "MainFrame", "wxFrame", ""},
    {"TavorinStudio.xrc", "MainFrame", "splitter_main", "wxSplitterWindow", ""},
    {"TavorinStudio.xrc", "MainFrame", "panel_container", "wxPanel", ""},
    {"TavorinStudio.xrc", "MainFrame", "panel_toolbox", "wxPanel", ""},
    {"TavorinStudio.xrc", "MainFrame", "panel_toolbox_zoom", "wxPanel", ""},
    {"TavorinStudio.xrc", "MainFrame", "zoom_slider", "wxSlider", ""},
    {"TavorinStudio.xrc", "MainFrame", "pan_slider", "wxSlider", ""},
    {"TavorinStudio.xrc", "MainFrame", "zoom_slider_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "MainFrame", "pan_slider_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "MainFrame", "panel_toolbox_rtc", "wxPanel", ""},
    {"TavorinStudio.xrc", "MainFrame", "button_RTC_set", "wxButton", ""},
    {"TavorinStudio.xrc", "MainFrame", "button_RTC_get", "wxButton", ""},
    {"TavorinStudio.xrc", "MainFrame", "splitter_log_legend", "wxSplitterWindow", ""},
    {"TavorinStudio.xrc", "MainFrame", "panel_status_list", "wxPanel", ""},
    {"TavorinStudio.xrc", "MainFrame", "panel_legend", "wxPanel", ""},
    {"TavorinStudio.xrc", "MainFrame", "File", "wxMenu", ""},
    {"TavorinStudio.xrc", "MainFrame", "Configuration", "wxMenu", ""},
    {"TavorinStudio.xrc", "MainFrame", "View", "wxMenu", ""},
    {"TavorinStudio.xrc", "MainFrame", "Help", "wxMenu", ""},
    {"TavorinStudio.xrc", "MainFrame", "menu_file_connect", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_file_record", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_file_record_file", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_file_record_flash", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_file_download", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_file_upload", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_file_export", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_file_fill_loss", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_file_replay", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_file_socket", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_file_workspace", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_file_exit", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_config_settings", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_config_iosettings", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_config_prefs", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_config_calibrate", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_config_store", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_config_restore", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_config_format", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_config_status", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_config_power_down", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_config_enable_mon", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_config_disable_mon", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_config_service", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_config_scheduler", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_config_filetype", "wxMenuItem", "submenu"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_wizard", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_tracker", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_tof", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_map", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_status", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_toolbox", "wxMenuItem", "submenu"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_check_zoom", "wxMenuItem", "check"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_check_rtc", "wxMenuItem", "check"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_check_log_legend", "wxMenuItem", "check"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_toolbar", "wxMenuItem", "submenu"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_icon_hide", "wxMenuItem", "radio"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_icon_small", "wxMenuItem", "radio"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_icon_medium", "wxMenuItem", "radio"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_icon_large", "wxMenuItem", "radio"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_icon_text", "wxMenuItem", "check"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_icon_showIO", "wxMenuItem", "check"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_show", "wxMenuItem", "check"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_clear", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_view_fullscreen", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_help_about", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_help_manual", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_help_firmware", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_help_update", "wxMenuItem", "normal"},
    {"TavorinStudio.xrc", "MainFrame", "menu_help_software", "wxMenuItem", "normal"},
};

wxString ArchivePath()
{
    // The archive is built beside the program.
    return wxFileName(TAVORIN_STUDIO_PROGRAM).GetPath() + "/tavorin.xrs";
}

wxString KindText(const wxMenuItem& item)
{
    if (item.IsSubMenu()) {
        return "submenu";
    }
    switch (item.GetKind()) {
    case wxITEM_CHECK:
        return "check";
    case wxITEM_RADIO:
        return "radio";
    case wxITEM_SEPARATOR:
        return "separator";
    default:
        return "normal";
    }
}

// Loads one top-level layout; the returned window is destroyed by the caller.
wxWindow* LoadTopLevel(wxXmlResource& resources, const wxString& layout, wxWindow* host)
{
    const wxXmlNode* node = resources.GetResourceNode(layout);
    if (node == nullptr) {
        return nullptr;
    }
    const wxString rootClass = node->GetAttribute("class");
    if (rootClass == "wxFrame") {
        auto* frame = new wxFrame;
        if (resources.LoadFrame(frame, nullptr, layout)) {
            return frame;
        }
        delete frame;
        return nullptr;
    }
    if (rootClass == "wxDialog") {
        auto* dialog = new wxDialog;
        if (resources.LoadDialog(dialog, nullptr, layout)) {
            return dialog;
        }
        delete dialog;
        return nullptr;
    }
    return dynamic_cast<wxWindow*>(resources.LoadObject(host, layout, rootClass));
}

wxString CheckRow(const LayoutRow& row, wxWindow* top)
{
    const wxString name(row.name);
    const wxString className(row.className);
    auto* frame = dynamic_cast<wxFrame*>(top);
    wxMenuBar* menuBar = frame != nullptr ? frame->GetMenuBar() : nullptr;
    if (className == "wxMenu") {
        return menuBar != nullptr && menuBar->FindMenu(name) != wxNOT_FOUND ? "" : "no menu titled " + name;
    }
    if (className == "wxMenuItem") {
        const int id = wxXmlResource::DoGetXRCID(row.name, wxID_NONE);
        wxMenuItem* item = menuBar != nullptr && id != wxID_NONE ? menuBar->FindItem(id) : nullptr;
        if (item == nullptr) {
            return "missing menu item " + name;
        }
        return KindText(*item) == row.kind ? "" : name + " is a " + KindText(*item) + " item";
    }
    wxWindow* control = top->GetName() == name ? top : top->FindWindow(name);
    if (control == nullptr) {
        return "missing " + name;
    }
    const wxClassInfo* wanted = wxClassInfo::FindClass(className);
    if (wanted == nullptr) {
        return "unknown class " + className;
    }
    return control->IsKindOf(wanted) ? "" : name + " is a " + control->GetClassInfo()->GetClassName();
}

TEST(Layouts, EveryNamedControlHasItsClassAndKind)
{
    if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
        GTEST_SKIP() << "needs a display";
    }
    ASSERT_TRUE(wxFileExists(ArchivePath())) << ArchivePath();
    static const bool zipReadable = [] {
        wxFileSystem::AddHandler(new wxZipFSHandler);
        return true;
    }();
    ASSERT_TRUE(zipReadable);
    std::map<wxString, std::vector<const LayoutRow*>> byLayout;
    std::map<wxString, wxString> fileOf;
    for (const LayoutRow& row : kRows) {
        byLayout[row.layout].push_back(&row);
        fileOf[row.layout] = row.file;
    }
    auto* host = new wxFrame(nullptr, wxID_ANY, "host");
    for (const auto& [layout, rows] : byLayout) {
        wxXmlResource resources(wxXRC_USE_LOCALE);
        resources.InitAllHandlers();
        ASSERT_TRUE(resources.Load(ArchivePath() + "#zip:/" + fileOf[layout])) << fileOf[layout];
        wxWindow* top = LoadTopLevel(resources, layout, host);
        ASSERT_NE(top, nullptr) << "layout " << layout;
        for (const LayoutRow* row : rows) {
            EXPECT_EQ(CheckRow(*row, top), "") << layout << " / " << row->name;
        }
        if (top != host) {
            top->Destroy();
        }
    }
    host->Destroy();
}

}  // namespace
