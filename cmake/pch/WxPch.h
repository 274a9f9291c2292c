// Heavy headers of the GUI's sources and tests: the toolkit's own, which
// take most of each GUI source's compile time when parsed anew.
#pragma once

#include <wx/wx.h>

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/bmpbndl.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/stdpaths.h>
#include <wx/xrc/xmlres.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
