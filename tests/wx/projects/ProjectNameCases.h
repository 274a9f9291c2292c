// The project name rule's cases, against a store holding the groups
// "Default" and "Lab A" and the root entries "ProfilePath", "rev" and
// "portable": the same for the rule itself and for both name dialogs.
#pragma once

namespace studio::test {

struct TypedName {
    const char* text;  // UTF-8
    bool applies;
};

inline const TypedName kTypedNames[] = {
    {"", false},
    {"Default", false},
    {"Lab A", false},
    {" Default", true},
    {"Default ", true},
    // The file finds groups without regard to letter case.
    {"default", false},
    {"DEFAULT", false},
    {"lab a", false},
    // Plain root entries are no projects.
    {"ProfilePath", true},
    {"rev", true},
    {"x.y", true},
    {"B\xC3\xBCro", true},
    // No group of its own in the file.
    {"a/b", false},
    {".", false},
    {"..", false},
    {"two\nlines", false},
};

}  // namespace studio::test
