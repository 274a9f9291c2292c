/*
 * Records orientation samples as a BVH motion file. ReceivedSample collects samples by frame
 * counter, and ProcessBuffer turns the oldest frames into motion lines once isCalibrated has
 * derived the reference orientations. The open file at first holds nothing but motion lines,
 * because the header needs the final frame count. Close writes the pending frames, then
 * AssembleFile puts the hierarchy and the count in front and replaces the file. The order in which
 * createHierarchy lists the joints is also the order of their values in a motion line.
 */
#include "io/logger/BVHLogWriter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>

#include "data/Files.h"
#include "data/Strings.h"
#include "dll/DebugLog.h"
#include "io/CompressStream.h"
#include "io/logger/DecimalText.h"
#include "io/logger/SourceNodes.h"
#include "io/logger/WriterLock.h"

namespace tavorin {
namespace {

constexpr double kPi = 3.14159265358979323846;

// " %.3f", or " %8.3f" when aligned.
std::string fixed3(bool aligned, double value)
{
    constexpr std::size_t kAlignedWidth = 8;
    std::string text;
    AppendFixed(text, value, 3);
    if (aligned && text.size() < kAlignedWidth) {
        text.insert(0, kAlignedWidth - text.size(), ' ');
    }
    return ' ' + text;
}

std::string indentation(unsigned level)
{
    return std::string(2 * static_cast<std::size_t>(level), ' ');
}

// The last joint of each child index among the children of a node id.
std::map<std::uint32_t, const BVHJoint*> childrenOf(const std::vector<BVHJoint>& joints, std::uint32_t nodeID)
{
    // The map sorts by child index. Its pointers refer into the list passed in, which must not
    // change while they are used.
    std::map<std::uint32_t, const BVHJoint*> children;
    for (const BVHJoint& joint : joints) {
        if (joint.parentID == nodeID) {
            children[joint.childIndex] = &joint;
        }
    }
    return children;
}

}  // namespace

std::string writeTriplet(const double& x, const double& y, const double& z,
                         LogWriterBVHSettings::BVHAngleSeparator separator)
{
    // The aligned form keeps a blank in front of a value too wide for its
    // nine characters, so that values never run together.
    const bool aligned = separator != LogWriterBVHSettings::SEPARATOR_BLANK;
    return fixed3(aligned, x) + fixed3(aligned, y) + fixed3(aligned, z);
}

// A node number of 0 means not matched yet; CreateFile fills the numbers in from the list of
// source nodes.
BVHLogWriter::JointIDs::JointIDs(const unsigned& nodeID, const unsigned& parentNodeID)
    : nodeID(nodeID), nodeNumber(0), parentNodeID(parentNodeID), parentNodeNumber(0)
{
}

BVHLogWriter::BVHLogWriter(const LogWriterSettings& settings, const std::wstring& source)
    : LogWriter(settings, source)
{
}

BVHLogWriter::~BVHLogWriter()
{
    BVHLogWriter::Close();
}

bool BVHLogWriter::IsFormatSupported() const
{
    return true;
}

std::wstring BVHLogWriter::ReplaceFile(const std::wstring& from, const std::wstring& to)
{
    return utils::renameFile(from, to);
}

// Besides building the text this refills jointIDs and sets rootPosition. Clearing also discards
// the node numbers from CreateFile, so a later call, as in AssembleFile, must come after the last
// frame is written.
std::string BVHLogWriter::createHierarchy()
{
    jointIDs.clear();
    placedJoints.clear();
    std::string text = "HIERARCHY\n";
    const std::vector<BVHJoint>& joints = bvhSettings.joints;
    const auto root = std::find_if(joints.begin(), joints.end(), [](const BVHJoint& j) { return j.IsRoot(); });
    if (root == joints.end()) {
        return text;
    }
    const auto separator = bvhSettings.separator;
    rootPosition = writeTriplet(root->posX, root->posY, root->posZ, separator);
    utils::trim(rootPosition);
    jointIDs.emplace_back(root->nodeID, root->parentID);
    placedJoints.insert(root->nodeID);
    text += "ROOT " + utils::wstr2str(root->name) + "\n{\n";
    text += "  OFFSET" + writeTriplet(root->offsetX, root->offsetY, root->offsetZ, separator) + "\n";
    text += "  CHANNELS 6 Xposition Yposition Zposition Xrotation Zrotation Yrotation\n";
    text += createHierarchy(*root, 1);
    text += "}\n";
    return text;
}

std::string BVHLogWriter::createHierarchy(const BVHJoint& joint, unsigned level)
{
    const std::string indent = indentation(level);
    const auto separator = bvhSettings.separator;
    std::string text;
    for (const auto& [index, child] : childrenOf(bvhSettings.joints, joint.nodeID)) {
        if (child->IsJoint()) {
            // Prevents endless recursion: with a joint 2 below the root and a second entry 2 whose
            // parent is 2, the second is refused. The message is logged once per writer, although
            // the hierarchy is built more than once.
            if (!placedJoints.insert(child->nodeID).second) {
                if (!cycleReported) {
                    cycleReported = true;
                    TAVORIN_LOG(0, L"The joint list is not a tree: joint " << child->name << L" (nodeID="
                                                                             << child->nodeID
                                                                             << L") is placed already; left out");
                }
                continue;
            }
            text += indent + "JOINT " + utils::wstr2str(child->name) + "\n";
        } else if (child->IsEndSite()) {
            text += indent + "End Site\n";
        } else {
            continue;
        }
        text += indent + "{\n";
        text += indent + "  OFFSET" + writeTriplet(child->offsetX, child->offsetY, child->offsetZ, separator) + "\n";
        if (child->IsJoint()) {
            // Entered before the recursion, so a parent stands ahead of its children.
            // ProcessBuffer depends on this when it looks up the parent's orientation. End sites
            // get no channels and no entry.
            jointIDs.emplace_back(child->nodeID, child->parentID);
            text += indent + "  CHANNELS 3 Xrotation Zrotation Yrotation\n";
            text += createHierarchy(*child, level + 1);
        }
        text += indent + "}\n";
    }
    return text;
}

Quaternion BVHLogWriter::fixQuat(const Quaternion& q) const
{
    // A quaternion takes half the angle: 90 degrees give the cosine and sine of 45 degrees, about
    // 0.707 each, as a turn about the z axis. References and frames both go through this function,
    // so they stay comparable.
    const double half = kPi * bvhSettings.rotationAngle / 180.0 * 0.5;
    const Quaternion turn(std::cos(half), 0.0, 0.0, std::sin(half));
    const Quaternion p = Quaternion::multiply(turn, q);
    return Quaternion(p.w, -p.x, p.y, p.z);
}

bool BVHLogWriter::isCalibrated()
{
    if (!calibration.empty()) {
        return true;
    }
    // At least one frame; an initial position time of 2 seconds at 60 frames per second asks for
    // 120 pending frames. Until then ProcessBuffer writes nothing and the frames collect.
    const std::size_t needed = std::max<std::size_t>(1, static_cast<std::size_t>(
                                                            std::max(0.0, bvhSettings.initialPositionTime * frameRate)));
    if (pendingFrames.size() < needed) {
        return false;
    }
    // The references come from the newest frames: with 200 as the latest counter and a window of
    // 60, the start is 140 and counters 140 to 200 qualify.
    const std::uint64_t window = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(std::max(0.0, frameRate * bvhSettings.initialPositionDuration)));
    // Wraps when the window is longer than the counters so far: then no
    // frame qualifies and the references stay the identity.
    const std::uint64_t start = static_cast<std::uint64_t>(pendingFrames.rbegin()->first) - window;
    std::map<std::uint32_t, std::vector<Quaternion>> orientations;
    for (const auto& [counter, frame] : pendingFrames) {
        if (counter < start) {
            continue;
        }
        for (const JointIDs& joint : jointIDs) {
            const auto sample = frame.find(joint.nodeNumber);
            if (sample != frame.end() && sample->second.orientationValid) {
                orientations[joint.nodeNumber].push_back(fixQuat(sample->second.orientation));
            }
        }
    }
    for (const auto& [number, list] : orientations) {
        calibration[number] = Quaternion::average(list);
    }
    return true;
}

