// The map window's tracks: GNSS points and detected steps kept per node of
// the selected connection, sent to the page at most once per timer tick
// (only what is new when markers are on), with node colours, fix markers,
// the extent of everything sent and the fitting of the page's view to it.
#include <algorithm>
#include <cmath>

#include "data/DeviceInfo.h"
#include "dll/Quaternion.h"
#include "wx/app/GuiClock.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/MapDialog.h"
#include "wx/tracking/MapPageText.h"

namespace {

// In metres, the same unit as the step locations, so that dividing one by the other gives an angle
// in radians.
constexpr double kEarthRadius = 6371000.0;
constexpr double kTrackPi = 3.14159265358979323846;
constexpr double kDegreesToRadians = kTrackPi / 180.0;

const char* TrackBoolText(bool value) { return value ? "true" : "false"; }

// The placeholders must match the arguments in GpsPopup in number, order and type: %s takes
// ready-made text and %u an unsigned, which is why the callers cast. The text brings its own
// single quotes and goes into the script as a string literal, so the HTML inside uses double
// quotes.
const wxString& GpsPopupFormat()
{
    static const wxString format(
        L"'<p><b>GNSS Track</b></p><table><tr><td><b>time (UTC)</b></td><td>%s</td></tr><tr><td><b>date</b></td>"
        L"<td>%s</td></tr><tr><td><b>nodeID</b></td><td>%u</td></tr><tr><td><b>index</b></td><td>%u</td></tr><tr>"
        L"<td><b>heading</b></td><td>%s\u00b0</td></tr><tr><td><b>latitude</b></td><td>%s\u00b0</td></tr><tr><td>"
        L"<b>longitude</b></td><td>%s\u00b0</td></tr><tr><td><b>altitude (MSL)</b></td><td>%sm</td></tr><tr>"
        L"<td rowspan=\"2\"><b>speed</b></td><td>%s km/h</td></tr><tr><td>%s m/s</td></tr><tr><td><b>satellites"
        L"</b></td><td>%u</td></tr></table>'");
    return format;
}

const wxString& GpsPopupLineFormat()
{
    static const wxString format(
        L"'<p><b>GNSS Track</b></p><table><tr><td><b>nodeID</b></td><td>%u</td></tr><tr><td><b>points</b></td>"
        L"<td>%u</td></tr></table>'");
    return format;
}

const wxString& PdrPopupMapFormat()
{
    static const wxString format(
        L"'<p><b>PDR Track</b></p><table><tr><td><b>timestamp</b></td><td>%s</td></tr><tr><td><b>nodeID</b></td>"
        L"<td>%u</td></tr><tr><td><b>index</b></td><td>%u</td></tr><tr><td><b>heading</b></td><td>%s\u00b0</td>"
        L"</tr><tr><td><b>latitude</b></td><td>%s\u00b0</td></tr><tr><td><b>longitude</b></td><td>%s\u00b0</td>"
        L"</tr><tr><td><b>height</b></td><td>%sm</td></tr></table>'");
    return format;
}

const wxString& PdrPopupImgFormat()
{
    static const wxString format(
        L"'<p><b>PDR Track</b></p><table><tr><td><b>timestamp</b></td><td>%s</td></tr><tr><td><b>nodeID</b></td>"
        L"<td>%u</td></tr><tr><td><b>index</b></td><td>%u</td></tr><tr><td><b>heading</b></td><td>%s\u00b0</td>"
        L"</tr><tr><td><b>x coord</b></td><td>%sm</td></tr><tr><td><b>y coord</b></td><td>%sm</td></tr><tr><td>"
        L"<b>z coord</b></td><td>%sm</td></tr></table>'");
    return format;
}

const wxString& PdrPopupLineFormat()
{
    static const wxString format(
        L"'<p><b>PDR Track</b></p><table><tr><td><b>nodeID</b></td><td>%u</td></tr><tr><td><b>points</b></td>"
        L"<td>%u</td></tr></table>'");
    return format;
}

// A GNSS value the sample does not carry reads 0.
double Carried(bool valid, double value) { return valid ? value : 0.0; }

wxString GpsPopup(const tavorin::GPSsample& gps, unsigned nodeID, std::size_t index)
{
    using studio::map::ScriptNumber;
    // Without a valid UTC time the popup shows 00:00: and 00-00-0000 instead of leftover field
    // values.
    const auto whole = [&gps](std::int32_t value) { return gps.utcValid ? static_cast<unsigned>(value) : 0U; };
    // Zero padding keeps the columns aligned: 9:05 and 7.5 s read 09:05:07.500.
    const wxString time = wxString::Format("%02u:%02u:", whole(gps.hour), whole(gps.minute)) +
                          studio::map::FormatNumber("%06.3f", Carried(gps.utcValid, gps.second));
    const wxString date = wxString::Format("%02u-%02u-%04u", whole(gps.day), whole(gps.month), whole(gps.year));
    const double speed = Carried(gps.speedOverGroundValid, gps.speedOverGround);
    return wxString::Format(GpsPopupFormat(), time, date, nodeID, static_cast<unsigned>(index),
                            ScriptNumber(Carried(gps.courseOverGroundValid, gps.courseOverGround)),
                            ScriptNumber(Carried(gps.positionValid, gps.latitude)),
                            ScriptNumber(Carried(gps.positionValid, gps.longitude)),
                            ScriptNumber(Carried(gps.altitudeMSLValid, gps.altitudeMSL)), ScriptNumber(speed * 3.6),
                            ScriptNumber(speed), gps.numberSvsInFixValid ? static_cast<unsigned>(gps.numberSvsInFix) : 0U);
}

// Where a step lies and which way it points, from the start point and
// heading of the view shown.
struct StepPlace {
    // The pair is in the page's order, latitude before longitude, so on an image y comes first.
    // imageX and imageY repeat the image position under plain names for the popup and stay 0 on
    // the world map.
    double first = 0.0;   // latitude, or the image's y
    double second = 0.0;  // longitude, or the image's x
    double imageX = 0.0;
    double imageY = 0.0;
    double heading = 0.0;  // degrees clockwise from north
};

// The step frame's y axis points to the start heading (degrees clockwise
// from north): the step's orientation turned by the same angle about the
// vertical gives the marker's direction.
double StepHeading(const tavorin::Quaternion& orientation, double theta)
{
    // A rotation by theta about the vertical axis, written as a quaternion with the scalar part
    // first, which is why half the angle is used. It is the left factor, so it turns the step's
    // orientation within the map's frame.
    const tavorin::Quaternion turn(std::cos(theta / 2.0), 0.0, 0.0, std::sin(theta / 2.0));
    double aboutX = 0.0;
    double aboutY = 0.0;
    double aboutZ = 0.0;
    tavorin::Quaternion::multiply(turn, orientation).toEulerAngles(L"ZYX", aboutX, aboutY, aboutZ);
    // Turns a counterclockwise angle from east into a clockwise one from north. fmod keeps the
    // sign of its operand, so 360 is added first: an angle of 120 gives 330 rather than -30, and
    // -90 gives 540, which wraps to 180.
    return std::fmod(90.0 - aboutZ + 360.0, 360.0);
}

}  // namespace

