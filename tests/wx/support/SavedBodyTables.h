// The body figure's segment tables are process-wide: a test that writes
// them holds one of these, which puts them back as they were.
#pragma once

#include <vector>

#include "wx/controls/BodySegment.h"

namespace studio::test {

class SavedBodyTables {
public:
    SavedBodyTables()
    {
        for (unsigned segment = 0; segment < kBodySegmentCount; ++segment) {
            m_saved.push_back(BodySegment::Get(static_cast<BodySegments_t>(segment), false));
        }
    }
    ~SavedBodyTables()
    {
        for (const BodySegment& entry : m_saved) {
            BodySegment::Set(entry);
        }
    }
    SavedBodyTables(const SavedBodyTables&) = delete;
    SavedBodyTables& operator=(const SavedBodyTables&) = delete;

private:
    std::vector<BodySegment> m_saved;
};

}  // namespace studio::test