void BVHLogWriter::ProcessBuffer(bool flush)
{
    const std::shared_ptr<CompressedWriter>& file = files[0];
    if (!file || !isCalibrated()) {
        return;
    }
    const auto separator = bvhSettings.separator;
    // Frames leave in counter order, the lowest first. Holding back kPendingFrames of them gives
    // samples from other nodes time to join the same counter; a flush empties the map.
    while (pendingFrames.size() > kPendingFrames || (flush && !pendingFrames.empty())) {
        const auto frame = pendingFrames.begin();
        const std::uint32_t counter = frame->first;
        // Unsigned difference: 13 after 10 gives 3, and the last line is repeated for 11 and 12. A
        // counter just below the last one wraps to a huge distance and is not filled, nor is a gap
        // of about a second or more. A lastFrame of 0 stands for no frame written yet.
        const std::uint32_t distance = counter - lastFrame;
        if (lastFrame != 0 && distance >= 2 && distance < std::floor(frameRate)) {
            for (std::uint32_t missing = lastFrame + 1; missing != counter; ++missing) {
                *file << rootPosition << lastLine << '\n';
                // Repeated lines count too, since AssembleFile writes this number into the file
                // header.
                ++frameCount;
            }
        }
        lastFrame = counter;

        std::map<std::uint32_t, Quaternion> relative;
        std::string line;
        for (const JointIDs& joint : jointIDs) {
            Quaternion q;
            const auto sample = frame->second.find(joint.nodeNumber);
            if (sample != frame->second.end() && sample->second.orientationValid) {
                q = fixQuat(sample->second.orientation);
            } else {
                // A joint missing from the frame keeps its last orientation, so the line still has
                // three values for each entry of jointIDs and its columns do not shift.
                q = lastOrientation[joint.nodeNumber];
            }
            lastOrientation[joint.nodeNumber] = q;
            // At the reference pose this is the identity, so the values describe the movement away
            // from it.
            const Quaternion rel = Quaternion::multiply(Quaternion::inverse(calibration[joint.nodeNumber]), q);
            relative[joint.nodeNumber] = rel;

            Quaternion rotation = rel;
            const auto parent = relative.find(joint.parentNodeNumber);
            if (parent != relative.end()) {
                // Takes the parent's turn out of the child's: about a common axis, 30 degrees for
                // the parent and 50 for the child leave 20. Without a parent entry the joint keeps
                // its own rotation.
                rotation = Quaternion::multiply(Quaternion::inverse(parent->second), rel);
            } else {
                const auto& joints = bvhSettings.joints;
                const auto own = std::find_if(joints.begin(), joints.end(),
                                              [&joint](const BVHJoint& j) { return j.nodeID == joint.nodeID; });
                if (own != joints.end() && !own->IsRoot()) {
                    TAVORIN_LOG(1, L"orientation of parent joint not found: nodeID=" << joint.nodeID
                                                                                    << L" parentNodeID="
                                                                                    << joint.parentNodeID);
                }
            }
            double aboutX = 0;
            double aboutY = 0;
            double aboutZ = 0;
            rotation.toEulerAngles(L"ZYX", aboutX, aboutY, aboutZ);
            line += writeTriplet(aboutX, aboutY, aboutZ, separator);
        }
        lastLine = std::move(line);
        *file << rootPosition << lastLine << '\n';
        ++frameCount;
        pendingFrames.erase(frame);
    }
    CheckWritten(*file);
}