MyPDRListener::MyPDRListener(MapDialog* window) : m_window(window) {}

MyPDRListener::~MyPDRListener() = default;

void MyPDRListener::StepDetected(const std::wstring& source, unsigned node,
                                 const std::shared_ptr<tavorin::pdr::PDRStep>& step) const
{
    // Posting while holding the lock: the window cannot detach (and go)
    // half-way through.
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_window == nullptr) {
        return;
    }
    // The lambda captures the window, not this listener, and takes its own copies of the source
    // text and the shared pointer, because the references passed in may be gone by the time it
    // runs. CallAfter moves the work to the window's event loop, so AddStep can use the track maps
    // without a lock.
    MapDialog* window = m_window;
    window->CallAfter([window, connection = wxString(source), node, step] { window->AddStep(connection, node, step); });
}

// Has to run before the window is destroyed. It waits for a StepDetected that holds the lock, and
// once it returns no further step is posted to the window.
void MyPDRListener::Detach()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_window = nullptr;
}

bool MyPDRListener::IsAttached() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_window != nullptr;
}

std::size_t MapDialog::GetGnssPointCount(unsigned node) const
{
    // A lookup with operator[] would create an empty entry, and TakeGnssSample takes a missing
    // entry as the sign that the node's colour has yet to be sent.
    const auto points = m_gnssPoints.find(node);
    return points == m_gnssPoints.end() ? 0 : points->second.size();
}

