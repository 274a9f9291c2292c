// Writes a motion-capture file (HIERARCHY and MOTION) from the orientations
// of the nodes of one source: the skeleton comes from the settings' joint
// list, and every joint's rotation is taken relative to its parent after
// each node's reference orientation was averaged over a calibration window.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/Sample.h"
#include "dll/Quaternion.h"
#include "io/logger/LogWriter.h"

namespace tavorin {

// Three numbers with three decimals: after one blank each (separator 1), or
// right-aligned in nine characters (any other separator).
std::string writeTriplet(const double& x, const double& y, const double& z,
                         LogWriterBVHSettings::BVHAngleSeparator separator);

class BVHLogWriter : public LogWriter {
public:
    // Frames held back while recording, so that late nodes join their frame.
    static constexpr std::size_t kPendingFrames = 20;

    // One moving joint, the root included.
    struct JointIDs {
        std::uint32_t nodeID;
        // The number under which the source delivers the node; 0 until found.
        std::uint32_t nodeNumber;
        std::uint32_t parentNodeID;
        std::uint32_t parentNodeNumber;

        JointIDs(const unsigned& nodeID, const unsigned& parentNodeID);
    };

    BVHLogWriter(const LogWriterSettings& settings, const std::wstring& source);
    ~BVHLogWriter() override;

    // The first usable call creates the file and fixes the skeleton's nodes.
    void ReceivedSample(unsigned node, const Sample& sample) override;
    bool IsFormatSupported() const override;
    // Writes the remaining frames and replaces the recorded motion lines by
    // the complete file.
    void Close() override;

protected:
    // Moves the assembled file over the recorded one; empty on success.
    virtual std::wstring ReplaceFile(const std::wstring& from, const std::wstring& to);

private:
    std::string createHierarchy();
    std::string createHierarchy(const BVHJoint& joint, unsigned level);
    Quaternion fixQuat(const Quaternion& q) const;
    bool isCalibrated();
    void ProcessBuffer(bool flush);
    // A skeleton without a root joint moves nothing.
    bool HasJoints() const;
    // Creates the file unless the skeleton has no joints, which is noted
    // as the writer's failure once.
    void CreateFile();
    void AssembleFile(const std::wstring& name);

    std::map<std::uint32_t, std::map<std::uint32_t, Sample>> pendingFrames;
    std::map<std::uint32_t, Quaternion> calibration;
    std::map<std::uint32_t, Quaternion> lastOrientation;
    std::string lastLine;
    std::string rootPosition;
    std::uint32_t lastFrame = 0;
    double frameRate = 200.0;
    std::uint32_t frameCount = 0;
    std::vector<JointIDs> jointIDs;

    // Node ids already placed in the hierarchy being built: a joint list
    // with a cycle must not recurse without end.
    std::set<std::uint32_t> placedJoints;
    bool cycleReported = false;
    bool skeletonRefused = false;
};

}  // namespace tavorin
