/*
 * Turns the text of a BVH file into a flat list of joints that carry node ID, parent ID and child
 * index. Files and bytes are decoded line by line, ready lines are taken as they are, and each
 * goes to a SkeletonReader until ReadLine returns false. A joint stays pending while its lines
 * come in and is recorded when the next joint starts or a brace closes, because its offset follows
 * its name. The brace depth at that moment decides its parent and its place among the siblings.
 * The result is moved out once, after the last line.
 */
#include "wx/files/BVHFileReader.h"

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <locale>
#include <sstream>

#include "data/Strings.h"

namespace bvhimport {

namespace {

bool isSeparator(wchar_t c) { return c == L' ' || c == L'\t'; }

std::vector<std::wstring> splitTokens(const std::wstring& line)
{
    std::vector<std::wstring> tokens;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isSeparator(line[at])) {
            ++at;
        }
        const std::size_t begin = at;
        while (at < line.size() && !isSeparator(line[at])) {
            ++at;
        }
        if (at > begin) {
            tokens.push_back(line.substr(begin, at - begin));
        }
    }
    return tokens;
}

// The whole token as a number in the C notation, whatever the program's
// numeric locale; anything else leaves the value as it was.
void parseNumber(const std::wstring& token, double& value)
{
    std::wistringstream in(token);
    in.imbue(std::locale::classic());
    double parsed = 0;
    in >> parsed;
    // The number has to use up the token: "12,5" stops at the comma, so the value keeps what it
    // had.
    if (!in.fail() && in.peek() == std::char_traits<wchar_t>::eof()) {
        value = parsed;
    }
}

// The name after the keyword: the rest of the line without the separators
// that follow the keyword; inner blanks and tabs stay.
std::wstring restAfterKeyword(const std::wstring& line, std::size_t keywordLength)
{
    std::size_t at = keywordLength;
    while (at < line.size() && isSeparator(line[at])) {
        ++at;
    }
    return line.substr(at);
}

} // namespace

bool SkeletonReader::ReadLine(std::wstring line)
{
    if (m_done) {
        return false;
    }
    tavorin::utils::trim(line);
    const std::vector<std::wstring> tokens = splitTokens(line);
    if (tokens.empty()) {
        return true;
    }
    const std::wstring& first = tokens.front();
    if (first == L"HIERARCHY") {
        m_section = Section::Hierarchy;
    } else if (first == L"MOTION") {
        m_section = Section::Motion;
    } else if (m_section == Section::Hierarchy) {
        ReadHierarchyLine(tokens, line);
    } else if (m_section == Section::Motion) {
        ReadMotionLine(tokens);
    }
    return !m_done;
}

void SkeletonReader::ReadHierarchyLine(const std::vector<std::wstring>& tokens, const std::wstring& line)
{
    const std::wstring& first = tokens.front();
    if ((first == L"ROOT" || first == L"JOINT") && tokens.size() > 1) {
        // The previous joint is recorded here, while m_depth is still its own: after ROOT A, { and
        // JOINT B, A is closed at depth 1.
        ClosePendingJoint();
        m_pending = tavorin::BVHJoint();
        m_pending.name = restAfterKeyword(line, first.size());
    } else if (first == L"End" && tokens.size() > 1 && tokens[1] == L"Site") {
        ClosePendingJoint();
        m_pending = tavorin::BVHJoint();
        m_pending.name = line;
    } else if (first == L"{") {
        if (m_depth >= MaxDepth) {
            m_skeleton.refused = true;
            m_done = true;
            return;
        }
        ++m_depth;
    } else if (first == L"}") {
        ClosePendingJoint();
        --m_depth;
    } else if (first == L"OFFSET") {
        if (tokens.size() >= 4) {
            parseNumber(tokens[1], m_pending.offsetX);
            parseNumber(tokens[2], m_pending.offsetY);
            parseNumber(tokens[3], m_pending.offsetZ);
        }
    } else if (first != L"CHANNELS") {
        m_skeleton.unhandledTokens.push_back(first);
    }
}

