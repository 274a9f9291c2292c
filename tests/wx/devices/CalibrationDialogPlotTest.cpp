// The calibration dialog's plot windows and the transfer of results to the
// sensor settings of the connection selected in the main window.
#include <array>
#include <string>
#include <vector>

#include "data/config/AccelConfig.h"
#include "data/config/GyroConfig.h"
#include "wx/devices/CalibrationDialogFixture.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/support/SensorSettingsFixture.h"
#include "wx/tracking/GraphDialog.h"

namespace studio::test {
namespace {

// Runs a calibration on a prepared log, presses the plot or use-result button and checks what
// comes of it. Run() loads the library with nodes 5 and 6, their curves and two results for node
// 5, then has the dialog calibrate the file. It must come before any lookup by node, because it
// sets the path the lookups use. The plot tests read the windows from the dialog's map; the
// transfer tests reuse the same data, put a port in a given state and look at the questions asked
// or the updates handed to the sensor settings.
class CalibrationDialogPlot : public CalibrationDialogFixture {
protected:
    // Nodes 5 and 6 on a log, with three points of curves each.
    void Run()
    {
        library->calibrationNodes = {5, 6};
        // The last number is the target. It comes back as the constant third curve of the plot,
        // 9.80665 here and 0.4905 for the compass.
        library->calibrationResults[{5, tavorin::VALUE_ACCELERATION}] = Result(1.0, 0.0, 9.80665);
        library->calibrationResults[{5, tavorin::VALUE_COMPASS}] = Result(1.0, 0.0, 0.4905);
        for (const unsigned node : {5u, 6u}) {
            library->calibrationData[node] = {std::vector<double>{0.0, 0.5, 1.0}, std::vector<double>{9.7, 9.9, 9.8},
                                              std::vector<double>{9.8, 9.81, 9.805}};
        }
        path = File("walk.tvlog");
        Identify(path, 5);
        Identify(path, 6);
        RunOn(path);
    }
    GraphDialog* Window(unsigned node)
    {
        // Windows are kept under the node's display text, so the key needs the same path and the
        // same last argument, 0, as the dialog uses. find() inserts nothing, so a node without a
        // window gives null and leaves the map as it was.
        const auto& windows = Dialog().PlotWindows();
        const auto found = windows.find(frame->NodeToStr(node, path, 0));
        return found == windows.end() ? nullptr : found->second.get();
    }

    wxString path;
};

TEST_F(CalibrationDialogPlot, AccelerometerPlotHasThreeLayers)
{
    Run();
    Page(0);

    Press("config_calibration_show_plot");

    ASSERT_EQ(Dialog().PlotWindows().size(), 1u);
    GraphDialog* window = Window(5);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle(), "Calibration Plot - " + frame->NodeToStr(5, path, 0));
    EXPECT_EQ(window->YLabel(), wxString::FromUTF8("Acceleration norm (m/s\xC2\xB2)"));
    EXPECT_TRUE(window->IsShown());
    const auto& layers = window->Layers();
    ASSERT_EQ(layers.size(), 3u);
    const std::array<const char*, 3> names{"Acceleration Normalized", "Acceleration Normalized & Calibrated",
                                           "Acceleration Target"};
    const std::array<wxColour, 3> colours{wxColour(255, 0, 0), wxColour(0, 255, 0), wxColour(0, 0, 255)};
    const std::array<wxPenStyle, 3> styles{wxPENSTYLE_SOLID, wxPENSTYLE_SOLID, wxPENSTYLE_SHORT_DASH};
    for (std::size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(layers[i].name, names[i]);
        EXPECT_EQ(layers[i].pen.GetColour(), colours[i]) << names[i];
        EXPECT_EQ(layers[i].pen.GetWidth(), 2) << names[i];
        EXPECT_EQ(layers[i].pen.GetStyle(), styles[i]) << names[i];
        EXPECT_EQ(layers[i].x, library->calibrationData[5][0]) << names[i];
    }
    EXPECT_EQ(layers[0].y, library->calibrationData[5][1]);
    EXPECT_EQ(layers[1].y, library->calibrationData[5][2]);
    // The target is one number, repeated once for each of the three times.
    EXPECT_EQ(layers[2].y, std::vector<double>(3, 9.80665));
    Screenshot(*window, "calibration-plot");
}

TEST_F(CalibrationDialogPlot, PlottingAgainReplacesTheWindowWhereItWas)
{
    Run();
    Press("config_calibration_show_plot");
    GraphDialog* first = Window(5);
    ASSERT_NE(first, nullptr);
    first->SetSize(wxSize(523, 411));
    first->Move(wxPoint(40, 60));
    // Size and position are read back instead of being compared with 523 by 411 and 40, 60,
    // because a window system may adjust what it is asked for.
    const wxSize size = first->GetSize();
    const wxPoint position = first->GetPosition();

    Page(1);
    Press("config_calibration_show_plot");

    GraphDialog* second = Window(5);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Dialog().PlotWindows().size(), 1u);
    EXPECT_EQ(second->GetSize(), size);
    EXPECT_EQ(second->GetPosition(), position);
    EXPECT_EQ(second->Layers().front().name, "Compass Normalized");
    EXPECT_EQ(second->Layers().back().y, std::vector<double>(3, 0.4905));

