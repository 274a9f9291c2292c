/*
 * Turns a plot view into what its axes draw: tick positions in device pixels, label texts and
 * their places, the title and the lock markers. GeometryOf comes first, because XTicks and YTicks
 * take the scaled edges, the dip factor and the text measuring callback from its result. XTicks
 * picks one of two tick layouts, lets it fill the AxisTicks and then places the title row; YTicks
 * does both parts itself. Spacing is tested in window pixels while results are in device pixels,
 * so the factors must belong to the view passed along. No state is kept here between calls.
 */
#include "wx/controls/PlotTicks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "data/Times.h"

namespace plot {

const char* const kLockMarker = "\xF0\x9F\x94\x92";

namespace {

// More ticks than this means a broken view; the axis then shows none.
constexpr std::size_t kMaxTicks = 100000;

// The format must take an int precision followed by one double, as "%.*f" does; the minute and
// clock formats expect other arguments.
std::string Printf(const char* format, int decimals, double value)
{
    // A double near its limit prints over 300 digits before the point; snprintf cuts whatever
    // exceeds the buffer.
    char text[512];
    std::snprintf(text, sizeof(text), format, decimals, value);
    return text;
}

// A tick value that is zero but for accumulated rounding prints as 0.
double SnapToZero(double value, double step) { return std::fabs(value) < std::fabs(step) * 1e-9 ? 0.0 : value; }

// Whole seconds of a magnitude, bounded so that the conversion stays defined.
long long WholeSeconds(double magnitude)
{
    constexpr double kLimit = 9.0e15;
    // Written as a negation so that NaN takes this branch too; converting NaN or an oversized
    // double to an integer is undefined.
    if (!(magnitude < kLimit)) {
        return static_cast<long long>(kLimit);
    }
    return static_cast<long long>(magnitude);
}

// Rounds to a whole window pixel first and scales afterwards. With x - posX = 2.26, scaleX 10 and
// a factor of 1.5, 22.6 becomes 23, then 34.5, which is cut to column 34.
int Column(const PlotView& view, double windowToDevice, double x)
{
    return static_cast<int>(std::round((x - view.posX) * view.scaleX) * windowToDevice);
}

// posY is the value at the window's top row and values grow upwards, hence the reversed
// difference.
int Row(const PlotView& view, double windowToDevice, double y)
{
    return static_cast<int>(std::round((view.posY - y) * view.scaleY) * windowToDevice);
}

AxisText Measured(const AxisGeometry& geometry, std::string text)
{
    AxisText result;
    // The text is measured before it is moved from; without a callback its size is 0 by 0.
    const TextSize size = geometry.measure ? geometry.measure(text) : TextSize{};
    result.text = std::move(text);
    result.width = size.width;
    result.height = size.height;
    return result;
}

void PlaceXTitle(AxisTicks& ticks, const AxisGeometry& geometry, const AxisLocks& locks, const std::string& title,
                 mpPlotMode mode, const PlotView& view, bool ticksShown)
{
    const int L = geometry.left;
    const int Rt = geometry.right;
    ticks.title = Measured(geometry, title);
    int rowHeight = ticks.title.height;
    AxisText leftFrequency;
    AxisText rightFrequency;
    const bool frequencies = mode == PLOT_MODE_DECIBEL && ticksShown;
    if (frequencies) {
        // An x of 10 log10(f) is turned back into f and kept to two decimals. "%g" then leaves six
        // significant digits: 33 gives "1995.26 Hz", 43 gives "19952.6 Hz".
        const auto hertz = [&geometry](double x) {
            const double frequency = std::trunc(std::round(std::pow(10.0, x / 10) * 100)) / 100;
            char text[64];
            std::snprintf(text, sizeof(text), "%g Hz", frequency);
            return Measured(geometry, text);
        };
        const ValueRange shown = view.ShownX();
        leftFrequency = hertz(shown.min);
        rightFrequency = hertz(shown.max);
        // An empty title cannot set the row's height, so the taller frequency label does.
        if (title.empty()) {
            rowHeight = std::max(leftFrequency.height, rightFrequency.height);
        }
    }
    const int row = geometry.height - rowHeight - geometry.Dip(5);
    // The window is too low for a row beneath the plot area: title, end frequencies and lock
    // markers are all left out, and titleShown stays false.
    if (row <= geometry.bottom) {
        return;
    }
    ticks.titleShown = !title.empty();
    int x = L + (Rt - L - ticks.title.width) / 2;
    // A title wider than the plot area ends at its right edge and runs out to the left, but not
    // past column 0. With L = 60 and Rt = 260, a width of 240 starts at 20, and a width of 300
    // would start at -40, so it starts at 0.
    if (ticks.title.width > Rt - L) {
        x = Rt - ticks.title.width;
    }
    ticks.title.x = std::max(0, x);
    ticks.title.y = row;

    int markerLeft = L;
    int markerRight = Rt;
    if (frequencies) {
        leftFrequency.x = L;
        leftFrequency.y = row;
        rightFrequency.x = Rt - rightFrequency.width;
        rightFrequency.y = row;
        // The markers share the row with the end frequencies, so each moves inwards by that
        // label's width and a small gap.
        markerLeft = L + leftFrequency.width + geometry.Dip(5);
        markerRight = rightFrequency.x - geometry.Dip(5);
        ticks.endLabels = {leftFrequency, rightFrequency};
    }
    if (locks.xMin) {
        AxisText marker = Measured(geometry, kLockMarker);
        marker.x = markerLeft;
        marker.y = row;
        ticks.lockMarkers.push_back(marker);
    }
    if (locks.xMax) {
        AxisText marker = Measured(geometry, kLockMarker);
        marker.x = markerRight - marker.width;
        marker.y = row;
        ticks.lockMarkers.push_back(marker);
    }
}

// Modes 2 and 3 zoomed in to 150 window pixels per unit or more: ten ticks
// from the right end leftwards, as many decimals as the range needs.
void FineXTicks(AxisTicks& ticks, const PlotView& view, mpPlotMode mode, const AxisGeometry& geometry, double range)
{
    const int L = geometry.left;
    const int Rt = geometry.right;
    const double spacing = (Rt - L) / 10.0;
    const int gap = geometry.Dip(36);
    // Enough decimals to tell a tenth of the range apart: a range of 0.5 gives log10(20) = 1.3, so
    // 2; ranges of 10 and more give 0.
    const int precision = std::max(0, static_cast<int>(std::ceil(std::log10(10 / range))));
    const double factor = std::max(1.0, std::pow(10.0, precision));
    ticks.fine = true;
    ticks.decimals = precision;
    ticks.step = spacing * geometry.deviceToWindow / view.scaleX;

    // The value is cut, not rounded, to the decimals that will be printed, so the stored value and
    // its label agree: with two decimals 3.4678 becomes 3.46. The tick's column still comes from
    // the even spacing.
    const auto valueAt = [&](double column) {
        const double x = view.XAtColumn(static_cast<int>(column * geometry.deviceToWindow));
        return std::trunc(x * factor) / factor;
    };
    const AxisText rightLabel = Measured(geometry, PrintLabel(mode, valueAt(Rt), precision));
    const int width = rightLabel.width;
    // The right end's label stands for the width of them all. With ticks 60 pixels apart, a width
    // of 50 and a gap of 36, 86 / 60 rounds up to a label on every second tick. XTicks has made
    // sure that spacing is above zero.
    const int every = std::max(1, static_cast<int>(std::ceil((gap + width) / spacing)));
    ticks.labelEvery = every;
    for (int index = 0; index <= 10; ++index) {
        const double column = Rt - index * spacing;
        // Rounding may put the last of the eleven columns a hair left of L; that tick is then
        // dropped.
        if (column < L) {
            break;
        }
        Tick tick;
        tick.value = valueAt(column);
        tick.position = static_cast<int>(column);
        tick.labelled = index % every == 0;
        tick.marked = true;
        tick.markLength = geometry.Dip(tick.labelled ? 7 : 4);
        tick.grid = tick.labelled;
        ticks.ticks.push_back(tick);
        if (!tick.labelled) {
            continue;
        }
        AxisText label = Measured(geometry, PrintLabel(mode, tick.value, precision));
        label.y = geometry.bottom + geometry.Dip(8);
        if (index == 0) {
            // The end label is not centred, which would push half of it past the plot area; its
            // last pixel column is Rt itself.
            label.x = Rt + 1 - label.width;
        } else {
            label.x = tick.position - label.width / 2;
            const double c = tick.position;
            // The right-aligned end label reaches further left than a centred one, so its
            // neighbour may have to give way. With width 50, gap 36 and spacing 90, 25 + 18 = 43
            // is at least 90 - 50 + 1 = 41, and the label moves 12 pixels left.
            if (index == every && c + width / 2.0 + gap / 2.0 >= static_cast<int>(c + spacing - width + 1)) {
                label.x -= width / 4;
            }
        }
        ticks.labels.push_back(label);
    }
}

void BasicXTicks(AxisTicks& ticks, const PlotView& view, mpPlotMode mode, const AxisGeometry& geometry,
                 const AxisLocks& locks, ValueRange shown)
{
    const double range = shown.max - shown.min;
    const bool plain = mode == PLOT_MODE_PLAIN || mode == PLOT_MODE_DECIBEL;
    // Time modes start from steps of one second and only double them, so their ticks stay on whole
    // seconds; the other modes take a decimal step from the range.
    double step = 1;
    int decimals = range <= 10 ? 1 : 0;
    if (plain) {
        const StepAndDecimals basic = DecimalStep(range);
        step = basic.step;
        decimals = basic.decimals;
    }
    double first = std::floor(shown.min / step) * step;
    double last = std::round(shown.max / step) * step;
    // A locked end replaces the rounded one, so the ticks and the label width below are worked out
    // from the exact locked value.
    if (locks.xMin) {
        first = locks.xMinValue;
    }
    if (locks.xMax) {
        last = locks.xMaxValue;
    }
    const int minSpacing = geometry.Dip(15);
    // Doubling ends because XTicks lets only a positive scaleX through. The decimals can stay:
    // twice a step needs no more of them than the step itself.
    while (std::round(view.scaleX * step) < minSpacing) {
        step *= 2;
    }
    const int gap = geometry.Dip(plain ? 18 : 36);
    const int width = std::max(Measured(geometry, PrintLabel(mode, first, decimals)).width,
                               Measured(geometry, PrintLabel(mode, last, decimals)).width);
    // The smallest multiple of step with room for a label and its gap. A width of 40 and a gap of
    // 18 need 58 pixels; with ticks 20 pixels apart that is 2.9, so 3 steps.
    const double labelStep =
        std::ceil(static_cast<int>((width + gap) * geometry.deviceToWindow) / (view.scaleX * step)) * step;
    const int every = std::max(1, static_cast<int>(std::round(labelStep / step)));
    // Labels sit on multiples of labelStep rather than counting from the first tick in view, so
    // panning does not move them to other values. With first = 2 and labelStep = 1.5 the ticks
    // begin at 1.5.
    const double start = std::floor(first / labelStep) * labelStep;
    // Leaving here keeps step at 0 and the tick lists empty; XTicks still places the title.
    if (!std::isfinite(start) || (last + step - start) / step > kMaxTicks) {
        return;
    }
    ticks.step = step;
    ticks.decimals = decimals;
    ticks.labelEvery = every;

    const int L = geometry.left;
    const int Rt = geometry.right;
    const double k = geometry.windowToDevice;
    for (std::size_t index = 0;; ++index) {
        // Multiplying by the index, instead of adding step each time, keeps rounding errors from
        // piling up along the axis.
        const double x = SnapToZero(start + static_cast<double>(index) * step, step);
        if (x > last + step) {
            break;
        }
        Tick tick;
        tick.value = x;
        tick.position = Column(view, k, x);
        tick.labelled = index % static_cast<std::size_t>(every) == 0;
        tick.marked = L <= tick.position && tick.position <= Rt;
        tick.markLength = geometry.Dip(tick.labelled ? 7 : 4);
        tick.grid = tick.marked && tick.labelled;
        // Ticks outside the plot area are stored too, only unmarked, because their labels may
        // still reach into it.
        ticks.ticks.push_back(tick);
        if (!tick.labelled) {
            continue;
        }
        // Minute ticks fall on whole seconds, so no decimals are asked for: 90 prints as "1:30".
        const std::string text = mode == PLOT_MODE_MINUTES
                                     ? PrintLabel(mode, std::trunc(x * 1000) / 1000, 0)
                                     : PrintLabel(mode, x, decimals);
        AxisText label = Measured(geometry, text);
        label.y = geometry.bottom + geometry.Dip(8);
        int left = tick.position - label.width / 2;
        if (plain) {
            // A label running over the right edge is pulled back to end at Rt, unless that would
            // touch its left neighbour. With Rt = 500, width 40 and the tick at 490 it starts at
            // 460; if the neighbour ends at 465 it starts at 466 and overhangs.
            if (left + label.width >= Rt) {
                const int previousRight = Column(view, k, x - labelStep) + width / 2;
                left = Rt - label.width;
                if (left <= previousRight) {
                    left = previousRight + 1;
                }
            } else if (left < L) {
                // The mirrored case: the label starts at L, or moves further left when it would
                // reach the next one.
                const int nextLeft = Column(view, k, x + labelStep) - width / 2;
                left = L;
                if (left + label.width >= nextLeft) {
                    left = nextLeft - 1 - label.width;
                }
            }
        } else if (left + label.width < L || left > Rt) {
            // Time labels are never shifted; one wholly outside is skipped while its tick stays,
            // and one cut by an edge is kept.
            continue;
        }
        label.x = left;
        ticks.labels.push_back(label);
    }
}

}  // namespace

// The input order is kept. Since x + width is one past the last column, a label 40 wide fits a
// right limit of 100 from x = 60 but not from 61.
std::vector<AxisText> LabelsInside(const std::vector<AxisText>& labels, int left, int top, int right, int bottom)
{
    std::vector<AxisText> inside;
    for (const AxisText& label : labels) {
        if (label.x >= left && label.y >= top && label.x + label.width <= right && label.y + label.height <= bottom) {
            inside.push_back(label);
        }
    }
    return inside;
}

AxisGeometry GeometryOf(const PlotView& view, double windowToDevice, double dipToDevice, double deviceToWindow,
                        int penWidth, MeasureText measure)
{
    AxisGeometry geometry;
    geometry.windowToDevice = windowToDevice;
    geometry.dipToDevice = dipToDevice;
    geometry.deviceToWindow = deviceToWindow;
    geometry.penWidth = penWidth;
    geometry.measure = std::move(measure);
    // The factors are set above because Dip reads dipToDevice for the right edge. Each product is
    // cut on its own: 801 window pixels at 1.25 give 1001, a margin of 30 gives 37 and the 5 dip
    // gap gives 6, so right is 958.
    const double k = windowToDevice;
    geometry.width = static_cast<int>(view.width * k);
    geometry.height = static_cast<int>(view.height * k);
    geometry.left = static_cast<int>(view.UsedMarginLeft() * k);
    geometry.top = static_cast<int>(view.UsedMarginTop() * k);
    geometry.bottom = geometry.height - static_cast<int>(view.UsedMarginBottom() * k);
    geometry.right = geometry.width - static_cast<int>(view.UsedMarginRight() * k) - geometry.Dip(5);
    return geometry;
}

// The argument lists differ by mode: minutes take a double, a precision and a double, elapsed and
// clock take three ints, the others a precision and a double.
const char* XLabelFormat(mpPlotMode mode)
{
    switch (mode) {
    case PLOT_MODE_DECIBEL:
        return "%.*fdB";
    case PLOT_MODE_MINUTES:
        return "%01.0lf:%02.*f";
    case PLOT_MODE_ELAPSED:
    case PLOT_MODE_CLOCK:
        return "%02d:%02d:%02d";
    default:
        return "%.*f";
    }
}

const char* YLabelFormat(mpPlotMode mode) { return mode == PLOT_MODE_DECIBEL ? "%.*fdB" : "%.*f"; }

std::string PrintLabel(mpPlotMode mode, double value, int decimals)
{
    // Sign and size are split so that a minus stands only before the leading field: -90 in minute
    // mode reads "-1:30", not a minus in both fields.
    const double sign = value < 0 ? -1.0 : 1.0;
    const double magnitude = std::fabs(value);
    char text[512];
    switch (mode) {
    case PLOT_MODE_MINUTES: {
        const double minutes = std::trunc(magnitude / 60);
        std::snprintf(text, sizeof(text), XLabelFormat(mode), sign * minutes, decimals, magnitude - 60 * minutes);
        return text;
    }
    case PLOT_MODE_ELAPSED: {
        const long long seconds = WholeSeconds(magnitude);
        // The hours of a huge value do not fit an int, so this format is spelled out with long
        // long. 3725 gives "01:02:05".
        std::snprintf(text, sizeof(text), "%02lld:%02lld:%02lld", static_cast<long long>(sign) * (seconds / 3600),
                      (seconds % 3600) / 60, seconds % 60);
        return text;
    }
    case PLOT_MODE_CLOCK: {
        // The value is taken as a time_t, of which only the time of day is printed.
        const std::tm local = tavorin::utils::toLocalTime(static_cast<time_t>(WholeSeconds(magnitude)));
        std::snprintf(text, sizeof(text), XLabelFormat(mode), static_cast<int>(sign) * local.tm_hour, local.tm_min,
                      local.tm_sec);
        return text;
    }
    default:
        return Printf(XLabelFormat(mode), decimals, value);
    }
}

// Only decibels change a Y label; in the time modes the Y axis prints plain numbers.
std::string PrintYLabel(mpPlotMode mode, double value, int decimals)
{
    return Printf(YLabelFormat(mode), decimals, value);
}

// Divides the range into roughly ten steps with one significant figure. A range of 42 scales to
// 4.2, rounds to 4 and gives step 4 with no decimals; 0.42 gives 0.04 with two. Rounding makes the
// count vary from 7.5 to just under 15 steps.
StepAndDecimals DecimalStep(double range)
{
    // Empty, negative and non-finite ranges get the default step of 0.1, so callers can divide by
    // the step and the loops below end.
    if (!(range > 0) || !std::isfinite(range)) {
        return {};
    }
    double normalised = range;
    int multiplied = 0;
    int divided = 0;
    while (normalised < 1) {
        normalised *= 10;
        ++multiplied;
    }
    while (normalised > 10) {
        normalised /= 10;
        ++divided;
    }
    const double power = multiplied > 0 ? std::pow(10.0, -multiplied) : std::pow(10.0, divided);
    StepAndDecimals result;
    result.step = std::round(normalised) * power / 10;
    result.decimals = multiplied > 0 ? 1 + multiplied : (divided > 0 ? 0 : 1);
    return result;
}

AxisTicks XTicks(const PlotView& view, mpPlotMode mode, const AxisGeometry& geometry, const AxisLocks& locks,
                 const std::string& title)
{
    AxisTicks ticks;
    const ValueRange shown = view.ShownX();
    const double range = shown.max - shown.min;
    // The layouts rely on these checks: FineXTicks divides by the plot width and the range, and
    // BasicXTicks doubles its step until scaleX makes it wide enough.
    const bool ticksShown = geometry.right > geometry.left && range > 0 && std::isfinite(range) && view.scaleX > 0;
    if (ticksShown) {
        if ((mode == PLOT_MODE_SECONDS || mode == PLOT_MODE_MINUTES) && view.scaleX >= 150) {
            FineXTicks(ticks, view, mode, geometry, range);
        } else {
            BasicXTicks(ticks, view, mode, geometry, locks, shown);
        }
    }
    // Placed even without ticks, so an axis with nothing to count keeps its title and lock
    // markers; only the end frequencies need ticksShown.
    PlaceXTitle(ticks, geometry, locks, title, mode, view, ticksShown);
    return ticks;
}

AxisTicks YTicks(const PlotView& view, mpPlotMode mode, const AxisGeometry& geometry, const AxisLocks& locks,
                 const std::string& title, bool integerTicks)
{
    AxisTicks ticks;
    const int axisColumn = geometry.left - geometry.penWidth - 1;
    const ValueRange shown = view.ShownY();
    StepAndDecimals basic = DecimalStep(shown.max - shown.min);
    if (integerTicks) {
        // The tolerance keeps a step of 4.0000000001 at 4.
        basic.step = std::max(1.0, std::ceil(basic.step - 1e-9));
        basic.decimals = 0;
    }
    double step = basic.step;
    // Both ends are rounded outwards, so the ticks enclose the shown range.
    const double first = std::floor(shown.min / step) * step;
    const double last = std::ceil(shown.max / step) * step;
    // With a scale of zero or less the doubling below would never end.
    if (view.scaleY > 0 && std::isfinite(view.scaleY) && std::isfinite(first) && std::isfinite(last)) {
        while (step * view.scaleY < 8) {
            step *= 2;
        }
        const int labelDistance = static_cast<int>(geometry.Dip(24) * geometry.deviceToWindow);
        int every = 1;
        // Finds the fewest ticks between labels that leave 24 dip: with ticks 10 window pixels
        // apart and 24 needed, every third is labelled.
        while (every * step * view.scaleY < labelDistance) {
            ++every;
        }
        ticks.step = step;
        ticks.decimals = basic.decimals;
        ticks.labelEvery = every;
        const double k = geometry.windowToDevice;
        // The quotient does not change inside the loop, so too many ticks means none at all rather
        // than a cut-off axis.
        for (std::size_t index = 0; (last - first) / step < kMaxTicks; ++index) {
            const double value = SnapToZero(first + static_cast<double>(index) * step, step);
            // The tolerance keeps the top tick when rounding puts it a trace above last.
            if (value > last + step * 1e-9) {
                break;
            }
            Tick tick;
            tick.value = value;
            tick.position = Row(view, k, value);
            tick.labelled = index % static_cast<std::size_t>(every) == 0;
            tick.marked = geometry.top <= tick.position && tick.position < geometry.bottom;
            tick.markLength = geometry.Dip(tick.labelled ? 5 : 3);
            // Unlike on the X axis, unlabelled ticks get a grid line as well.
            tick.grid = tick.marked;
            ticks.ticks.push_back(tick);
            if (tick.labelled) {
                AxisText label = Measured(geometry, PrintYLabel(mode, value, basic.decimals));
                label.x = axisColumn - geometry.Dip(7) - label.width;
                label.y = tick.position - label.height / 2;
                ticks.labels.push_back(label);
            }
        }
    }

    ticks.title = Measured(geometry, title);
    // The title is turned, so its height is what takes up room beside the axis. The lock markers
    // share its column and are left out with it.
    if (ticks.title.height + geometry.Dip(5) < axisColumn) {
        ticks.titleShown = true;
        ticks.title.x = geometry.Dip(5);
        // The text runs upwards from this row, so a row smaller than its width would push its end
        // out of the window; the limit near the window's bottom wins if both apply.
        ticks.title.y = std::min(geometry.height - geometry.Dip(5),
                                 std::max(ticks.title.width, (geometry.bottom + ticks.title.width - geometry.top) / 2));
        // The row depends on the marker's height, known only once it is measured, so the caller
        // passes a function of that height.
        const auto marker = [&](auto rowFor) {
            AxisText text = Measured(geometry, kLockMarker);
            text.x = geometry.Dip(5);
            text.y = rowFor(text.height);
            ticks.lockMarkers.push_back(text);
        };
        if (locks.yMax) {
            // In a plot area lower than the marker, it moves above the top edge rather than below
            // the bottom: top 10, bottom 30 and height 25 give row 4.
            marker([&](int height) { return std::min(geometry.top, geometry.bottom - height - 1); });
        }
        if (locks.yMin) {
            marker([&](int height) { return geometry.bottom - height - 1; });
        }
    }
    return ticks;
}

}  // namespace plot