std::size_t MapDialog::GetStepCount(unsigned node) const
{
    const auto steps = m_steps.find(node);
    return steps == m_steps.end() ? 0 : steps->second.size();
}

unsigned MapDialog::PopupNodeID(unsigned node)
{
    return m_mainFrame->GetDeviceInfo(m_mainFrame->GetSerial(), node).GetNodeID();
}

wxString MapDialog::FixScript(unsigned node, bool valid)
{
    return wxString::Format("setFix(%u, %s, %u);", node, TrackBoolText(valid), PopupNodeID(node));
}

void MapDialog::AddSample(const wxString& port, unsigned node, const tavorin::Sample& sample)
{
    if (port != m_mainFrame->GetSerial() || !sample.gps) {
        return;
    }
    // The flag is raised just for points that were kept; the drawing itself waits for
    // RenderTracks, so a burst of samples leads to a single script.
    if (TakeGnssSample(node, sample)) {
        m_newGnss = true;
    }
}

bool MapDialog::TakeGnssSample(unsigned node, const tavorin::Sample& sample)
{
    const tavorin::GPSsample& gps = *sample.gps;
    const auto fix = m_gnssFix.find(node);
    // The page hears of a node's fix with its first sample and then on each change, not with every
    // sample.
    if (fix == m_gnssFix.end() || fix->second != gps.navigationValid) {
        RunJavaScript(FixScript(node, gps.navigationValid));
        m_gnssFix[node] = gps.navigationValid;
    }
    // Done before the filter, so the plots also get the samples that are kept off the track.
    AddGPSSampleToPlot(node, sample);
    const std::uint32_t filter = m_mainFrame->GetConfig().mapShowGPSFilter;
    // 0 keeps every sample, 1 those with valid navigation, 2 those with valid velocity. Any other
    // setting keeps none.
    const bool kept = filter == 0 || (filter == 1 && gps.navigationValid) || (filter == 2 && gps.velocityValid);
    if (!kept) {
        return false;
    }
    // The colour goes out once, ahead of the node's first point. After ClearTracks the entry is
    // missing again, so it is sent anew.
    if (m_gnssPoints.count(node) == 0) {
        SetTrackNodeColour(node);
    }
    m_gnssPoints[node].push_back({gps, false});
    return true;
}

void MapDialog::AddStep(const wxString& source, unsigned node, const std::shared_ptr<tavorin::pdr::PDRStep>& step)
{
    if (source != m_mainFrame->GetSerial() || !step) {
        return;
    }
    AddPDRSampleToPlot(node, step);
    if (m_steps.count(node) == 0) {
        SetTrackNodeColour(node);
    }
    // The step is copied, so the track does not depend on what happens later to the shared object.
    // It starts as unsent, and the flag below makes the next RenderTracks pick it up.
    m_steps[node].push_back({*step, false});
    m_newSteps = true;
}

void MapDialog::RenderTracks()
{
    // Leaves before the flags are reset, so data that arrived while the window was hidden is drawn
    // on the first tick after it is visible again.
    if (!IsShown() || m_iconized || IsIconized()) {
        return;
    }
    if (m_newGnss) {
        ParseGPS();
    }
    // Reset even if ParseGPS left early because tracks are switched off or a plot view is shown.
    // No point is lost by that: each one carries its own sent mark and goes out with a later
    // ParseGPS.
    m_newGnss = false;
    if (m_newSteps) {
        ParseSteps();
    }
    m_newSteps = false;
}

