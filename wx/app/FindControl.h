// Named controls of a layout.
#pragma once

#include <wx/window.h>
#include <wx/xrc/xmlres.h>

// The control of `parent` by its layout name, or nullptr when the name is
// missing or names a control of another class.
template <class Control>
Control* FindControl(const wxWindow* parent, const char* name)
{
    return dynamic_cast<Control*>(parent->FindWindow(name));
}

// The window of `dialog` whose layout name is `name`, of any class.
inline wxWindow* FindNamed(const wxWindow& dialog, const char* name)
{
    return dialog.FindWindow(wxXmlResource::GetXRCID(name));
}
