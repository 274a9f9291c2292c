// The named controls of the preferences layout, looked up together; a
// missing name (or one of another class) leaves its pointer empty.
#pragma once

#include <map>
#include <string>

#include "wx/layouts/PreferencesDialog.h"

// Forward declarations are enough here because the struct holds only pointers; code that uses a
// control needs the toolkit's own header.
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxColourPickerCtrl;
class wxComboBox;
class wxNotebook;
class wxSlider;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

// The pointers do not own their controls; the dialog's window tree does. FindControls first resets
// the whole struct to these null defaults and then looks each name up again, which must happen
// after a tab is deleted, since pointers into that page would dangle.
struct PreferencesDialog::Controls {
    wxNotebook* tabs = nullptr;

    wxCheckBox* smallLegend = nullptr;
    wxCheckBox* autoUpdate = nullptr;
    wxCheckBox* storeSensorSettings = nullptr;
    wxCheckBox* openExport = nullptr;
    wxCheckBox* includeNetwork = nullptr;
    wxSlider* downSampling = nullptr;
    wxStaticText* downSamplingValue = nullptr;
    wxSpinCtrl* statisticsPeriod = nullptr;
    wxSpinCtrl* history = nullptr;
    wxChoice* appearance = nullptr;

    wxCheckBox* autoScaling = nullptr;
    wxCheckBox* minutesX = nullptr;
    wxCheckBox* gridX = nullptr;
    wxCheckBox* gridY = nullptr;
    wxCheckBox* antiAliasing = nullptr;
    wxCheckBox* gaps = nullptr;
    wxCheckBox* multithread = nullptr;
    // Initialize changes nothing, not even the tabs, when this choice or bodyPart is null.
    wxChoice* renderer = nullptr;
    wxChoice* background = nullptr;
    wxSlider* updateSpeed = nullptr;
    wxStaticText* updateSpeedValue = nullptr;

    wxChoice* nodeID = nullptr;
    wxTextCtrl* nodeDescription = nullptr;
    wxColourPickerCtrl* nodeColour = nullptr;
    // The constructor needs both reset buttons: without either it stops before binding a handler
    // or filling a control.
    wxBitmapButton* nodeDescriptionReset = nullptr;
    wxBitmapButton* nodeColourReset = nullptr;

    wxCheckBox* orientationEnable = nullptr;
    wxCheckBox* orientationCompass = nullptr;
    wxCheckBox* orientationResetInRest = nullptr;
    wxTextCtrl* orientationYaw = nullptr;
    wxChoice* orientationAlgorithm = nullptr;

    wxCheckBox* trackerNodes = nullptr;
    wxCheckBox* trackerAngles = nullptr;
    wxCheckBox* trackerFrame = nullptr;
    wxCheckBox* trackerAxes = nullptr;
    wxCheckBox* trackerCustom = nullptr;
    wxTextCtrl* trackerCustomFile = nullptr;
    wxButton* trackerCustomFileButton = nullptr;
    wxSlider* trackerScale = nullptr;

    // Looked up in each user mode, as Initialize asks for it before it removes the "Body" tab.
    wxChoice* bodyPart = nullptr;
    wxComboBox* bodyNode = nullptr;
    wxSlider* bodyLength = nullptr;
    wxSlider* bodyWidth = nullptr;
    wxSlider* bodyDepth = nullptr;
    wxChoice* bodyOffset = nullptr;

    wxChoice* fftWindow = nullptr;
    wxSpinCtrl* fftPower = nullptr;
    wxChoice* fftScaleX = nullptr;
    wxChoice* fftScaleY = nullptr;
    wxTextCtrl* fftInterval = nullptr;
    wxCheckBox* fftRemoveDC = nullptr;
    wxTextCtrl* fftAveraging = nullptr;

    wxChoice* debugLevel = nullptr;
    wxCheckBox* pdrEnable = nullptr;

    // Every control that carries a tooltip, by name, of the class the
    // tooltip table expects.
    std::map<std::string, wxWindow*> tipped;
};