bool BVHLogWriter::HasJoints() const
{
    // The hierarchy starts at the first root.
    const std::vector<BVHJoint>& joints = bvhSettings.joints;
    const auto root = std::find_if(joints.begin(), joints.end(), [](const BVHJoint& j) { return j.IsRoot(); });
    return root != joints.end() && !root->IsEndSite();
}

void BVHLogWriter::CreateFile()
{
    if (!HasJoints()) {
        // Without a joint the file would hold a hierarchy and no motion.
        if (!skeletonRefused) {
            skeletonRefused = true;
            NoteWriteFailure(L"Error: the BVH skeleton has no joints; no file was written.");
        }
        return;
    }
    Create(0, L"");
    // Called for jointIDs and rootPosition, which the matching below and the motion lines need;
    // the text is discarded, as AssembleFile builds it again.
    createHierarchy();
    for (const SourceNode& node : ListSourceNodes(sourceName)) {
        if (node.rate > 0) {
            frameRate = node.rate;
        }
        for (JointIDs& joint : jointIDs) {
            // The first source node with a matching id wins, since a number other than 0 is not
            // replaced. The frame rate, in contrast, comes from the last node with a positive
            // rate.
            if (joint.nodeID == node.nodeID && joint.nodeNumber == 0) {
                joint.nodeNumber = node.number;
            }
            if (joint.parentNodeID == node.nodeID && joint.parentNodeNumber == 0) {
                joint.parentNodeNumber = node.number;
            }
        }
    }
}

