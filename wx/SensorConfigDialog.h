// The sensor settings dialogs' common base, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/dialog.h>

namespace tavorin {
class ServiceResponse;
class TavorinConfig;
enum ConfigType : unsigned int;
enum ValueType : std::uint32_t;
}  // namespace tavorin

class TavorinStudio;
class wxCommandEvent;

class SensorConfigDialog : public wxDialog {
public:
    ~SensorConfigDialog() override;

    virtual void OnSerialUpdate(const wxString& port, bool open, bool selectionChanged, bool stateChanged);
    unsigned GetMaxGlobalSamplingRate(const wxString& connection) const;
    bool GetGNSSEnabled(const wxString& port, unsigned node) const;
    unsigned GetSensorID(unsigned node, tavorin::ValueType type) const;
    bool HasConfig(unsigned node, tavorin::ConfigType type, unsigned sensor) const;
    void OnButtonGetAll(wxCommandEvent& event);
    virtual void OnConfigUpdate(const wxString& port, unsigned node,
                                const std::shared_ptr<tavorin::TavorinConfig>& configuration);
    virtual void OnNodeUpdate(const wxString& connection, int addressingID, bool removed);
    virtual void OnServiceResponse(const wxString& port, unsigned node,
                                   const std::shared_ptr<tavorin::ServiceResponse>& response);
    virtual void OnStoreConfigResponse(const wxString& port, unsigned node, bool result);
    virtual void SetStoreConfigMessage(const wxString& message) = 0;

    // The answers of this least form.
    unsigned maxGlobalSamplingRate = 10240;
    bool gnssEnabled = false;
    unsigned sensorID = 0;
    bool hasConfig = false;

protected:
    SensorConfigDialog(TavorinStudio* mainFrame, const wxString& title);
    TavorinStudio* m_mainFrame;
};