void SkeletonReader::ReadMotionLine(const std::vector<std::wstring>& tokens)
{
    // Skips the header lines, such as "Frames: 2" and "Frame Time: 0.01"; the first line after
    // them counts as the first frame, and its leading three values are taken as the root's
    // position.
    if (tavorin::utils::hasPrefix(tokens.front(), L"Frame")) {
        return;
    }
    m_done = true;
    if (!m_skeleton.joints.empty() && tokens.size() >= 3) {
        tavorin::BVHJoint& root = m_skeleton.joints.front().joint;
        parseNumber(tokens[0], root.posX);
        parseNumber(tokens[1], root.posY);
        parseNumber(tokens[2], root.posZ);
    }
}

void SkeletonReader::ClosePendingJoint()
{
    // An empty name means that nothing is pending, as at the second of two closing braces in a
    // row.
    if (m_pending.name.empty() || m_done) {
        return;
    }
    if (m_skeleton.joints.size() >= MaxJoints) {
        m_skeleton.refused = true;
        m_done = true;
        return;
    }
    if (m_pending.name == L"End Site") {
        // End Sites share node ID 0, while proper joints are numbered from 1 in file order.
        m_pending.nodeID = 0;
    } else {
        m_pending.nodeID = m_nextNodeID++;
    }
    // The parent is the last joint proper closed one level up; the siblings
    // are the joints closed at this depth since then. Indexes per depth keep
    // this logarithmic, where walking back over the siblings was quadratic.
    m_pending.parentID = 0;
    std::size_t parentIndex = 0;
    bool hasParent = false;
    const auto parent = m_lastParentAtDepth.find(m_depth - 1);
    if (parent != m_lastParentAtDepth.end()) {
        hasParent = true;
        parentIndex = parent->second;
        m_pending.parentID = m_skeleton.joints[parentIndex].joint.nodeID;
    }
    std::vector<std::size_t>& atDepth = m_closedAtDepth[m_depth];
    // atDepth holds rising indexes, so the siblings are those above the parent's: with the parent
    // at 0 and {1, 3} at this depth, both count and the child index is 2; with the parent at 2
    // only 3 counts, which gives 1.
    const auto firstSibling =
        hasParent ? std::upper_bound(atDepth.begin(), atDepth.end(), parentIndex) : atDepth.begin();
    m_pending.childIndex = static_cast<std::uint32_t>(atDepth.end() - firstSibling);
    const std::size_t index = m_skeleton.joints.size();
    atDepth.push_back(index);
    // End Sites are left out, so a joint cannot end up with one as its parent.
    if (m_pending.nodeID != 0) {
        m_lastParentAtDepth[m_depth] = index;
    }
    m_skeleton.joints.push_back({m_depth, m_pending});
    m_pending = tavorin::BVHJoint();
}

Skeleton ReadSkeleton(const std::vector<std::wstring>& lines)
{
    SkeletonReader reader;
    for (const std::wstring& line : lines) {
        if (!reader.ReadLine(line)) {
            break;
        }
    }
    return reader.TakeResult();
}

namespace {

// One line's bytes as wide text; false at a byte sequence the conversion
// does not accept.
bool decodeLine(const std::string& bytes, std::wstring& text)
{
    text.clear();
    std::mbstate_t state{};
    std::size_t at = 0;
    while (at < bytes.size()) {
        wchar_t character = 0;
        const std::size_t used = std::mbrtowc(&character, bytes.data() + at, bytes.size() - at, &state);
        // -1 is an invalid sequence, -2 one cut off by the end of the line.
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            return false;
        }
        text.push_back(character);
        // A null character is reported as length 0, though it takes up one byte; without the 1 the
        // loop would not move on.
        at += used == 0 ? 1 : used;
    }
    return true;
}

Skeleton readStream(std::istream& in)
{
    SkeletonReader reader;
    std::string bytes;
    std::wstring line;
    while (std::getline(in, bytes)) {
        // A line that cannot be decoded ends the read, but the joints recorded before it are kept.
        if (!decodeLine(bytes, line) || !reader.ReadLine(line)) {
            break;
        }
    }
    return reader.TakeResult();
}

} // namespace

Skeleton ReadSkeletonFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Skeleton();
    }
    return readStream(in);
}

Skeleton ReadSkeletonBytes(const std::string& bytes)
{
    std::istringstream in(bytes);
    return readStream(in);
}

} // namespace bvhimport