void MapDialog::ParseGPS()
{
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    if (!settings.mapShowGPStracks || (settings.mapSelection != 0 && settings.mapSelection != 1)) {
        return;
    }
    for (auto& [node, points] : m_gnssPoints) {
        studio::map::TrackArrays arrays;
        if (m_mainFrame->GetConfig().mapShowGPSmarkers) {
            const unsigned nodeID = PopupNodeID(node);
            // Runs from the newest point back to the first one already sent, which is included as
            // the joint between old and new. With points 0 to 2 sent and 3 and 4 new, it adds 4, 3
            // and 2, then stops. This relies on the sent points forming an unbroken run at the
            // start of the list. The decrement inside the condition keeps the unsigned index from
            // wrapping and copes with an empty list.
            for (std::size_t index = points.size(); index-- > 0;) {
                GnssPoint& point = points[index];
                const tavorin::GPSsample& gps = point.gps;
                const double latitude = Carried(gps.positionValid, gps.latitude);
                const double longitude = Carried(gps.positionValid, gps.longitude);
                UpdateBounds(latitude, longitude);
                // NaN stands for no heading, since 0 would mean north.
                const double heading = gps.velocityValid ? Carried(gps.courseOverGroundValid, gps.courseOverGround)
                                                         : std::nan("");
                arrays.Add(latitude, longitude, heading, GpsPopup(gps, nodeID, index), !point.sent);
                if (point.sent) {
                    break;
                }
                point.sent = true;
            }
            RunJavaScript(arrays.MarkerCall("appendGPSTrack", node));
        } else {
            // Without markers the whole track is sent on each call and replaces the line, so the
            // sent marks are neither read nor set here.
            for (auto point = points.rbegin(); point != points.rend(); ++point) {
                const double latitude = Carried(point->gps.positionValid, point->gps.latitude);
                const double longitude = Carried(point->gps.positionValid, point->gps.longitude);
                UpdateBounds(latitude, longitude);
                arrays.AddPosition(latitude, longitude);
            }
            const wxString popup =
                wxString::Format(GpsPopupLineFormat(), node, static_cast<unsigned>(points.size()));
            RunJavaScript(arrays.LineCall("setGPSTrack", node, popup));
        }
    }
    AutoFit();
}

void MapDialog::ParseSteps()
{
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    if (!settings.mapShowPDRtracks || (settings.mapSelection != 0 && settings.mapSelection != 1)) {
        return;
    }
    const bool worldMap = settings.mapSelection == 0;
    const double startX = worldMap ? settings.mapPDRstartCoordX : settings.mapImgPDRstartCoordX;
    const double startY = worldMap ? settings.mapPDRstartCoordY : settings.mapImgPDRstartCoordY;
    const double startHeading = worldMap ? settings.mapPDRstartHeading : settings.mapImgPDRstartHeading;
    // Converts a clockwise heading into a counterclockwise rotation. For a start heading of 90,
    // theta is 270 degrees with cosine 0 and sine -1, so a step location of (0, 1) comes out as
    // east 1, north 0: straight ahead is east, as it should be.
    const double theta = (360.0 - startHeading) * kDegreesToRadians;
    const double cosTheta = std::cos(theta);
    const double sinTheta = std::sin(theta);
    const auto place = [&](const tavorin::pdr::PDRStep& step) {
        StepPlace where;
        const double east = step.location.x * cosTheta - step.location.y * sinTheta;
        const double north = step.location.x * sinTheta + step.location.y * cosTheta;
        if (worldMap) {
            // On the world map startX holds the latitude and startY the longitude, whereas on an
            // image they are x and y. That is why they go in here in this order but are swapped
            // into first and second below.
            destinationCoordinate(startX, startY, east, north, where.first, where.second);
        } else {
            where.imageX = east + startX;
            where.imageY = north + startY;
            where.first = where.imageY;
            where.second = where.imageX;
        }
        return where;
    };
    for (auto& [node, steps] : m_steps) {
        studio::map::TrackArrays arrays;
        if (m_mainFrame->GetConfig().mapShowPDRmarkers) {
            using studio::map::ScriptNumber;
            const unsigned nodeID = PopupNodeID(node);
            const double offset = m_mainFrame->GetConfig().mapPDRmarkerHeadingOffset;
            for (std::size_t index = 0; index < steps.size(); ++index) {
                TrackStep& entry = steps[index];
                // Picks the last step sent before the new ones as the joint. With steps 0 to 2
                // sent and 3 and 4 new, 0 and 1 are skipped, 2 is repeated, then 3 and 4 follow.
                // It works because the walk goes forward and an entry is marked only after its
                // predecessor has looked at it. If nothing is new, the final step alone is
                // repeated.
                const bool joins = index + 1 == steps.size() || !steps[index + 1].sent;
                if (entry.sent && !joins) {
                    continue;
                }
                const tavorin::pdr::PDRStep& step = entry.step;
                const StepPlace where = place(step);
                UpdateBounds(where.first, where.second);
                const double heading = StepHeading(step.orientation, theta);
                const wxString& format = worldMap ? PdrPopupMapFormat() : PdrPopupImgFormat();
                const wxString popup = wxString::Format(
                    format, ScriptNumber(step.timestamp), nodeID, static_cast<unsigned>(index), ScriptNumber(heading),
                    ScriptNumber(worldMap ? where.first : where.imageX),
                    ScriptNumber(worldMap ? where.second : where.imageY), ScriptNumber(step.location.z));
                // The configured offset turns the marker only; the popup shows the heading without
                // it. The last argument tells a new step from the repeated joint, so it must be
                // read before the mark is set on the next line.
                arrays.Add(where.first, where.second, offset + heading, popup, !entry.sent);
                entry.sent = true;
            }
            RunJavaScript(arrays.MarkerCall("appendPDRTrack", node));
        } else {
            for (const TrackStep& entry : steps) {
                const StepPlace where = place(entry.step);
                UpdateBounds(where.first, where.second);
                arrays.AddPosition(where.first, where.second);
            }
            const wxString popup = wxString::Format(PdrPopupLineFormat(), node, static_cast<unsigned>(steps.size()));
            RunJavaScript(arrays.LineCall("setPDRTrack", node, popup));
        }
    }
    AutoFit();
}

