// What every top-level window of the program does alike, installed once for
// the whole program rather than by each window, so that a new window cannot
// miss it:
// - Escape ends a dialog as its Cancel or Close button does (nothing while
//   that button is disabled), or as its title bar's close when it has
//   neither, with the questions that close asks;
// - the main window's accelerators work from its modeless windows;
// - a window with a parent opens centred on it (kept on the display) each
//   time it shows, and is centred again while it settles: the window
//   manager places a window only after the toolkit showed it, and the
//   parent's own place may come later still; a window the user moved
//   opens where the user left it while it fits on the screen.
#pragma once

#include <cstdint>

#include <wx/eventfilter.h>

class wxApp;
class wxButton;
class wxDialog;
class wxFrame;
class wxKeyEvent;
class wxTopLevelWindow;

// How long after its show (on the GUI clock) a window that moves or
// changes size, or whose parent does, is centred again; after that its
// place is the user's. A window that hides settles at once.
constexpr std::int64_t kWindowSettlingMilliseconds = 1000;

class WindowRules : public wxEventFilter {
public:
    // The rules hold while the object lives.
    explicit WindowRules(wxApp& app);
    ~WindowRules() override;
    WindowRules(const WindowRules&) = delete;
    WindowRules& operator=(const WindowRules&) = delete;

    int FilterEvent(wxEvent& event) override;

private:
    // Keys reach it only when neither the focused control nor its window
    // used them, so a window's own use of a key wins.
    void OnCharHook(wxKeyEvent& event);

    wxApp& m_app;
};

// A window that restores a place the user gave it keeps that place (the one
// it has when it first shows) instead of being centred, and is put back
// there while it settles: a window manager may place it elsewhere. Called
// before its first show.
void KeepOwnPlace(wxTopLevelWindow& window);

// The button Escape presses: the dialog's escape button when it names one,
// else its only button labelled "Close", else its only one labelled
// "Cancel"; null when none. Buttons of windows it owns do not count.
wxButton* CancelButtonOf(wxDialog& dialog);

// The main window the window belongs to: its outermost ancestor, when that is
// a frame; null for a window without parent.
wxFrame* MainWindowOf(const wxTopLevelWindow& window);

// Runs the main window's menu command or key of its own that the key
// stands for, as pressed in the main window; false when it stands for none
// (or the main window is disabled, as under a modal dialog).
bool RunMainWindowKey(wxFrame& mainWindow, const wxKeyEvent& key);
