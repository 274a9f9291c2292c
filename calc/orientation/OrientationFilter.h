// The per-node orientation estimators of each source. Least form until its
// subsystem exists: no filter is made; one installed for a node is handed out.
#pragma once

#include <memory>
#include <string>

namespace tavorin {

class TavorinConfig;
struct Sample;

class OrientationAlgorithmImpl {
public:
    virtual ~OrientationAlgorithmImpl() = default;

    // The filter of a source and node; empty when none is installed.
    static std::shared_ptr<OrientationAlgorithmImpl> getFilter(const std::wstring& port, unsigned addrID, bool reset);
    // Installs (or with an empty pointer removes) the filter of a source and node.
    static void setFilter(const std::wstring& port, unsigned addrID, std::shared_ptr<OrientationAlgorithmImpl> filter);

    virtual void initSensors(const TavorinConfig& config);
    virtual bool hasSensors() const { return sensorsKnown; }
    virtual void update(Sample& sample);

private:
    bool sensorsKnown = false;
};

}  // namespace tavorin
