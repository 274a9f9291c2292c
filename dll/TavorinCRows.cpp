// The C interface's connection and its rows of samples.
#include <chrono>
#include <cstring>
#include <limits>

#include "data/SampleData.h"
#include "data/Strings.h"
#include "dll/ConnectionSettings.h"
#include "dll/TavorinAPI.h"
#include "dll/TavorinC.h"
#include "dll/TavorinListener.h"
#include "io/ConnectionHandler.h"

namespace tavorin {
namespace {

// Opens and closes serial links for C callers and turns samples into rows of doubles. IMU and ADC
// rows come from polling the sample buffer through pollRows, status rows from what the listener
// has gathered. IMU and status rows are written from a merged record per port and node, which
// lives in the shared state between calls, so a row can show values that arrived earlier. Each row
// is first filled with the absent value, then overwritten where data exists. setConnection has to
// run first, as it creates the listener, and on closing it discards the port's merged records.
constexpr std::int32_t kImuColumns = 18;
// Column 0 is the time, 1 to 3 the status values and 4 the RSSI; writeStatusRow uses these
// positions as plain numbers, so both must change together.
constexpr std::int32_t kTavorinCRowsStatusColumns = 5;

// The absent value: the quiet NaN 0x7FF8000000000000.
const double kAbsent = std::numeric_limits<double>::quiet_NaN();

// Must run before a row writer: the writers skip missing quantities, and without this the caller's
// old array contents would show through.
void fillAbsent(double* row, std::int32_t columns)
{
    for (std::int32_t column = 0; column < columns; ++column) {
        row[column] = kAbsent;
    }
}

// Fills up to 18 columns: time at 0, four groups of three from 1, 4, 7 and 10, the quaternion at
// 13 to 16 and the pressure at 17. A new quantity means changing kImuColumns too, or it would run
// into the next row.
void writeImuRow(const Sample& sample, double* row)
{
    row[0] = sample.timestamp;
    // A quantity that is not present leaves its columns alone, so they keep the absent value. For
    // a gyro at first = 7 and count = 3, columns 7, 8 and 9 are written.
    const auto put = [row](int first, bool present, const double* values, int count) {
        if (present) {
            for (int k = 0; k < count; ++k) {
                row[first + k] = values[k];
            }
        }
    };
    put(1, sample.accelValid, sample.accel.data(), 3);
    put(4, sample.compassValid, sample.compass.data(), 3);
    put(7, sample.gyroValid, sample.gyro.data(), 3);
    put(10, sample.accelHighGValid, sample.accelHighG.data(), 3);
    if (sample.orientationValid) {
        const Quaternion& q = sample.orientation;
        // Copied one by one so that the column order w, x, y, z does not depend on how the
        // quaternion lays out its members.
        const double wxyz[4] = {q.w, q.x, q.y, q.z};
        put(13, true, wxyz, 4);
    }
    put(17, sample.pressureValid, &sample.pressure, 1);
}

void writeStatusRow(const Sample& sample, double* row)
{
    row[0] = sample.timestamp;
    // The order of this list is the column order: entry k goes to column k + 1.
    const StatusMeasurementID columns[] = {STATUS_BAT_VOLTAGE, STATUS_TEMP_INSIDE, STATUS_POWER_INPUT_PRESENT};
    for (int k = 0; k < 3; ++k) {
        const auto found = sample.status.find(columns[k]);
        // An identifier missing from the map is skipped, which leaves its column absent.
        if (found != sample.status.end()) {
            row[1 + k] = found->second.value;
        }
    }
    if (sample.rssiValid) {
        row[4] = sample.rssi;
    }
}

// Polls the sample buffer of (port, node) without pause until `rows` rows
// are written or the time-out passed; `fill` writes one sample's row and
// tells whether it counts.
template <class Fill>
std::int32_t pollRows(const std::wstring& port, unsigned node, std::int32_t rows, std::uint32_t timeoutMs, Fill fill)
{
    // The steady clock never goes back, so setting the system time cannot lengthen or shorten the
    // wait.
    const auto start = std::chrono::steady_clock::now();
    std::int32_t written = 0;
    while (true) {
        // Asks just for what is still missing: with 10 rows wanted and 4 written, for 6. The
        // difference stays above zero, because the loop ends once the rows are full, so the cast
        // is exact.
        const auto taken =
            DataGetSamples(port, node, static_cast<unsigned>(rows - written), true);
        for (const auto& sample : taken) {
            // The first test protects the caller's array should more samples come than were asked
            // for. When fill returns false the row number stays, and the next sample overwrites
            // that row.
            if (written < rows && fill(sample, written)) {
                ++written;
            }
        }
        // Tested before the time, so a full set of rows ends the loop without a look at the clock.
        if (written >= rows) {
            break;
        }
        // Reached after at least one poll, so even a very short time-out returns samples that are
        // already waiting. With 0 the clock is never read, and only full rows end the loop.
        if (timeoutMs != 0) {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            // Compares whole milliseconds with a strict greater-than: a time-out of 100 ends the
            // wait once 101 have passed.
            if (elapsed.count() > static_cast<long long>(timeoutMs)) {
                break;
            }
        }
    }
    return written;
}

}  // namespace
}  // namespace tavorin

