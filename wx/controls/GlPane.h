// The 3-D orientation view: an OpenGL canvas that draws every node of the
// selected connection turned by its newest orientation, as boxes on a ring,
// device models, sticks in a row or an arm chain, with labels and an axis
// cross. GUI thread only; every GL call is made inside the paint handler.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <wx/colour.h>
#include <wx/glcanvas.h>
#include <wx/image.h>
#include <wx/string.h>

#include "dll/Quaternion.h"
#include "wx/controls/BodyFigure.h"
#include "wx/controls/GlPlacement.h"

namespace tavorin {
class DeviceInfo;
struct Sample;
}  // namespace tavorin

class Model_OBJ;

struct NodeDrawInfo {
    wxColour colour{128, 128, 128, 255};
    int deviceKind = -1;
    // The model slot used, worked out again at every drawing pass; -1 none.
    int model = -1;
    bool hasOrientation = false;
    tavorin::Quaternion orientation;
    unsigned nodeID = 0;
    wxString label;
};

class BasicGLPane : public wxGLCanvas {
public:
    BasicGLPane(wxWindow* parent, const wxGLAttributes& attributes);
    ~BasicGLPane() override;

    void UpdateNode(unsigned node, const tavorin::DeviceInfo& info, const wxColour& colour);
    void AddSample(unsigned node, const tavorin::Sample& sample);
    void ClearNodeIDs();
    void SetSelectedNode(unsigned node);
    void SetView(TrackerViews_t view);
    void SetLookAtEyeZ(const double& z);
    void SetNodeOrder(const std::vector<unsigned>& order, const std::vector<bool>& hidden);
    void GetNodeOrder(std::vector<unsigned>& order, std::vector<bool>& hidden, std::vector<wxString>& labels);
    void UpdateSettings(bool showNodes, bool showFrame, bool showAxes, const wxString& objectFile,
                        const unsigned& scaleFactor);
    void Reset(const wxString& source);
    bool IsModelActive(ModelType model) const;
    int GetWidth() const;
    int GetHeight() const;

    // Paints completed so far, so that a test can wait for the next one.
    unsigned GetPaintCount() const { return m_paintCount; }
    // The model in a slot (0 to 2), for inspection.
    const Model_OBJ& GetModel(ModelType slot) const;
    // Whether the canvas has a GL context of its own.
    bool HasContext() const;
    // With keep set, every paint copies what it drew into an image before
    // the swap (for tests and pictures: the screen may lag behind).
    void SetKeepFramePixels(bool keep) { m_keepFramePixels = keep; }
    const wxImage& GetFramePixels() const { return m_framePixels; }

    // The Body view's figure from the segment tables, with the draw record
    // behind each segment (created when missing; it stays).
    std::vector<SegmentPlacement> BodyPlacements();
    // For inspection.
    double GetLookAtEyeZ() const { return m_eyeZ; }
    TrackerViews_t GetView() const { return m_view; }
    unsigned GetSelectedNode() const { return m_selectedNode; }
    const wxString& GetObjectFile() const { return m_objectFile; }
    // The draw record of a node key, or null.
    const NodeDrawInfo* FindNodeRecord(unsigned key) const;

private:
    void Render(wxPaintEvent& event);
    void Resized(wxSizeEvent& event);
    void LoadModels();
    void prepare3DViewport();
    void DrawNodes();
    void DrawAxes();
    void DrawBox(const NodeDrawInfo& record);
    void DrawLabel(const NodeDrawInfo& record);
    void ApplySteps(const TransformSteps& steps);
    void glRotateQuat(const tavorin::Quaternion& q);
    void glModelCorrection(const NodeDrawInfo& record);
    void glTextCorrection(const NodeDrawInfo& record);
    void PrintText(const wxString& text, float scale);
    void KeepFramePixels();
    void GetView(TrackerViews_t view, float (&box)[8][3]) const;
    void GetView(BodySegments_t segment, float (&box)[8][3]) const;
    void DrawBody();
    int ModelSlotFor(const NodeDrawInfo& record) const;
    bool IsRecordModelActive(const NodeDrawInfo& record) const;

    std::shared_ptr<wxGLContext> m_context;
    std::vector<std::shared_ptr<Model_OBJ>> m_models;
    bool m_viewportReady = false;
    bool m_firstPaint = true;
    unsigned m_selectedNode = 0;
    TrackerViews_t m_view = TRACKER_VIEW_MODEL;
    std::vector<unsigned> m_nodeOrder;
    std::vector<unsigned> m_hiddenNodes;
    std::map<unsigned, NodeDrawInfo> m_nodes;
    float m_box[8][3] = {};
    bool m_showNodes = true;
    bool m_showFrame = false;
    bool m_showAxes = false;
    wxString m_objectFile;
    wxColour m_backgroundColour;
    wxColour m_foregroundColour;
    unsigned m_scaleFactor = 1;
    double m_eyeZ = 2.5;
    unsigned m_paintCount = 0;
    bool m_keepFramePixels = false;
    wxImage m_framePixels;
};
