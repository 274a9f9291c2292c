// The own log format's export settings, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <memory>

#include <wx/dialog.h>

class TavorinStudio;

class TvlogSettings : public wxDialog {
public:
    explicit TvlogSettings(TavorinStudio* mainFrame);
    ~TvlogSettings() override;

    // Whether own-format exports take the stored source information; this
    // least form answers from the plain member.
    bool ReplaceSourceInfo() const { return replaceSourceInfo; }
    // Switches the replacement off again; nothing in this least form.
    void ResetReplaceSourceInfo() {}

    bool replaceSourceInfo = false;

private:
    TavorinStudio* m_mainFrame;
};