using tavorin::capi::GetState;
using tavorin::capi::Guarded;
using tavorin::capi::PortOf;

extern "C" {

int32_t setConnection(const char* port, bool connect)
{
    return Guarded(L"setConnection", 0, [&]() -> int32_t {
        // No link has an empty name: nothing can open or close.
        if (port == nullptr || *port == '\0') {
            return 0;
        }
        const std::wstring name = tavorin::utils::str2wstr(port);
        auto& state = GetState();
        if (connect) {
            // A listener replaced stays registered nowhere: each would keep
            // buffering every event of every link.
            if (state.listener) {
                tavorin::ConnectionRemoveListener(state.listener, L"");
            }
            state.listener = std::make_shared<tavorin::TavorinListener>();
            // Not const on purpose: this selects the ConnectionUpdate overload that works on the
            // object itself, without a further copy.
            tavorin::ConnectionSettings settings;
            settings.serialSettings = tavorin::SerialSettings(name, 460800, tavorin::FLOW_CONTROL_HARDWARE, L"",
                                                             tavorin::PROTOCOL_VERSION_UNSET);
            const bool opened = tavorin::ConnectionUpdate(settings);
            if (opened) {
                // The empty name registers the listener for all links, present and future, so one
                // listener serves several ports.
                tavorin::ConnectionAddListener(state.listener, L"");
            }
            return opened ? 1 : 0;
        }
        bool removed = tavorin::ConnectionRemove(name);
        // The link closes a moment later on its own thread: a program that
        // ends right after this call would meet that close on destroyed
        // statics.
        if (!tavorin::ConnectionHandler::WaitClosed(name)) {
            TAVORIN_LOG(0, L"setConnection: " << name << L" did not close in time");
            // A late close turns the result into 0, even if the removal itself was accepted; the
            // clean-up below still runs.
            removed = false;
        }
        if (state.listener) {
            tavorin::ConnectionRemoveListener(state.listener, L"");
            state.listener.reset();
        }
        // Drops the merged records of all nodes on the port, so that a later connection does not
        // begin with values from this one.
        state.lastSample.erase(name);
        state.lastStatusSample.erase(name);
        return removed ? 1 : 0;
    });
}

int32_t getImuColumns(void) { return tavorin::kImuColumns; }

int32_t getStatusColumns(void) { return tavorin::kTavorinCRowsStatusColumns; }

int32_t getImuSamples(const char* port, int32_t node, double* values, int32_t rows, uint32_t timeoutMs)
{
    return Guarded(L"getImuSamples", 0, [&]() -> int32_t {
        std::wstring name;
        if (values == nullptr || rows <= 0 || !PortOf(port, name)) {
            return 0;
        }
        const auto id = static_cast<unsigned>(node);
        // The first access creates an empty record. It is held by reference, so what pollRows
        // merges into it is still there at the next call; overlapping calls would mix their
        // updates.
        tavorin::Sample& last = GetState().lastSample[name][id];
        return tavorin::pollRows(name, id, rows, timeoutMs, [&](const tavorin::Sample& sample, int32_t row) {
            // Merged before any test, so a sample that yields no row still adds its values to
            // later rows.
            tavorin::SampleData::Update(last, sample);
            // Widened before the multiplication, as rows times 18 could exceed 32 bits. Row 2
            // begins at element 36.
            double* out = values + static_cast<std::ptrdiff_t>(row) * tavorin::kImuColumns;
            tavorin::fillAbsent(out, tavorin::kImuColumns);
            // Looks at the merged record and not at the sample, so rows begin once a timestamp has
            // been seen for this port and node.
            if (!last.timestampValid) {
                return false;
            }
            tavorin::writeImuRow(last, out);
            return true;
        });
    });
}

int32_t getADCSamples(const char* port, int32_t node, double* values, int32_t rows, int32_t columns,
                      uint32_t timeoutMs)
{
    return Guarded(L"getADCSamples", 0, [&]() -> int32_t {
        std::wstring name;
        if (values == nullptr || rows <= 0 || columns <= 0 || !PortOf(port, name)) {
            return 0;
        }
        const auto id = static_cast<unsigned>(node);
        return tavorin::pollRows(name, id, rows, timeoutMs, [&](const tavorin::Sample& sample, int32_t row) {
            // The caller sets the row width here: with 4 columns, row 2 begins at element 8.
            double* out = values + static_cast<std::ptrdiff_t>(row) * columns;
            tavorin::fillAbsent(out, columns);
            // Tests the sample itself, since ADC rows carry nothing over from earlier samples; a
            // channel it lacks stays absent.
            if (!sample.timestampValid) {
                return false;
            }
            out[0] = sample.timestamp;
            // Channel 0 would overwrite the timestamp.
            for (const auto& [channel, value] : sample.adc) {
                // With 4 columns, channels 1 to 3 are stored and channel 4 is dropped, as it would
                // land in the next row.
                if (channel > 0 && channel < static_cast<std::uint32_t>(columns)) {
                    out[channel] = value;
                }
            }
            return true;
        });
    });
}

int32_t getStatusSamples(const char* port, int32_t node, double* values, uint32_t rows)
{
    return Guarded(L"getStatusSamples", 0, [&]() -> int32_t {
        std::wstring name;
        auto& state = GetState();
        // Status rows need the listener, so before a connection is made, or after it is closed,
        // the result is 0.
        if (values == nullptr || rows == 0 || !PortOf(port, name) || !state.listener) {
            return 0;
        }
        const auto id = static_cast<unsigned>(node);
        auto entries = state.listener->TakeStatusSamples(name, id);
        tavorin::Sample& last = state.lastStatusSample[name][id];
        if (entries.empty()) {
            // Repeats the last known status as a copy. If there was none yet, its timestamp is not
            // valid and the function returns 0.
            entries.push_back(last);
        }
        // Counts the oldest entries to pass over: 5 entries for 2 rows give 3. The test before the
        // subtraction keeps the unsigned value from wrapping when there are fewer entries than
        // rows.
        std::size_t skip = entries.size() > rows ? entries.size() - rows : 0;
        int32_t written = 0;
        for (const auto& entry : entries) {
            // Done for skipped entries too: in that example the first 3 write no row, but their
            // values still show in the 2 rows that follow.
            tavorin::SampleData::Update(last, entry);
            if (skip > 0) {
                --skip;
                continue;
            }
            double* out = values + static_cast<std::ptrdiff_t>(written) * tavorin::kTavorinCRowsStatusColumns;
            tavorin::fillAbsent(out, tavorin::kTavorinCRowsStatusColumns);
            if (last.timestampValid) {
                tavorin::writeStatusRow(last, out);
                // Counts only rows with a timestamp; the next entry reuses the place of one
                // without. After the skip at most `rows` entries remain, so the array cannot
                // overflow.
                ++written;
            }
        }
        return written;
    });
}

void getDataLossStats(const char* port, int32_t node, uint64_t* lost, uint64_t* received)
{
    Guarded(L"getDataLossStats", 0, [&] {
        std::wstring name;
        if (lost == nullptr || received == nullptr || !PortOf(port, name)) {
            return 0;
        }
        const auto id = static_cast<unsigned>(node);
        // Read before the clear, since the other order would hand back zeroes. If the node has no
        // buffer, the caller sees its own earlier values, so it should set both beforehand.
        tavorin::DataGetStats(name, id, *lost, *received);
        tavorin::DataClearStats(name, id);
        return 0;
    });
}

}  // extern "C"
