/*
 * Reads triangle meshes from OBJ text files and draws them with OpenGL client arrays. Load goes
 * through the file twice: the first pass counts vertices and faces and finds the centre and scale,
 * the second fills flat arrays of that size with moved and scaled corners and one normal per face.
 * Both passes pick lines with the same two tests, so the counts fit the data unless the file
 * changes in between. Draw hands the finished arrays to OpenGL and does nothing while they are
 * empty.
 */
#include "wx/controls/ModelObj.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <fstream>

#include <GL/gl.h>
#include <wx/string.h>
#include <wx/strconv.h>

#include "dll/DebugLog.h"

namespace {

// The blank after the letter keeps out "vn" and "vt" lines.
bool IsVertexLine(const std::wstring& line) { return line.size() >= 2 && line[0] == L'v' && line[1] == L' '; }

// Faces with texture or normal indices ("a/b/c") are not read.
bool IsAcceptedFaceLine(const std::wstring& line)
{
    return line.size() >= 2 && line[0] == L'f' && line[1] == L' ' && line.find(L'/') == std::wstring::npos;
}

}  // namespace

// A path that cannot be converted gives an empty string, which IsRegularModelFile turns down.
std::string ModelPathToMultibyte(const wxString& path)
{
    const wxCharBuffer converted = wxConvLibc.cWC2MB(path.wc_str());
    return converted.data() == nullptr ? std::string() : std::string(converted.data());
}

// Folders, pipes and devices are turned down before they are opened; opening a pipe could block.
bool IsRegularModelFile(const std::string& path)
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void Model_OBJ::Load(const wxString& path, float size)
{
    m_loaded = false;
    m_failed = false;
    m_center = {0.0f, 0.0f, 0.0f};
    m_scale = 1.0f;
    // Has to be set before the first pass, which divides it by the model's largest extent.
    m_size = size;
    m_vertices.clear();
    m_normals.clear();

    const std::string name = ModelPathToMultibyte(path);
    std::wifstream stream;
    if (IsRegularModelFile(name)) {
        stream.open(name);
    }
    if (!stream.is_open()) {
        TAVORIN_LOG(0, L"Model resource: " << path.ToStdWstring() << L" unable to open");
        m_failed = true;
        return;
    }
    TAVORIN_LOG(0, L"Model resource: " << path.ToStdWstring() << L" loading...");
    stream.seekg(0, std::ios::end);
    const std::streamoff length = stream.tellg();
    // tellg returns -1 on failure, which the cast to an unsigned type would turn into a huge
    // number, so the sign is tested first.
    if (length < 0 || static_cast<std::size_t>(length) > kModelFileLimit) {
        m_failed = true;
        return;
    }
    stream.seekg(0, std::ios::beg);
    std::size_t vertexCount = 0;
    std::size_t faceCount = 0;
    calculateCenterAndScale(stream, vertexCount, faceCount);
    stream.close();

    std::wifstream second;
    if (IsRegularModelFile(name)) {
        second.open(name);
    }
    if (!second.is_open()) {
        TAVORIN_LOG(0, L"Unable to load obj file");
        return;
    }
    // Three floats for a vertex and nine for a face: a cube of 8 vertices and 12 triangles needs
    // 24 positions, and 108 floats each for corners and normals.
    std::vector<float> positions(3 * vertexCount, 0.0f);
    m_vertices.resize(9 * faceCount);
    m_normals.resize(9 * faceCount);
    std::size_t vertexFloats = 0;
    std::size_t faceFloats = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::wstring line;
    while (std::getline(second, line)) {
        if (IsVertexLine(line)) {
            if (vertexFloats + 3 > positions.size()) {
                continue;  // the file grew since the first pass
            }
            // x, y and z outlive the loop pass, so a missing number keeps the value of the vertex
            // before, just as in calculateCenterAndScale.
            std::swscanf(line.c_str(), L"v %f %f %f ", &x, &y, &z);
            positions[vertexFloats++] = (x - m_center[0]) * m_scale;
            positions[vertexFloats++] = (y - m_center[1]) * m_scale;
            positions[vertexFloats++] = (z - m_center[2]) * m_scale;
        } else if (IsAcceptedFaceLine(line)) {
            int indices[3] = {0, 0, 0};
            // Only the first three indices are read, so a line yields one triangle at most.
            if (std::swscanf(line.c_str(), L"f %i %i %i", &indices[0], &indices[1], &indices[2]) != 3 ||
                faceFloats + 9 > m_vertices.size()) {
                continue;
            }
            // Indices are 1-based positions among the "v" lines; anything
            // else (0, relative, past the end) would read outside the array.
            const bool inRange = std::all_of(std::begin(indices), std::end(indices), [&](int index) {
                return index >= 1 && static_cast<std::size_t>(index) <= vertexCount;
            });
            if (!inRange) {
                continue;
            }
            for (int corner = 0; corner < 3; ++corner) {
                // Index 5, for example, starts at float 12.
                const float* vertex = &positions[3 * static_cast<std::size_t>(indices[corner] - 1)];
                std::copy(vertex, vertex + 3, &m_vertices[faceFloats + 3 * corner]);
            }
            // All three corners get the normal of the face, which gives flat shading.
            float normal[3];
            calculateNormal(normal, &m_vertices[faceFloats], &m_vertices[faceFloats + 3], &m_vertices[faceFloats + 6]);
            for (int corner = 0; corner < 3; ++corner) {
                std::copy(normal, normal + 3, &m_normals[faceFloats + 3 * corner]);
            }
            faceFloats += 9;
        }
    }
    // Skipped faces leave no garbage behind.
    m_vertices.resize(faceFloats);
    m_normals.resize(faceFloats);
    m_vertices.shrink_to_fit();
    m_normals.shrink_to_fit();
    m_loaded = true;
}

