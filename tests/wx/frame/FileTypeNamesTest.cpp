// The log file type of a name and the file dialog's filter for it.
#include <gtest/gtest.h>

#include "dll/LogSettings.h"
#include "wx/frame/TavorinStudio.h"

namespace {

TEST(FileTypeNames, TypeComesFromTheExtensionBehindACompressionSuffix)
{
    // One compression suffix is dropped first and the rest is compared without regard to case:
    // "a.TVLOG.gz" becomes "a.TVLOG" and then TVLOG. "d.gz" has no extension left and gives 0,
    // while a bare "tvlog" counts as one.
    const std::pair<const char*, unsigned> cases[] = {
        {"a.TVLOG.gz", tavorin::LOG_FILE_TVLOG}, {"b.csv.bz2", tavorin::LOG_FILE_CSV},
        {"c.visual3d", tavorin::LOG_FILE_V3D},   {"x.v3d", tavorin::LOG_FILE_V3D},
        {"m.MAT", tavorin::LOG_FILE_MAT},        {"k.bvh", tavorin::LOG_FILE_BVH},
        {"/a.b/run.csv.Z", tavorin::LOG_FILE_CSV}, {"d.gz", 0},
        {"e.txt", 0},                            {"f", 0},
        {"", 0},                                 {"tvlog", tavorin::LOG_FILE_TVLOG},
    };
    for (const auto& [name, type] : cases) {
        EXPECT_EQ(GetFileTypeFromStr(name), type) << name;
    }
}

TEST(FileTypeNames, FilterOfTheNamesExtensionOrOfAllFiles)
{
    // Each filter is a description and a pattern, counted from 0: logs 0, CSV 1, all files 2.
    const wxString wildcard = "Log files|*.tvlog;*.tvlog.gz|CSV files|*.csv|All files|*.*";
    const std::pair<const char*, int> cases[] = {
        {"x.csv.gz", 1}, {"x.dat", 2}, {"", 0}, {"RUN.TVLOG", 0}, {"y.tvlog.gz", 0}, {"z.CSV", 1},
    };
    for (const auto& [name, filter] : cases) {
        // The fallback 7 lies outside the three filters, so it could not pass for a match. "x.dat"
        // gets 2 through "*.*", and an empty name gets 0.
        EXPECT_EQ(FilterIndexForName(wildcard, name, 7), filter) << name;
    }
    // No pattern fits: the filter stays.
    EXPECT_EQ(FilterIndexForName("Log files|*.tvlog|CSV files|*.csv", "x.dat", 1), 1);
}

}  // namespace
