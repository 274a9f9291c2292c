// The column check boxes of the CSV, MAT and V3D settings: one rule shows a
// `tavorin::LogColumns` record in plain two-state boxes and takes it back.
// A bool column is its box; the quaternion and Euler boxes together make
// `quaternionEuler`; a count column shows checked above 0 and keeps its
// magnitude, its sign following the box, so that 0 stays 0.
#pragma once

#include <cstdint>
#include <vector>

#include "dll/LogColumns.h"

class wxCheckBox;
class wxWindow;

namespace column_rule {

bool CountShown(std::int32_t count);
std::int32_t CountStored(std::int32_t count, bool checked);
bool QuaternionShown(std::int32_t quaternionEuler);
bool EulerShown(std::int32_t quaternionEuler);
std::int32_t QuaternionEulerStored(bool quaternion, bool euler);

}  // namespace column_rule

// A bool column that a format has a box for beyond the shared ones.
struct ExtraColumnBox {
    const char* name;
    const char* tooltip;
    bool tavorin::LogColumns::*field;
};

class ColumnCheckBoxes {
public:
    // Looks up "<prefix>_column_timestamp", the shared boxes from
    // "<prefix>_column_samplenr" to "<prefix>_column_custom", then `extras`.
    ColumnCheckBoxes(const wxWindow& dialog, const char* prefix, std::vector<ExtraColumnBox> extras);

    // Every column box was found (the timestamp box is none).
    bool Complete() const;
    // Only on a complete set.
    void Show(const tavorin::LogColumns& columns) const;
    // Only on a complete set. A bool column without a box is stored false.
    void Store(tavorin::LogColumns& columns) const;
    // The column boxes and the timestamp box were all found.
    bool TooltipsComplete() const;
    void SetTooltips() const;

    // The box of a shared column by its name suffix, or of an extra by its
    // full name; null when not found.
    wxCheckBox* Box(const char* name) const;

private:
    struct Entry {
        const char* name;
        const char* tooltip;
        bool tavorin::LogColumns::*flag = nullptr;
        std::int32_t tavorin::LogColumns::*count = nullptr;
        // 1 the quaternion box, 2 the Euler box.
        int orientation = 0;
        wxCheckBox* box = nullptr;
    };

    wxCheckBox* m_timestamp = nullptr;
    std::vector<Entry> m_entries;
};