    // After the user closed it, the next one starts at the default size.
    second->Close();
    ASSERT_TRUE(second->IsClosed());
    Press("config_calibration_show_plot");
    EXPECT_NE(Window(5)->GetSize(), size);

    // Another node gets its own window.
    Nodes().SetSelection(1);
    // SetSelection() sends no event, so the press has to read the selection itself to arrive at
    // node 6.
    Press("config_calibration_show_plot");
    EXPECT_EQ(Dialog().PlotWindows().size(), 2u);
    EXPECT_NE(Window(6), nullptr);
}

TEST_F(CalibrationDialogPlot, EmptyOrUnequalCurvesDoNothing)
{
    Run();
    // Two times against one value in each curve, and then no points at all. Neither case opens a
    // window or asks a question.
    library->calibrationData[5] = {std::vector<double>{0.0, 1.0}, std::vector<double>{9.8}, std::vector<double>{9.8}};
    Press("config_calibration_show_plot");
    library->calibrationData[5] = {};
    Press("config_calibration_show_plot");

    EXPECT_TRUE(Dialog().PlotWindows().empty());
    EXPECT_TRUE(questions.empty());
}

TEST_F(CalibrationDialogPlot, ClosingTheDialogDestroysThePlotWindows)
{
    Run();
    Press("config_calibration_show_plot");
    ASSERT_EQ(Dialog().PlotWindows().size(), 1u);
    wxWindowID plotId = Window(5)->GetId();

    Press("config_calibration_dialog_close");
    Pump();
    // A top-level window's Destroy() only queues the deletion, and idle processing carries it out.
    // Without this step FindWindowById() could still find the window.
    wxTheApp->ProcessIdle();

    EXPECT_TRUE(Dialog().PlotWindows().empty());
    EXPECT_EQ(wxWindow::FindWindowById(plotId), nullptr);
}

class CalibrationDialogTransfer : public CalibrationDialogPlot {
protected:
    // Puts the port in the wanted state before selecting it, so that anything the selection sets
    // off already sees that state.
    void Select(const wxString& port, PortState state)
    {
        frame->GetConfig().portStates[port] = state;
        frame->SelectConnection({port, "", 0, 1}, false);
        Pump();
    }
    bool SensorDialogShown() const
    {
        const auto& sensors = frame->GetSensorConfigDialog(false);
        return sensors && sensors->IsShown();
    }
};

TEST_F(CalibrationDialogTransfer, WithoutAnOpenConnectionAsksForOne)
{
    Run();
    const wxString expected =
        "Select and start the serial port through which " + frame->NodeToStr(5, path, 0) + " is available.";
    Press("config_calibration_use_result");
    // Together with the press before a port was selected, these two states make the three
    // questions counted below: 1 + 2.
    for (const PortState state : {PORT_NOT_CONNECTED, PORT_CLOSED_BY_USER}) {
        Select("/dev/ttyUSB0", state);
        Press("config_calibration_use_result");
    }

    ASSERT_EQ(questions.size(), 3u);
    for (const auto& question : questions) {
        EXPECT_EQ(question.text, expected);
        EXPECT_EQ(question.parent, nullptr);
    }
    EXPECT_FALSE(SensorDialogShown());
}

