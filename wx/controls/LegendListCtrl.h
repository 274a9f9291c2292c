// The main window's node legend: one row per node of the selected
// connection with its colour swatch and label, its link and signal, battery,
// sample loss, flash logging and GNSS state. Columns can be hidden from a
// header menu (the NodeID column stays), rows sort by any column, and a
// double click opens the detailed status view. A record per node is kept
// beside the rows, so that hidden columns can be filled again and rows
// sorted without asking the main window.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include <wx/bmpbndl.h>
#include <wx/colour.h>
#include <wx/listctrl.h>
#include <wx/vector.h>

class TavorinStudio;
class wxMenu;

// The GNSS state handed to SetGNSSFix.
enum GNSSColumnStatus : int {
    GNSS_COLUMN_NONE = 0,
    GNSS_COLUMN_NO_SAMPLES = 1,
    GNSS_COLUMN_NO_FIX = 2,
    GNSS_COLUMN_FIX = 3,
};

// The legend's record of one node.
struct LegendInfo {
    std::uint32_t nodeID = 0;  // 0 while unknown
    std::uint64_t serialNumber = 0;
    // Seconds since 1970 when the GNSS column was last set; 0 never.
    std::int64_t gnssUpdateTime = 0;
    // The colour the swatch was last drawn in.
    wxColour colour;
    // Per column: addressing id, RSSI (dBm), battery (%), loss (%), flash
    // logging (1 or 0), GNSS (0 no samples, 1 no fix, 2 fix, -1 none).
    std::array<double, 6> values{};
    // Image index shown per column; column 0 holds the node's swatch slot.
    std::array<int, 6> icons{};
};

class LegendListCtrl : public wxListCtrl {
public:
    enum Column : int {
        COL_NODE_ID = 0,
        COL_CONNECTION = 1,
        COL_BATTERY = 2,
        COL_LOSS = 3,
        COL_FLASH = 4,
        COL_GNSS = 5,
        COL_COUNT = 6,
    };
    static const char* const ColNames[COL_COUNT];
    // In average character widths.
    static const int ColWidth[COL_COUNT];
    // Slot 0 is transparent, 1 to 26 the named icons, from 27 on one
    // colour swatch per node.
    static constexpr int kFirstSwatch = 27;
    // The icon of an image slot; empty for the transparent slot and swatches.
    static wxString ImageName(int index);

    LegendListCtrl(TavorinStudio* mainFrame, wxWindow* parent);
    ~LegendListCtrl() override;

    // Columns, tool tip, images and the sort indicator; once, after placing.
    void Initialize();
    // Without refresh: adds the node's row or completes one whose node ID
    // was unknown. With refresh: redraws swatch and label of a node whose
    // node ID is known.
    void AddNode(unsigned addressingID, bool refresh);
    // Rebuilds the images at the current icon size and refreshes every node.
    void UpdateLegend();
    void SetConnection(unsigned addressingID, bool rssiValid, double rssi, bool lost);
    void SetBat(unsigned addressingID, double level, bool charging);
    void SetLoss(unsigned addressingID, double loss);
    void SetFlash(unsigned addressingID, bool logging);
    void SetGNSSFix(unsigned addressingID, GNSSColumnStatus status);
    // Rows and records go; swatch slots are handed out from the first again.
    bool DeleteAllItems();
    // A linear scan of the rows; -1 when the node has none.
    long GetItemIndex(unsigned addressingID) const;
    // The display position of a column; -1 when hidden.
    int GetColPos(int column) const;
    wxString DataToString(int column, const LegendInfo& info);
    // Transparent images up to the last swatch slot; true when any was added.
    bool FillImageListWithTransparentBitmaps();

    bool IsColumnShown(int column) const;
    wxMenu* GetHeaderMenu() const { return m_menu.get(); }
    std::size_t GetImageCount() const { return m_images.size(); }
    // The images as the control last received them, drawn at its scale.
    wxImageList* GetShownImages() { return GetUpdatedImageList(wxIMAGE_LIST_SMALL); }
    // Null when the legend keeps no record of the node.
    const LegendInfo* FindLegendInfo(unsigned addressingID) const;

    void OnLegendActivated(wxListEvent& event);
    void OnLegendColumnClicked(wxListEvent& event);
    void OnLegendColumnRightClicked(wxListEvent& event);
    void OnCheckColumnEnable(wxCommandEvent& event);

    // What the sort callback is handed.
    struct SortState {
        int column = 0;
        bool ascending = true;
    };

private:
    int IconSize() const;
    // The node's record, made when missing.
    LegendInfo& Record(unsigned addressingID);
    // The common end of the Set operations: cell text and icon at the
    // column's position, then a sort when the legend is sorted by it.
    void ShowCell(unsigned addressingID, int column, const wxString* text, int icon);
    int SignalIcon(unsigned addressingID, double rssi) const;
    void AddColumn(int column);
    void Sort();

    TavorinStudio* m_mainFrame;
    int m_swatchCount = 0;
    wxVector<wxBitmapBundle> m_images;
    SortState m_sortState;
    std::map<unsigned, LegendInfo> m_legendData;
    std::shared_ptr<wxMenu> m_menu;
    std::map<int, bool> m_columnShown;
    // Set while UpdateLegend refreshes every node: the images go to the
    // control once at its end.
    bool m_fullRefresh = false;
};
