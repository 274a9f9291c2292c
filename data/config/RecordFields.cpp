/*
 * Helpers that refuse a record of too high a version and pair a channel with its number, both
 * logging under the caller's source position.
 */
#include "data/config/RecordFields.h"

#include <stdexcept>
#include <string>

#include "data/Strings.h"

namespace tavorin {

void checkRecordVersion(const char* record, unsigned version, unsigned highest, const debug::Source& source)
{
    if (version <= highest) {
        return;
    }
    const std::string message = std::string("Unsupported ") + record + " configuration version";
    TAVORIN_LOG_FROM(0, source, utils::str2wstr(message) << L": " << version << L", max=" << highest);
    throw std::runtime_error(message);
}

std::pair<unsigned int, Channel> announceChannel(unsigned int number, const Channel& channel,
                                                 const debug::Source& source)
{
    TAVORIN_LOG_FROM(1, source, number << L" => " << channel.ToString());
    // The pair holds its own copy of the channel, so it can outlive the one passed in.
    return {number, channel};
}

}  // namespace tavorin
