// The layouts of the built resource archive against the names, classes and
// menu item kinds the program looks up. One row per control; every GUI item
// adds the rows of the layouts it needs (and a kind of row when it needs one
// the checker lacks).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/bookctrl.h>
#include <wx/ctrlsub.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_zip.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

namespace {

// Loads every layout named in a table of expectations from the resource archive and compares what
// was built with the table's rows. The test groups the rows by layout, builds each layout once
// through LoadTopLevel(), passes every row of it to CheckRow() and destroys the window before
// going on to the next. CheckRow() looks menus and menu items up in the menu bar and anything else
// in the window tree, and leaves the last column of a window row to CheckWindowKind(). Both checks
// return a message, and an empty one means that the row holds.
struct LayoutRow {
    const char* file;       // the layout file inside the archive
    const char* layout;     // the top-level object's name
    const char* name;       // the control's name; for class "wxMenu" the menu's title
    // Two values are not looked up as window classes: "wxMenu" and "wxMenuItem" make CheckRow()
    // search the menu bar instead. Any other text has to be a class name wxWidgets has registered,
    // spelled exactly.
    const char* className;  // its class, or a base class of it
    // Menu items: "normal", "check", "radio" or "submenu". Windows: empty, or
    // one further check: "pages N" (a book's page count), "items A|B" (a
    // choice's texts), "holds A" (a choice has that text), "count N" (a
    // choice's items), "simplebook", "sizer" (has a sizer), "in NAME" (lies
    // inside the window of that name).
    const char* kind;
};

// Rows of one layout need not stand together, since the test groups them by the layout's name. A
// control that needs more than one further check gets one row per check:
// config_serial_advanced_book has three, for its type, its page count and its place.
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
    {"TavorinStudio.xrc", "MainFrame", "menu_help_software", "wxMenuItem", "normal"},    // The connection dialog.
    {"TavorinStudio.xrc", "Serial", "Serial", "wxDialog", ""},
    {"TavorinStudio.xrc", "Serial", "config_serial_list_panel", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "Serial", "config_serial_advanced_collapse", "wxCollapsiblePane", ""},
    {"TavorinStudio.xrc", "Serial", "config_serial_advanced_book", "wxBookCtrlBase", "simplebook"},
    {"TavorinStudio.xrc", "Serial", "config_serial_advanced_book", "wxBookCtrlBase", "pages 3"},
    {"TavorinStudio.xrc", "Serial", "config_serial_advanced_book", "wxBookCtrlBase", "in config_serial_advanced_collapse"},
    {"TavorinStudio.xrc", "Serial", "config_serial_available", "wxButton", ""},
    {"TavorinStudio.xrc", "Serial", "config_serial_add", "wxButton", ""},
    {"TavorinStudio.xrc", "Serial", "config_serial_remove", "wxButton", ""},
    {"TavorinStudio.xrc", "Serial", "config_serial_connect", "wxButton", ""},
    {"TavorinStudio.xrc", "Serial", "config_serial_show", "wxButton", ""},
    {"TavorinStudio.xrc", "Serial", "config_serial_close", "wxButton", ""},
    {"TavorinStudio.xrc", "Serial", "config_serial_rate", "wxChoice", "holds 460800"},
    {"TavorinStudio.xrc", "Serial", "config_serial_flow_control", "wxChoice", "items none|hardware"},
    {"TavorinStudio.xrc", "Serial", "config_serial_force_pversion", "wxChoice", "count 3"},
    {"TavorinStudio.xrc", "Serial", "config_serial_ethernet_protocol_id", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "Serial", "config_serial_ethernet_gateway_id", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "Serial", "config_serial_ble_payload", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "Serial", "config_serial_use_log_thread", "wxCheckBox", "in config_serial_advanced_collapse"},
    {"TavorinStudio.xrc", "Serial", "config_serial_reliable_unrouted", "wxCheckBox", "in config_serial_advanced_collapse"},
    {"TavorinStudio.xrc", "Serial", "config_serial_reconnect", "wxTextCtrl", "in config_serial_advanced_collapse"},
    {"TavorinStudio.xrc", "Serial", "config_serial_keep_alive", "wxTextCtrl", "in config_serial_advanced_collapse"},
    // The service console.
    {"TavorinStudioExpert.xrc", "Service", "Service", "wxDialog", ""},
    {"TavorinStudioExpert.xrc", "Service", "device_info_broadcast", "wxCheckBox", ""},
    {"TavorinStudioExpert.xrc", "Service", "device_info_node", "wxChoice", ""},
    {"TavorinStudioExpert.xrc", "Service", "device_info_command", "wxChoice", ""},
    {"TavorinStudioExpert.xrc", "Service", "device_info_version", "wxChoice", ""},
    {"TavorinStudioExpert.xrc", "Service", "device_info_send", "wxButton", ""},
    {"TavorinStudioExpert.xrc", "Service", "device_info_clear", "wxButton", ""},
    {"TavorinStudioExpert.xrc", "Service", "device_info_close", "wxButton", ""},
    {"TavorinStudioExpert.xrc", "Service", "device_info_response_text", "wxTextCtrl", ""},
    // The TCP forwarding dialog.
    {"TavorinStudio.xrc", "SocketDialog", "SocketDialog", "wxDialog", ""},
    {"TavorinStudio.xrc", "SocketDialog", "socket_client_server", "wxRadioBox", "items Client|Server"},
    {"TavorinStudio.xrc", "SocketDialog", "socket_host", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "SocketDialog", "socket_port", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "SocketDialog", "socket_start", "wxButton", ""},
};

