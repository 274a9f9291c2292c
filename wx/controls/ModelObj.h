// A Wavefront OBJ shape for the 3-D view: vertices and triangular faces
// only, centred on the vertex mean and scaled to a wanted size, held as flat
// vertex and normal arrays drawn with one array draw call.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

class wxString;

// Files larger than this are refused.
constexpr std::size_t kModelFileLimit = 10485760;

// The locale's multibyte form of a path, as the C library converts it;
// empty when the path has no such form.
std::string ModelPathToMultibyte(const wxString& path);
// Whether the path (symbolic links followed) names a regular file: only such
// files are opened, since a FIFO or a device would block or never end.
bool IsRegularModelFile(const std::string& path);

class Model_OBJ {
public:
    Model_OBJ() = default;

    // Reads the file; sets loaded or failed, or neither when the second
    // opening fails.
    void Load(const wxString& path, float size);
    // First pass over an open file: counts vertices and accepted faces, sets
    // the centre and the scale.
    void calculateCenterAndScale(std::wifstream& stream, std::size_t& vertices, std::size_t& faces);
    // Unit normal of the triangle a, b, c (counter-clockwise); a degenerate
    // triangle keeps its zero normal.
    static void calculateNormal(float* normal, const float* a, const float* b, const float* c);
    // Draws the triangles in the current colour; GL thread with a current context.
    void Draw() const;

    bool IsLoaded() const { return m_loaded; }
    bool IsFailed() const { return m_failed; }
    const std::vector<float>& GetVertices() const { return m_vertices; }
    const std::vector<float>& GetNormals() const { return m_normals; }
    const std::array<float, 3>& GetCenter() const { return m_center; }
    float GetScale() const { return m_scale; }

private:
    std::array<float, 3> m_center{0.0f, 0.0f, 0.0f};
    float m_scale = 1.0f;
    float m_size = 1.0f;
    std::vector<float> m_normals;
    std::vector<float> m_vertices;
    bool m_loaded = false;
    bool m_failed = false;
};
