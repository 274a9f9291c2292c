// The layouts of the built resource archive against the names, classes and
// menu item kinds the program looks up. One row per control; every GUI item
// adds the rows of the layouts it needs (and a kind of row when it needs one
// the checker lacks). Then the windows as they open: every control of every
// page lies where the user can see it, whole.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/collpane.h>
#include <wx/combobox.h>
#include <wx/ctrlsub.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/fs_zip.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/simplebook.h>
#include <wx/slider.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include "wx/devices/ConnectionDialog.h"
#include "wx/devices/NodeConfirm.h"
#include "wx/files/CSVSettings.h"
#include "wx/files/MATSettings.h"
#include "wx/files/TvlogSettings.h"
#include "wx/files/V3DSettings.h"
#include "wx/layouts/ProjectManagerDialog.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/tracking/StatusDialog.h"
#include "wx/tracking/TrackerDialog.h"
#include "wx/transfers/LoggingDialog.h"

namespace {

// One expectation about one control. The test groups the rows by file and layout, loads each
// layout once and gives every row to CheckRow(). A row carries a single further check, so a
// control with several properties has several rows: config_serial_advanced_book has one for being
// a simplebook, one for its 3 pages and one for the pane it lies in.
struct LayoutRow {
    // Put behind the archive's path as "#zip:/" plus this name. It is part of the grouping key,
    // because for instance GlobalPanel exists in both ConfigNovice.xrc and ConfigExpert.xrc with
    // different controls.
    const char* file;       // the layout file inside the archive
    // Looked up as a resource of the file. Its root may be a frame, a dialog or another window
    // such as a panel; LoadTopLevel() chooses by the root's class. A name the file lacks stops the
    // whole test.
    const char* layout;     // the top-level object's name
    // Compared with the window's name. For menu items it is turned into the numeric id the
    // resource system gives that name, as items are not windows and cannot be found by name.
    const char* name;       // the control's name; for class "wxMenu" the menu's title
    // Looked up in the toolkit's run-time class table, so a misspelt class is reported as unknown.
    // Giving a base class is enough: "wxBookCtrlBase" accepts a notebook as well as a simplebook.
    // "wxMenu" and "wxMenuItem" are not looked up but lead to the menu checks.
    const char* className;  // its class, or a base class of it
    // Menu items: "normal", "check", "radio" or "submenu". Windows: empty, or
    // one further check: "pages N" (a book's page count), "items A|B" (a
    // choice's texts), "holds A" (a choice has that text), "count N" (a
    // choice's items), "simplebook", "sizer" (has a sizer), "nosizer" (has none of its
    // own), "spin MIN MAX" (a spin control's range), "in NAME" (lies
    // inside the window of that name), "page N BOOK" (lies on page N of that
    // book), "topsizer" (sits directly in its top-level window's sizer, not
    // in one nested in it), "3state" (a three-state check box), "group" (a
    // radio button that starts a group), "insizer" (sits in a sizer), "report" (a list
    // in report view), "range N" (a gauge's range), "label TEXT" (the label it shows), "single" (a list box of
    // single selection), "labels A|B" (a book's page labels in order), "slider MIN MAX" (a slider's range).
    const char* kind;
};

// The order of the rows does not matter beyond the order of the messages, since they are grouped
// before use, and a repeated row is merely checked twice. Page numbers count from 0 while "pages"
// gives the number of pages: ioconfig_specific_iomode has "pages 5", and ioconfig_capabilities_adc
// lies on its "page 4", the last one. "count 0" asks for a choice that is empty in the layout. The
// texts of "items" and "labels" rows must match whole, in order and in case, so a changed entry in
// a layout needs its row changed too.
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
    // The logging dialog.
    {"TavorinStudio.xrc", "Logging", "Logging", "wxDialog", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_book", "wxBookCtrlBase", "simplebook"},
    {"TavorinStudio.xrc", "Logging", "config_logging_book", "wxBookCtrlBase", "pages 2"},
    {"TavorinStudio.xrc", "Logging", "config_logging_toolbar_panel", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "Logging", "config_logging_toolbar_panel", "wxPanel", "topsizer"},
    {"TavorinStudio.xrc", "Logging", "config_logging_infobar_placeholder_top", "wxStaticText", "topsizer"},
    {"TavorinStudio.xrc", "Logging", "config_logging_infobar_placeholder_bottom", "wxStaticText", "topsizer"},
    {"TavorinStudio.xrc", "Logging", "config_logging_close", "wxButton", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_filename_textbox", "wxTextCtrl", "in config_logging_book"},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_filename_button", "wxButton", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_compression", "wxChoice", "count 4"},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_exist_behaviour", "wxChoice", "items Overwrite|Append to File|Auto-Number|Date (local) in Filename|Date (UTC) in Filename"},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_description", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_use_timer", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_timer_panel", "wxPanel", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_timer_hour", "wxSpinCtrl", "in config_logging_file_timer_panel"},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_timer_min", "wxSpinCtrl", "in config_logging_file_timer_panel"},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_timer_sec", "wxSpinCtrl", "in config_logging_file_timer_panel"},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_start_flash", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_interval_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_interval_enable", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_interval_panel", "wxPanel", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_interval", "wxTextCtrl", "in config_logging_file_interval_panel"},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_interval_type", "wxChoice", "count 2"},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_interval_type", "wxChoice", "in config_logging_file_interval_panel"},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_fill_loss", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_convert", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_convert_settings", "wxBitmapButton", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_save", "wxButton", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_file_start", "wxButton", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_flash_node_panel", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "Logging", "config_logging_flash_node_panel", "wxPanel", "in config_logging_book"},
    {"TavorinStudio.xrc", "Logging", "config_logging_flash_use_timer", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_flash_timer_panel", "wxPanel", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_flash_timer_hour", "wxSpinCtrl", "in config_logging_flash_timer_panel"},
    {"TavorinStudio.xrc", "Logging", "config_logging_flash_timer_min", "wxSpinCtrl", "in config_logging_flash_timer_panel"},
    {"TavorinStudio.xrc", "Logging", "config_logging_flash_timer_sec", "wxSpinCtrl", "in config_logging_flash_timer_panel"},
    {"TavorinStudio.xrc", "Logging", "config_logging_flash_start", "wxButton", ""},
    {"TavorinStudio.xrc", "Logging", "config_logging_flash_stop", "wxButton", ""},
    // The export-format settings.
    {"TavorinStudio.xrc", "CSVsettings", "CSVsettings", "wxDialog", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_timestamp", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_samplenr", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_seqnrindex", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_nodeid", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_lostsamples", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_accelerometer", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_compass", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_gyroscope", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_rssi", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_rtc", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_quaternion", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_euler", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_status", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_accel_high_g", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_pressure", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_temperature", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_adc", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_ima", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_io", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_custom", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_gps", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_columns_status_raw", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_pdr", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_per_node", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_use_previous", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_include_info", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_include_all_configs", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_only_valid_timestamps", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_only_with_samples", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_interpolate", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_apply", "wxButton", ""},
    {"TavorinStudio.xrc", "CSVsettings", "csv_column_close", "wxButton", ""},
    {"TavorinStudio.xrc", "MATsettings", "MATsettings", "wxDialog", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_timestamp", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_samplenr", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_seqnrindex", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_nodeid", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_lostsamples", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_accelerometer", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_compass", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_gyroscope", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_rssi", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_rtc", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_quaternion", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_euler", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_status", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_accel_high_g", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_pressure", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_temperature", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_adc", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_ima", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_io", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_custom", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_column_gps", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_columns_status_raw", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_columns_sensors", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_settings_structname", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_settings_samplecount", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_settings_structname_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_settings_samplecount_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_settings_version_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_settings_version", "wxChoice", "items v6|v7|v7.3"},
    {"TavorinStudio.xrc", "MATsettings", "mat_settings_apply", "wxButton", ""},
    {"TavorinStudio.xrc", "MATsettings", "mat_settings_close", "wxButton", ""},
    {"TavorinStudio.xrc", "BVHsettings", "BVHsettings", "wxDialog", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_tree", "wxTreeCtrl", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_name", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_nodeid", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_offset_x", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_offset_y", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_offset_z", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_position_x", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_position_y", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_position_z", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_parentid", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_childindex", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_rotate", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_calibration_duration", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_calibration_end", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_parentid_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_childindex_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_add", "wxButton", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_remove", "wxButton", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_load", "wxButton", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_apply", "wxButton", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_close", "wxButton", ""},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_infobar_placeholder_top", "wxStaticText", "topsizer"},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_infobar_placeholder_bottom", "wxStaticText", "topsizer"},
    {"TavorinStudio.xrc", "BVHsettings", "bvh_settings_separator", "wxChoice", "count 2"},
    {"TavorinStudio.xrc", "V3Dsettings", "V3Dsettings", "wxDialog", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_timestamp", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_samplenr", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_seqnrindex", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_nodeid", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_lostsamples", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_accelerometer", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_compass", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_gyroscope", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_rssi", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_rtc", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_quaternion", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_euler", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_status", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_accel_high_g", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_pressure", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_temperature", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_adc", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_ima", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_io", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_column_custom", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_settings_use_previous", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_settings_pointrate_enable", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_settings_analograte_enable", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_settings_merge_enable", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_settings_merge_name_first_source", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_settings_empty_value", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_settings_owner", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_settings_pointrate_starttime", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_settings_analograte_starttime", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_settings_merge_name", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_settings_empty_value_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_settings_owner_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_settings_apply", "wxButton", ""},
    {"TavorinStudio.xrc", "V3Dsettings", "v3d_settings_close", "wxButton", ""},
    {"TavorinStudio.xrc", "TVLOGsettings", "TVLOGsettings", "wxDialog", ""},
    {"TavorinStudio.xrc", "TVLOGsettings", "tvlog_settings_enable", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "TVLOGsettings", "tvlog_settings_source_panel", "wxPanel", ""},
    {"TavorinStudio.xrc", "TVLOGsettings", "tvlog_settings_created_date", "wxTextCtrl", "in tvlog_settings_source_panel"},
    {"TavorinStudio.xrc", "TVLOGsettings", "tvlog_settings_version_info", "wxTextCtrl", "in tvlog_settings_source_panel"},
    {"TavorinStudio.xrc", "TVLOGsettings", "tvlog_settings_original_filename", "wxTextCtrl", "in tvlog_settings_source_panel"},
    {"TavorinStudio.xrc", "TVLOGsettings", "tvlog_settings_description", "wxTextCtrl", "in tvlog_settings_source_panel"},
    {"TavorinStudio.xrc", "TVLOGsettings", "tvlog_settings_load_info", "wxButton", "in tvlog_settings_source_panel"},
    {"TavorinStudio.xrc", "TVLOGsettings", "tvlog_settings_apply", "wxButton", ""},
    {"TavorinStudio.xrc", "TVLOGsettings", "tvlog_settings_close", "wxButton", ""},
    // The export window.
    {"TavorinStudio.xrc", "Export", "Export", "wxDialog", ""},
    {"TavorinStudio.xrc", "Export", "import_infobar_placeholder_top", "wxStaticText", "topsizer"},
    {"TavorinStudio.xrc", "Export", "import_infobar_placeholder_bottom", "wxStaticText", "topsizer"},
    {"TavorinStudio.xrc", "Export", "import_conv_source_textbox", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "Export", "import_conv_dest_textbox", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "Export", "import_conv_flash_nodeid", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "Export", "import_conv_source_button", "wxButton", ""},
    {"TavorinStudio.xrc", "Export", "import_conv_filetype_button", "wxButton", ""},
    {"TavorinStudio.xrc", "Export", "import_conv_start", "wxButton", ""},
    {"TavorinStudio.xrc", "Export", "import_conv_stop", "wxButton", ""},
    {"TavorinStudio.xrc", "Export", "import_conv_clear", "wxButton", ""},
    {"TavorinStudio.xrc", "Export", "import_conv_open_folder", "wxButton", ""},
    {"TavorinStudio.xrc", "Export", "import_button_close", "wxButton", ""},
    {"TavorinStudio.xrc", "Export", "import_conv_filetype", "wxChoice", "count 0"},
    {"TavorinStudio.xrc", "Export", "import_conv_compression", "wxChoice", "count 4"},
    {"TavorinStudio.xrc", "Export", "import_conv_exist_behaviour", "wxChoice", "items Overwrite|Append to File|Auto-Number|Date (local) in Filename|Date (UTC) in Filename"},
    {"TavorinStudio.xrc", "Export", "import_conv_flash_device", "wxChoice", "count 5"},
    {"TavorinStudio.xrc", "Export", "import_conv_validate_header_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Export", "import_conv_flash_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Export", "import_conv_validate_header", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Export", "import_conv_list", "wxListCtrl", "report"},
    // The IO port dialog.
    {"TavorinStudio.xrc", "IOConfig", "IOConfig", "wxDialog", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_infobar_placeholder_top", "wxStaticText", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_node", "wxChoice", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_request", "wxBitmapButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_store", "wxBitmapButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_restore", "wxBitmapButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_toolbar_panel", "wxPanel", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_specific_common", "wxBookCtrlBase", "simplebook"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_specific_iomode_choice", "wxChoice", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_specific_iomode", "wxBookCtrlBase", "simplebook"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_trigger_in_out", "wxRadioBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_trigger_in_out_book", "wxBookCtrlBase", "simplebook"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_trigger_enable", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_trigger_type_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_trigger_type", "wxChoice", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_trigger_action_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_trigger_action_startlog", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_trigger_action_stoplog", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_trigger_action_resetframe", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_trigger_action_sendtimestamp", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_trigger_holdoff_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_trigger_holdoff", "wxComboBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_lowthreshold_enable", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_lowthreshold", "wxComboBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_highthreshold_enable", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_highthreshold", "wxComboBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_invert_polarity", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_50ohm_imp", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_command_read", "wxButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_command_toolbar", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_trigger_enable", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_trigger_type_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_trigger_type", "wxChoice", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_trigger_action_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_trigger_action_startlog", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_trigger_action_stoplog", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_trigger_resetframe", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_trigger_pulse_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_trigger_pulse", "wxComboBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_trigger_reset_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_trigger_reset_stoplog", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_trigger_reset_gpioreset", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_voltage", "wxChoice", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_50ohm_imp", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_invert_polarity", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_command_cmd", "wxChoice", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_command_set_high", "wxButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_command_set_low", "wxButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_command_toggle", "wxButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_command_toolbar", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_in_out", "wxRadioBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_in_out_book", "wxBookCtrlBase", "simplebook"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_in_freq", "wxComboBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_in_phaseshift", "wxComboBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_in_lowthreshold_enable", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_in_lowthreshold", "wxComboBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_in_highthreshold_enable", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_in_highthreshold", "wxComboBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_in_invert_polarity", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_in_50ohm_imp", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_out_freq", "wxComboBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_out_phaseshift", "wxComboBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_out_voltage", "wxChoice", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_out_50ohm_imp", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_out_invert_polarity", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_adc", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_dac", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_output_10v", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_output_6v6", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_output_5v", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_output_5v50ohm", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_output_3v3", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_output_3v350ohm", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_output_neg5v50ohm", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_output_neg10v", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_output_polarity_inverse", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_input_low_threshold", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_input_high_threshold", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_input_polarity_inverse", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_input_50ohm_impedance", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_sync_input", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_sync_output", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_trigger_input_start_logging", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_trigger_input_stop_logging", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_trigger_input_reset_framecounter", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_trigger_input_send_timestamp", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_trigger_input_edge", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_trigger_input_level", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_trigger_input_holdoff", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_trigger_output_pulse", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_trigger_output_level", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_trigger_output_toggle", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_trigger_output_start_logging", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_trigger_output_stop_logging", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_trigger_output_reset_framecounter", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_common_5over6v6", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_no_io_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_gcc_gpio_enabled", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_gcc_gpio_mode", "wxChoice", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_gcc_wakeup_enabled", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_gcc_gpio_command_get", "wxButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_gcc_gpio_command_set_high", "wxButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_gcc_gpio_command_set_low", "wxButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_gcc_gpio_command_toggle", "wxButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_gcc_gpio_command_get_trigger_time", "wxButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_gcc_gpio_command_toolbar", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_gcc_wakeup_command_get_trigger_time", "wxButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_gcc_wakeup_command_log_trigger_time", "wxButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_apply", "wxButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_close", "wxButton", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_infobar_placeholder_bottom", "wxStaticText", ""},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_infobar_placeholder_top", "wxStaticText", "topsizer"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_infobar_placeholder_bottom", "wxStaticText", "topsizer"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_toolbar_panel", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_specific_common", "wxBookCtrlBase", "pages 4"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_specific_iomode", "wxBookCtrlBase", "pages 5"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_trigger_in_out_book", "wxBookCtrlBase", "pages 2"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_in_out_book", "wxBookCtrlBase", "pages 2"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_specific_iomode", "wxBookCtrlBase", "page 0 ioconfig_specific_common"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_specific_iomode_choice", "wxChoice", "page 0 ioconfig_specific_common"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_trigger_in_out", "wxRadioBox", "count 2"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_sync_in_out", "wxRadioBox", "count 2"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_command_cmd", "wxChoice", "count 3"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_gcc_gpio_mode", "wxChoice", "count 3"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_command_read", "wxButton", "page 0 ioconfig_trigger_in_out_book"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_input_command_toolbar", "wxCheckBox", "page 0 ioconfig_trigger_in_out_book"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_command_cmd", "wxChoice", "page 1 ioconfig_trigger_in_out_book"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_command_toggle", "wxButton", "page 1 ioconfig_trigger_in_out_book"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_output_command_toolbar", "wxCheckBox", "page 1 ioconfig_trigger_in_out_book"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_gcc_gpio_command_get", "wxButton", "page 3 ioconfig_specific_common"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_gcc_wakeup_command_log_trigger_time", "wxButton", "page 3 ioconfig_specific_common"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_gcc_gpio_command_toolbar", "wxCheckBox", "page 3 ioconfig_specific_common"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_capabilities_adc", "wxCheckBox", "page 4 ioconfig_specific_iomode"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_no_io_text", "wxStaticText", "page 2 ioconfig_specific_common"},
    {"TavorinStudio.xrc", "IOConfig", "ioconfig_common_5over6v6", "wxCheckBox", "page 1 ioconfig_specific_common"},
    // The novice sensor settings dialog and its pages.
    {"ConfigNovice.xrc", "SensorSettingsNovice", "SensorSettingsNovice", "wxDialog", ""},
    {"ConfigNovice.xrc", "SensorSettingsNovice", "sensor_settings_novice_node_list_panel", "wxPanel", "sizer"},
    {"ConfigNovice.xrc", "SensorSettingsNovice", "sensor_settings_novice_node_list_placeholder", "wxStaticText", "in sensor_settings_novice_node_list_panel"},
    {"ConfigNovice.xrc", "SensorSettingsNovice", "sensor_settings_novice_infobar_placeholder_top", "wxStaticText", "topsizer"},
    {"ConfigNovice.xrc", "SensorSettingsNovice", "sensor_settings_novice_infobar_placeholder_bottom", "wxStaticText", "topsizer"},
    {"ConfigNovice.xrc", "SensorSettingsNovice", "sensor_settings_novice_tree", "wxTreeCtrl", ""},
    {"ConfigNovice.xrc", "SensorSettingsNovice", "sensor_settings_novice_sensors", "wxBookCtrlBase", "simplebook"},
    {"ConfigNovice.xrc", "SensorSettingsNovice", "sensor_settings_novice_title", "wxStaticText", ""},
    {"ConfigNovice.xrc", "SensorSettingsNovice", "sensor_settings_novice_autostore_message", "wxStaticText", ""},
    {"ConfigNovice.xrc", "SensorSettingsNovice", "sensor_settings_novice_apply", "wxButton", ""},
    {"ConfigNovice.xrc", "SensorSettingsNovice", "sensor_settings_novice_request_all", "wxButton", ""},
    {"ConfigNovice.xrc", "SensorSettingsNovice", "sensor_settings_novice_close", "wxButton", ""},
    {"ConfigNovice.xrc", "SensorSettingsNovice", "sensor_settings_novice_request", "wxBitmapButton", ""},
    {"ConfigNovice.xrc", "SensorSettingsNovice", "sensor_settings_novice_restore", "wxButton", "label Restore"},
    {"ConfigNovice.xrc", "SensorSettingsNovice", "sensor_settings_novice_restore_all", "wxButton", "label Restore all"},
    {"ConfigNovice.xrc", "SensorSettingsNovice", "sensor_settings_novice_store_all", "wxBitmapButton", ""},
    {"ConfigNovice.xrc", "EmptyPanel", "EmptyPanel", "wxPanel", ""},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_enable_transmit", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_radio_disable", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_sampling_rate", "wxComboBox", ""},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_slots", "wxComboBox", ""},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_trigger_source", "wxChoice", "count 2"},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_transmit_type", "wxChoice", ""},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_radio_channel", "wxChoice", "items 11|12|13|14|15|16|17|18|19|20|21|22|23|24|25|26"},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_sampling_rate_nodes", "wxStaticText", ""},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_spm", "wxStaticText", ""},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_enable_transmit_text", "wxStaticText", ""},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_sampling_rate_text", "wxStaticText", ""},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_slots_text", "wxStaticText", ""},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_trigger_source_text", "wxStaticText", ""},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_transmit_type_text", "wxStaticText", ""},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_radio_channel_text", "wxStaticText", ""},
    {"ConfigNovice.xrc", "GlobalPanel", "sensor_settings_novice_global_radio_disable_text", "wxStaticText", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_enable_sampling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_transmit", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_log", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_adjust_scaling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_adjust_offset", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_sampling_rate", "wxComboBox", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_scaling_X", "wxComboBox", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_offset_X", "wxComboBox", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_scaling_Y", "wxComboBox", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_offset_Y", "wxComboBox", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_scaling_Z", "wxComboBox", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_offset_Z", "wxComboBox", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_range", "wxChoice", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_coll_pane", "wxCollapsiblePane", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_scaling_X", "wxComboBox", "in sensor_settings_novice_accel_coll_pane"},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_offset_X", "wxComboBox", "in sensor_settings_novice_accel_coll_pane"},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_scaling_Y", "wxComboBox", "in sensor_settings_novice_accel_coll_pane"},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_offset_Y", "wxComboBox", "in sensor_settings_novice_accel_coll_pane"},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_scaling_Z", "wxComboBox", "in sensor_settings_novice_accel_coll_pane"},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_offset_Z", "wxComboBox", "in sensor_settings_novice_accel_coll_pane"},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_rate", "wxChoice", ""},
    {"ConfigNovice.xrc", "AccelPanel", "sensor_settings_novice_accel_rate_text", "wxStaticText", ""},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_enable_sampling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_transmit", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_log", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_adjust_scaling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_adjust_offset", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_sampling_rate", "wxComboBox", ""},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_scaling_X", "wxComboBox", ""},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_offset_X", "wxComboBox", ""},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_scaling_Y", "wxComboBox", ""},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_offset_Y", "wxComboBox", ""},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_scaling_Z", "wxComboBox", ""},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_offset_Z", "wxComboBox", ""},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_range", "wxChoice", ""},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_coll_pane", "wxCollapsiblePane", ""},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_scaling_X", "wxComboBox", "in sensor_settings_novice_compass_coll_pane"},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_offset_X", "wxComboBox", "in sensor_settings_novice_compass_coll_pane"},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_scaling_Y", "wxComboBox", "in sensor_settings_novice_compass_coll_pane"},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_offset_Y", "wxComboBox", "in sensor_settings_novice_compass_coll_pane"},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_scaling_Z", "wxComboBox", "in sensor_settings_novice_compass_coll_pane"},
    {"ConfigNovice.xrc", "CompassPanel", "sensor_settings_novice_compass_offset_Z", "wxComboBox", "in sensor_settings_novice_compass_coll_pane"},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_enable_sampling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_transmit", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_log", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_adjust_scaling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_adjust_offset", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_sampling_rate", "wxComboBox", ""},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_scaling_X", "wxComboBox", ""},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_offset_X", "wxComboBox", ""},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_scaling_Y", "wxComboBox", ""},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_offset_Y", "wxComboBox", ""},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_scaling_Z", "wxComboBox", ""},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_offset_Z", "wxComboBox", ""},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_range", "wxChoice", ""},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_coll_pane", "wxCollapsiblePane", ""},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_scaling_X", "wxComboBox", "in sensor_settings_novice_gyro_coll_pane"},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_offset_X", "wxComboBox", "in sensor_settings_novice_gyro_coll_pane"},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_scaling_Y", "wxComboBox", "in sensor_settings_novice_gyro_coll_pane"},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_offset_Y", "wxComboBox", "in sensor_settings_novice_gyro_coll_pane"},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_scaling_Z", "wxComboBox", "in sensor_settings_novice_gyro_coll_pane"},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_offset_Z", "wxComboBox", "in sensor_settings_novice_gyro_coll_pane"},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_temp_comp", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GyroPanel", "sensor_settings_novice_gyro_temp_comp_text", "wxStaticText", ""},
    {"ConfigNovice.xrc", "PressurePanel", "sensor_settings_novice_pressure_enable_sampling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "PressurePanel", "sensor_settings_novice_pressure_transmit", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "PressurePanel", "sensor_settings_novice_pressure_log", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "PressurePanel", "sensor_settings_novice_pressure_adjust_scaling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "PressurePanel", "sensor_settings_novice_pressure_adjust_offset", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "PressurePanel", "sensor_settings_novice_pressure_sampling_rate", "wxComboBox", ""},
    {"ConfigNovice.xrc", "PressurePanel", "sensor_settings_novice_pressure_scaling_X", "wxComboBox", ""},
    {"ConfigNovice.xrc", "PressurePanel", "sensor_settings_novice_pressure_offset_X", "wxComboBox", ""},
    {"ConfigNovice.xrc", "PressurePanel", "sensor_settings_novice_pressure_range", "wxChoice", ""},
    {"ConfigNovice.xrc", "PressurePanel", "sensor_settings_novice_pressure_coll_pane", "wxCollapsiblePane", ""},
    {"ConfigNovice.xrc", "PressurePanel", "sensor_settings_novice_pressure_scaling_X", "wxComboBox", "in sensor_settings_novice_pressure_coll_pane"},
    {"ConfigNovice.xrc", "PressurePanel", "sensor_settings_novice_pressure_offset_X", "wxComboBox", "in sensor_settings_novice_pressure_coll_pane"},
    {"ConfigNovice.xrc", "TemperaturePanel", "sensor_settings_novice_temperature_enable_sampling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "TemperaturePanel", "sensor_settings_novice_temperature_transmit", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "TemperaturePanel", "sensor_settings_novice_temperature_log", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "TemperaturePanel", "sensor_settings_novice_temperature_adjust_scaling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "TemperaturePanel", "sensor_settings_novice_temperature_adjust_offset", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "TemperaturePanel", "sensor_settings_novice_temperature_sampling_rate", "wxComboBox", ""},
    {"ConfigNovice.xrc", "TemperaturePanel", "sensor_settings_novice_temperature_scaling_X", "wxComboBox", ""},
    {"ConfigNovice.xrc", "TemperaturePanel", "sensor_settings_novice_temperature_offset_X", "wxComboBox", ""},
    {"ConfigNovice.xrc", "TemperaturePanel", "sensor_settings_novice_temperature_range", "wxChoice", ""},
    {"ConfigNovice.xrc", "TemperaturePanel", "sensor_settings_novice_temperature_coll_pane", "wxCollapsiblePane", ""},
    {"ConfigNovice.xrc", "TemperaturePanel", "sensor_settings_novice_temperature_scaling_X", "wxComboBox", "in sensor_settings_novice_temperature_coll_pane"},
    {"ConfigNovice.xrc", "TemperaturePanel", "sensor_settings_novice_temperature_offset_X", "wxComboBox", "in sensor_settings_novice_temperature_coll_pane"},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_enable_sampling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_transmit", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_log", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_adjust_scaling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_adjust_offset", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_sampling_rate", "wxComboBox", ""},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_scaling_X", "wxComboBox", ""},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_offset_X", "wxComboBox", ""},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_scaling_Y", "wxComboBox", ""},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_offset_Y", "wxComboBox", ""},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_scaling_Z", "wxComboBox", ""},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_offset_Z", "wxComboBox", ""},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_range", "wxChoice", ""},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_coll_pane", "wxCollapsiblePane", ""},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_scaling_X", "wxComboBox", "in sensor_settings_novice_unknown_coll_pane"},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_offset_X", "wxComboBox", "in sensor_settings_novice_unknown_coll_pane"},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_scaling_Y", "wxComboBox", "in sensor_settings_novice_unknown_coll_pane"},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_offset_Y", "wxComboBox", "in sensor_settings_novice_unknown_coll_pane"},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_scaling_Z", "wxComboBox", "in sensor_settings_novice_unknown_coll_pane"},
    {"ConfigNovice.xrc", "UnknownSensorPanel", "sensor_settings_novice_unknown_offset_Z", "wxComboBox", "in sensor_settings_novice_unknown_coll_pane"},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_adc_enable_sampling", "wxCheckBox", "3state"},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_adc_transmit", "wxCheckBox", "3state"},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_adc_log", "wxCheckBox", "3state"},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_adc_adjust_scaling", "wxCheckBox", "3state"},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_adc_adjust_offset", "wxCheckBox", "3state"},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_adc_sampling_rate", "wxComboBox", ""},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_adc_sampling_rate_text", "wxStaticText", "label Sampling rate:"},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_adc_scaling_X", "wxComboBox", ""},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_adc_offset_X", "wxComboBox", ""},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_sensor_capacity", "wxComboBox", ""},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_current_inject", "wxComboBox", ""},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_gain", "wxComboBox", ""},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_lpf", "wxComboBox", ""},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_adc_input_mode", "wxChoice", "count 3"},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_mode", "wxChoice", "items IEPE|Charge|Voltage|Resistive"},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_charge_gain", "wxChoice", ""},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_corner_freq", "wxChoice", ""},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_coupling", "wxChoice", ""},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_coll_pane", "wxCollapsiblePane", ""},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_adc_scaling_X", "wxComboBox", "in sensor_settings_novice_analog_coll_pane"},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_adc_offset_X", "wxComboBox", "in sensor_settings_novice_analog_coll_pane"},
    {"ConfigNovice.xrc", "AnalogPanel", "sensor_settings_novice_analog_image", "wxStaticBitmap", ""},
    {"ConfigNovice.xrc", "IEPEPanel", "sensor_settings_novice_iepe_enabled", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "IEPEPanel", "sensor_settings_novice_iepe_voltage", "wxComboBox", ""},
    {"ConfigNovice.xrc", "IMAPanel", "sensor_settings_novice_ima_enable_sampling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "IMAPanel", "sensor_settings_novice_ima_transmit", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "IMAPanel", "sensor_settings_novice_ima_log", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "IMAPanel", "sensor_settings_novice_ima_sampling_rate", "wxComboBox", ""},
    {"ConfigNovice.xrc", "IMAPanel", "sensor_settings_novice_ima_interval", "wxComboBox", ""},
    {"ConfigNovice.xrc", "IMAPanel", "sensor_settings_novice_ima_values", "wxComboBox", ""},
    {"ConfigNovice.xrc", "RTCPanel", "sensor_settings_novice_rtc_enable_sampling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "RTCPanel", "sensor_settings_novice_rtc_external_trigger", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "RTCPanel", "sensor_settings_novice_rtc_transmit", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "RTCPanel", "sensor_settings_novice_rtc_log", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "RTCPanel", "sensor_settings_novice_rtc_sampling_rate_type", "wxChoice", "count 2"},
    {"ConfigNovice.xrc", "RTCPanel", "sensor_settings_novice_rtc_sampling_rate", "wxComboBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_enable_sampling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_transmit", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_log", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_static_nav", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_enable_utc", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_enable_latlon", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_enable_alt_elps", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_enable_alt_msl", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_enable_sog", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_enable_cog", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_enable_svif", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_enable_hdop", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_enable_ehpe", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_enable_evpe", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_enable_ete", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_enable_ehve", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_sampling_rate", "wxComboBox", ""},
    {"ConfigNovice.xrc", "GNSSPanel", "sensor_settings_novice_gps_constellation", "wxChoice", ""},
    {"ConfigNovice.xrc", "StatusPanel", "sensor_settings_novice_status_enable", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "StatusPanel", "sensor_settings_novice_status_interval", "wxComboBox", ""},
    {"ConfigNovice.xrc", "ChannelsPanel", "sensor_settings_novice_channels_channel", "wxStaticText", ""},
    {"ConfigNovice.xrc", "ChannelsPanel", "sensor_settings_novice_channels_sensor", "wxStaticText", ""},
    {"ConfigNovice.xrc", "ChannelsPanel", "sensor_settings_novice_channels_wordsize", "wxStaticText", ""},
    {"ConfigNovice.xrc", "ChannelsPanel", "sensor_settings_novice_channels_values", "wxStaticText", ""},
    {"ConfigNovice.xrc", "ChannelsPanel", "sensor_settings_novice_channels_conv", "wxStaticText", ""},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_enable_sampling", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_transmit", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_log", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_sensor_excitation", "wxCheckBox", ""},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_sampling_rate", "wxComboBox", ""},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_conversion", "wxComboBox", ""},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_low_voltage", "wxRadioButton", ""},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_high_voltage", "wxRadioButton", ""},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_iepe", "wxRadioButton", ""},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_charge", "wxRadioButton", ""},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_420ma", "wxRadioButton", ""},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_low_voltage", "wxRadioButton", "group"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_book", "wxBookCtrlBase", "simplebook"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_book", "wxBookCtrlBase", "pages 6"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_low_voltage_mode", "wxChoice", "page 0 sensor_settings_novice_vyra_channel_book"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_low_voltage_input_imp", "wxChoice", "page 0 sensor_settings_novice_vyra_channel_book"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_low_voltage_coupling", "wxChoice", "page 0 sensor_settings_novice_vyra_channel_book"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_low_voltage_gain", "wxTextCtrl", "page 0 sensor_settings_novice_vyra_channel_book"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_high_voltage_coupling", "wxChoice", "page 1 sensor_settings_novice_vyra_channel_book"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_high_voltage_gain", "wxTextCtrl", "page 1 sensor_settings_novice_vyra_channel_book"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_iepe_current", "wxTextCtrl", "page 2 sensor_settings_novice_vyra_channel_book"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_iepe_gain", "wxTextCtrl", "page 2 sensor_settings_novice_vyra_channel_book"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_charge_mode", "wxChoice", "page 3 sensor_settings_novice_vyra_channel_book"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_charge_range", "wxChoice", "count 4"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_charge_range", "wxChoice", "page 3 sensor_settings_novice_vyra_channel_book"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_charge_gain", "wxTextCtrl", "page 3 sensor_settings_novice_vyra_channel_book"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_420ma_gain", "wxTextCtrl", "page 4 sensor_settings_novice_vyra_channel_book"},
    {"ConfigNovice.xrc", "VyraDAQPanel", "sensor_settings_novice_vyra_channel_sensor_excitation_link", "wxHyperlinkCtrl", ""},
    {"ConfigNovice.xrc", "PowerManagementPanel", "sensor_settings_novice_vyra_excitation_iepe", "wxTextCtrl", ""},
    {"ConfigNovice.xrc", "PowerManagementPanel", "sensor_settings_novice_vyra_excitation_pos", "wxTextCtrl", ""},
    {"ConfigNovice.xrc", "PowerManagementPanel", "sensor_settings_novice_vyra_excitation_neg", "wxTextCtrl", ""},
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
    // The flash upload dialog.
    {"TavorinStudioExpert.xrc", "Upload", "Upload", "wxDialog", ""},
    {"TavorinStudioExpert.xrc", "Upload", "flash_upload_node", "wxChoice", ""},
    {"TavorinStudioExpert.xrc", "Upload", "flash_upload_flashname", "wxTextCtrl", ""},
    {"TavorinStudioExpert.xrc", "Upload", "flash_upload_file_source", "wxTextCtrl", ""},
    {"TavorinStudioExpert.xrc", "Upload", "flash_upload_file_button", "wxButton", ""},
    {"TavorinStudioExpert.xrc", "Upload", "flash_upload_start", "wxButton", ""},
    {"TavorinStudioExpert.xrc", "Upload", "flash_upload_stop", "wxButton", ""},
    {"TavorinStudioExpert.xrc", "Upload", "flash_upload_close", "wxButton", ""},
    {"TavorinStudioExpert.xrc", "Upload", "flash_upload_progress", "wxGauge", "range 100"},
    // The TCP forwarding dialog.
    {"TavorinStudio.xrc", "SocketDialog", "SocketDialog", "wxDialog", ""},
    {"TavorinStudio.xrc", "SocketDialog", "socket_client_server", "wxRadioBox", "items Client|Server"},
    {"TavorinStudio.xrc", "SocketDialog", "socket_host", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "SocketDialog", "socket_port", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "SocketDialog", "socket_start", "wxButton", ""},
    // The expert sensor configuration dialog.
    {"ConfigExpert.xrc", "SensorSettingsExpert", "SensorSettingsExpert", "wxDialog", ""},
    {"ConfigExpert.xrc", "SensorSettingsExpert", "sensor_settings_node_list_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "SensorSettingsExpert", "sensor_settings_node_list_placeholder", "wxStaticText", "in sensor_settings_node_list_panel"},
    {"ConfigExpert.xrc", "SensorSettingsExpert", "sensor_settings_infobar_placeholder_top", "wxStaticText", "topsizer"},
    {"ConfigExpert.xrc", "SensorSettingsExpert", "sensor_settings_infobar_placeholder_bottom", "wxStaticText", "topsizer"},
    {"ConfigExpert.xrc", "SensorSettingsExpert", "sensor_settings_tree", "wxTreeCtrl", ""},
    {"ConfigExpert.xrc", "SensorSettingsExpert", "sensor_settings_apply", "wxButton", ""},
    {"ConfigExpert.xrc", "SensorSettingsExpert", "sensor_settings_node_list_request", "wxButton", ""},
    {"ConfigExpert.xrc", "SensorSettingsExpert", "sensor_settings_node_list_request_all", "wxButton", ""},
    {"ConfigExpert.xrc", "SensorSettingsExpert", "sensor_settings_close", "wxButton", ""},
    {"ConfigExpert.xrc", "SensorSettingsExpert", "sensor_settings_node_list_broadcast", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "SensorSettingsExpert", "sensor_settings_sensors", "wxBookCtrlBase", "simplebook"},
    {"ConfigExpert.xrc", "SensorSettingsExpert", "sensor_settings_autostore_message", "wxStaticText", ""},
    {"ConfigExpert.xrc", "EmptyPanel", "EmptyPanel", "wxPanel", ""},
    // The expert dialog's global page and sampling sub-panels.
    {"ConfigExpert.xrc", "GlobalPanel", "GlobalPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "GlobalPanel", "sensor_settings_global_sampling_rate", "wxComboBox", ""},
    {"ConfigExpert.xrc", "GlobalPanel", "sensor_settings_global_frame_size", "wxComboBox", ""},
    {"ConfigExpert.xrc", "GlobalPanel", "sensor_settings_global_enable_sampling", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GlobalPanel", "sensor_settings_global_enable_transmit", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GlobalPanel", "sensor_settings_global_enable_zero_packets", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GlobalPanel", "sensor_settings_global_disable_auto_start", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GlobalPanel", "sensor_settings_global_enable_boot_event", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GlobalPanel", "sensor_settings_global_transmit_type", "wxChoice", "count 8"},
    {"ConfigExpert.xrc", "GlobalPanel", "sensor_settings_global_trigger_source", "wxChoice", "count 2"},
    {"ConfigExpert.xrc", "GlobalPanel", "sensor_settings_global_timer_source", "wxChoice", "count 2"},
    {"ConfigExpert.xrc", "GlobalPanel", "sensor_settings_global_timer_source_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "GlobalPanel", "sensor_settings_global_boot_event_channel", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "AccelPanel", "AccelPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_enable_sampling", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_enable_transmit", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_enable_logging", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_sampling_rate", "wxComboBox", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_ext_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_ext_channel", "wxComboBox", "in sensor_settings_accel_ext_panel"},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_ext_instance_mask", "wxComboBox", "in sensor_settings_accel_ext_panel"},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_ext_word_size", "wxComboBox", "in sensor_settings_accel_ext_panel"},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_ext_value_mask", "wxComboBox", "in sensor_settings_accel_ext_panel"},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_ext_value_mask_text", "wxStaticText", "in sensor_settings_accel_ext_panel"},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "UnknownSensorPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_enable_sampling", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_enable_transmit", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_enable_logging", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_sampling_rate", "wxComboBox", ""},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_ext_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_ext_channel", "wxComboBox", "in sensor_settings_unknown_ext_panel"},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_ext_instance_mask", "wxComboBox", "in sensor_settings_unknown_ext_panel"},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_ext_word_size", "wxComboBox", "in sensor_settings_unknown_ext_panel"},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_ext_value_mask", "wxComboBox", "in sensor_settings_unknown_ext_panel"},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_ext_value_mask_text", "wxStaticText", "in sensor_settings_unknown_ext_panel"},
    // The tracker window.
    {"TavorinStudio.xrc", "Tracker", "Tracker", "wxDialog", ""},
    {"TavorinStudio.xrc", "Tracker", "tracker_node", "wxChoice", "holds All"},
    {"TavorinStudio.xrc", "Tracker", "tracker_view", "wxChoice", ""},
    {"TavorinStudio.xrc", "Tracker", "tracker_zoom", "wxSlider", ""},
    {"TavorinStudio.xrc", "Tracker", "tracker_angles", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Tracker", "tracker_panel", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "Tracker", "tracker_button_reset", "wxButton", ""},
    {"TavorinStudio.xrc", "Tracker", "tracker_button_order", "wxButton", ""},
    {"TavorinStudio.xrc", "Tracker", "tracker_button_close", "wxButton", ""},
    // The firmware update dialog.
    {"TavorinStudio.xrc", "Firmware", "Firmware", "wxDialog", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_tree_placeholder", "wxStaticText", "insizer"},
    {"TavorinStudio.xrc", "Firmware", "firmware_node_id", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_file_textbox", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_file_button", "wxButton", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_file_clear", "wxBitmapButton", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_refresh_button", "wxBitmapButton", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_reset_factory_defautls", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_reprogram_button", "wxButton", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_close_button", "wxButton", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_validate_enable", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_validate_fwid", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_validate_hwid", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_validate_hwrev", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_details_button_panel", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "Firmware", "firmware_details_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_components_panel", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "Firmware", "firmware_device_hardware", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_device_rev", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_device_version", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_device_version_details", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_device_fwid", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_file_hardware", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_file_rev", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_file_version", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_file_version_details", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_file_fwid", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_fwu_version", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_progress_validate", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_progress_upload", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Firmware", "firmware_progress_reprogram", "wxStaticText", ""},
    // The map window.
    {"TavorinStudio.xrc", "MapDialog", "MapDialog", "wxDialog", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_toggle_settings_panel1", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_toggle_settings_panel2", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_toggle_settings_panel3", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_toggle_settings_panel4", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_settings_panel", "wxPanel", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_settings_pdr_panel", "wxPanel", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_view_map", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_view_image", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_view_plot_gps", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_view_plot_pdr", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_show_pdr", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_show_gps", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_show_pdr_markers", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_show_gps_markers", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_show_gps_auto_fit", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_show_gps_filter", "wxChoice", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_plots_gps_autoupdate", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_plots_pdr_autoupdate", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_start_coord", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_start_heading", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_img_start_coord", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_img_start_heading", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_pdr_marker_heading", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_img_src", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_img_bounds", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_img_src_browse", "wxButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_apply", "wxButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_reset", "wxButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_clear_tracks", "wxButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_fit_tracks", "wxButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_reload", "wxButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_reset_pdr", "wxButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_clear_gps_plots", "wxButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_clear_pdr_plots", "wxButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_toggle_gps_plots", "wxButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_toggle_pdr_plots", "wxButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_pdr_settings", "wxBitmapButton", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_pdr_info", "wxStaticText", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_plot_gps_panel", "wxPanel", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_plot_pdr_panel", "wxPanel", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_panels", "wxBookCtrlBase", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_webview_panel", "wxPanel", ""},
    {"TavorinStudio.xrc", "MapDialog", "map_panels", "wxBookCtrlBase", "simplebook"},
    {"TavorinStudio.xrc", "MapDialog", "map_panels", "wxBookCtrlBase", "pages 3"},
    {"TavorinStudio.xrc", "MapDialog", "map_webview_panel", "wxPanel", "page 0 map_panels"},
    {"TavorinStudio.xrc", "MapDialog", "map_plot_gps_panel", "wxPanel", "page 1 map_panels"},
    {"TavorinStudio.xrc", "MapDialog", "map_plot_pdr_panel", "wxPanel", "page 2 map_panels"},
    {"TavorinStudio.xrc", "MapDialog", "map_webview_panel", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "MapDialog", "map_plot_gps_panel", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "MapDialog", "map_plot_pdr_panel", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "MapDialog", "map_show_gps_filter", "wxChoice", "count 3"},
    {"TavorinStudio.xrc", "MapDialog", "map_settings_pdr_panel", "wxPanel", "in map_settings_panel"},
    {"TavorinStudio.xrc", "MapDialog", "map_img_src", "wxTextCtrl", "in map_settings_panel"},
    {"TavorinStudio.xrc", "MapDialog", "map_img_bounds", "wxTextCtrl", "in map_settings_panel"},
    {"TavorinStudio.xrc", "MapDialog", "map_view_map", "wxRadioButton", "group"},
    // The node command confirmation.
    {"TavorinStudio.xrc", "NodeConfirm", "NodeConfirm", "wxDialog", ""},
    {"TavorinStudio.xrc", "NodeConfirm", "node_confirm_command_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "NodeConfirm", "node_confirm_message", "wxStaticText", ""},
    {"TavorinStudio.xrc", "NodeConfirm", "node_confirm_broadcast", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "NodeConfirm", "node_confirm_node_list_panel", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "NodeConfirm", "node_confirm_node_list_placeholder", "wxStaticText", "in node_confirm_node_list_panel"},
    {"TavorinStudio.xrc", "NodeConfirm", "node_confirm_node_list_placeholder", "wxStaticText", "insizer"},
    {"TavorinStudio.xrc", "NodeConfirm", "node_confirm_button_yes", "wxButton", ""},
    {"TavorinStudio.xrc", "NodeConfirm", "node_confirm_button_no", "wxButton", ""},
    // The scheduler console.
    {"TavorinStudio.xrc", "SchedulerDialog", "SchedulerDialog", "wxDialog", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_choice10329", "wxChoice", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_textCtrl10281", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_simpleBook10390", "wxBookCtrlBase", "simplebook"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_simpleBook10390", "wxBookCtrlBase", "pages 8"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_button10293", "wxButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_button10285", "wxButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_button10287", "wxButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton10372", "wxRadioButton", "group"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton10374", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton10376", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton10378", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton10380", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton9682", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton9684", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton9686", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton9688", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton9690", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton9692", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton10382", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton10384", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton10386", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton10388", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton9734", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton9844", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_radioButton9851", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_choice10304", "wxChoice", "page 1 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_textCtrl10308", "wxTextCtrl", "page 1 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_textCtrl10312", "wxTextCtrl", "page 1 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_textCtrl10316", "wxTextCtrl", "page 1 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_textCtrl10320", "wxTextCtrl", "page 1 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_choice10407", "wxChoice", "page 2 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_checkBox9710", "wxCheckBox", "page 3 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_textCtrl9714", "wxTextCtrl", "page 3 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_textCtrl9718", "wxTextCtrl", "page 3 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_textCtrl9722", "wxTextCtrl", "page 3 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_textCtrl9843", "wxTextCtrl", "page 3 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_textCtrl9728", "wxTextCtrl", "page 3 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_textCtrl9732", "wxTextCtrl", "page 3 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_textCtrl9706", "wxTextCtrl", "page 4 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_textCtrl97063", "wxTextCtrl", "page 5 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_textCtrl9848", "wxTextCtrl", "page 6 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_textCtrl9856", "wxTextCtrl", "page 7 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_choice9859", "wxChoice", "page 7 m_simpleBook10390"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_choice10304", "wxChoice", "items single|minute|hour|day|week|month|year"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_choice10407", "wxChoice", "items active|standby|sleep|deepsleep"},
    {"TavorinStudio.xrc", "SchedulerDialog", "m_choice9859", "wxChoice", "count 16"},
    // The calibration dialog.
    {"TavorinStudio.xrc", "Calibration", "Calibration", "wxDialog", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_logfile_textbox", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_logfile_button", "wxButton", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_node", "wxChoice", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_accel_filter", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_accel_threshold", "wxComboBox", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_accel_zero", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_accel_target", "wxComboBox", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_compass_filter", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_compass_threshold", "wxComboBox", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_compass_zero", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_compass_target", "wxComboBox", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_gyro_filter", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_gyro_threshold", "wxComboBox", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_gyro_zero", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_gyro_target", "wxComboBox", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_start", "wxButton", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_load_defaults", "wxButton", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_show_plot", "wxButton", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_use_result", "wxButton", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_dialog_close", "wxButton", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_results", "wxNotebook", ""},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_results", "wxNotebook", "pages 3"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_accel_scale_x", "wxStaticText", "page 0 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_accel_scale_y", "wxStaticText", "page 0 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_accel_scale_z", "wxStaticText", "page 0 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_accel_offset_x", "wxStaticText", "page 0 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_accel_offset_y", "wxStaticText", "page 0 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_accel_offset_z", "wxStaticText", "page 0 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_compass_scale_x", "wxStaticText", "page 1 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_compass_scale_y", "wxStaticText", "page 1 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_compass_scale_z", "wxStaticText", "page 1 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_compass_offset_x", "wxStaticText", "page 1 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_compass_offset_y", "wxStaticText", "page 1 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_compass_offset_z", "wxStaticText", "page 1 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_gyro_scale_x", "wxStaticText", "page 2 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_gyro_scale_y", "wxStaticText", "page 2 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_gyro_scale_z", "wxStaticText", "page 2 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_gyro_offset_x", "wxStaticText", "page 2 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_gyro_offset_y", "wxStaticText", "page 2 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_gyro_offset_z", "wxStaticText", "page 2 config_calibration_results"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_infobar_placeholder_top", "wxStaticText", "topsizer"},
    {"TavorinStudio.xrc", "Calibration", "config_calibration_infobar_placeholder_bottom", "wxStaticText", "topsizer"},
    // The flash download dialog.
    {"TavorinStudio.xrc", "Download", "Download", "wxDialog", ""},
    {"TavorinStudio.xrc", "Download", "import_infobar_placeholder_top", "wxStaticText", "topsizer"},
    {"TavorinStudio.xrc", "Download", "import_infobar_placeholder_bottom", "wxStaticText", "topsizer"},
    {"TavorinStudio.xrc", "Download", "import_down_node", "wxChoice", ""},
    {"TavorinStudio.xrc", "Download", "import_down_refresh", "wxBitmapButton", ""},
    {"TavorinStudio.xrc", "Download", "import_down_convert_settings", "wxBitmapButton", ""},
    {"TavorinStudio.xrc", "Download", "import_down_format", "wxButton", ""},
    {"TavorinStudio.xrc", "Download", "import_down_list", "wxListCtrl", "report"},
    {"TavorinStudio.xrc", "Download", "import_down_dest_textbox", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "Download", "import_down_dest_button", "wxButton", ""},
    {"TavorinStudio.xrc", "Download", "import_down_exist_behaviour", "wxChoice", "items Overwrite|Append to File|Auto-Number|Date (local) in Filename|Date (UTC) in Filename"},
    {"TavorinStudio.xrc", "Download", "import_down_convert_after_dl", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Download", "import_down_use_date", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Download", "import_down_start", "wxButton", ""},
    {"TavorinStudio.xrc", "Download", "import_down_stop", "wxButton", ""},
    {"TavorinStudio.xrc", "Download", "import_button_close", "wxButton", ""},
    {"TavorinStudio.xrc", "Download", "import_down_dest_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Download", "import_down_exist_behaviour_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Download", "import_down_convert_after_dl_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Download", "import_down_use_date_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Download", "import_down_space_gauge", "wxGauge", "range 100"},
    {"TavorinStudio.xrc", "Download", "import_down_sdcard_state", "wxStaticText", "in import_down_infopanel"},
    {"TavorinStudio.xrc", "Download", "import_down_memory_used", "wxStaticText", "in import_down_infopanel"},
    {"TavorinStudio.xrc", "Download", "import_down_memory_total", "wxStaticText", "in import_down_infopanel"},
    {"TavorinStudio.xrc", "Download", "import_down_nroffiles", "wxStaticText", "in import_down_infopanel"},
    {"TavorinStudio.xrc", "Download", "import_down_infopanel", "wxPanel", ""},
    // The orientation filter parameters: five pages in the order of the algorithm numbers, bias last.
    {"TavorinStudio.xrc", "OrientationParameters", "OrientationParameters", "wxDialog", ""},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_notebook", "wxNotebook", "pages 5"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_button_apply", "wxButton", ""},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_button_close", "wxButton", ""},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_madgwick_gainbeta", "wxTextCtrl", "page 0 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_madgwick_defaults", "wxButton", "page 0 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_valenti_adaptive_gain", "wxCheckBox", "page 1 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_valenti_accel_gain", "wxTextCtrl", "page 1 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_valenti_compass_gain", "wxTextCtrl", "page 1 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_valenti_defaults", "wxButton", "page 1 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_kalman_acc_noise", "wxTextCtrl", "page 2 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_kalman_comp_noise", "wxTextCtrl", "page 2 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_kalman_gyro_noise", "wxTextCtrl", "page 2 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_kalman_gyro_bias_noise", "wxTextCtrl", "page 2 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_kalman_adjust_rate", "wxCheckBox", "page 2 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_kalman_acc_mag", "wxTextCtrl", "page 2 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_kalman_defaults", "wxButton", "page 2 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_acc_tau", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_mag_tau", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_mag_dist_enable", "wxCheckBox", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_mag_dist_current_tau", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_mag_dist_ref_tau", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_mag_dist_norm_thr", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_mag_dist_dip_thr", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_mag_dist_new_time", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_mag_dist_first_time", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_mag_dist_min_gyro", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_mag_dist_undisturbed_time", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_mag_dist_rejection_time", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_mag_dist_rejection_factor", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_rest_bias_enable", "wxCheckBox", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_rest_bias_time_thr", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_rest_bias_filter_tau", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_rest_bias_gyro_thr", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_rest_bias_accel_thr", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_motion_bias_enable", "wxCheckBox", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_motion_bias_init_sigma", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_motion_bias_forget_time", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_motion_bias_clip", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_motion_bias_motion_sigma", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_motion_bias_vertical_forget_factor", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_motion_bias_rest_sigma", "wxTextCtrl", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_vqf_defaults", "wxButton", "page 3 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_bias_enable", "wxCheckBox", "page 4 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_bias_alpha", "wxTextCtrl", "page 4 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_bias_gyro", "wxTextCtrl", "page 4 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_bias_gyro_delta", "wxTextCtrl", "page 4 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_bias_accel", "wxTextCtrl", "page 4 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_bias_fixed_enable", "wxCheckBox", "page 4 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_bias_fixed_x", "wxTextCtrl", "page 4 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_bias_fixed_y", "wxTextCtrl", "page 4 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_bias_fixed_z", "wxTextCtrl", "page 4 orientation_notebook"},
    {"TavorinStudio.xrc", "OrientationParameters", "orientation_bias_defaults", "wxButton", "page 4 orientation_notebook"},
    // The step-tracking parameters.
    {"TavorinStudio.xrc", "PDRParameters", "PDRParameters", "wxDialog", ""},
    {"TavorinStudio.xrc", "PDRParameters", "pdr_pressure_altitude", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "PDRParameters", "pdr_compass_gain", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "PDRParameters", "pdr_threshold_low", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "PDRParameters", "pdr_threshold_high", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "PDRParameters", "pdr_lost_samples", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "PDRParameters", "pdr_time_stance", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "PDRParameters", "pdr_time_lead", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "PDRParameters", "pdr_time_still", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "PDRParameters", "pdr_buffer_gravity", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "PDRParameters", "pdr_buffer_pressure", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "PDRParameters", "pdr_buffer_magnitude", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "PDRParameters", "pdr_buffer_compass", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "PDRParameters", "pdr_button_defaults", "wxButton", ""},
    {"TavorinStudio.xrc", "PDRParameters", "pdr_button_apply", "wxButton", ""},
    {"TavorinStudio.xrc", "PDRParameters", "pdr_button_close", "wxButton", ""},
    // The expert dialog's correlation and two-channel ADC pages.
    {"ConfigExpert.xrc", "CorrelationPanel", "CorrelationPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "CorrelationPanel", "sensor_settings_corr_window_size", "wxSpinCtrl", ""},
    {"ConfigExpert.xrc", "CorrelationPanel", "sensor_settings_corr_window_overlap", "wxSpinCtrl", ""},
    {"ConfigExpert.xrc", "CorrelationPanel", "sensor_settings_corr_history", "wxSpinCtrl", ""},
    {"ConfigExpert.xrc", "CorrelationPanel", "sensor_settings_corr_min_history", "wxSpinCtrl", ""},
    {"ConfigExpert.xrc", "ADCPanel", "ADCPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "ADCPanel", "sensor_settings_adc_first_channel", "wxChoice", "items A2/VBAT|A0|A1|A3|A4|A5|A6|A7|none"},
    {"ConfigExpert.xrc", "ADCPanel", "sensor_settings_adc_second_channel", "wxChoice", "items A0|A1|A3|A4|A5|A6|A7|none"},
    {"ConfigExpert.xrc", "ADCPanel", "sensor_settings_adc_first_gpio", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "ADCPanel", "sensor_settings_adc_second_gpio", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "ADCPanel", "sensor_settings_adc_adjust_scaling", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "ADCPanel", "sensor_settings_adc_adjust_offset", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "ADCPanel", "sensor_settings_adc_enable_sampling", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "ADCPanel", "sensor_settings_adc_enable_transmit", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "ADCPanel", "sensor_settings_adc_enable_logging", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "ADCPanel", "sensor_settings_adc_first_scale", "wxComboBox", ""},
    {"ConfigExpert.xrc", "ADCPanel", "sensor_settings_adc_second_scale", "wxComboBox", ""},
    {"ConfigExpert.xrc", "ADCPanel", "sensor_settings_adc_first_offset", "wxComboBox", ""},
    {"ConfigExpert.xrc", "ADCPanel", "sensor_settings_adc_second_offset", "wxComboBox", ""},
    {"ConfigExpert.xrc", "ADCPanel", "sensor_settings_adc_sampling_rate", "wxComboBox", ""},
    // The expert dialog's flash logging, RTC, IMA and status pages.
    {"ConfigExpert.xrc", "LoggingPanel", "LoggingPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "LoggingPanel", "sensor_settings_logging_autostart", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "LoggingPanel", "sensor_settings_logging_logtype", "wxChoice", "count 3"},
    {"ConfigExpert.xrc", "LoggingPanel", "sensor_settings_logging_framesize", "wxComboBox", ""},
    {"ConfigExpert.xrc", "LoggingPanel", "sensor_settings_logging_monitoring_history", "wxComboBox", ""},
    {"ConfigExpert.xrc", "RTCPanel", "RTCPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "RTCPanel", "sensor_settings_rtc_enable", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "RTCPanel", "sensor_settings_rtc_transmit", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "RTCPanel", "sensor_settings_rtc_logging", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "RTCPanel", "sensor_settings_rtc_external_trigger", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "RTCPanel", "sensor_settings_rtc_sampling_rate_type", "wxChoice", "count 2"},
    {"ConfigExpert.xrc", "RTCPanel", "sensor_settings_rtc_sampling_rate", "wxComboBox", ""},
    {"ConfigExpert.xrc", "RTCPanel", "sensor_settings_rtc_sampling_channel", "wxComboBox", ""},
    {"ConfigExpert.xrc", "RTCPanel", "sensor_settings_rtc_sampling_channel_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "IMAPanel", "IMAPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "IMAPanel", "sensor_settings_ima_enable_sampling", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "IMAPanel", "sensor_settings_ima_enable_transmit", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "IMAPanel", "sensor_settings_ima_enable_logging", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "IMAPanel", "sensor_settings_ima_sampling_rate", "wxComboBox", ""},
    {"ConfigExpert.xrc", "IMAPanel", "sensor_settings_ima_interval", "wxComboBox", ""},
    {"ConfigExpert.xrc", "IMAPanel", "sensor_settings_ima_values", "wxComboBox", ""},
    {"ConfigExpert.xrc", "IMAPanel", "sensor_settings_ima_sampling_channel", "wxComboBox", ""},
    {"ConfigExpert.xrc", "IMAPanel", "sensor_settings_ima_subscribed_channel", "wxComboBox", ""},
    {"ConfigExpert.xrc", "IMAPanel", "sensor_settings_ima_sampling_channel_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "IMAPanel", "sensor_settings_ima_subscribed_channel_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "StatusPanel", "StatusPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "StatusPanel", "sensor_settings_status_enable", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "StatusPanel", "sensor_settings_status_enable_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "StatusPanel", "sensor_settings_status_enable_bat", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "StatusPanel", "sensor_settings_status_enable_bat_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "StatusPanel", "sensor_settings_status_enable_temp", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "StatusPanel", "sensor_settings_status_enable_temp_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "StatusPanel", "sensor_settings_status_enable_power_input", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "StatusPanel", "sensor_settings_status_enable_power_input_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "StatusPanel", "sensor_settings_status_enable_power_consumption", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "StatusPanel", "sensor_settings_status_enable_power_consumption_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "StatusPanel", "sensor_settings_status_interval", "wxComboBox", ""},
    {"ConfigExpert.xrc", "StatusPanel", "sensor_settings_status_channel", "wxComboBox", ""},
    // The expert dialog's single-value sensor pages and analog inputs page.
    {"ConfigExpert.xrc", "PressurePanel", "PressurePanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_enable_sampling", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_enable_transmit", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_enable_logging", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_sampling_rate", "wxComboBox", ""},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_ext_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_ext_channel", "wxComboBox", "in sensor_settings_pressure_ext_panel"},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_ext_instance_mask", "wxComboBox", "in sensor_settings_pressure_ext_panel"},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_ext_word_size", "wxComboBox", "in sensor_settings_pressure_ext_panel"},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_range", "wxChoice", ""},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_mode", "wxChoice", ""},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_diff", "wxChoice", "items Absolute|Difference"},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_interpolation", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_adjust_scaling", "wxCheckBox", "in sensor_settings_pressure_calibration_panel"},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_adjust_offset", "wxCheckBox", "in sensor_settings_pressure_calibration_panel"},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_scaling_X", "wxComboBox", "in sensor_settings_pressure_calibration_panel"},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_offset_X", "wxComboBox", "in sensor_settings_pressure_calibration_panel"},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_calibration_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_title", "wxStaticText", ""},
    {"ConfigExpert.xrc", "PressurePanel", "sensor_settings_pressure_capabilities_text", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "TemperaturePanel", "TemperaturePanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_enable_sampling", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_enable_transmit", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_enable_logging", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_sampling_rate", "wxComboBox", ""},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_ext_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_ext_channel", "wxComboBox", "in sensor_settings_temperature_ext_panel"},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_ext_instance_mask", "wxComboBox", "in sensor_settings_temperature_ext_panel"},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_ext_word_size", "wxComboBox", "in sensor_settings_temperature_ext_panel"},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_range", "wxChoice", ""},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_adjust_scaling", "wxCheckBox", "in sensor_settings_temperature_calibration_panel"},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_adjust_offset", "wxCheckBox", "in sensor_settings_temperature_calibration_panel"},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_scaling_X", "wxComboBox", "in sensor_settings_temperature_calibration_panel"},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_offset_X", "wxComboBox", "in sensor_settings_temperature_calibration_panel"},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_calibration_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_title", "wxStaticText", ""},
    {"ConfigExpert.xrc", "TemperaturePanel", "sensor_settings_temperature_capabilities_text", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_title", "wxStaticText", ""},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_image", "wxStaticBitmap", ""},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc_index", "wxChoice", "in sensor_settings_analog_adc"},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc_index_text", "wxStaticText", "in sensor_settings_analog_adc"},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc_sampling_channel", "wxChoice", "in sensor_settings_analog_adc"},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc_sampling_channel_text", "wxStaticText", "in sensor_settings_analog_adc"},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc_input_mode", "wxChoice", "items Single ended|Differential|Digital"},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc_word_size", "wxComboBox", "in sensor_settings_analog_adc"},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc_scaling", "wxComboBox", "in sensor_settings_analog_adc"},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc_offset", "wxComboBox", "in sensor_settings_analog_adc"},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc_sampling_rate", "wxComboBox", "in sensor_settings_analog_adc"},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc_adjust_scaling", "wxCheckBox", "3state"},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc_adjust_offset", "wxCheckBox", "3state"},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc_enable_sampling", "wxCheckBox", "3state"},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc_enable_transmit", "wxCheckBox", "3state"},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc_enable_logging", "wxCheckBox", "3state"},
    // The expert dialog's GNSS, time-of-flight, scheduler and power-management pages.
    {"ConfigExpert.xrc", "GNSSPanel", "GNSSPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_title", "wxStaticText", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_ext_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_scroll", "wxScrolledWindow", "sizer"},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_sampling", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_transmit", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_logging", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_sampling_rate", "wxComboBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_ext_channel", "wxComboBox", "in sensor_settings_gps_ext_panel"},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_ext_instance_mask", "wxComboBox", "in sensor_settings_gps_ext_panel"},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_trickle_power", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_push_to_fix", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_static_navigation", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_track_smoothing", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_gps", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_glonass", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_galileo", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_beidou", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_utc", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_latlon", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_alt_elps", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_alt_msl", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_sog", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_cog", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_svif", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_hdop", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_ehpe", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_evpe", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_ete", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_enable_ehve", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_on_time", "wxComboBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_off_time", "wxComboBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_search_time", "wxComboBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_elevation_mask", "wxComboBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_power_mask", "wxComboBox", ""},
    {"ConfigExpert.xrc", "GNSSPanel", "sensor_settings_gps_push_to_fix_period", "wxComboBox", ""},
    {"ConfigExpert.xrc", "TOFPanel", "TOFPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "TOFPanel", "sensor_settings_tof_title", "wxStaticText", ""},
    {"ConfigExpert.xrc", "TOFPanel", "sensor_settings_tof_count", "wxComboBox", ""},
    {"ConfigExpert.xrc", "TOFPanel", "sensor_settings_tof_interlacing_factor", "wxComboBox", ""},
    {"ConfigExpert.xrc", "TOFPanel", "sensor_settings_tof_zones", "wxChoice", "items 4x4|8x8"},
    {"ConfigExpert.xrc", "TOFPanel", "sensor_settings_tof_ext_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "TOFPanel", "sensor_settings_tof_enable_sampling", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "TOFPanel", "sensor_settings_tof_enable_transmit", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "TOFPanel", "sensor_settings_tof_enable_logging", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "TOFPanel", "sensor_settings_tof_sampling_rate", "wxComboBox", ""},
    {"ConfigExpert.xrc", "TOFPanel", "sensor_settings_tof_ext_channel", "wxComboBox", "in sensor_settings_tof_ext_panel"},
    {"ConfigExpert.xrc", "TOFPanel", "sensor_settings_tof_ext_instance_mask", "wxComboBox", "in sensor_settings_tof_ext_panel"},
    {"ConfigExpert.xrc", "TOFPanel", "sensor_settings_tof_ext_word_size", "wxComboBox", "in sensor_settings_tof_ext_panel"},
    {"ConfigExpert.xrc", "SchedulerPanel", "SchedulerPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "SchedulerPanel", "sensor_settings_scheduler_enable", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "SchedulerPanel", "sensor_settings_scheduler_recurrence", "wxChoice", "count 4"},
    {"ConfigExpert.xrc", "SchedulerPanel", "sensor_settings_scheduler_interval", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "SchedulerPanel", "sensor_settings_scheduler_duration", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "PowerManagementPanel", "PowerManagementPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_title", "wxStaticText", ""},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_radio_config", "wxRadioButton", "group"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_radio_capab", "wxRadioButton", ""},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_book", "wxBookCtrlBase", "simplebook"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_book", "wxBookCtrlBase", "pages 3"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_channels_book", "wxBookCtrlBase", "simplebook"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_channels_book", "wxBookCtrlBase", "pages 4"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_channels_book", "wxBookCtrlBase", "page 1 sensor_settings_power_book"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_uni_enable_supply", "wxCheckBox", "page 0 sensor_settings_power_channels_book"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_uni_enable_on_demand", "wxCheckBox", "page 0 sensor_settings_power_channels_book"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_uni_dropout", "wxTextCtrl", "page 0 sensor_settings_power_channels_book"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_uni_output", "wxTextCtrl", "page 0 sensor_settings_power_channels_book"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_bi_enable_supply", "wxCheckBox", "page 1 sensor_settings_power_channels_book"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_bi_enable_on_demand", "wxCheckBox", "page 1 sensor_settings_power_channels_book"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_bi_dropout", "wxTextCtrl", "page 1 sensor_settings_power_channels_book"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_bi_output_pos", "wxTextCtrl", "page 1 sensor_settings_power_channels_book"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_bi_output_neg", "wxTextCtrl", "page 1 sensor_settings_power_channels_book"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_charge_enable", "wxCheckBox", "page 2 sensor_settings_power_channels_book"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_charge_enable_temp_comp", "wxCheckBox", "page 2 sensor_settings_power_channels_book"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_charge_current_limit", "wxTextCtrl", "page 2 sensor_settings_power_channels_book"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_charge_application", "wxTextCtrl", "page 2 sensor_settings_power_channels_book"},
    {"ConfigExpert.xrc", "PowerManagementPanel", "sensor_settings_power_capabilities_text", "wxTextCtrl", "page 2 sensor_settings_power_book"},
    // The expert dialog's motion pages.
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_title", "wxStaticText", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_range", "wxChoice", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_mode", "wxChoice", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_mode_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_axes_X", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_axes_Y", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_axes_Z", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_axes_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_rate", "wxChoice", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_rate_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_hpf", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_hpf_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_hpf_freq", "wxChoice", "count 4"},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_hpf_freq_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_force_calibration", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_calibration_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_adjust_scaling", "wxCheckBox", "in sensor_settings_accel_calibration_panel"},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_adjust_offset", "wxCheckBox", "in sensor_settings_accel_calibration_panel"},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_scaling_X", "wxComboBox", "in sensor_settings_accel_calibration_panel"},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_scaling_Y", "wxComboBox", "in sensor_settings_accel_calibration_panel"},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_scaling_Z", "wxComboBox", "in sensor_settings_accel_calibration_panel"},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_offset_X", "wxComboBox", "in sensor_settings_accel_calibration_panel"},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_offset_Y", "wxComboBox", "in sensor_settings_accel_calibration_panel"},
    {"ConfigExpert.xrc", "AccelPanel", "sensor_settings_accel_offset_Z", "wxComboBox", "in sensor_settings_accel_calibration_panel"},
    {"ConfigExpert.xrc", "CompassPanel", "CompassPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_enable_sampling", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_enable_transmit", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_enable_logging", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_sampling_rate", "wxComboBox", ""},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_ext_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_ext_channel", "wxComboBox", "in sensor_settings_compass_ext_panel"},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_ext_instance_mask", "wxComboBox", "in sensor_settings_compass_ext_panel"},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_ext_word_size", "wxComboBox", "in sensor_settings_compass_ext_panel"},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_ext_value_mask", "wxComboBox", "in sensor_settings_compass_ext_panel"},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_ext_value_mask_text", "wxStaticText", "in sensor_settings_compass_ext_panel"},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_title", "wxStaticText", ""},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_range", "wxChoice", ""},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_mode", "wxChoice", ""},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_mode_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_axes_X", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_axes_Y", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_axes_Z", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_axes_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_rate", "wxChoice", ""},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_rate_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_calibration_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_adjust_scaling", "wxCheckBox", "in sensor_settings_compass_calibration_panel"},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_adjust_offset", "wxCheckBox", "in sensor_settings_compass_calibration_panel"},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_scaling_X", "wxComboBox", "in sensor_settings_compass_calibration_panel"},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_scaling_Y", "wxComboBox", "in sensor_settings_compass_calibration_panel"},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_scaling_Z", "wxComboBox", "in sensor_settings_compass_calibration_panel"},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_offset_X", "wxComboBox", "in sensor_settings_compass_calibration_panel"},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_offset_Y", "wxComboBox", "in sensor_settings_compass_calibration_panel"},
    {"ConfigExpert.xrc", "CompassPanel", "sensor_settings_compass_offset_Z", "wxComboBox", "in sensor_settings_compass_calibration_panel"},
    {"ConfigExpert.xrc", "GyroPanel", "GyroPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_enable_sampling", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_enable_transmit", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_enable_logging", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_sampling_rate", "wxComboBox", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_ext_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_ext_channel", "wxComboBox", "in sensor_settings_gyro_ext_panel"},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_ext_instance_mask", "wxComboBox", "in sensor_settings_gyro_ext_panel"},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_ext_word_size", "wxComboBox", "in sensor_settings_gyro_ext_panel"},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_ext_value_mask", "wxComboBox", "in sensor_settings_gyro_ext_panel"},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_ext_value_mask_text", "wxStaticText", "in sensor_settings_gyro_ext_panel"},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_title", "wxStaticText", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_range", "wxChoice", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_mode", "wxChoice", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_mode_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_axes_X", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_axes_Y", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_axes_Z", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_axes_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_rate", "wxComboBox", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_rate_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_filter", "wxChoice", "count 8"},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_filter_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_temp_comp", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_temp_comp_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_calibration_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_adjust_scaling", "wxCheckBox", "in sensor_settings_gyro_calibration_panel"},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_adjust_offset", "wxCheckBox", "in sensor_settings_gyro_calibration_panel"},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_scaling_X", "wxComboBox", "in sensor_settings_gyro_calibration_panel"},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_scaling_Y", "wxComboBox", "in sensor_settings_gyro_calibration_panel"},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_scaling_Z", "wxComboBox", "in sensor_settings_gyro_calibration_panel"},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_offset_X", "wxComboBox", "in sensor_settings_gyro_calibration_panel"},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_offset_Y", "wxComboBox", "in sensor_settings_gyro_calibration_panel"},
    {"ConfigExpert.xrc", "GyroPanel", "sensor_settings_gyro_offset_Z", "wxComboBox", "in sensor_settings_gyro_calibration_panel"},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_title", "wxStaticText", ""},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_range", "wxChoice", ""},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_mode", "wxChoice", ""},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_axes_X", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_axes_Y", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_axes_Z", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_calibration_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_adjust_scaling", "wxCheckBox", "in sensor_settings_unknown_calibration_panel"},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_adjust_offset", "wxCheckBox", "in sensor_settings_unknown_calibration_panel"},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_scaling_X", "wxComboBox", "in sensor_settings_unknown_calibration_panel"},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_scaling_Y", "wxComboBox", "in sensor_settings_unknown_calibration_panel"},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_scaling_Z", "wxComboBox", "in sensor_settings_unknown_calibration_panel"},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_offset_X", "wxComboBox", "in sensor_settings_unknown_calibration_panel"},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_offset_Y", "wxComboBox", "in sensor_settings_unknown_calibration_panel"},
    {"ConfigExpert.xrc", "UnknownSensorPanel", "sensor_settings_unknown_offset_Z", "wxComboBox", "in sensor_settings_unknown_calibration_panel"},
    // The expert dialog's radio page.
    {"ConfigExpert.xrc", "RadioPanel", "RadioPanel", "wxPanel", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_chip", "wxChoice", "items cc2430|cc2530|A7130|A7131"},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_chip_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_enable", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_enable_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_enable_wor", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_enable_wor_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_listen_all_slots", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_channel", "wxChoice", "items 11|12|13|14|15|16|17|18|19|20|21|22|23|24|25|26"},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_gain", "wxChoice", "items Low|High"},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_gain_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_transmit_power", "wxChoice", "count 3"},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_transmit_power_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_transmit_power_dbm", "wxComboBox", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_transmit_power_dbm_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_nodes", "wxComboBox", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_slot_freq", "wxComboBox", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_transmit_rate", "wxComboBox", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_transmit_rate_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_wor_channel", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "RadioPanel", "sensor_settings_radio_wor_channel_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_adc_enable_logging", "wxCheckBox", "3state"},    // The data-acquisition channel page.
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_title", "wxStaticText", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_radio_config", "wxRadioButton", "group"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_radio_capab", "wxRadioButton", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_book", "wxBookCtrlBase", "simplebook"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_book", "wxBookCtrlBase", "pages 3"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_range", "wxChoice", "page 1 sensor_settings_vyra_book"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_adjust_scaling", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_adjust_offset", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_scaling_X", "wxComboBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_offset_X", "wxComboBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_calibration_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_ext_panel", "wxPanel", "sizer"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_enable_sampling", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_enable_transmit", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_enable_logging", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_sampling_rate", "wxComboBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_ext_channel", "wxComboBox", "in sensor_settings_vyra_ext_panel"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_ext_instance_mask", "wxComboBox", "in sensor_settings_vyra_ext_panel"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_ext_word_size", "wxComboBox", "in sensor_settings_vyra_ext_panel"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channels_list", "wxListCtrl", "report"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channels_book", "wxBookCtrlBase", "simplebook"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channels_book", "wxBookCtrlBase", "pages 19"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_text", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_input_stage_acdc_coupling", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_sehv_front_end_200_imp", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_sehv_front_end_1m_imp", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_dlv_front_end_enable_10m_imp", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_dlv_front_end_disable_driven_guard", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_dlv_front_end_enable_single_ended", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_dca_front_end_enable_single_ended", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_current_source_enable", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_power_enable", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_power_auto_enable", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_power_on_sleep", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_auto_rail_enable_operation", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_auto_rail_enable_signal_follower", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_wakeup_source_enable", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_wakeup_source_alternate_gpio", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_wakeup_source_wireless_stream", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_led_override", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_adc_override", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_gpio_enable", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_gpio_di_trigger_rising_edge", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_gpio_di_trigger_falling_edge", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_calibration_enable", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_dca_front_end_range", "wxChoice", "count 4"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_dca_front_end_corner_freq", "wxChoice", "count 4"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_teds_mode", "wxChoice", "count 16"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_wakeup_source_detector_mode", "wxChoice", "count 16"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_wakeup_source_monitor_mode", "wxChoice", "count 16"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_adc_osr", "wxChoice", "count 4"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_adc_filter", "wxChoice", "count 4"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_gpio_mode", "wxChoice", "count 3"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_input_stage_active_fontend", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_hardware_gain_gain", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_hardware_bias_bias", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_current_source_current", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_auto_rail_max_signal_amp", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_auto_rail_signal_headroom", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_wakeup_source_event_channel", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_wakeup_source_monitoring_channel", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_wakeup_source_monitor_delay", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_wakeup_source_event_holdoff", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_wakeup_source_lower_threshold", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_wakeup_source_higher_threshold", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_led_payload", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_gpio_di_channel", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_gpio_di_holdoff", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_gpio_do_reserved", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_metadata_payload", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_unknown_payload", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_gpio_book", "wxBookCtrlBase", "simplebook"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_gpio_book", "wxBookCtrlBase", "pages 3"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_gpio_ai_enable_sampling", "wxCheckBox", "page 2 sensor_settings_vyra_channel_user_gpio_book"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_gpio_ai_enable_transmit", "wxCheckBox", "page 2 sensor_settings_vyra_channel_user_gpio_book"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_gpio_ai_enable_logging", "wxCheckBox", "page 2 sensor_settings_vyra_channel_user_gpio_book"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_gpio_ai_sampling_rate", "wxComboBox", "page 2 sensor_settings_vyra_channel_user_gpio_book"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_user_gpio_ai_ext_channel", "wxComboBox", "page 2 sensor_settings_vyra_channel_user_gpio_book"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_capabilities_text", "wxTextCtrl", "page 2 sensor_settings_vyra_book"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_teds_start", "wxButton", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_teds_stop", "wxButton", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_teds_clear", "wxButton", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_teds_errors", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "sensor_settings_vyra_channel_teds_result", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "m_radioButton11250", "wxRadioButton", "group"},
    {"ConfigExpert.xrc", "VyraDAQPanel", "m_radioButton11256", "wxRadioButton", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "m_radioButton11251", "wxRadioButton", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "m_radioButton11252", "wxRadioButton", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "m_radioButton11253", "wxRadioButton", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "m_textCtrl11262", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "m_textCtrl11261", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "m_textCtrl11264", "wxTextCtrl", ""},
    {"ConfigExpert.xrc", "VyraDAQPanel", "m_button11267", "wxButton", ""},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_board", "wxPanel", ""},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_mode", "wxChoice", "items IEPE|Charge|Voltage|Resistive"},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_coupling", "wxChoice", ""},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_charge_gain", "wxChoice", ""},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_corner_freq", "wxChoice", ""},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_sensor_capacity", "wxComboBox", ""},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_current_inject", "wxComboBox", ""},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_gain", "wxComboBox", ""},
    {"ConfigExpert.xrc", "AnalogPanel", "sensor_settings_analog_lpf", "wxComboBox", ""},
    {"ConfigExpert.xrc", "IEPEPanel", "sensor_settings_iepe_enabled", "wxCheckBox", ""},
    {"ConfigExpert.xrc", "IEPEPanel", "sensor_settings_iepe_voltage", "wxComboBox", ""},
    {"ConfigExpert.xrc", "CustomPanel", "sensor_settings_custom_title", "wxStaticText", ""},
    {"ConfigExpert.xrc", "CustomPanel", "sensor_settings_custom_channel", "wxComboBox", ""},
    {"ConfigExpert.xrc", "CustomPanel", "sensor_settings_custom_wordsize", "wxComboBox", ""},
    {"ConfigExpert.xrc", "CustomPanel", "sensor_settings_custom_novalues", "wxComboBox", ""},
    {"ConfigExpert.xrc", "CustomPanel", "sensor_settings_custom_conversion", "wxComboBox", ""},
    {"ConfigExpert.xrc", "CustomPanel", "sensor_settings_custom_modulo", "wxComboBox", ""},
    {"ConfigExpert.xrc", "CustomPanel", "sensor_settings_custom_sensorID", "wxComboBox", ""},
    {"ConfigExpert.xrc", "CustomPanel", "sensor_settings_custom_sensorID_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "CustomPanel", "sensor_settings_custom_datatype", "wxChoice", "count 3"},
    {"ConfigExpert.xrc", "CustomPanel", "sensor_settings_custom_datatype_fixedpoint", "wxComboBox", ""},
    {"ConfigExpert.xrc", "CustomPanel", "sensor_settings_custom_datatype_fixedpoint_text", "wxStaticText", ""},
    {"ConfigExpert.xrc", "CustomPanel", "sensor_settings_custom_configtype", "wxChoice", "count 9"},
    {"ConfigExpert.xrc", "CustomPanel", "sensor_settings_custom_remove", "wxButton", ""},
    // The project manager and its two name dialogs.
    {"TavorinStudio.xrc", "LayoutConfig", "LayoutConfig", "wxDialog", ""},
    {"TavorinStudio.xrc", "LayoutConfig", "wizard_layout_panel", "wxPanel", "nosizer"},
    {"TavorinStudio.xrc", "LayoutConfig", "wizard_layout_choice_panel", "wxPanel", "nosizer"},
    {"TavorinStudio.xrc", "LayoutConfig", "wizard_layout_change_rows", "wxSpinCtrl", "spin 0 4"},
    {"TavorinStudio.xrc", "LayoutConfig", "wizard_layout_change_columns", "wxSpinCtrl", "spin 0 4"},
    {"TavorinStudio.xrc", "LayoutConfig", "wizard_layout_save", "wxButton", ""},
    {"TavorinStudio.xrc", "LayoutConfig", "wizard_layout_delete", "wxButton", ""},
    {"TavorinStudio.xrc", "LayoutConfig", "wizard_layout_finish", "wxButton", ""},
    {"TavorinStudio.xrc", "LayoutConfig", "wizard_layout_cancel", "wxButton", ""},
    // The plot channel picker and the axis range popup.
    {"TavorinStudio.xrc", "LayoutGraph", "LayoutGraph", "wxDialog", ""},
    {"TavorinStudio.xrc", "LayoutGraph", "layout_graph_tree", "wxTreeCtrl", ""},
    {"TavorinStudio.xrc", "LayoutGraph", "layout_graph_label", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "LayoutGraph", "layout_graph_label_default", "wxBitmapButton", ""},
    {"TavorinStudio.xrc", "LayoutGraph", "layout_graph_only_available", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "LayoutGraph", "layout_graph_ok", "wxButton", ""},
    {"TavorinStudio.xrc", "LayoutGraph", "layout_graph_close", "wxButton", ""},
    {"TavorinStudio.xrc", "MinMaxPopup", "MinMaxPopup", "wxDialog", ""},
    {"TavorinStudio.xrc", "MinMaxPopup", "minmax_min_enable", "wxCheckBox", "in minmax_min_panel1"},
    {"TavorinStudio.xrc", "MinMaxPopup", "minmax_max_enable", "wxCheckBox", "in minmax_max_panel1"},
    {"TavorinStudio.xrc", "MinMaxPopup", "minmax_min", "wxTextCtrl", "in minmax_min_panel2"},
    {"TavorinStudio.xrc", "MinMaxPopup", "minmax_max", "wxTextCtrl", "in minmax_max_panel2"},
    {"TavorinStudio.xrc", "MinMaxPopup", "minmax_min_panel1", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "MinMaxPopup", "minmax_min_panel2", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "MinMaxPopup", "minmax_max_panel1", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "MinMaxPopup", "minmax_max_panel2", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "MinMaxPopup", "minmax_min_text", "wxStaticText", "in minmax_min_panel1"},
    {"TavorinStudio.xrc", "MinMaxPopup", "minmax_max_text", "wxStaticText", "in minmax_max_panel1"},
    {"TavorinStudio.xrc", "MinMaxPopup", "minmax_apply", "wxButton", ""},
    {"TavorinStudio.xrc", "WorkspaceManager", "WorkspaceManager", "wxDialog", ""},
    {"TavorinStudio.xrc", "WorkspaceManager", "project_list", "wxListBox", "single"},
    {"TavorinStudio.xrc", "WorkspaceManager", "project_current", "wxStaticText", ""},
    {"TavorinStudio.xrc", "WorkspaceManager", "project_close", "wxButton", ""},
    {"TavorinStudio.xrc", "WorkspaceManager", "project_on_startup", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "WorkspaceManager", "project_toolbar_panel", "wxPanel", "sizer"},
    {"TavorinStudio.xrc", "ProjectCreate", "ProjectCreate", "wxDialog", ""},
    {"TavorinStudio.xrc", "ProjectCreate", "project_new_name", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "ProjectCreate", "project_new_copy_enable", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "ProjectCreate", "project_new_copy", "wxChoice", ""},
    {"TavorinStudio.xrc", "ProjectCreate", "project_new_file_apply", "wxButton", ""},
    {"TavorinStudio.xrc", "ProjectCreate", "project_new_file_cancel", "wxButton", ""},
    {"TavorinStudio.xrc", "ProjectNamePopup", "ProjectNamePopup", "wxDialog", ""},
    {"TavorinStudio.xrc", "ProjectNamePopup", "provide_name_newname", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "ProjectNamePopup", "provide_name_apply", "wxButton", ""},
    {"TavorinStudio.xrc", "ProjectNamePopup", "provide_name_cancel", "wxButton", ""},
    // The fill-loss window and its question.
    {"TavorinStudio.xrc", "FillLoss", "FillLoss", "wxDialog", ""},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_expert_source", "wxTextCtrl", "in fill_loss_collapse_manual"},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_expert_slots", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_expert_flash_diff", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_expert_source_button", "wxButton", "in fill_loss_collapse_manual"},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_start", "wxButton", ""},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_stop", "wxButton", ""},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_close", "wxButton", ""},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_status_copy", "wxButton", ""},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_status_clear", "wxButton", ""},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_expert_convert_settings", "wxBitmapButton", ""},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_source", "wxStaticText", ""},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_status", "wxStaticText", ""},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_expert_port", "wxChoice", "count 0"},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_expert_convert", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_expert_backup", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_status_scroll", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_status_list", "wxListCtrl", "in fill_loss_collapse_details"},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_status_list", "wxListCtrl", "report"},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_progressbar_panel", "wxScrolledWindow", "sizer"},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_collapse_manual", "wxCollapsiblePane", ""},
    {"TavorinStudio.xrc", "FillLoss", "fill_loss_collapse_details", "wxCollapsiblePane", ""},
    {"TavorinStudio.xrc", "FillLossPopup", "FillLossPopup", "wxDialog", ""},
    {"TavorinStudio.xrc", "FillLossPopup", "fill_loss_popup_icon", "wxStaticBitmap", ""},
    {"TavorinStudio.xrc", "FillLossPopup", "fill_loss_popup_continue", "wxButton", ""},
    {"TavorinStudio.xrc", "FillLossPopup", "fill_loss_popup_cancel", "wxButton", ""},
    // The preferences dialog.
    {"TavorinStudio.xrc", "Preferences", "Preferences", "wxDialog", ""},
    {"TavorinStudio.xrc", "Preferences", "config_tabs", "wxNotebook", "pages 8"},
    {"TavorinStudio.xrc", "Preferences", "config_tabs", "wxNotebook", "labels Global|Graph|Node|Orientation|Tracker|Body|FFT|Advanced"},
    {"TavorinStudio.xrc", "Preferences", "config_button_apply", "wxButton", ""},
    {"TavorinStudio.xrc", "Preferences", "config_button_close", "wxButton", ""},
    {"TavorinStudio.xrc", "Preferences", "config_global_small_legend", "wxCheckBox", "page 0 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_global_auto_update", "wxCheckBox", "page 0 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_global_store_sensor_settings", "wxCheckBox", "page 0 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_global_open_export", "wxCheckBox", "page 0 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_global_include_network", "wxCheckBox", "page 0 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_global_down_sampling", "wxSlider", "slider 1 50"},
    {"TavorinStudio.xrc", "Preferences", "config_global_down_sampling_val", "wxStaticText", "page 0 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_global_statistics_period", "wxSpinCtrl", "spin 1 60"},
    {"TavorinStudio.xrc", "Preferences", "config_global_history", "wxSpinCtrl", "spin 10 3600"},
    {"TavorinStudio.xrc", "Preferences", "config_global_appearance", "wxChoice", "items System|Light|Dark"},
    {"TavorinStudio.xrc", "Preferences", "config_global_register_ext", "wxButton", "page 0 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_graph_auto_scaling", "wxCheckBox", "page 1 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_graph_minutes_x", "wxCheckBox", "page 1 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_graph_grid_x", "wxCheckBox", "page 1 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_graph_grid_y", "wxCheckBox", "page 1 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_graph_antialiasing", "wxCheckBox", "page 1 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_graph_gaps", "wxCheckBox", "page 1 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_graph_multithread", "wxCheckBox", "page 1 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_graph_hardware_acceleration", "wxChoice", "page 1 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_graph_background", "wxChoice", "items System|Light|Dark"},
    {"TavorinStudio.xrc", "Preferences", "config_graph_update_speed", "wxSlider", "slider 0 6"},
    {"TavorinStudio.xrc", "Preferences", "config_graph_update_speed_val", "wxStaticText", "page 1 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_node_id", "wxChoice", "page 2 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_node_description", "wxTextCtrl", "page 2 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_node_colour", "wxColourPickerCtrl", "page 2 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_node_description_reset", "wxBitmapButton", "page 2 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_node_colour_reset", "wxBitmapButton", "page 2 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_node_colour_reset_all", "wxButton", "page 2 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_orientation_enable", "wxCheckBox", "page 3 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_orientation_use_compass", "wxCheckBox", "page 3 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_orientation_reset_in_rest", "wxCheckBox", "page 3 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_orientation_default_yaw", "wxTextCtrl", "page 3 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_orientation_algorithm", "wxChoice", "items Madgwick|Valenti|Kalman|VQF"},
    {"TavorinStudio.xrc", "Preferences", "config_orientation_algorithm_parameters", "wxButton", "page 3 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_orientation_bias_parameters", "wxButton", "page 3 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_tracker_show_nodes", "wxCheckBox", "page 4 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_tracker_show_angles", "wxCheckBox", "page 4 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_tracker_show_frame", "wxCheckBox", "page 4 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_tracker_show_axes", "wxCheckBox", "page 4 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_tracker_custom_enable", "wxCheckBox", "page 4 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_tracker_custom_file_textbox", "wxTextCtrl", "page 4 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_tracker_custom_file_button", "wxButton", "page 4 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_tracker_scale_factor", "wxSlider", "slider 1 100"},
    {"TavorinStudio.xrc", "Preferences", "config_body_part", "wxChoice", "page 5 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_body_node", "wxComboBox", "count 0"},
    {"TavorinStudio.xrc", "Preferences", "config_body_length", "wxSlider", "slider 1 100"},
    {"TavorinStudio.xrc", "Preferences", "config_body_width", "wxSlider", "slider 1 100"},
    {"TavorinStudio.xrc", "Preferences", "config_body_depth", "wxSlider", "slider 1 100"},
    {"TavorinStudio.xrc", "Preferences", "config_body_offset", "wxChoice", "count 4"},
    {"TavorinStudio.xrc", "Preferences", "config_body_default", "wxButton", "page 5 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_fft_window", "wxChoice", "items Rectangular|Linear taper|Hamming|Hann|Blackman"},
    {"TavorinStudio.xrc", "Preferences", "config_fft_power", "wxSpinCtrl", "spin 6 17"},
    {"TavorinStudio.xrc", "Preferences", "config_fft_scale_x", "wxChoice", "items Linear|Logarithmic"},
    {"TavorinStudio.xrc", "Preferences", "config_fft_scale_y", "wxChoice", "items Linear|Logarithmic"},
    {"TavorinStudio.xrc", "Preferences", "config_fft_interval", "wxTextCtrl", "page 6 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_fft_averaging", "wxTextCtrl", "page 6 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_fft_remove_dc", "wxCheckBox", "page 6 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_advanced_debug_level", "wxChoice", "items -3|-2|-1|0|1|2|3"},
    {"TavorinStudio.xrc", "Preferences", "config_pdr_enable", "wxCheckBox", "page 7 config_tabs"},
    {"TavorinStudio.xrc", "Preferences", "config_pdr_parameters", "wxButton", "page 7 config_tabs"},
    // The replay window.
    {"TavorinStudio.xrc", "Replay", "Replay", "wxDialog", ""},
    {"TavorinStudio.xrc", "Replay", "replay_infobar_placeholder_top", "wxStaticText", "topsizer"},
    {"TavorinStudio.xrc", "Replay", "replay_infobar_placeholder_bottom", "wxStaticText", "topsizer"},
    {"TavorinStudio.xrc", "Replay", "replay_hardware_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Replay", "replay_sampling_frequency_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Replay", "replay_interval_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Replay", "replay_rewrite_log_text", "wxStaticText", ""},
    {"TavorinStudio.xrc", "Replay", "replay_logfile_textbox", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "Replay", "replay_analysis_results", "wxTextCtrl", ""},
    {"TavorinStudio.xrc", "Replay", "replay_logfile_button", "wxButton", ""},
    {"TavorinStudio.xrc", "Replay", "replay_button_start", "wxButton", ""},
    {"TavorinStudio.xrc", "Replay", "replay_button_stop", "wxButton", ""},
    {"TavorinStudio.xrc", "Replay", "replay_button_close", "wxButton", ""},
    {"TavorinStudio.xrc", "Replay", "replay_analysis_button_plot", "wxButton", ""},
    {"TavorinStudio.xrc", "Replay", "replay_analysis_button_clear", "wxButton", ""},
    {"TavorinStudio.xrc", "Replay", "replay_hardware", "wxChoice", "count 6"},
    {"TavorinStudio.xrc", "Replay", "replay_sampling_frequency", "wxComboBox", ""},
    {"TavorinStudio.xrc", "Replay", "replay_nr_of_nodes", "wxComboBox", ""},
    {"TavorinStudio.xrc", "Replay", "replay_interval", "wxSlider", ""},
    {"TavorinStudio.xrc", "Replay", "replay_rewrite_log", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Replay", "replay_analysis_show_rollbacks", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Replay", "replay_analysis_show_duplicates", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Replay", "replay_analysis_show_gaps", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Replay", "replay_analysis_enable_plots", "wxCheckBox", ""},
    {"TavorinStudio.xrc", "Replay", "replay_select_realtime", "wxRadioButton", "group"},
    {"TavorinStudio.xrc", "Replay", "replay_select_analysis", "wxRadioButton", ""},
    {"TavorinStudio.xrc", "Replay", "replay_notebook", "wxNotebook", "pages 2"},
    {"TavorinStudio.xrc", "Replay", "replay_progress", "wxGauge", "range 100"},
};