void MapDialog::destinationCoordinate(const double& latitude, const double& longitude, const double& east,
                                      const double& north, double& outLatitude, double& outLongitude) const
{
    // Turns the offset into a compass bearing: due north gives 0, due east 90, due south 180.
    // atan2 stays within -180 to 180 degrees, so the operand lies between 90 and 450 and the
    // remainder cannot be negative.
    const double bearing = std::fmod(270.0 - std::atan2(-north, -east) / kDegreesToRadians, 360.0) * kDegreesToRadians;
    // The distance as an angle seen from the earth's centre: 1000 m is about 0.000157 rad, so
    // going due north from latitude 50 ends near 50.009. A zero offset returns the start point.
    const double distance = std::sqrt(east * east + north * north) / kEarthRadius;
    const double startLatitude = latitude * kDegreesToRadians;
    const double startLongitude = longitude * kDegreesToRadians;
    const double endLatitude = std::asin(std::sin(startLatitude) * std::cos(distance) +
                                         std::cos(startLatitude) * std::sin(distance) * std::cos(bearing));
    const double endLongitude =
        startLongitude + std::atan2(std::sin(bearing) * std::sin(distance) * std::cos(startLatitude),
                                    std::cos(distance) - std::sin(startLatitude) * std::sin(endLatitude));
    outLatitude = endLatitude / kDegreesToRadians;
    // Wraps the longitude into -180 up to but not including 180: 181 becomes 721, the remainder 1,
    // and the result -179.
    outLongitude = std::fmod(endLongitude / kDegreesToRadians + 540.0, 360.0) - 180.0;
}

void MapDialog::UpdateBounds(const double& x, const double& y)
{
    // A pair the page cannot place would make the fit fail.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return;
    }
    // The first pair sets all four limits, so values from before a reset cannot stretch the area.
    // After that it only grows, until ClearTracks or RedrawTracks marks it invalid.
    if (!m_boundsValid) {
        m_boundsMinX = m_boundsMaxX = x;
        m_boundsMinY = m_boundsMaxY = y;
        m_boundsValid = true;
        return;
    }
    m_boundsMinX = std::min(m_boundsMinX, x);
    m_boundsMaxX = std::max(m_boundsMaxX, x);
    m_boundsMinY = std::min(m_boundsMinY, y);
    m_boundsMaxY = std::max(m_boundsMaxY, y);
}

