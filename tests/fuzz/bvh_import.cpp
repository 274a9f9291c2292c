// Fuzz target for the skeleton import from .bvh files made by other tools:
// bytes decoded as the program decodes a file. The reader must end, and the
// joints it gives must form a tree in file order.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>

#include "wx/files/BVHFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    (void)utf8;
    const bvhimport::Skeleton skeleton =
        bvhimport::ReadSkeletonBytes(std::string(reinterpret_cast<const char*>(data), size));
    if (skeleton.joints.size() > bvhimport::MaxJoints) {
        __builtin_trap();
    }
    std::uint32_t nextNodeID = 1;
    for (const bvhimport::ReadJoint& read : skeleton.joints) {
        const tavorin::BVHJoint& joint = read.joint;
        if (joint.parentID >= nextNodeID) {
            __builtin_trap();
        }
        if (joint.name != L"End Site") {
            if (joint.nodeID != nextNodeID) {
                __builtin_trap();
            }
            ++nextNodeID;
        } else if (joint.nodeID != 0) {
            __builtin_trap();
        }
    }
    return 0;
}