// Path of the archive as a plain file. The test first checks that it exists and then appends
// "#zip:/" and a layout file's name to read that file inside it.
wxString ArchivePath()
{
    // The archive is built beside the program.
    return wxString(studio::test::StudioBuildDir()) + "/tavorin.xrs";
}

// Gives the word a menu item row carries in its kind, so that the two can be compared as text. It
// never returns an empty word, so a menu item row must always name a kind.
wxString KindText(const wxMenuItem& item)
{
    // Asked first, because an item that opens a submenu also has an ordinary kind and would
    // otherwise come back as "normal".
    if (item.IsSubMenu()) {
        return "submenu";
    }
    switch (item.GetKind()) {
    case wxITEM_CHECK:
        return "check";
    case wxITEM_RADIO:
        return "radio";
    // Not among the words listed for rows; it lets the message say what was found when a name
    // belongs to a separator.
    case wxITEM_SEPARATOR:
        return "separator";
    // Takes the normal kind and whatever else the toolkit may know.
    default:
        return "normal";
    }
}

// Loads one top-level layout; the returned window is destroyed by the caller.
wxWindow* LoadTopLevel(wxXmlResource& resources, const wxString& layout, wxWindow* host)
{
    // The root's class has to be known before anything is built, because frames and dialogs are
    // loaded into an object made beforehand while other windows are created by the loader itself.
    const wxXmlNode* node = resources.GetResourceNode(layout);
    if (node == nullptr) {
        // The layout is not in this file. The test asserts on the null pointer and names the
        // layout.
        return nullptr;
    }
    // The class as written in the layout file, not that of a live object.
    const wxString rootClass = node->GetAttribute("class");
    if (rootClass == "wxFrame") {
        // Made with the default constructor, which creates no window yet; LoadFrame() does that
        // from the description. The parent is null, so nobody but the caller will destroy it.
        auto* frame = new wxFrame;
        if (resources.LoadFrame(frame, nullptr, layout)) {
            return frame;
        }
        // On a failed load the object is still owned here and has to be freed before the null is
        // returned.
        delete frame;
        return nullptr;
    }
    // The same two steps as for a frame, with the dialog's own loading call.
    if (rootClass == "wxDialog") {
        // Not yet a window either; a dialog with its window already created could not be filled by
        // LoadDialog().
        auto* dialog = new wxDialog;
        if (resources.LoadDialog(dialog, nullptr, layout)) {
            return dialog;
        }
        // As above, the failed object must not be left behind.
        delete dialog;
        return nullptr;
    }
    // Panels and the like cannot stand alone, so they become children of `host`. The loader
    // returns a general object; the cast yields null both when loading failed and when the result
    // is no window, and the test treats the two alike.
    return dynamic_cast<wxWindow*>(resources.LoadObject(host, layout, rootClass));
}

