// What the main window does for the sensor dialogs, in its least form.
#include "data/Sample.h"
#include "wx/CallJournal.h"
#include "wx/SensorSettingsBase.h"
#include "wx/TavorinStudio.h"
#include "wx/TavorinStudioConfig.h"

void TavorinStudio::ResetFFTfreq(unsigned) {}

// A repeat call for the same port and node restarts the pending entry with the new seconds instead
// of adding a second one.
void TavorinStudio::AddStoreConfigCountdown(const wxString& port, unsigned addressingID, std::uint32_t seconds,
                                            bool warn)
{
    for (StoreConfigCountdown& pending : m_storeConfigCountdowns) {
        if (pending.port == port && pending.node == addressingID) {
            pending.seconds = seconds;
            // A warning once asked for stays: true followed by false keeps true.
            pending.warn = pending.warn || warn;
            return;
        }
    }
    m_storeConfigCountdowns.push_back({port, addressingID, seconds, warn});
}
