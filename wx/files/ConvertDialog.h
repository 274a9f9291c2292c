// The export window: a queue of jobs that have the library convert recorded
// logs into CSV, MAT, V3D, BVH or the own binary log, merging several own
// logs first where asked, at most one job per processor at a time; around
// it the sources, the format options, the name preview and the job list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include "wx/files/ConvertItem.h"
#include "wx/files/DialogInfoBar.h"

namespace tavorin {
enum ProgressUpdateType : std::uint32_t;
}  // namespace tavorin

class TavorinStudio;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxInfoBar;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

class ConvertDialog : public wxDialog {
public:
    static constexpr int kTimerMilliseconds = 200;
    // Start stays enabled up to this many queued jobs.
    static constexpr size_t kMaxQueuedForStart = 50;
    // The job list's last column.
    static constexpr int kStatusColumn = 4;

    explicit ConvertDialog(TavorinStudio* mainFrame);
    // Running library jobs go on: they are not stopped here.
    ~ConvertDialog() override;

    // ---- Offered to the main window and the other windows ----
    bool IsConvertActive() const;
    // Files handed over within 100 ms form one source list.
    void LoadFile(const wxString& path);
    void OnProgressUpdate(const wxString& source, unsigned node, tavorin::ProgressUpdateType type, int percent,
                          const wxString& text);
    // A non-empty file becomes the only source first.
    void CreateConvertItem(const wxString& file, bool fromFillLoss);
    wxArrayString GetSourceFiles() const { return m_sources; }
    void UpdateConvertGUIItems();

    // ---- The queue ----
    bool StartConvertEvent();
    void OnConvertTimer(wxTimerEvent& event);
    // The export's last report: its log line and status, "finished" only
    // for a file that was written.
    void EndExport(const std::shared_ptr<ConvertItem>& item, const wxString& text);
    // The merge's last report: its log line; the job goes on to its
    // conversion only when the merged file was written.
    void EndMerge(const std::shared_ptr<ConvertItem>& item, const wxString& text);

    // ---- Window operations ----
    void FilenameChanged(bool resetReplace, bool fromNameClash);
    // Appends the chosen compression suffix, or adopts the one the path has.
    void AppendCompression(wxString& path);
    void FitListColumns();
    // Where the job list's rows are drawn and its pointer moves.
    wxWindow* ListRows() const;
    std::vector<ConvertListItem> GetConvertListSelection();
    void ShowInfoBar(const wxString& text, int flags);
    void SaveSettings();

    // ---- Handlers ----
    void OnShow(wxShowEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    void OnHideInfoBar(wxCommandEvent& event);
    void OnButtonConvertSource(wxCommandEvent& event);
    void OnButtonConvertStart(wxCommandEvent& event);
    void OnButtonConvertStop(wxCommandEvent& event);
    void OnButtonConvertClear(wxCommandEvent& event);
    void OnButtonConvertOpenFolder(wxCommandEvent& event);
    void OnButtonFileTypeOptions(wxCommandEvent& event);
    void OnSettingChanged(wxCommandEvent& event);
    void OnConvertListSelect(wxListEvent& event);
    void OnConvertListActivated(wxListEvent& event);
    void OnConvertListColumnResize(wxListEvent& event);
    void OnConvertListMotion(wxMouseEvent& event);

    // ---- For tests ----
    // Copies of the queued jobs, in queue order.
    std::vector<ConvertItem> GetQueuedJobs() const;
    const std::map<std::uint32_t, ConvertListItem>& GetListItems() const { return m_listItems; }
    wxInfoBar* GetInfoBar() const { return m_infoBar.GetBar(); }
    const wxString& GetInfoBarText() const { return m_infoBar.GetText(); }
    int GetInfoBarFlags() const { return m_infoBar.GetFlags(); }
    // Replaces the processor count; 0 or less gives the toolkit's again.
    void SetProcessorCount(int count) { m_processorCount = count; }
    // Ticks come only from OnConvertTimer calls; "running" then means a
    // tick was asked for and has not come yet.
    void SetManualTicks(bool manual) { m_manualTicks = manual; }
    bool IsTimerRunning() const;

private:
    bool FindControls();
    void BindHandlers();
    void FillFileTypes();
    void InitializeTooltips();
    void FillSourceBoxText();
    void Report(const char* operation);
    int ProcessorLimit() const;
    void ArmTimer();

    bool CreateConvertItem(const wxFileName& source, const MergeSettings& merge, bool fromFillLoss,
                           bool checkDuplicate);
    tavorin::LogWriterSettings JobWriterSettings(const wxString& plannedPath, bool& replaceSourceInfo);
    bool ConvertFile(const std::shared_ptr<ConvertItem>& item);
    bool MergeFile(const std::shared_ptr<ConvertItem>& item);
    // Runs the library's start; a refusal or an exception ends the job with
    // the reason instead of waiting for a report that never comes.
    bool StartJob(const std::shared_ptr<ConvertItem>& item, const wxString& logPrefix, const wxString& refusal,
                  const std::function<bool(std::wstring&)>& start);
    // A start the library refused or that threw: the job ends with the reason.
    void EndRefusedStart(const std::shared_ptr<ConvertItem>& item, const wxString& logPrefix,
                         const wxString& reason);
    // Ends a job whose last report left no file (or an empty one), or that
    // the library aborted, with its failure logged once; false when it
    // has its file.
    bool EndWithoutOutput(const std::shared_ptr<ConvertItem>& item, const wxString& text, const wxString& job);
    void UpdateConvertListItem(const std::shared_ptr<ConvertItem>& item);
    void UpdateColumnprogress(const std::shared_ptr<ConvertItem>& item);
    long FindRow(std::uint32_t id) const;
    std::shared_ptr<ConvertItem> FindQueued(std::uint32_t id) const;
    tavorin::LogFileType SelectedType() const;
    MergeSettings MakeMergeSettings(const wxString& outputPath) const;
    wxString MergeName(const wxFileName& first, tavorin::LogFileType type) const;
    bool MergesSources(tavorin::LogFileType type) const;

    TavorinStudio* m_mainFrame;
    DialogInfoBar m_infoBar;
    wxArrayString m_sources;
    std::int64_t m_lastLoadTime = 0;

    std::vector<std::shared_ptr<ConvertItem>> m_items;
    std::map<std::uint32_t, ConvertListItem> m_listItems;
    std::uint32_t m_nextItemId = 0;
    wxTimer m_timer;
    bool m_stopRequested = false;
    bool m_selectionChanged = false;

    std::optional<int> m_processorCount;
    bool m_manualTicks = false;
    bool m_tickArmed = false;

    // Looked up once; null when the layout lacks them.
    wxStaticText* m_placeholder = nullptr;
    wxTextCtrl* m_sourceBox = nullptr;
    wxTextCtrl* m_destBox = nullptr;
    wxTextCtrl* m_nodeIdField = nullptr;
    wxButton* m_sourceButton = nullptr;
    wxButton* m_fileTypeButton = nullptr;
    wxButton* m_startButton = nullptr;
    wxButton* m_stopButton = nullptr;
    wxButton* m_clearButton = nullptr;
    wxButton* m_openFolderButton = nullptr;
    wxButton* m_closeButton = nullptr;
    wxChoice* m_fileType = nullptr;
    wxChoice* m_compression = nullptr;
    wxChoice* m_exist = nullptr;
    wxChoice* m_device = nullptr;
    wxStaticText* m_validateText = nullptr;
    wxStaticText* m_flashText = nullptr;
    wxCheckBox* m_validateHeader = nullptr;
    wxListCtrl* m_list = nullptr;
};
