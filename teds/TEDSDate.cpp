/*
 * Formats the stored seconds as year-month-day text through the shared time and string helpers.
 */
#include "teds/TEDSDate.h"

#include <ctime>

#include "data/Strings.h"
#include "data/Times.h"

std::string TEDSDate::ToString() const
{
    return tavorin::utils::wstr2str(
        tavorin::utils::timeToString(static_cast<time_t>(seconds_), L"%Y-%m-%d", true));
}
