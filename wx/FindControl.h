// Named controls of a layout.
#pragma once

#include <wx/window.h>

// The control of `parent` by its layout name, or nullptr when the name is
// missing or names a control of another class.
template <class Control>
Control* FindControl(const wxWindow* parent, const char* name)
{
    return dynamic_cast<Control*>(parent->FindWindow(name));
}