// The centre is the mean of the vertices, not the middle of their box. With x values 0, 0, 0 and 4
// the centre is 1; if 4 is also the largest extent and m_size is 2, the scale is 0.5 and x runs
// from -0.5 to 1.5.
void Model_OBJ::calculateCenterAndScale(std::wifstream& stream, std::size_t& vertices, std::size_t& faces)
{
    vertices = 0;
    faces = 0;
    double sum[3] = {0.0, 0.0, 0.0};
    float low[3] = {0.0f, 0.0f, 0.0f};
    float high[3] = {0.0f, 0.0f, 0.0f};
    // A line with numbers missing keeps those of the vertex before.
    float value[3] = {0.0f, 0.0f, 0.0f};
    std::wstring line;
    while (std::getline(stream, line)) {
        if (IsVertexLine(line)) {
            line[0] = L' ';
            std::swscanf(line.c_str(), L"%f %f %f ", &value[0], &value[1], &value[2]);
            for (int axis = 0; axis < 3; ++axis) {
                sum[axis] += value[axis];
                // The first vertex starts the box; starting from zero would stretch it to the
                // origin.
                if (vertices == 0) {
                    low[axis] = high[axis] = value[axis];
                } else {
                    low[axis] = std::min(low[axis], value[axis]);
                    high[axis] = std::max(high[axis], value[axis]);
                }
            }
            ++vertices;
        } else if (IsAcceptedFaceLine(line)) {
            ++faces;
        }
    }
    if (vertices == 0) {
        return;  // no shape: centre and scale stay, and no face can be stored
    }
    for (int axis = 0; axis < 3; ++axis) {
        m_center[axis] = static_cast<float>(sum[axis] / static_cast<double>(vertices));
    }
    // One factor for all three axes keeps the model's proportions.
    const float largest = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    m_scale = m_size / largest;
}

// Both edges point towards a, and the two signs cancel in the cross product: (0,0,0), (1,0,0) and
// (0,1,0) give (0,0,1). Corners on one line give a zero vector, which is left undivided.
void Model_OBJ::calculateNormal(float* normal, const float* a, const float* b, const float* c)
{
    const float ab[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const float ac[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
    normal[0] = ab[1] * ac[2] - ab[2] * ac[1];
    normal[1] = ab[2] * ac[0] - ab[0] * ac[2];
    normal[2] = ab[0] * ac[1] - ab[1] * ac[0];
    const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (length != 0.0f) {
        normal[0] /= length;
        normal[1] /= length;
        normal[2] /= length;
    }
}

void Model_OBJ::Draw() const
{
    if (m_vertices.empty()) {
        return;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    // OpenGL reads these arrays during glDrawArrays, so they must not change before it returns.
    glVertexPointer(3, GL_FLOAT, 0, m_vertices.data());
    if (!m_normals.empty()) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, m_normals.data());
    }
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size() / 3));
    // Client state outlives this call; left on, it would make later drawing read these arrays.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