// The further check of a window row; empty when it holds.
wxString CheckWindowKind(const wxString& name, const wxString& kind, wxWindow& control)
{
    // All behind the first space: "spin 0 4" gives "0 4", "page 2 map_panels" gives "2
    // map_panels", and an "items" list keeps the spaces inside its texts. A kind of one word, such
    // as "sizer", gives an empty value that its branch does not use.
    const wxString value = kind.AfterFirst(' ');
    // The common base of the controls that hold a list of texts: choices, combo boxes, list boxes
    // and radio boxes. It is null for others, which only matters in the branch for items.
    auto* choice = dynamic_cast<wxItemContainerImmutable*>(&control);
    // The space belongs to the prefix. "pages 3" and "page 3 some_book" are different checks, and
    // without it one could be taken for the other.
    if (kind.StartsWith("pages ")) {
        // Through the base class, so notebooks with tabs and simplebooks without are counted the
        // same way.
        auto* book = dynamic_cast<wxBookCtrlBase*>(&control);
        // Something that is no book counts as having 0 pages and so fails every row that asks for
        // a real number.
        const size_t pages = book != nullptr ? book->GetPageCount() : 0;
        // Compared as text, without parsing the row: 3 pages give "3", which must equal what
        // follows the word. The number in the row must therefore be written plainly.
        return wxString::Format("%zu", pages) == value ? "" : wxString::Format("%s has %zu pages", name, pages);
    }
    // The three kinds share the need for a control with texts and the message that lists what was
    // found.
    if (kind.StartsWith("items ") || kind.StartsWith("holds ") || kind.StartsWith("count ")) {
        // The row asks about texts, but the control keeps none. Without this return the lines
        // below would go through a null pointer.
        if (choice == nullptr) {
            return name + " has no items";
        }
        // The last argument switches escaping off, so the texts are joined just as they are:
        // "none" and "hardware" give "none|hardware". A text containing '|' itself would look like
        // two.
        const wxString items = wxJoin(choice->GetStrings(), '|', 0);
        // "items" wants the complete list in order. "holds" wants one entry that equals the value
        // whole and in the same case, whatever else is listed, as with 460800 among the rates. The
        // remaining kind is "count", where only the number of entries matters.
        const bool holds = kind.StartsWith("items ")   ? items == value
                           : kind.StartsWith("holds ") ? choice->FindString(value, true) != wxNOT_FOUND
                                                       : wxString::Format("%u", choice->GetCount()) == value;
        // The full list goes into the message, which shows for all three kinds what the layout
        // really offers.
        return holds ? "" : name + " has the items " + items;
    }
    // A check beyond the class, as these rows name wxBookCtrlBase and that would accept a notebook
    // too. A simplebook shows no tabs of its own, so its pages change only when the program
    // changes them.
    if (kind == "simplebook") {
        return dynamic_cast<wxSimplebook*>(&control) != nullptr ? "" : name + " is no wxSimplebook";
    }
    // Asks for a sizer the window lays its own children out with, not for one it sits in; that is
    // "insizer".
    if (kind == "sizer") {
        return control.GetSizer() != nullptr ? "" : name + " has no sizer";
    }
    // The opposite demand. A plain missing check would not notice if a layout gave such a panel a
    // sizer.
    if (kind == "nosizer") {
        return control.GetSizer() == nullptr ? "" : name + " has a sizer of its own";
    }
    // For spin controls only; the row gives the smallest and the largest value with one space
    // between.
    if (kind.StartsWith("spin ")) {
        // Null for another control, which then fails with the same message as a wrong range.
        auto* spin = dynamic_cast<wxSpinCtrl*>(&control);
        // The limits are written the way the row writes them and compared as text: a control from
        // 0 to 4 gives "0 4", and 1 to 60 gives "1 60". Both limits are thus checked at once.
        return spin != nullptr && wxString::Format("%d %d", spin->GetMin(), spin->GetMax()) == value
                   ? ""
                   : name + " has another range";
    }
    // The same comparison as for spin controls, but sliders are another class without a common
    // base that offers the limits. "slider 1 50" needs a minimum of 1 and a maximum of 50.
    if (kind.StartsWith("slider ")) {
        auto* slider = dynamic_cast<wxSlider*>(&control);
        // The test for null stands first, so the limits are read only from a real slider.
        return slider != nullptr && wxString::Format("%d %d", slider->GetMin(), slider->GetMax()) == value
                   ? ""
                   : name + " has another range";
    }
    // The tab texts of a book from left to right. A row with "pages" notices a missing page, this
    // one also a renamed or moved page.
    if (kind.StartsWith("labels ")) {
        auto* book = dynamic_cast<wxBookCtrlBase*>(&control);
        wxArrayString labels;
        // The null test is part of the loop's condition, so a control that is no book simply
        // yields no labels and is refused below.
        for (size_t page = 0; book != nullptr && page < book->GetPageCount(); ++page) {
            labels.Add(book->GetPageText(page));
        }
        // Joined in the same form as the row, for instance "Global|Graph|Node", with escaping
        // switched off as for items.
        const wxString joined = wxJoin(labels, '|', 0);
        // The book is tested again, so that a wrong control fails for what it is and not by the
        // accident of its empty label list.
        return book != nullptr && joined == value ? "" : name + " has the pages " + joined;
    }
    // True at any depth. The space in the prefix keeps this kind apart from "insizer".
    if (kind.StartsWith("in ")) {
        // Starts at the parent, so a control does not count as lying in itself. The climb is
        // needed because the named window is often not the direct parent: a collapsible pane, for
        // one, keeps its controls in an inner window.
        for (wxWindow* parent = control.GetParent(); parent != nullptr; parent = parent->GetParent()) {
            // The first ancestor of that name settles it.
            if (parent->GetName() == value) {
                return "";
            }
        }
        // Reached when the climb has passed the top window without finding the name.
        return name + " is not in " + value;
    }
    // For controls that must be placed in the outermost sizer itself and not in a nested one.
    if (kind == "topsizer") {
        // The frame or dialog the control belongs to, however deep it lies.
        wxWindow* top = wxGetTopLevelParent(&control);
        // The false asks for a search of this sizer only. With true, a control in a nested sizer
        // would be found as well and the row would say no more than "insizer".
        const bool direct = top != nullptr && top->GetSizer() != nullptr &&
                            top->GetSizer()->GetItem(&control, false) != nullptr;
        return direct ? "" : name + " is not in the top-level sizer";
    }
    // Satisfied by any sizer at any level; it only refuses a control that no sizer places.
    if (kind == "insizer") {
        return control.GetContainingSizer() != nullptr ? "" : name + " is in no sizer";
    }
    // Such a box can show an undetermined state besides on and off, which an ordinary check box
    // refuses.
    if (kind == "3state") {
        auto* box = dynamic_cast<wxCheckBox*>(&control);
        // Reads the property the layout's style gave the box, not its present value.
        return box != nullptr && box->Is3State() ? "" : name + " is not three-state";
    }
    // The button with this flag starts a new group, and those that follow without it belong to
    // that group. If it were missing, the buttons would join whatever group stands before them.
    if (kind == "group") {
        // Only looks at a style bit, whose meaning depends on the kind of control. That works
        // because CheckRow() has confirmed the row's class before it comes here.
        return control.HasFlag(wxRB_GROUP) ? "" : name + " starts no group";
    }
    // A list box in which one entry at most can be selected.
    if (kind == "single") {
        // Single selection is recognised by the absence of the two styles that allow more.
        const bool single = !control.HasFlag(wxLB_MULTIPLE) && !control.HasFlag(wxLB_EXTENDED);
        // The class is tested too, because the absence of two style bits would hold for nearly
        // every other window.
        return dynamic_cast<wxListBox*>(&control) != nullptr && single ? "" : name + " is no single-selection list";
    }
    // The row names the page's number first and then the book, as in "page 1 map_panels".
    if (kind.StartsWith("page ")) {
        // Starts below the first page, and the comparison further down refuses negative numbers
        // before they are used as an index.
        long page = -1;
        // Takes the number in front of the space: "2" from "2 map_panels".
        value.BeforeFirst(' ').ToLong(&page);
        // Takes the rest, "map_panels" in that example.
        const wxString bookName = value.AfterFirst(' ');
        // Climbs with `window` always one step below the parent being looked at. When that parent
        // is the named book, `window` is the very page that holds the control. A control may also
        // be the page itself, as map_webview_panel is; then the first step already fits.
        for (wxWindow* window = &control; window->GetParent() != nullptr; window = window->GetParent()) {
            // Null while the parent is an ordinary window, and the climb goes on.
            auto* book = dynamic_cast<wxBookCtrlBase*>(window->GetParent());
            // Books of another name are passed over. The power page needs this: its supply
            // controls lie in sensor_settings_power_channels_book, which itself lies on a page of
            // sensor_settings_power_book.
            if (book != nullptr && book->GetName() == bookName) {
                // The number is checked against the page count before the page is asked for, since
                // asking beyond the end is an error of its own. Then the page found at that number
                // must be the one climbed through.
                return page >= 0 && static_cast<size_t>(page) < book->GetPageCount() && book->GetPage(page) == window
                           ? ""
                           : name + " is not on page " + value;
            }
        }
        // No ancestor is a book of that name. This differs from the message above, where the book
        // is right and the page is not.
        return name + " is not in " + bookName;
    }
    // The report view is the one with columns and rows.
    if (kind == "report") {
        // A style bit again, which relies on the class check made before, as for the radio groups.
        return control.HasFlag(wxLC_REPORT) ? "" : name + " is no report list";
    }
    // The value at which the gauge is full: with "range 100" the program can set its progress in
    // percent.
    if (kind.StartsWith("range ")) {
        auto* gauge = dynamic_cast<wxGauge*>(&control);
        // Written as a number and compared as text, like the other ranges.
        return gauge != nullptr && wxString::Format("%d", gauge->GetRange()) == value ? "" : name + " has another range";
    }
    // With its space the prefix cannot take a "labels" row for this kind.
    if (kind.StartsWith("label ")) {
        // The label is compared as it was set, including any '&' that marks a shortcut letter; the
        // message gives the real text.
        return control.GetLabel() == value ? "" : name + " reads " + control.GetLabel();
    }
    // An empty kind passes here, as the class was all the row asked for. Any other text that no
    // branch above knew is reported, so a misspelt kind fails instead of passing unnoticed.
    return kind.empty() ? "" : "unknown row kind " + kind;
}

