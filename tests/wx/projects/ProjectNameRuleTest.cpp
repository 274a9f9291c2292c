// The rule for a new project's name and the group-name test behind it.
#include <gtest/gtest.h>

#include <wx/arrstr.h>

#include "wx/projects/ProjectNameRule.h"
#include "wx/settings/SettingsGroupName.h"

namespace {

wxArrayString Projects()
{
    wxArrayString projects;
    projects.Add("Default");
    projects.Add("Lab A");
    return projects;
}

struct NameCase {
    const char* typed;  // UTF-8
    bool accepted;
};

TEST(ProjectNameRule, AcceptsOnlyNamesThatBecomeANewGroupOfTheirOwn)
{
    const NameCase cases[] = {
        {"", false},
        {"Default", false},
        {"Lab A", false},
        {" Default", true},
        {"Default ", true},
        // The file finds groups without regard to letter case.
        {"default", false},
        {"DEFAULT", false},
        {"lab a", false},
        // Plain root keys are no projects.
        {"ProfilePath", true},
        {"rev", true},
        {"x.y", true},
        {"B\xC3\xBCro", true},
        {"a/b", false},
        {".", false},
        {"..", false},
        {"...", true},
        {"a\nb", false},
        {"tab\there", false},
        {"del\x7f", false},
    };
    for (const NameCase& one : cases) {
        EXPECT_EQ(IsNewProjectName(wxString::FromUTF8(one.typed), Projects()), one.accepted) << one.typed;
    }
}

TEST(SettingsGroupName, AnswersTheGroupANameFallsIntoSpelledAsTheGroupIs)
{
    wxArrayString groups;
    groups.Add("Mine");
    groups.Add("mine2");
    EXPECT_EQ(settingsfile::GroupIgnoringCase("MINE", groups).value_or("none"), "Mine");
    EXPECT_EQ(settingsfile::GroupIgnoringCase("Mine", groups).value_or("none"), "Mine");
    EXPECT_EQ(settingsfile::GroupIgnoringCase("Mine2", groups).value_or("none"), "mine2");
    EXPECT_FALSE(settingsfile::GroupIgnoringCase(" Mine", groups).has_value());
    EXPECT_FALSE(settingsfile::GroupIgnoringCase("Min", groups).has_value());
    EXPECT_TRUE(settingsfile::CanBeGroupName(wxString::FromUTF8("R&D 100% B\xC3\xBCro")));
    EXPECT_FALSE(settingsfile::CanBeGroupName("/lead"));
}

}  // namespace
