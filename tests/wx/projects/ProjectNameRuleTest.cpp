// The rule for a new project's name and the group-name test behind it.
#include <gtest/gtest.h>

#include <wx/arrstr.h>

#include "wx/projects/ProjectNameCases.h"
#include "wx/projects/ProjectNameRule.h"
#include "wx/settings/SettingsGroupName.h"

namespace {

// The list holds group names only. Root entries such as "rev" are not passed to the rule, which is
// why it accepts them as names.
wxArrayString Projects()
{
    wxArrayString projects;
    projects.Add("Default");
    projects.Add("Lab A");
    return projects;
}

TEST(ProjectNameRule, AcceptsOnlyNamesThatBecomeANewGroupOfTheirOwn)
{
    for (const studio::test::TypedName& one : studio::test::kTypedNames) {
        EXPECT_EQ(IsNewProjectName(wxString::FromUTF8(one.text), Projects()), one.applies) << one.text;
    }
    // Three dots are an ordinary name, since only "." and ".." mean a place in the path. Tab and
    // 0x7f show that control characters other than the line feed are refused too.
    const studio::test::TypedName more[] = {
        {"...", true},
        {"tab\there", false},
        {"del\x7f", false},
    };
    for (const studio::test::TypedName& one : more) {
        EXPECT_EQ(IsNewProjectName(wxString::FromUTF8(one.text), Projects()), one.applies) << one.text;
    }
}

TEST(SettingsGroupName, AnswersTheGroupANameFallsIntoSpelledAsTheGroupIs)
{
    wxArrayString groups;
    groups.Add("Mine");
    // Spelled in lower case, so that asking for "Mine2" shows whose spelling comes back: the
    // group's "mine2", not the caller's.
    groups.Add("mine2");
    EXPECT_EQ(settingsfile::GroupIgnoringCase("MINE", groups).value_or("none"), "Mine");
    EXPECT_EQ(settingsfile::GroupIgnoringCase("Mine", groups).value_or("none"), "Mine");
    EXPECT_EQ(settingsfile::GroupIgnoringCase("Mine2", groups).value_or("none"), "mine2");
    // Only letter case is ignored: a leading blank or a mere beginning of the name finds no group.
    EXPECT_FALSE(settingsfile::GroupIgnoringCase(" Mine", groups).has_value());
    EXPECT_FALSE(settingsfile::GroupIgnoringCase("Min", groups).has_value());
    EXPECT_TRUE(settingsfile::CanBeGroupName(wxString::FromUTF8("R&D 100% B\xC3\xBCro")));
    EXPECT_FALSE(settingsfile::CanBeGroupName("/lead"));
}

}  // namespace
