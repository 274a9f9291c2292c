/*
 * Gathers the data-sheet bytes of one transducer and turns them into a Basic TEDS and a list of
 * templates. AddNode and AddData append to a single buffer, so the order of the calls is the order
 * of the stream. Parse reads that buffer from its start and has to come after them. Print shows
 * whatever has been parsed by then.
 */
#include "teds/TEDSTransducer.h"

#include "teds/TEDSException.h"
#include "teds/TEDSNode.h"
#include "teds/TEDSParser.h"
#include "teds/TEDSTemplate.h"

namespace {

constexpr std::uint32_t kTEDSTransducerEmbeddedTemplate = 2;
// Selectors in this range are manufacturer IDs that open a Basic TEDS.
constexpr std::uint32_t kFirstManufacturer = 17;
constexpr std::uint32_t kLastManufacturer = 16382;

}  // namespace

std::shared_ptr<TEDSTransducer> TEDSTransducer::Create(const RomId& rom)
{
    // make_shared cannot reach the protected constructor, so a local type opens it.
    struct Made : TEDSTransducer {
        explicit Made(const RomId& id) : TEDSTransducer(id) {}
    };
    return std::make_shared<Made>(rom);
}

void TEDSTransducer::AddNode(const std::shared_ptr<TEDSNode>& node)
{
    nodes.push_back(node);
    AddData(node->GetCompiled());
    // shared_from_this needs an owning shared_ptr, which Create provides.
    node->SetTransducer(shared_from_this());
}

void TEDSTransducer::AddData(const Bytes& bytes)
{
    data.insert(data.end(), bytes.begin(), bytes.end());
}

void TEDSTransducer::Parse()
{
    TEDSParser parser(data);
    std::uint32_t selector = 0;
    if (!parser.ParseBits(kManufacturerSelectorBits, selector)) {
        throw TEDSParseException("Failed to parse MS");
    }
    // Another selector, such as 0, leaves the Basic TEDS unfilled and goes on to the templates.
    if (selector >= kFirstManufacturer && selector <= kLastManufacturer) {
        if (!basic.Parse(parser, static_cast<std::uint16_t>(selector))) {
            throw TEDSParseException("Failed to parse Basic TEDS");
        }
    } else if (selector == kTEDSTransducerEmbeddedTemplate) {
        throw TEDSParseException("Embedded Template not supported");
    }
    // Every walk ends in a refusal: at the latest behind the last template.
    try {
        for (;;) {
            templates.push_back(TEDSTemplate::Parse(parser));
        }
    } catch (const TEDSException& failure) {
        // Templates parsed before the refusal stay.
        errors.emplace_back(failure.what());
    }
}

std::string TEDSTransducer::Print() const
{
    std::string text = "Transducer:" + AbstractOneWireMaster::Device::ToString(rom) + "\n\n" + basic.Print();
    for (const auto& parsed : templates) {
        text += "\n" + parsed->Print();
    }
    return text;
}