// Checks one row against a loaded layout and returns an empty text when it holds, otherwise what
// is wrong. The class name decides the way: menu titles, menu items, or windows. For windows the
// checks build on each other: found, then of the right class, then the further check.
wxString CheckRow(const LayoutRow& row, wxWindow* top)
{
    const wxString name(row.name);
    const wxString className(row.className);
    // Only a frame carries a menu bar. For dialogs and panels both pointers stay null, and a menu
    // row there is reported as missing.
    auto* frame = dynamic_cast<wxFrame*>(top);
    wxMenuBar* menuBar = frame != nullptr ? frame->GetMenuBar() : nullptr;
    // Menus bear no name of their own in these rows, so they are found by the title the user
    // reads.
    if (className == "wxMenu") {
        // The search disregards the shortcut marks in titles, so the row says "File" without an
        // '&'.
        return menuBar != nullptr && menuBar->FindMenu(name) != wxNOT_FOUND ? "" : "no menu titled " + name;
    }
    // Has to come before the search among windows, because a menu item is none and would always be
    // missing there.
    if (className == "wxMenuItem") {
        // The layout gives items names, while the menu bar knows them by number; this translates
        // one into the other.
        const int id = wxXmlResource::DoGetXRCID(row.name, wxID_NONE);
        // The bar looks through its nested submenus too, so a row need not say where an item lies.
        // A name no item uses ends in a null pointer, whichever number it was given.
        wxMenuItem* item = menuBar != nullptr && id != wxID_NONE ? menuBar->FindItem(id) : nullptr;
        if (item == nullptr) {
            return "missing menu item " + name;
        }
        // The row must state the exact kind. The program sets marks on some items, and only check
        // and radio items can carry one.
        return KindText(*item) == row.kind ? "" : name + " is a " + KindText(*item) + " item";
    }
    // Rows such as "MainFrame" in "MainFrame" mean the root itself, which is compared first;
    // everything else is searched among its descendants.
    wxWindow* control = top->GetName() == name ? top : top->FindWindow(name);
    // A missing control is the plainest failure: the program, which looks controls up by name,
    // would not find it either.
    if (control == nullptr) {
        return "missing " + name;
    }
    // Null when the toolkit knows no such class. That is a mistake in the row and not in the
    // layout, so it has a message of its own.
    const wxClassInfo* wanted = wxClassInfo::FindClass(className);
    if (wanted == nullptr) {
        return "unknown class " + className;
    }
    // Also accepts classes derived from the wanted one, for example a bitmap button where the row
    // says wxButton.
    if (!control->IsKindOf(wanted)) {
        // Names the class the layout really made.
        return name + " is a " + control->GetClassInfo()->GetClassName();
    }
    // Only now, with the class confirmed, are style flags and similar properties read; several of
    // them mean something only for that class.
    return CheckWindowKind(name, row.kind, *control);
}

