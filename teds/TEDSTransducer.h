// One transducer found on a TEDS bus: a single node or a node list with its
// members, the data sheet compiled from their bytes, and what was parsed
// of it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "teds/AbstractOneWireMaster.h"
#include "teds/TEDSBasicDatasheet.h"

class TEDSNode;
class TEDSTemplate;

class TEDSTransducer : public std::enable_shared_from_this<TEDSTransducer> {
public:
    using Bytes = AbstractOneWireMaster::Bytes;
    using RomId = AbstractOneWireMaster::RomId;

    // The stream's first field: a manufacturer ID, or what stands in its place.
    static constexpr unsigned kManufacturerSelectorBits = 14;

    static std::shared_ptr<TEDSTransducer> Create(const RomId& rom);

    // Appends the node and its compiled bytes; the node then belongs here.
    void AddNode(const std::shared_ptr<TEDSNode>& node);
    // Appends data-sheet bytes that come from no node.
    void AddData(const Bytes& bytes);
    // Walks the data sheet: the Basic TEDS when the stream opens with a
    // manufacturer ID, then templates until one fails, whose text ends the
    // errors. Throws TEDSParseException when the stream is refused whole.
    void Parse();
    // "Transducer:[id]", an empty line, the Basic TEDS and each template.
    std::string Print() const;

    const RomId& GetRomId() const { return rom; }
    const std::vector<std::shared_ptr<TEDSNode>>& GetNodes() const { return nodes; }
    const Bytes& GetData() const { return data; }
    const TEDSBasicDatasheet& GetBasicTEDS() const { return basic; }
    const std::vector<std::shared_ptr<TEDSTemplate>>& GetTemplates() const { return templates; }
    const std::vector<std::string>& GetErrors() const { return errors; }

protected:
    explicit TEDSTransducer(const RomId& id) : rom(id) {}

private:
    RomId rom;
    std::vector<std::shared_ptr<TEDSNode>> nodes;
    Bytes data;
    TEDSBasicDatasheet basic;
    std::vector<std::shared_ptr<TEDSTemplate>> templates;
    std::vector<std::string> errors;
};
