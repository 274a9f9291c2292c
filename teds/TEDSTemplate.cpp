/*
 * Reads the selector and id that open a template and passes the stream on to TEDSTemplate25 for id
 * 25. The parser is shared, so its cursor stands behind these 2 + 8 bits when the template's own
 * fields are read. Refusals throw through ParseFail, which does not return, so each check can rely
 * on the ones before it.
 */
#include "teds/TEDSTemplate.h"

#include <cstdint>

#include "teds/TEDSException.h"
#include "teds/TEDSParser.h"
#include "teds/TEDSTemplate25.h"

namespace {

constexpr unsigned kSelectorBits = 2;
constexpr unsigned kExtendedSelectorBits = 1;
constexpr unsigned kTemplateIdBits = 8;

constexpr std::uint32_t kStandardTemplate = 0;
constexpr std::uint32_t kExtendedSelector = 3;
constexpr std::uint32_t kTEDSTemplateEmbeddedTemplate = 1;
constexpr std::uint32_t kAccelerometerTemplate = 25;

}  // namespace

std::shared_ptr<TEDSTemplate> TEDSTemplate::Parse(TEDSParser& parser)
{
    std::uint32_t selector = 0;
    if (!parser.ParseBits(kSelectorBits, selector)) {
        ParseFail(parser, "Invalid DS bits", kSelectorBits);
    }
    if (selector == kExtendedSelector) {
        std::uint32_t extended = 0;
        if (!parser.ParseBits(kExtendedSelectorBits, extended)) {
            ParseFail(parser, "Invalid ES bit", kExtendedSelectorBits);
        }
        // Both values of the extended bit are refused; it is read just to choose the message.
        ParseFail(parser, extended == kTEDSTemplateEmbeddedTemplate ? "Embedded Template not supported" : "User data not supported",
                  kSelectorBits);
    }
    // Only 1 and 2 can still fail here, as 3 has thrown above.
    if (selector != kStandardTemplate) {
        ParseFail(parser, "Manufacturer-defined template not supported", kSelectorBits);
    }
    std::uint32_t id = 0;
    if (!parser.ParseBits(kTemplateIdBits, id)) {
        ParseFail(parser, "Invalid template ID value", kTemplateIdBits);
    }
    if (id != kAccelerometerTemplate) {
        ParseFail(parser, "Unknown template " + std::to_string(id), kTemplateIdBits);
    }
    return TEDSTemplate25::Parse(parser);
}

void TEDSTemplate::ParseFail(const TEDSParser& /*parser*/, const std::string& message, unsigned /*count*/)
{
    throw TEDSParseException(message);
}
