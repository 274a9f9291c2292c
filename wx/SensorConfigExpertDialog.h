// The sensor settings dialog of the expert mode, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <memory>

#include "wx/SensorConfigDialog.h"

class TavorinStudio;

class SensorConfigExpertDialog : public SensorConfigDialog {
public:
    explicit SensorConfigExpertDialog(TavorinStudio* mainFrame);
    ~SensorConfigExpertDialog() override;

    void SetStoreConfigMessage(const wxString& message) override;
};