void MapDialog::OnFitTracks(wxCommandEvent&)
{
    if (!m_boundsValid) {
        return;
    }
    using studio::map::ScriptNumber;
    // Two opposite corners, lowest pair first. Points (50.1, 8.2) and (50.3, 8.0) give the corners
    // (50.1, 8.0) and (50.3, 8.2), a box neither point need be a corner of.
    RunJavaScript(wxString::Format("fitBounds([[%s,%s],[%s,%s]]);", ScriptNumber(m_boundsMinX),
                                   ScriptNumber(m_boundsMinY), ScriptNumber(m_boundsMaxX), ScriptNumber(m_boundsMaxY)));
}

void MapDialog::AutoFit()
{
    if (!m_mainFrame->GetConfig().mapAutoFitTrack) {
        return;
    }
    const std::int64_t now = GetGuiClock().Seconds();
    // Limits how often the view jumps: after a fit at second 100, calls up to 103 are ignored and
    // 104 fits again. ParseGPS and ParseSteps share this limit.
    if (now > m_lastAutoFit + 3) {
        m_lastAutoFit = now;
        wxCommandEvent noEvent;
        OnFitTracks(noEvent);
    }
}

void MapDialog::ClearTracks()
{
    RunJavaScript("clearTracks();");
    m_boundsValid = false;
    m_steps.clear();
    m_gnssPoints.clear();
    // Forgetting the fix state makes the next sample of each node report it again. The colours in
    // m_trackColours are kept as a fallback for SetTrackNodeColour.
    m_gnssFix.clear();
}

void MapDialog::OnClearTracks(wxCommandEvent&) { ClearTracks(); }

// Marks everything as unsent and sends it again with colours and fix states. In marker mode the
// page is given points to append, so a caller whose page still holds the old tracks has to clear
// them first, as UpdateShownNodes does.
void MapDialog::RedrawTracks()
{
    for (auto& [node, steps] : m_steps) {
        for (TrackStep& step : steps) {
            step.sent = false;
        }
        SetTrackNodeColour(node);
    }
    for (const auto& [node, valid] : m_gnssFix) {
        RunJavaScript(FixScript(node, valid));
    }
    for (auto& [node, points] : m_gnssPoints) {
        for (GnssPoint& point : points) {
            point.sent = false;
        }
        SetTrackNodeColour(node);
    }
    // The extent is rebuilt from what is sent next, because latitudes and longitudes must not mix
    // with image coordinates after a change of view.
    m_boundsValid = false;
    m_lastAutoFit = 0;
    ParseSteps();
    // Reset a second time because the fit in ParseSteps has just used up the interval; otherwise
    // the view would not be fitted again once the GNSS points are included.
    m_lastAutoFit = 0;
    ParseGPS();
}

void MapDialog::SetTrackNodeColour(unsigned node)
{
    wxColour colour = m_mainFrame->GetNodeColour(node);
    // A node whose colour is not available at the moment keeps the last one known here.
    if (!colour.IsOk()) {
        const auto kept = m_trackColours.find(node);
        if (kept != m_trackColours.end()) {
            colour = kept->second;
        }
    }
    wxString text = "#808080";  // no colour known: the 3-D view's grey
    if (colour.IsOk()) {
        m_trackColours[node] = colour;
        // Two hex digits per channel: (255, 128, 0) gives #FF8000.
        text = wxString::Format("#%02X%02X%02X", colour.Red(), colour.Green(), colour.Blue());
    }
    RunJavaScript(
        wxString::Format("setNodeColour(%u, '%s', %s);", node, text, TrackBoolText(m_mainFrame->IsNodeShown(node))));
}

void MapDialog::UpdateShownNodes()
{
    // Clears the page but not the stored points and steps, which RedrawTracks then sends again.
    // The new visibility travels with each node's setNodeColour call.
    RunJavaScript("clearTracks();");
    RedrawTracks();
}