// Loads every layout named in the table from the built archive and checks all its rows. A wrong
// row is noted and the run goes on; an unreadable archive, file or layout ends it, because the
// rows behind it could not be judged.
TEST(Layouts, EveryNamedControlHasItsClassAndKind)
{
    // Windows cannot be created without the toolkit's application object and a display.
    if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
        GTEST_SKIP() << "needs a display";
    }
    // Asserted first, so a missing archive is reported with its path and not as a failure to load
    // some layout.
    ASSERT_TRUE(wxFileExists(ArchivePath())) << ArchivePath();
    // A static is initialised once per process, so repeating the test does not register the
    // handler a second time.
    static const bool zipReadable = [] {
        // The file system takes the handler over and frees it. Without it the "#zip:" part of a
        // path could not be opened.
        wxFileSystem::AddHandler(new wxZipFSHandler);
        return true;
    }();
    ASSERT_TRUE(zipReadable);
    // By file and layout: the two sensor dialogs' files hold pages of the same names.
    std::map<std::pair<wxString, wxString>, std::vector<const LayoutRow*>> byLayout;
    // The map keeps pointers into the table, which is static and does not move, so nothing is
    // copied. Within one layout the rows keep the table's order.
    for (const LayoutRow& row : kRows) {
        byLayout[{row.file, row.layout}].push_back(&row);
    }
    // The parent for layouts that are neither frame nor dialog. It is never shown.
    auto* host = new wxFrame(nullptr, wxID_ANY, "host");
    // Sorted by file and then by layout, not in the order of the table.
    for (const auto& [fileAndLayout, rows] : byLayout) {
        const auto& [file, layout] = fileAndLayout;
        // A resource object of its own for each layout, with only one file loaded. With the
        // program's shared object, or with both sensor files in one, a page name that occurs twice
        // could come from the wrong file.
        wxXmlResource resources(wxXRC_USE_LOCALE);
        // Each control class in a layout file is built by its own handler; without them the file
        // loads but nothing can be made from it.
        resources.InitAllHandlers();
        // Forms a path such as "<build>/tavorin.xrs#zip:/ConfigNovice.xrc": the archive, the way
        // to read it, and the file inside.
        ASSERT_TRUE(resources.Load(ArchivePath() + "#zip:/" + file)) << file;
        wxWindow* top = LoadTopLevel(resources, layout, host);
        // Every row below goes through this pointer, so a layout that cannot be built has to stop
        // the test here.
        ASSERT_NE(top, nullptr) << "layout " << layout;
        // All rows of the layout are tried on the same window, so one load serves them all.
        for (const LayoutRow* row : rows) {
            // An expectation, not an assertion: a single run lists every control that does not
            // fit, each with its layout and name.
            EXPECT_EQ(CheckRow(*row, top), "") << layout << " / " << row->name;
        }
        // The host has to live until all layouts are done, since the panels loaded later need it
        // as their parent.
        if (top != host) {
            // Each layout goes before the next is loaded, which keeps the host from filling up
            // with pages that bear the same names.
            top->Destroy();
        }
    }
    // The only window left by now.
    host->Destroy();
}

}  // namespace

