// What the main window does for the sensor dialogs, in its least form.
#include "data/Sample.h"
#include "wx/CallJournal.h"
#include "wx/SensorSettingsBase.h"
#include "wx/TavorinStudio.h"
#include "wx/TavorinStudioConfig.h"