TEST_F(CalibrationDialogTransfer, RefusedTransferNamesTheSensorOfThePage)
{
    Run();
    Select("/dev/ttyUSB0", PORT_OPEN);
    const wxString name = frame->NodeToStr(5, path, 0);

    Press("config_calibration_use_result");
    // Page 2 is the gyroscope's, so the same node is refused again with another sensor name in
    // both places of the message.
    Page(2);
    Press("config_calibration_use_result");

    // The sensor settings keep no configuration of the node, so they refuse.
    EXPECT_TRUE(SensorDialogShown());
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, "Failed to update the Acceleration calibration values. Is " + name +
                                     " available, and does it contain the Acceleration configuration?");
    EXPECT_EQ(questions[1].text, "Failed to update the Gyroscope calibration values. Is " + name +
                                     " available, and does it contain the Gyroscope configuration?");
}

TEST_F(CalibrationDialogTransfer, OpenConnectionHandsThePagesResultsToTheNodesSensorSettings)
{
    const wxString port = "/dev/ttyUSB0";
    Run();
    // The numbers differ between the sensors, so a result taken from the wrong page shows up.
    // Scales and offsets such as 1.125 and -0.25 are exact in binary, which suits the comparisons
    // with EXPECT_EQ.
    tavorin::CalibrationResults accelerometer = Result(1.125, -0.25, 9.80665);
    accelerometer.configType = tavorin::CONFIG_ACCEL;
    tavorin::CalibrationResults gyroscope = Result(0.875, 1.5, 0.0);
    gyroscope.configType = tavorin::CONFIG_GYRO;
    library->calibrationResults[{5, tavorin::VALUE_ACCELERATION}] = accelerometer;
    library->calibrationResults[{5, tavorin::VALUE_GYROSCOPE}] = gyroscope;
    // The first run used the earlier results. Running again makes the dialog fetch the ones just
    // put in the library.
    RunOn(path);
    Select(port, PORT_OPEN);
    // Sensor settings that know node 5 on that connection and note what they get.
    auto sensors = std::make_shared<NotingSensorDialog>(frame);
    // The getter returns a reference, so this assignment puts the noting dialog into the frame's
    // own slot. It has to be there before the first press.
    frame->GetSensorConfigDialog(false) = sensors;
    sensors->treeAnswer = true;
    sensors->ConfigUpdate(port, 5,
                          Config({std::make_shared<tavorin::AccelConfig>(), std::make_shared<tavorin::GyroConfig>()}));
    Pump();

    Press("config_calibration_use_result");
    Page(2);
    Press("config_calibration_use_result");
    Pump();

    EXPECT_TRUE(questions.empty());
    const std::vector<std::string> updates{
        "CalibrationUpdate(/dev/ttyUSB0, 5, type " + std::to_string(tavorin::CONFIG_ACCEL) + ", sensor -1)",
        "CalibrationUpdate(/dev/ttyUSB0, 5, type " + std::to_string(tavorin::CONFIG_GYRO) + ", sensor -1)"};
    std::vector<std::string> made;
    // rfind() with position 0 tests for a prefix. The loop keeps the calibration updates and drops
    // other notes, so number and order of the updates can be compared exactly.
    for (const std::string& call : sensors->calls) {
        if (call.rfind("CalibrationUpdate(", 0) == 0) {
            made.push_back(call);
        }
    }
    EXPECT_EQ(made, updates);
    ASSERT_EQ(sensors->calibrated.size(), 2u);
    const tavorin::CalibrationResults* const expected[] = {&accelerometer, &gyroscope};
    for (std::size_t i = 0; i < 2; ++i) {
        const tavorin::CalibrationResults& got = sensors->calibrated[i];
        EXPECT_EQ(got.target, expected[i]->target) << i;
        // The outer parentheses are needed: the preprocessor would otherwise split the macro's
        // arguments at the commas inside the braces.
        EXPECT_EQ((std::array<double, 6>{got.scaleX, got.scaleY, got.scaleZ, got.offsetX, got.offsetY, got.offsetZ}),
                  (std::array<double, 6>{expected[i]->scaleX, expected[i]->scaleY, expected[i]->scaleZ,
                                         expected[i]->offsetX, expected[i]->offsetY, expected[i]->offsetZ}))
            << i;
    }
}

}  // namespace
}  // namespace studio::test
