// What the main window does for the sensor dialogs, in its least form.
#include "data/Sample.h"
#include "wx/app/CallJournal.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"