void BVHLogWriter::ReceivedSample(unsigned node, const Sample& sample)
{
    if (!fileSettings.enableLogging || fileSettings.logfile.empty()) {
        return;
    }
    // The feeder does not wait: if the mutex is taken, the sample is dropped. Samples are also
    // refused once closed is set, since otherwise a new file could be started.
    const std::unique_lock<std::mutex> lock = TryWriterLock(filesMutex, TAVORIN_HERE);
    if (!lock.owns_lock() || closed) {
        return;
    }
    if (!HasOpenFile(files, 0)) {
        CreateFile();
    }
    if (jointIDs.empty() || !sample.timestampValid) {
        return;
    }
    pendingFrames[sample.sampleNr][node] = sample;
    ProcessBuffer(false);
}

void BVHLogWriter::Close()
{
    std::wstring name;
    {
        // Waiting here is short: a feeder only tries the mutex and holds it
        // for one sample, and the pending frames must not be lost.
        const std::lock_guard<std::mutex> lock(filesMutex);
        ProcessBuffer(true);
        name = GetActiveFileNameUnlocked(0);
    }
    LogWriter::Close();
    if (name.empty() || !exists(name)) {
        return;
    }
    // The destructor also runs this, and an exception leaving a destructor would end the program;
    // the failure is noted instead.
    try {
        AssembleFile(name);
    } catch (const std::exception& error) {
        NoteWriteFailure(L"Writing the BVH file " + name + L" failed: " + utils::str2wstr(error.what()));
    }
}

void BVHLogWriter::AssembleFile(const std::wstring& name)
{
    const CompressionScheme scheme = CompressedStream::GetCompressionScheme(name);
    std::wstring temporary;
    std::unique_ptr<CompressedWriter> out;
    // Tries the suffixes .temp, .temp1, .temp2 and so on. The exists test merely saves an attempt;
    // creating with CreateNew is what protects a file that appears in between.
    for (unsigned number = 0; !out; ++number) {
        temporary = name + L".temp" + (number == 0 ? std::wstring() : std::to_wstring(number));
        if (exists(temporary)) {
            continue;
        }
        try {
            out = std::make_unique<CompressedWriter>(temporary, scheme, std::ios_base::out | std::ios_base::trunc,
                                                     FileCreation::CreateNew);
        } catch (const std::ios_base::failure& failure) {
            // Taken meanwhile: go on with the next number.
            if (failure.code() != std::errc::file_exists) {
                throw;
            }
        }
    }
    try {
        DecompressedReader in(name, std::ios_base::in);
        std::string frameTime;
        AppendGeneral(frameTime, 1.0 / frameRate, 7);
        *out << createHierarchy() << "MOTION\n"
             << "Frames: " << frameCount << '\n'
             << "Frame Time: " << frameTime << '\n';
        std::string line;
        while (std::getline(in, line)) {
            *out << line;
            // End of file after a line was read means it had no line break, so none is added and
            // the copy ends as the source did.
            if (!in.eof()) {
                *out << '\n';
            }
        }
        // Both files are closed before the replacement and inside the try block, so an exception
        // on closing also removes the temporary file.
        in.Close();
        out->Close();
    } catch (...) {
        // A cut copy would pass for the whole file.
        out.reset();
        utils::removeFile(temporary);
        throw;
    }
    const std::wstring failure = ReplaceFile(temporary, name);
    if (!failure.empty()) {
        TAVORIN_LOG(0, L"Replacing " << name << L" by " << temporary << L" failed (" << failure << L"); "
                                     << temporary << L" holds the complete file");
    }
}

}  // namespace tavorin
