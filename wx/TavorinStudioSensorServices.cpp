// What the main window does for the sensor dialogs, in its least form.
#include <algorithm>

#include "data/Sample.h"
#include "wx/CallJournal.h"
#include "wx/MapDialog.h"
#include "wx/SensorSettingsBase.h"
#include "wx/TavorinStudio.h"
#include "wx/TavorinStudioConfig.h"

void TavorinStudio::ResetFFTfreq(unsigned) {}

void TavorinStudio::UpdateBufferSizes()
{
    std::uint32_t buffer = 10000;
    std::uint32_t maxFetch = 3200;
    if (const std::shared_ptr<SensorConfigDialog>& sensors = GetSensorConfigDialog(true)) {
        const std::uint32_t rate = sensors->GetMaxGlobalSamplingRate(m_serial);
        buffer = std::max<std::uint32_t>(rate * m_settings.plotHistorySeconds, 10000);
        maxFetch = std::max<std::uint32_t>(2 * rate, 3200);
    }
    m_settings.plotUpdateBuffer = buffer;
    m_settings.plotUpdateMaxFetch = maxFetch;
}

void TavorinStudio::AddGNSSSample(const wxString& port, unsigned addressingID, const tavorin::Sample& sample)
{
    const wxString kind = sample.gps ? "gnss" : "no gnss";
    if (const std::shared_ptr<MapDialog>& map = GetMapDialog(true)) {
        JournalCall("MapDialog", "AddSample", port, addressingID, kind);
        map->AddSample(port, addressingID, sample);
    } else {
        JournalAbsent("MapDialog", "AddSample", port, addressingID, kind);
    }
}

void TavorinStudio::AddTransmitDisabledWarning(const wxString& port, unsigned addressingID)
{
    m_transmitDisabledWarnings[port].insert(addressingID);
}

void TavorinStudio::AddStoreConfigCountdown(const wxString& port, unsigned addressingID, std::uint32_t seconds,
                                            bool warn)
{
    for (StoreConfigCountdown& pending : m_storeConfigCountdowns) {
        if (pending.port == port && pending.node == addressingID) {
            pending.seconds = seconds;
            pending.warn = pending.warn || warn;
            return;
        }
    }
    m_storeConfigCountdowns.push_back({port, addressingID, seconds, warn});
}
