// The main window's log pane: one row per user-visible log line with the
// level's icon, the time text and the message. Lines are copied, cleared and
// reversed in time order by the user; the main window is the only writer.
#pragma once

#include <memory>

#include <wx/bmpbndl.h>
#include <wx/listctrl.h>
#include <wx/vector.h>

class TavorinStudio;
class wxContextMenuEvent;
class wxMenu;
enum LogLevels : int;

// Puts the text on the clipboard; a failure is logged at the error level.
void CopyTextToClipboard(TavorinStudio* mainFrame, const wxString& text);

class StatusListCtrl : public wxListCtrl {
public:
    StatusListCtrl(TavorinStudio* mainFrame, wxWindow* parent);
    ~StatusListCtrl() override;

    // The icon, "Time" and "Message" columns, the level images and the sort arrow.
    void Initialize();
    void UpdateLegend();
    void AddMessage(LogLevels level, const wxString& time, const wxString& message);
    // Fits the columns to their contents; not done per line.
    void ResizeColumns();
    bool DeleteAllItems();
    // "time<TAB>message<LF>" per selected row (or per row), in display order.
    wxString GetSelectedLog(bool all) const;
    void CopyToClipboard(bool all);

    void OnRightClicked(wxContextMenuEvent& event);
    void OnCopySelected(wxCommandEvent& event);
    void OnCopyAll(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);
    void OnColumnClicked(wxListEvent& event);

    wxMenu* GetContextMenu() const { return m_menu.get(); }

    // The "Time" column's width fitted to its header, measured when the
    // columns of an empty list were last fitted; 0 until then. One value for
    // the whole program.
    static int emptyTimeColWidth;

private:
    TavorinStudio* m_mainFrame;
    wxVector<wxBitmapBundle> m_images;
    std::unique_ptr<wxMenu> m_menu;
};
