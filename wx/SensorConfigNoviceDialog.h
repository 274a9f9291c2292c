// The sensor settings dialog below the expert mode, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <memory>

#include "wx/SensorConfigDialog.h"

class TavorinStudio;

class SensorConfigNoviceDialog : public SensorConfigDialog {
public:
    explicit SensorConfigNoviceDialog(TavorinStudio* mainFrame);
    ~SensorConfigNoviceDialog() override;

    void SetStoreConfigMessage(const wxString& message) override;
};