// ---- What a window shows at the size it opens at ----

namespace studio::test {
namespace {

// Controls that draw nothing useful below the height they ask for.
bool NeedsItsHeight(const wxWindow& control)
{
    // Text controls are the one class where it depends: a single line cut in height is unreadable,
    // while a field of several lines can scroll and may be made lower than it asks.
    if (const auto* text = dynamic_cast<const wxTextCtrl*>(&control)) {
        return !text->IsMultiLine();
    }
    // wxAnyButton is the common base of text and bitmap buttons. Lists, trees, panels and plain
    // labels are left out on purpose of this rule: they are checked for their place but not for
    // their height.
    return dynamic_cast<const wxChoice*>(&control) != nullptr || dynamic_cast<const wxComboBox*>(&control) != nullptr ||
           dynamic_cast<const wxSpinCtrl*>(&control) != nullptr ||
           dynamic_cast<const wxAnyButton*>(&control) != nullptr || dynamic_cast<const wxCheckBox*>(&control) != nullptr ||
           dynamic_cast<const wxRadioButton*>(&control) != nullptr;
}

// Describes a control for a failure message: name, class, position and size in pixels. The
// rectangle is passed in and not read from the control, because for a scrolling parent the caller
// has already converted it to the unscrolled position.
wxString Placed(const wxWindow& control, const wxRect& rect)
{
    const wxString name = control.GetName() + " (" + control.GetClassInfo()->GetClassName() + ")";
    return wxString::Format("%s at %d,%d size %dx%d", name, rect.x, rect.y, rect.width, rect.height);
}

// The first shown control of `window` that lies outside what its parent shows
// (its client area, or the whole area of a parent that scrolls) or that is
// squeezed below the size it needs; empty when every control shows whole.
wxString FirstHiddenControl(wxWindow& window)
{
    // The toolkit keeps a closed pane's content shown, out of sight.
    if (auto* pane = dynamic_cast<wxCollapsiblePane*>(&window); pane != nullptr && pane->IsCollapsed()) {
        // Nothing of a closed pane is to be judged, so neither its inner window nor the controls
        // in it are visited.
        return "";
    }
    // Goes through the children in order and into each of them, and stops at the first fault.
    // Every control is measured against its direct parent only; as the parents are measured the
    // same way, a control that passes can be seen all the way up.
    for (wxWindow* child : window.GetChildren()) {
        // A hidden child is skipped with all it holds, which also leaves out the pages of a book
        // that are not turned to. Dialogs that are children of this window have a place of their
        // own on the screen and are no part of its area.
        if (!child->IsShown() || child->IsTopLevel()) {
            continue;
        }
        // Position and size relative to the parent, so it can be compared with an area that starts
        // at 0,0.
        wxRect rect = child->GetRect();
        // Without borders, title or scroll bars: only the part in which children can be seen.
        wxSize area = window.GetClientSize();
        // Scrolling is a second base class beside the window, so this cast finds it for any
        // scrolling window, whatever its other base is.
        if (auto* scrolled = dynamic_cast<wxScrollHelper*>(&window)) {
            // A child's position moves as its parent scrolls. Scrolled down by 100 pixels, the
            // topmost child stands at y = -100; the conversion brings it back to 0, so the result
            // does not depend on the scroll position.
            rect.SetPosition(scrolled->CalcUnscrolledPosition(rect.GetPosition()));
            // Raises each dimension to the larger of the two: a client area of 400x300 with a
            // virtual size of 400x900 becomes 400x900. What the user can reach by scrolling counts
            // as visible.
            area.IncTo(window.GetVirtualSize());
        }
        // The whole rectangle has to fit. In an area 400 wide, a control at x = 380 that is 40
        // wide ends at 420 and is reported, although half of it shows.
        if (!wxRect(area).Contains(rect)) {
            // The message gives the control's place, the area it should lie in and the parent's
            // name, which is what a change to the layout needs.
            return Placed(*child, rect) + wxString::Format(" lies outside %dx%d of ", area.x, area.y) +
                   window.GetName();
        }
        // The minimum set for the control, completed by its natural size where none was set.
        const wxSize least = child->GetEffectiveMinSize();
        // Only the height is compared here. A text field or choice narrower than it would like
        // still works, whereas one too low cuts its text.
        if (NeedsItsHeight(*child) && rect.height < least.y) {
            // Shows the actual rectangle together with the height it should at least have.
            return Placed(*child, rect) + wxString::Format(" is squeezed below its height %d", least.y);
        }
        // The toolkit draws a spin control's buttons only at its natural width.
        if (dynamic_cast<wxSpinCtrl*>(child) != nullptr && rect.width < child->GetBestSize().x) {
            // Spin controls are the exception to the rule that width does not matter; here it is
            // their natural width that is given.
            return Placed(*child, rect) + wxString::Format(" is narrower than its %d", child->GetBestSize().x);
        }
        // The child itself is fine, so its own children come next. The name declared in the
        // condition keeps the result of the descent, which is made only once.
        if (const wxString inner = FirstHiddenControl(*child); !inner.empty()) {
            // Passed up unchanged through all levels, so the message speaks of the innermost
            // control at fault.
            return inner;
        }
    }
    // No child at this level or below is at fault; the tests compare with this empty text.
    return "";
}

// A label of `text` cut short.
wxString CutLabel(wxWindow& window)
{
    // Complements FirstHiddenControl(), which checks where a label lies but not whether its text
    // fits: a label can lie wholly inside its parent and still be too narrow.
    for (wxWindow* child : window.GetChildren()) {
        // Null for everything that is not a static label; such a child is still searched for
        // labels below it.
        auto* label = dynamic_cast<wxStaticText*>(child);
        // The natural width is the one its text needs. A label 80 pixels wide that needs 95 loses
        // its end. Only the label's own shown flag is asked, and only the width is compared.
        if (label != nullptr && label->IsShown() && label->GetSize().x < label->GetBestSize().x) {
            // Starts with the text itself, because several labels of a window may have no telling
            // name.
            return label->GetLabel() + wxString::Format(" is %d wide of %d", label->GetSize().x, label->GetBestSize().x);
        }
        // The descent follows every child, shown or not, and ends at the first label that is cut.
        if (const wxString inner = CutLabel(*child); !inner.empty()) {
            return inner;
        }
    }
    return "";
}

// Turns a page's title into part of a file name: "Analog Inputs (All)" becomes
// "Analog_Inputs_All". The text is taken by value, so the caller's title is not changed.
wxString ShotName(wxString text)
{
    text.Replace(" ", "_");
    text.Replace("(", "");
    text.Replace(")", "");
    return text;
}

// Fixture for windows as the running program opens them. Unlike the table test it uses the
// program's own dialogs, filled with their controls. The frame is not made in advance: each test
// changes the settings it needs and then calls MakeFrame() itself.
class DefaultSizes : public ScriptedMainFrame {
protected:
    // The frame's sensor dialog of the mode, shown at the size it opens at.
    SensorConfigDialog& ShownSensorDialog(int userMode)
    {
        // Set before the frame is made, so the frame already starts with this mode in its
        // settings.
        settings.userMode = static_cast<UserMode>(userMode);
        MakeFrame();
        // The frame is also told directly, before the dialog is asked for, so the dialog fetched
        // next is the one of this mode.
        frame->SetUserMode(userMode);
        // Only the plain pointer is kept. The shared one returned here ends with this line, so the
        // dialog's life depends on the frame holding its own.
        SensorConfigDialog* dialog = frame->GetSensorConfigDialog(true).get();
        if (dialog == nullptr) {
            // The function returns a reference and so cannot use an assertion, which needs a
            // function without a result. The exception makes the test fail instead.
            throw std::runtime_error("no sensor dialog");
        }
        dialog->Show();
        // Lets the pending size and layout events run; sizes read before that need not be those
        // the user sees.
        Pump();
        return *dialog;
    }