// GetPath() drops the program's own file name, so a program at /build/bin/studio gives
// /build/bin/tavorin.xrs. The test needs the archive to have been built before it runs.
wxString ArchivePath()
{
    // The archive is built beside the program.
    return wxFileName(TAVORIN_STUDIO_PROGRAM).GetPath() + "/tavorin.xrs";
}

wxString KindText(const wxMenuItem& item)
{
    // This has to come before the switch: an item that opens a submenu normally has the plain item
    // kind, so it would otherwise be reported as "normal" and the "submenu" rows would fail.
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
    // The node is read first because the root's class decides which load call can build the
    // layout. A null result means that the loaded file has no top-level object of this name, and
    // the test then stops with the layout's name.
    const wxXmlNode* node = resources.GetResourceNode(layout);
    if (node == nullptr) {
        return nullptr;
    }
    const wxString rootClass = node->GetAttribute("class");
    if (rootClass == "wxFrame") {
        // The frame is only default-constructed here, without a native window; LoadFrame() creates
        // it from the resource. Its parent is null, so the host window plays no part for frames,
        // and the same holds for dialogs below.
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
    // Other roots, such as a panel, cannot stand alone and become children of the host. The cast
    // gives null both for a failed load and for an object that is no window, such as a menu, and
    // the test treats the two alike.
    return dynamic_cast<wxWindow*>(resources.LoadObject(host, layout, rootClass));
}

// The further check of a window row; empty when it holds.
wxString CheckWindowKind(const wxString& name, const wxString& kind, wxWindow& control)
{
    // The argument after the keyword: "pages 3" gives "3" and "in config_serial_advanced_collapse"
    // gives the window's name. Kinds of a single word leave it empty and do not use it.
    const wxString value = kind.AfterFirst(' ');
    // Reaches the item list through the interface that wxChoice and wxRadioBox share, so the same
    // item checks serve both. It is null for a control without items, which matters only to the
    // kinds that read items.
    auto* choice = dynamic_cast<wxItemContainerImmutable*>(&control);
    if (kind.StartsWith("pages ")) {
        auto* book = dynamic_cast<wxBookCtrlBase*>(&control);
        // A control that is no book counts as having 0 pages, so a "pages 3" row fails for it with
        // an ordinary message instead of following a null pointer.
        const size_t pages = book != nullptr ? book->GetPageCount() : 0;
        return wxString::Format("%zu", pages) == value ? "" : wxString::Format("%s has %zu pages", name, pages);
    }
    if (kind.StartsWith("items ") || kind.StartsWith("holds ") || kind.StartsWith("count ")) {
        if (choice == nullptr) {
            return name + " has no items";
        }
        // The escape character 0 switches escaping off, so the texts are joined exactly as they
        // stand. Client and Server become "Client|Server", which is also the form in which the row
        // and the failure message write them.
        const wxString items = wxJoin(choice->GetStrings(), '|', 0);
        // "items" compares the whole list, order included, so an added or moved entry fails.
        // "holds" asks for one entry with matching case and ignores the rest, as for the rate
        // 460800. What remains is "count", compared as text, so "count 3" needs exactly "3"
        // without leading zeros.
        const bool holds = kind.StartsWith("items ")   ? items == value
                           : kind.StartsWith("holds ") ? choice->FindString(value, true) != wxNOT_FOUND
                                                       : wxString::Format("%u", choice->GetCount()) == value;
        return holds ? "" : name + " has the items " + items;
    }
    // The row's class column can name just the base wxBookCtrlBase, which other books satisfy as
    // well; this kind narrows it to a book without visible tabs.
    if (kind == "simplebook") {
        return dynamic_cast<wxSimplebook*>(&control) != nullptr ? "" : name + " is no wxSimplebook";
    }
    if (kind == "sizer") {
        return control.GetSizer() != nullptr ? "" : name + " has no sizer";
    }
    if (kind.StartsWith("in ")) {
        // The walk starts at the parent, so a control never counts as lying inside itself. It
        // climbs through all ancestors because a collapsible pane keeps its contents in an inner
        // window, which makes the pane a grandparent or more of the controls in it.
        for (wxWindow* parent = control.GetParent(); parent != nullptr; parent = parent->GetParent()) {
            if (parent->GetName() == value) {
                return "";
            }
        }
        return name + " is not in " + value;
    }
    // A misspelled keyword ends up here and fails its row, so a typing error in the table cannot
    // pass as a check that held. Only an empty kind asks for nothing further.
    return kind.empty() ? "" : "unknown row kind " + kind;
}

// The window must be the loaded top level of the row's own layout and must not be null. Steps that
// find nothing return at once, so a row reports its first mismatch only.
wxString CheckRow(const LayoutRow& row, wxWindow* top)
{
    const wxString name(row.name);
    const wxString className(row.className);
    auto* frame = dynamic_cast<wxFrame*>(top);
    // Only a frame can have a menu bar. In a dialog the pointer stays null, and a menu or menu
    // item row listed for it fails as missing.
    wxMenuBar* menuBar = frame != nullptr ? frame->GetMenuBar() : nullptr;
    if (className == "wxMenu") {
        // Menus have no XRC name to search by, so the title identifies them. FindMenu() disregards
        // the mnemonic marker, so the row "File" also matches a menu titled "&File".
        return menuBar != nullptr && menuBar->FindMenu(name) != wxNOT_FOUND ? "" : "no menu titled " + name;
    }
    if (className == "wxMenuItem") {
        // Menu items are no windows and cannot be found by name; the number XRC keeps for the name
        // leads to them. FindItem() also searches submenus, so nested items need no path in their
        // row. A name that no item of this bar carries ends as a missing item.
        const int id = wxXmlResource::DoGetXRCID(row.name, wxID_NONE);
        wxMenuItem* item = menuBar != nullptr && id != wxID_NONE ? menuBar->FindItem(id) : nullptr;
        if (item == nullptr) {
            return "missing menu item " + name;
        }
        return KindText(*item) == row.kind ? "" : name + " is a " + KindText(*item) + " item";
    }
    // The top level is compared by its own name first, because the table has rows for the frame
    // and the dialogs themselves, such as "Serial" in the layout "Serial".
    wxWindow* control = top->GetName() == name ? top : top->FindWindow(name);
    if (control == nullptr) {
        return "missing " + name;
    }
    // The class is found by its text in the wxWidgets class registry. Null therefore points at the
    // row, not at the layout, and gets a message of its own.
    const wxClassInfo* wanted = wxClassInfo::FindClass(className);
    if (wanted == nullptr) {
        return "unknown class " + className;
    }
    // IsKindOf() accepts derived classes too, which is what lets a row name wxBookCtrlBase for a
    // more specific book.
    if (!control->IsKindOf(wanted)) {
        return name + " is a " + control->GetClassInfo()->GetClassName();
    }
    return CheckWindowKind(name, row.kind, *control);
}

TEST(Layouts, EveryNamedControlHasItsClassAndKind)
{
    // Creating windows needs a running GUI application, so on a machine without a display the test
    // is reported as skipped and not as failed.
    if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
        GTEST_SKIP() << "needs a display";
    }
    ASSERT_TRUE(wxFileExists(ArchivePath())) << ArchivePath();
    // The static makes the registration happen once per process, even when the test is repeated.
    // The file system list takes ownership of the handler, so it is not deleted here.
    static const bool zipReadable = [] {
        wxFileSystem::AddHandler(new wxZipFSHandler);
        return true;
    }();
    ASSERT_TRUE(zipReadable);
    std::map<wxString, std::vector<const LayoutRow*>> byLayout;
    std::map<wxString, wxString> fileOf;
    // Grouping lets each layout be built once however many rows it has. The file is noted per
    // layout name and the last row wins, so all rows of one layout must name the same file.
    for (const LayoutRow& row : kRows) {
        byLayout[row.layout].push_back(&row);
        fileOf[row.layout] = row.file;
    }
    // Serves as parent for layouts whose root is neither a frame nor a dialog. It is never shown.
    auto* host = new wxFrame(nullptr, wxID_ANY, "host");
    for (const auto& [layout, rows] : byLayout) {
        // Each layout gets a fresh resource object holding just its own file, so a name can only
        // be found in the file its rows give. The handlers must be registered before anything is
        // built, since they create the controls.
        wxXmlResource resources(wxXRC_USE_LOCALE);
        resources.InitAllHandlers();
        // For the layout "Service" the address ends in tavorin.xrs#zip:/TavorinStudioExpert.xrc;
        // the zip handler registered above resolves the part after the number sign.
        ASSERT_TRUE(resources.Load(ArchivePath() + "#zip:/" + fileOf[layout])) << fileOf[layout];
        wxWindow* top = LoadTopLevel(resources, layout, host);
        ASSERT_NE(top, nullptr) << "layout " << layout;
        for (const LayoutRow* row : rows) {
            // An expectation, not an assertion: one run lists every row that does not hold. The
            // load above is asserted because the rows cannot be checked without a window.
            EXPECT_EQ(CheckRow(*row, top), "") << layout << " / " << row->name;
        }
        // Frames and dialogs were loaded without a parent, so destroying the host would not take
        // them along.
        if (top != host) {
            top->Destroy();
        }
    }
    host->Destroy();
}

}  // namespace