    // Turns to each page as the tree does and checks that all of it can be seen.
    void CheckEveryPage(SensorConfigDialog& dialog, const char* bookName, std::initializer_list<const char*> labels,
                        const wxString& shotPrefix)
    {
        // First by the number the resource system gives the name, the way controls from a layout
        // are usually found.
        auto* book = dynamic_cast<wxBookCtrlBase*>(dialog.FindWindow(wxXmlResource::GetXRCID(bookName)));
        if (book == nullptr) {
            // The second attempt goes by the window's name, so either way of marking the book is
            // enough.
            book = dynamic_cast<wxBookCtrlBase*>(dialog.FindWindow(bookName));
        }
        // Leaves only this function, not the calling test; the failure is recorded all the same.
        ASSERT_NE(book, nullptr);
        // The labels are the entries of the dialog's tree. Each is taken in turn on the same
        // dialog, so a page is seen as it looks after others were shown before it.
        for (const char* label : labels) {
            // Goes through the dialog's own method instead of turning the book directly, so the
            // page is prepared the way it is for the user.
            dialog.SelectPanel(label, wxEmptyString, false);
            // The dialog first, then the page: the page can arrange its controls properly only
            // once it has its own final size.
            dialog.Layout();
            // A book without a selected page gives null.
            if (wxWindow* page = book->GetCurrentPage()) {
                page->Layout();
            }
            Pump();
            // Begins at the dialog and not at the page, so the tree, the buttons and the rest
            // around the book are checked at each page too. Pages not turned to are hidden and
            // therefore skipped. On a failure the loop goes on with the next page.
            EXPECT_EQ(FirstHiddenControl(dialog).ToStdString(), "") << label << " at " << dialog.GetSize().x << "x"
                                                      << dialog.GetSize().y;
            // Taken whether the check passed or not, so a failed page can be looked at. The name
            // joins prefix and title, for example "default_size_novice_Analog_Inputs_All".
            SaveScreenshot(&dialog, shotPrefix + ShotName(label));
        }
    }
};

// The sixteen pages of the beginner's dialog at the size it opens at, then the analog page once
// more in a smaller window.
TEST_F(DefaultSizes, EveryNoviceSensorPageCanBeSeenWhole)
{
    // Mode 0 is the beginner's. The shared resources hold its layout already, so nothing has to be
    // swapped as in the expert test.
    SensorConfigDialog& dialog = ShownSensorDialog(0);
    // Every label must be an entry of the beginner's tree, and the book's name comes from the same
    // layout file; the expert's book has another one.
    CheckEveryPage(dialog, "sensor_settings_novice_sensors",
                   {"Global", "Accelerometer", "Compass", "Gyroscope", "Barometer", "Temperature",
                    "Analog Inputs (All)", "IEPE Voltage", "IMA", "RTC", "GNSS", "Status", "Sampling Channels",
                    "vyraDAQ", "Sensor Excitation", "Unknown 1"},
                   "default_size_novice_");
    // Changes the dialog that is already open, which is what happens when a user resizes it. The
    // pages must adapt, since none is built anew.
    dialog.SetSize(TavorinStudio::myFromDIP(&dialog, wxSize(936, 501)));
    // Another prefix, so these pictures do not overwrite those of the opening size.
    CheckEveryPage(dialog, "sensor_settings_novice_sensors", {"Analog Inputs (All)"}, "936x501_novice_");
}

// The expert's pages, each with the controls of its record and several
// taller than the page area: they scroll at the opening size and at the
// size the user had before the pages scrolled.
TEST_F(DefaultSizes, EveryExpertSensorPageCanBeSeenWhole)
{
    // Named, because it is used twice. The array behind an initializer list lives as long as the
    // list variable it was written into, here until the end of the test.
    const std::initializer_list<const char*> pages = {
        "Global", "Radio", "Accelerometer", "Compass", "Gyroscope", "Analog Inputs (All)", "IEPE Voltage",
        "Flash Logging", "RTC", "IMA", "Correlation", "ADC", "Status", "Barometer", "Temperature",
        "Custom Channels", "GNSS", "vyraDAQ", "Power Management", "Scheduler", "Time of Flight",
        "Unknown Single 1"};
    // As in the program's expert mode: the expert pages loaded instead of the
    // beginner's, which bear the same names.
    struct ExpertLayout {
        // Read from the source tree and not from the archive. The path is kept as a member because
        // the destructor has to unload exactly the file the constructor loaded.
        const wxString file = studio::test::SourcePath("/resources/ConfigExpert.xrc");
        // The shared resource object is changed for the time of this test. Both files define pages
        // such as GlobalPanel and AccelPanel, so the beginner's file has to be gone before the
        // expert's can serve those names.
        ExpertLayout()
        {
            // One call removes one loaded copy and reports whether there was one, so the loop runs
            // until none is left. A single call would leave a second copy to answer for the shared
            // names.
            while (wxXmlResource::Get()->Unload(kNoviceLayout)) {
            }
            // After the removal, so from here on the page names lead to the expert's layouts.
            wxXmlResource::Get()->Load(file);
        }
        // Undoes the exchange when the test ends, also when it ends early through an assertion or
        // the exception of ShownSensorDialog(). Tests that run later in the same process find the
        // beginner's pages again.
        ~ExpertLayout()
        {
            // The expert's file goes first, for the same reason as above: two files with the same
            // names must not be loaded together.
            wxXmlResource::Get()->Unload(file);
            wxXmlResource::Get()->Load(kNoviceLayout);
        }
    } expertLayout;
    // Must come after the exchange, so that the dialog builds its pages from the expert's file.
    // Mode 2 is the expert's.
    SensorConfigDialog& dialog = ShownSensorDialog(2);
    // All twenty-two pages at the opening size. Where a page scrolls, a control counts as visible
    // if scrolling can reach it.
    CheckEveryPage(dialog, "sensor_settings_sensors", pages, "default_size_expert_");
    dialog.SetSize(TavorinStudio::myFromDIP(&dialog, wxSize(936, 501)));
    // The whole list again in the smaller window, unlike the beginner's test, which repeats only
    // one page there.
    CheckEveryPage(dialog, "sensor_settings_sensors", pages, "936x501_expert_");
}

// Walks both pages of the logging dialog. The timer's hour, minute and second fields sit there,
// and FirstHiddenControl() holds spin controls to their natural width as well as their height.
TEST_F(DefaultSizes, BothLoggingPagesShowTheirSpinControlsWhole)
{
    // Without a change to the settings before it, so the dialog opens as with the fixture's
    // defaults.
    MakeFrame();
    // Kept as a plain pointer; the frame has to go on holding the dialog while the test uses it.
    LoggingDialog* dialog = frame->GetLoggingDialog(true).get();
    ASSERT_NE(dialog, nullptr);
    dialog->Show();
    // The first layout at the opening size has to be done before any page is measured.
    Pump();
    // Found by the name the layout gives it. The cast to the base class is enough, as only pages
    // are counted and turned.
    auto* book = dynamic_cast<wxBookCtrlBase*>(dialog->FindWindow("config_logging_book"));
    ASSERT_NE(book, nullptr);
    // By number, because these pages are not chosen from a tree with titles.
    for (std::size_t page = 0; page < book->GetPageCount(); ++page) {
        // Turns the page without sending the events of a page change, so no handler of the dialog
        // reacts to it.
        book->ChangeSelection(page);
        // The page just turned to may not have been arranged while it was hidden.
        dialog->Layout();
        Pump();
        // The page number goes into the message, as the control's name alone need not tell on
        // which page it lies.
        EXPECT_EQ(FirstHiddenControl(*dialog).ToStdString(), "") << "page " << page;
        // Gives one picture for each page, numbered from 0.
        SaveScreenshot(dialog, wxString::Format("default_size_logging_page%zu", page));
    }
}

// Opening the collapsible part takes room in the dialog. The test makes sure that the list of
// ports above it does not pay for that by shrinking to nothing, and that the opened settings
// themselves show whole.
TEST_F(DefaultSizes, OpeningTheConnectionSettingsKeepsRowsOfThePortList)
{
    MakeFrame();
    ConnectionDialog* dialog = frame->GetConnectionDialog(true).get();
    ASSERT_NE(dialog, nullptr);
    dialog->Show();
    Pump();
    // The pane that holds the further connection settings, closed or open by its own state.
    auto* pane = dynamic_cast<wxCollapsiblePane*>(dialog->FindWindow("config_serial_advanced_collapse"));
    ASSERT_NE(pane, nullptr);
    // False means open. A change made by the program does not send the event that a click by the
    // user does.
    pane->Collapse(false);
    // So the event is made by hand, with the pane as its source and false for not collapsed,
    // matching the state just set.
    wxCollapsiblePaneEvent opened(pane, pane->GetId(), false);
    // Sent through the pane, so that its handlers run as after a click; the event can travel on to
    // the dialog as well, like other command events.
    pane->ProcessWindowEvent(opened);
    // What the handlers changed in size or layout takes effect here, before anything is measured.
    Pump();
    // The panel that takes the rows of ports.
    wxWindow* list = dialog->FindWindow("config_serial_list_panel");
    ASSERT_NE(list, nullptr);
    // Room for at least six lines of text in the panel's own font, so the demand grows with the
    // font: at a character height of 17 pixels it is 102.
    EXPECT_GE(list->GetSize().y, 6 * list->GetCharHeight());
    // The pane is now open, so unlike before its content is part of this check.
    EXPECT_EQ(FirstHiddenControl(*dialog).ToStdString(), "");
    SaveScreenshot(dialog, "default_size_connections_settings_open");
}

// Three windows that open beside the main window must not start smaller than their content asks
// for, and every control in them must show.
TEST_F(DefaultSizes, ToolWindowsOpenAtLeastAtTheirBestSize)
{
    MakeFrame();
    // Set before any window is asked for, so each is made in the expert mode.
    frame->SetUserMode(2);
    // Functions and not pointers: a window is fetched only when its turn comes, after the one
    // before has been hidden again. The name serves for messages and pictures.
    const std::pair<const char*, std::function<wxDialog*()>> windows[] = {
        {"tracker", [this] { return frame->GetTrackerDialog(true).get(); }},
        {"status", [this] { return frame->GetStatusDialog(true).get(); }},
        {"project manager", [this] { return frame->GetProjectManager(true).get(); }},
    };
    // `make` fetches the window; calling it once per round is enough, as the plain pointer is used
    // for the rest of the round.
    for (const auto& [name, make] : windows) {
        wxDialog* window = make();
        // Names the window that could not be had; the later ones are then not tried.
        ASSERT_NE(window, nullptr) << name;
        window->Show();
        Pump();
        // Read after the events were handled, so it is the size the window really got.
        const wxSize size = window->GetSize();
        const wxSize best = window->GetBestSize();
        // Both directions have to reach the natural size. A window of 500x300 with a best size of
        // 480x320 fails by its height, although it is wider than needed.
        EXPECT_TRUE(size.x >= best.x && size.y >= best.y)
            << name << " opens at " << size.x << "x" << size.y << " below " << best.x << "x" << best.y;
        // A window can reach its best size and still place a control wrongly, so the controls are
        // looked at as well.
        EXPECT_EQ(FirstHiddenControl(*window).ToStdString(), "") << name;
        SaveScreenshot(window, wxString("default_size_") + name);
        // Out of the way before the next window is shown and photographed.
        window->Hide();
    }
}

// Four settings windows in both user modes, eight cases in all. Each is checked for controls out
// of sight and for labels that are cut.
TEST_F(DefaultSizes, TheExportFormatSettingsShowEveryControlWholeInBothModes)
{
    // Must be set before the frame is made, which reads its settings then; the dialogs are to be
    // made when they are asked for.
    settings.createDialogsOnUse = true;
    MakeFrame();
    // The beginner's and the expert's mode, one after the other on the same frame.
    for (const int mode : {0, 2}) {
        // The mode is changed before the dialogs are touched, so those fetched below belong to the
        // mode of this round.
        frame->SetUserMode(mode);
        frame->GetCSVSettingsDialog(false).reset();
        frame->GetMATSettingsDialog(false).reset();
        frame->GetV3DSettingsDialog(false).reset();
        frame->GetTvlogSettingsDialog(false).reset();
        // Plain pointers taken anew in each round, after the resets above. None may be kept from
        // one round to the next.
        const std::pair<const char*, wxDialog*> windows[] = {
            {"csv", frame->GetCSVSettingsDialog(true).get()},
            {"mat", frame->GetMATSettingsDialog(true).get()},
            {"v3d", frame->GetV3DSettingsDialog(true).get()},
            {"tvlog", frame->GetTvlogSettingsDialog(true).get()},
        };
        for (const auto& [name, window] : windows) {
            ASSERT_NE(window, nullptr) << name;
            // Uses the program's own way to bring up a window in place of a plain Show(), so the
            // window gets whatever that way adds.
            TavorinStudio::ShowOnTop(window);
            Pump();
            // The mode is part of the message, since the same control can fit in one mode and not
            // in the other.
            EXPECT_EQ(FirstHiddenControl(*window).ToStdString(), "") << name << " mode " << mode;
            // A second check is needed because labels are not among the controls held to their
            // size above; a cut text would go unnoticed.
            EXPECT_EQ(CutLabel(*window).ToStdString(), "") << name << " mode " << mode;
            // Gives names from "settings_csv_mode0" to "settings_tvlog_mode2", so the two modes
            // can be compared side by side.
            SaveScreenshot(window, wxString::Format("settings_%s_mode%d", name, mode));
            // Hidden but not destroyed; the frame still holds it.
            window->Hide();
        }
    }
}

// The dialog's text depends on the command to be confirmed, so its width is known only once an
// action is set. The test takes the question for restoring and looks for a label that is cut.
TEST_F(DefaultSizes, TheNodeConfirmationShowsItsWholeQuestion)
{
    MakeFrame();
    NodeConfirm* confirm = frame->GetNodeConfirmDialog(true).get();
    ASSERT_NE(confirm, nullptr);
    // Before Show(), so the dialog is laid out with the text it will carry and not with the one
    // from the layout file.
    confirm->SetConfirmAction(NODE_CONFIRM_RESTORE);
    confirm->Show();
    Pump();
    // The label check comes first here, as the question itself is a label; its width is not
    // covered by the check that follows.
    EXPECT_EQ(CutLabel(*confirm).ToStdString(), "");
    // Makes sure that a long question has not pushed the buttons or the list of nodes out of the
    // dialog.
    EXPECT_EQ(FirstHiddenControl(*confirm).ToStdString(), "");
    SaveScreenshot(confirm, "default_size_node_confirm");
}

}  // namespace
}  // namespace studio::test
