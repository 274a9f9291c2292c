/*
 * Keeps a draw record for each node key and turns these records into a picture when the window is
 * painted. The update calls only store data, and those that affect projection, lighting or polygon
 * mode clear m_viewportReady, so that the next paint sets that state up again with the context
 * current. Render then sets the camera and draws the nodes, taking positions as lists of transform
 * steps from the placement functions and replaying them on the GL matrix stack. A node appears as
 * its model if that is loaded and the model view is on, otherwise as a coloured box from the
 * shared m_box table.
 */
#include "wx/controls/GlPane.h"

#include <algorithm>
#include <array>
#include <optional>

#include <GL/gl.h>
#include <wx/busyinfo.h>
#include <wx/dcclient.h>
#include <wx/utils.h>

#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "dll/DebugLog.h"
#include "wx/app/GuiLibrary.h"
#include "wx/controls/GlHelpers.h"
#include "wx/controls/ModelObj.h"
#include "wx/frame/TavorinStudio.h"

namespace {

// Faces of a box by vertex number, each drawn as one quadrilateral.
constexpr int kFaces[6][4] = {
    {0, 1, 2, 3},  // low X
    {3, 2, 6, 7},  // high Y
    {7, 6, 5, 4},  // high X
    {4, 5, 1, 0},  // low Y
    {5, 6, 2, 1},  // high Z
    {7, 4, 0, 3},  // low Z
};
// Faces 4 and 5 take the node's colour.
constexpr float kFaceColours[4][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};

constexpr GLfloat kAmbientLight[] = {0.3f, 0.3f, 0.3f, 1.0f};
constexpr GLfloat kDiffuseLight[] = {0.8f, 0.8f, 0.8f, 1.0f};
constexpr GLfloat kSpecularLight[] = {0.7f, 0.7f, 0.3f, 1.0f};

// Text size of the node labels, per font unit.
constexpr float kLabelScale = 0.002f;

// Indexed by model slot; the user slot has no entry here and takes its path from m_objectFile.
const wxString kModelFiles[2] = {"ZentaloMini.obj", "Zentalo-V.obj"};

// Fills a box table in the vertex order P0..P7 (X, then Y, then Z low or high).
void FillBox(float (&box)[8][3], float lowX, float highX, float lowY, float highY, float lowZ, float highZ)
{
    const float corners[8][3] = {{lowX, lowY, lowZ},  {lowX, lowY, highZ},  {lowX, highY, highZ},
                                 {lowX, highY, lowZ}, {highX, lowY, lowZ},  {highX, lowY, highZ},
                                 {highX, highY, highZ}, {highX, highY, lowZ}};
    // The table is contiguous, 8 corners of 3 floats, hence 24 values.
    std::copy(&corners[0][0], &corners[0][0] + 24, &box[0][0]);
}

}  // namespace

// The parent must exist, as its colours are read at once. The three models start empty and are
// read from disk during painting, not here.
BasicGLPane::BasicGLPane(wxWindow* parent, const wxGLAttributes& attributes)
    : wxGLCanvas(parent, attributes, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "GLCanvas"),
      m_backgroundColour(parent->GetBackgroundColour()), m_foregroundColour(parent->GetForegroundColour())
{
    Bind(wxEVT_PAINT, &BasicGLPane::Render, this);
    Bind(wxEVT_SIZE, &BasicGLPane::Resized, this);
    m_context = std::make_shared<wxGLContext>(this);
    for (int slot = 0; slot < 3; ++slot) {
        m_models.push_back(std::make_shared<Model_OBJ>());
    }
}

BasicGLPane::~BasicGLPane() = default;

bool BasicGLPane::HasContext() const { return m_context && m_context->IsOK(); }

// A slot outside the three makes at() throw std::out_of_range.
const Model_OBJ& BasicGLPane::GetModel(ModelType slot) const { return *m_models.at(static_cast<std::size_t>(slot)); }

void BasicGLPane::UpdateNode(unsigned node, const tavorin::DeviceInfo& info, const wxColour& colour)
{
    // Creates the record on first use. An orientation already stored by AddSample survives, so the
    // two calls may come in either order. The map key and the device's own number are kept apart,
    // and the label shows the latter.
    NodeDrawInfo& record = m_nodes[node];
    record.deviceKind = DeviceKindOf(info);
    record.nodeID = info.GetNodeID();
    record.label = wxString::Format("%u", record.nodeID);
    record.colour = colour;
}

void BasicGLPane::AddSample(unsigned node, const tavorin::Sample& sample)
{
    // A selection of 0 means no filter. With a node selected, others do not join the drawing
    // order, and the search keeps a node from entering twice.
    if ((m_selectedNode == 0 || m_selectedNode == node) &&
        std::find(m_nodeOrder.begin(), m_nodeOrder.end(), node) == m_nodeOrder.end()) {
        m_nodeOrder.push_back(node);
    }
    // Stored even for a node outside the selection, so its record stays current. A sample without
    // a valid orientation leaves the previous one standing. No repaint is requested here.
    if (sample.orientationValid) {
        NodeDrawInfo& record = m_nodes[node];
        record.orientation = sample.orientation;
        record.hasOrientation = true;
    }
}

void BasicGLPane::ClearNodeIDs()
{
    m_nodeOrder.clear();
    m_nodes.clear();
    m_hiddenNodes.clear();
    // Back to 0, otherwise AddSample would go on filtering by a node that has just been forgotten.
    m_selectedNode = 0;
}

void BasicGLPane::SetSelectedNode(unsigned node) { m_selectedNode = node; }

void BasicGLPane::SetView(TrackerViews_t view)
{
    m_view = view;
    // Whether lighting is on depends on the view through IsModelActive, so the GL state must be
    // set again. This call does not ask for a repaint.
    m_viewportReady = false;
}

void BasicGLPane::SetLookAtEyeZ(const double& z)
{
    // The eye distance enters only the viewing matrix, which each paint rebuilds, so the viewport
    // state can stay.
    m_eyeZ = z;
    Refresh(true);
}

void BasicGLPane::SetNodeOrder(const std::vector<unsigned>& order, const std::vector<bool>& hidden)
{
    m_nodeOrder.clear();
    m_hiddenNodes.clear();
    for (std::size_t i = 0; i < order.size(); ++i) {
        m_nodeOrder.push_back(order[i]);
        // A short hidden list leaves the rest shown.
        if (i < hidden.size() && hidden[i]) {
            m_hiddenNodes.push_back(order[i]);
        }
    }
}

void BasicGLPane::GetNodeOrder(std::vector<unsigned>& order, std::vector<bool>& hidden, std::vector<wxString>& labels)
{
    // Appends to the caller's lists without clearing them; the three grow in step, one entry per
    // key. Looking up a key with no record creates one with an empty label.
    for (const unsigned key : m_nodeOrder) {
        order.push_back(key);
        hidden.push_back(std::find(m_hiddenNodes.begin(), m_hiddenNodes.end(), key) != m_hiddenNodes.end());
        labels.push_back(m_nodes[key].label);
    }
}

void BasicGLPane::UpdateSettings(bool showNodes, bool showFrame, bool showAxes, const wxString& objectFile,
                                 const unsigned& scaleFactor)
{
    m_showNodes = showNodes;
    m_showFrame = showFrame;
    m_showAxes = showAxes;
    if (wxWindow* parent = GetParent()) {
        m_backgroundColour = parent->GetBackgroundColour();
        m_foregroundColour = parent->GetForegroundColour();
    }
    if (objectFile != m_objectFile) {
        m_objectFile = objectFile;
        // A fresh object drops the old geometry and any failed state, so LoadModels will read the
        // new path.
        m_models[MODEL_USER] = std::make_shared<Model_OBJ>();
    }
    // The size is handed to Load when a file is read, so a new factor means reading every model
    // again, not just the user's.
    if (scaleFactor != m_scaleFactor) {
        m_scaleFactor = scaleFactor;
        for (auto& model : m_models) {
            model = std::make_shared<Model_OBJ>();
        }
    }
    // Background colour, polygon mode and lighting are applied in prepare3DViewport, which is
    // skipped while this flag is set.
    m_viewportReady = false;
    Refresh();
}

void BasicGLPane::Reset(const wxString& source)
{
    for (const unsigned key : m_nodeOrder) {
        // Covers the whole drawing order when the selection is 0, otherwise just the selected
        // node, and then only if it is in that order. The records here are not changed.
        if (m_selectedNode == 0 || key == m_selectedNode) {
            GetGuiLibrary().OrientationUpdate(source.ToStdWstring(), key);
        }
    }
}

bool BasicGLPane::IsModelActive(ModelType model) const
{
    // Outside the model view no model counts as active, even a loaded one. This makes the other
    // views draw boxes and leaves lighting off when the state is set up.
    if (m_view != TRACKER_VIEW_MODEL) {
        return false;
    }
    for (std::size_t slot = 0; slot < m_models.size(); ++slot) {
        if ((model == MODEL_ANY || static_cast<std::size_t>(model) == slot) && m_models[slot]->IsLoaded()) {
            return true;
        }
    }
    return false;
}

// Physical pixels, which the GL viewport and pixel reads need: a client width of 400 at a content
// scale of 1.5 gives 600. Fractions are cut off.
int BasicGLPane::GetWidth() const { return static_cast<int>(GetClientSize().x * GetContentScaleFactor()); }

int BasicGLPane::GetHeight() const { return static_cast<int>(GetClientSize().y * GetContentScaleFactor()); }

void BasicGLPane::Resized(wxSizeEvent&)
{
    // Only marks the state as stale, since the viewport call needs the context current, which
    // Render takes care of.
    m_viewportReady = false;
    Refresh();
}

void BasicGLPane::Render(wxPaintEvent&)
{
    // Must be created even if nothing is drawn: without it Windows regards the area as still
    // invalid and keeps sending paint events.
    wxPaintDC paint(this);
    if (!HasContext() || !SetCurrent(*m_context)) {
        return;
    }
    // The very first paint skips loading, so nodes show as boxes until a later paint. If that
    // first paint happened in another view, switching to the model view loads at its next paint.
    if (m_view == TRACKER_VIEW_MODEL && !m_firstPaint) {
        LoadModels();
    }
    // The window shows before the models are read.
    m_firstPaint = false;
    // GL state lives on in the context between paints, so it is set up only after a change has
    // cleared the flag.
    if (!m_viewportReady) {
        prepare3DViewport();
        m_viewportReady = true;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    // myGluLookAt multiplies onto the current matrix, so without this reset the camera moves would
    // add up from paint to paint.
    glLoadIdentity();
    myGluLookAt(0.0, 0.0, m_eyeZ, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    DrawNodes();
    if (m_showAxes) {
        DrawAxes();
    }
    glFlush();
    // Has to come before the swap, after which the content of the back buffer is undefined.
    if (m_keepFramePixels) {
        KeepFramePixels();
    }
    SwapBuffers();
    ++m_paintCount;
}

void BasicGLPane::KeepFramePixels()
{
    const int width = GetWidth();
    const int height = GetHeight();
    if (width <= 0 || height <= 0) {
        m_framePixels = wxImage();
        return;
    }
    std::vector<unsigned char> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    // By default GL pads rows to multiples of 4 bytes. A width of 5 takes 15 bytes per row here
    // but would be written as 16, running past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    // A single-buffered canvas has no back buffer to read.
    glReadBuffer(doubleBuffered == GL_TRUE ? GL_BACK : GL_FRONT);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    m_framePixels.Create(width, height, false);
    // GL counts rows from the bottom, images from the top.
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int row = 0; row < height; ++row) {
        // With a height of 4, image row 0 comes from GL row 3 and row 3 from GL row 0.
        std::copy_n(&rows[static_cast<std::size_t>(height - 1 - row) * stride], stride,
                    m_framePixels.GetData() + static_cast<std::size_t>(row) * stride);
    }
}

void BasicGLPane::LoadModels()
{
    // Left empty until a model really needs reading, so paints with nothing to load show no
    // message. Both end by themselves when the method returns.
    std::optional<wxBusyInfo> busyMessage;
    std::optional<wxBusyCursor> busyCursor;
    // Factor 0 gives size 1, factor 50 gives 2.
    const float size = static_cast<float>(m_scaleFactor) / 50.0f + 1.0f;
    for (std::size_t slot = 0; slot < m_models.size(); ++slot) {
        Model_OBJ& model = *m_models[slot];
        // A failed model is not tried again at each paint; UpdateSettings must first put a fresh
        // object in its slot.
        if (model.IsLoaded() || model.IsFailed()) {
            continue;
        }
        if (!busyMessage) {
            busyMessage.emplace(wxBusyInfoFlags().Parent(this).Text("Please wait, loading models..."));
            busyCursor.emplace();
        }
        const wxString path = slot == MODEL_USER ? m_objectFile : GetResourceDir() + kModelFiles[slot];
        model.Load(path, size);
        const wchar_t* outcome = model.IsLoaded() ? L"loaded" : model.IsFailed() ? L"failed to load" : L"uninitialized";
        TAVORIN_LOG(0, L"Model resource: '" << path.ToStdWstring() << L"' " << outcome);
    }
}

void BasicGLPane::prepare3DViewport()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const int width = GetWidth();
    const int height = GetHeight();
    glViewport(0, 0, width, height);
    // No height gives no aspect: the projection stays the identity.
    const double aspect = height > 0 ? static_cast<double>(width) / static_cast<double>(height) : 0.0;
    // A width of 0 is skipped as well, since its aspect is 0.
    if (aspect != 0.0) {
        // Things nearer than 1 or farther than 50 units from the eye are clipped. At the default
        // eye distance of 2.5 the near plane lies at z = 1.5, which DrawAxes has to allow for.
        myGluPerspective(45.0, aspect, 1.0, 50.0);
    }
    glMatrixMode(GL_MODELVIEW);
    glShadeModel(GL_SMOOTH);
    glClearColor(m_backgroundColour.Red() / 255.0f, m_backgroundColour.Green() / 255.0f,
                 m_backgroundColour.Blue() / 255.0f, 1.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_POLYGON_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, m_showFrame ? GL_LINE : GL_FILL);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kAmbientLight);
    // No position is given for this light, so GL's default holds: a directional light shining from
    // the viewer along the view axis.
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kDiffuseLight);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kSpecularLight);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    if (IsModelActive(MODEL_ANY)) {
        // With lighting on, GL ignores glColor unless colour material is enabled, and the node
        // colours are set through glColor.
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
    } else {
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
    }
}

int BasicGLPane::ModelSlotFor(const NodeDrawInfo& record) const
{
    // A user file outranks the device kind, so it applies to all nodes. Without one, kinds other
    // than 1 and 2 get no slot.
    if (!m_objectFile.empty()) {
        return MODEL_USER;
    }
    if (record.deviceKind == 2) {
        return MODEL_V;
    }
    return record.deviceKind == 1 ? MODEL_MINI : -1;
}

void BasicGLPane::GetView(TrackerViews_t view, float (&box)[8][3]) const
{
    if (view == TRACKER_VIEW_NORMAL || view == TRACKER_VIEW_MODEL) {
        // A flat box centred on the origin turns about its middle. The stick in the other branch
        // starts at y = 0 and so turns about its lower end.
        FillBox(box, -0.5f, 0.5f, -1.0f, 1.0f, -0.2f, 0.2f);
    } else {
        FillBox(box, -0.05f, 0.05f, 0.0f, 1.0f, -0.05f, 0.05f);
    }
}

const NodeDrawInfo* BasicGLPane::FindNodeRecord(unsigned key) const
{
    // Unlike the [] lookups elsewhere, this adds no record for an unknown key. The pointer holds
    // until ClearNodeIDs empties the map.
    const auto found = m_nodes.find(key);
    return found == m_nodes.end() ? nullptr : &found->second;
}

void BasicGLPane::GetView(BodySegments_t segment, float (&box)[8][3]) const
{
    const BodySegment entry = BodySegment::Get(segment, false);
    const float length = entry.size[0];
    const float width = entry.size[1];
    const float depth = entry.size[2];
    // Width and depth are half extents: 0.1 makes a box 0.2 across. Length is the full measure
    // from y = 0, so the segment hangs on its joint.
    FillBox(box, -width, width, 0.0f, length, -depth, depth);
}

std::vector<SegmentPlacement> BasicGLPane::BodyPlacements()
{
    std::array<unsigned, kBodySegmentCount> keys{};
    std::array<const tavorin::Quaternion*, kBodySegmentCount> orientations{};
    for (unsigned segment = 0; segment < kBodySegmentCount; ++segment) {
        const unsigned nodeID = BodySegment::GetNodeID(static_cast<BodySegments_t>(segment));
        // The first record of that device in key order, else the number itself.
        unsigned key = nodeID;
        for (const auto& [each, record] : m_nodes) {
            if (record.nodeID == nodeID) {
                key = each;
                break;
            }
        }
        keys[segment] = key;
    }
    // Records are made before any pointer into the map is kept.
    for (const unsigned key : keys) {
        // Leaves existing records alone, and segments that share a key share one record.
        m_nodes.try_emplace(key);
    }
    for (unsigned segment = 0; segment < kBodySegmentCount; ++segment) {
        const NodeDrawInfo& record = m_nodes[keys[segment]];
        // Null tells PlaceBodySegments that this segment has no orientation yet.
        orientations[segment] = record.hasOrientation ? &record.orientation : nullptr;
    }
    std::vector<SegmentPlacement> placements = PlaceBodySegments(orientations);
    for (SegmentPlacement& placement : placements) {
        placement.key = keys[placement.segment];
    }
    return placements;
}

void BasicGLPane::DrawBody()
{
    for (const SegmentPlacement& placement : BodyPlacements()) {
        NodeDrawInfo& record = m_nodes[placement.key];
        // The slot is still worked out, although boxes are drawn, because both correction lookups
        // take it as input.
        record.model = ModelSlotFor(record);
        // The table is refilled for each segment, as sizes differ; DrawBox reads whatever was put
        // there last.
        GetView(placement.segment, m_box);
        glPushMatrix();
        ApplySteps(placement.steps);
        glModelCorrection(record);
        // Never a model here: the figure is made of boxes.
        DrawBox(record);
        DrawLabel(record);
        glPopMatrix();
    }
}

void BasicGLPane::DrawNodes()
{
    glPushMatrix();
    if (m_view == TRACKER_VIEW_BODY) {
        DrawBody();
        glPopMatrix();
        return;
    }
    PlacementInput input;
    input.view = m_view;
    input.order = m_nodeOrder;
    input.hidden = m_hiddenNodes;
    input.selected = m_selectedNode;
    // Runs through the map's [] and may therefore add an empty record for a key that came in with
    // SetNodeOrder alone; such a node has no orientation and reports null.
    input.orientation = [this](unsigned key) -> const tavorin::Quaternion* {
        const NodeDrawInfo& record = m_nodes[key];
        return record.hasOrientation ? &record.orientation : nullptr;
    };
    // One fill serves all nodes of this view, since their boxes have the same size.
    GetView(m_view, m_box);
    for (const NodePlacement& placement : PlaceNodes(input)) {
        NodeDrawInfo& record = m_nodes[placement.key];
        record.model = ModelSlotFor(record);
        glPushMatrix();
        // GL multiplies on the right, so the model correction that follows acts on the vertices
        // first and the placement afterwards. The push and pop keep one node's steps from reaching
        // the next.
        ApplySteps(placement.steps);
        glModelCorrection(record);
        if (IsRecordModelActive(record)) {
            glColor3ub(record.colour.Red(), record.colour.Green(), record.colour.Blue());
            m_models[static_cast<std::size_t>(record.model)]->Draw();
        } else {
            DrawBox(record);
        }
        DrawLabel(record);
        glPopMatrix();
    }
    glPopMatrix();
}

void BasicGLPane::DrawLabel(const NodeDrawInfo& record)
{
    if (!m_showNodes) {
        return;
    }
    // Adds to the matrix left by placement and model correction, and nothing here undoes it.
    // Callers draw the label last and pop straight after.
    glTextCorrection(record);
    glColor3ub(record.colour.Red(), record.colour.Green(), record.colour.Blue());
    PrintText(record.label, kLabelScale);
}

void BasicGLPane::DrawBox(const NodeDrawInfo& record)
{
    const float node[3] = {record.colour.Red() / 255.0f, record.colour.Green() / 255.0f,
                           record.colour.Blue() / 255.0f};
    glBegin(GL_QUADS);
    for (int face = 0; face < 6; ++face) {
        const float* colour = face < 4 ? kFaceColours[face] : node;
        glColor3f(colour[0], colour[1], colour[2]);
        for (const int vertex : kFaces[face]) {
            glVertex3fv(m_box[vertex]);
        }
    }
    glEnd();
}

void BasicGLPane::ApplySteps(const TransformSteps& steps)
{
    // Steps are issued in list order, so the last one acts on the vertices first; reordering the
    // list changes the result.
    for (const TransformStep& step : steps) {
        switch (step.kind) {
        case TransformStep::Kind::Translate:
            glTranslatef(static_cast<float>(step.vector[0]), static_cast<float>(step.vector[1]),
                         static_cast<float>(step.vector[2]));
            break;
        case TransformStep::Kind::RotateQuaternion:
            glRotateQuat(step.quaternion);
            break;
        case TransformStep::Kind::RotateDegrees:
            glRotatef(static_cast<float>(step.degrees), static_cast<float>(step.vector[0]),
                      static_cast<float>(step.vector[1]), static_cast<float>(step.vector[2]));
            break;
        }
    }
}

void BasicGLPane::glRotateQuat(const tavorin::Quaternion& q)
{
    // glRotated wants an angle in degrees about an axis, so the quaternion is converted first.
    const AxisRotation rotation = QuaternionRotation(q);
    glRotated(rotation.degrees, rotation.axis[0], rotation.axis[1], rotation.axis[2]);
}

bool BasicGLPane::IsRecordModelActive(const NodeDrawInfo& record) const
{
    // A record without a model (-1) matches no slot.
    return record.model >= 0 && IsModelActive(static_cast<ModelType>(record.model));
}

void BasicGLPane::glModelCorrection(const NodeDrawInfo& record)
{
    // Relies on record.model having been set in the same drawing pass. The steps can differ
    // between a loaded model and the box that stands in for it.
    ApplySteps(ModelCorrectionSteps(record.deviceKind, record.model, IsRecordModelActive(record)));
}

void BasicGLPane::glTextCorrection(const NodeDrawInfo& record)
{
    ApplySteps(
        LabelCorrectionSteps(record.deviceKind, record.model, IsRecordModelActive(record), m_view, m_scaleFactor));
}

void BasicGLPane::PrintText(const wxString& text, float scale)
{
    // The scale and the advance of each character stay in the matrix, so callers push and pop
    // around this. At a scale of 0.002, a glyph 100 units wide takes 0.2 scene units.
    glScalef(scale, scale, scale);
    // Letters are given no normals, so they are drawn unlit, and the earlier state is put back for
    // the models that follow.
    const bool lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    glDisable(GL_LIGHTING);
    glLineWidth(2.0f);
    for (const wxUniChar character : text) {
        myGlutStrokeCharacter(static_cast<unsigned>(character.GetValue()));
    }
    glLineWidth(1.0f);
    if (lighting) {
        glEnable(GL_LIGHTING);
    }
}

void BasicGLPane::DrawAxes()
{
    glPushMatrix();
    const bool lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    glDisable(GL_LIGHTING);
    GLdouble model[16];
    GLdouble projection[16];
    GLint viewport[4];
    // DrawNodes has popped all it pushed, so this is the bare camera matrix.
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The point of the near plane under the window's lower-left corner.
    double origin[3] = {0.0, 0.0, 0.0};
    // The result may be ignored because a failure leaves the origin at its zeros. With a square
    // window and the eye at 2.5, the point is about (-0.414, -0.414, 1.5).
    myGluUnProject(0.0, 0.0, 0.0, model, projection, viewport, &origin[0], &origin[1], &origin[2]);
    glLineWidth(3.0f);
    const double dpiScale = GetDPIScaleFactor();
    // Pushed away from the eye so that the near plane does not cut off the z axis: at a DPI factor
    // of 1 its letter reaches 0.065 forward of an origin set 0.1 back. The wider view at that
    // depth also moves the cross about 0.041 in from the window's edges.
    glTranslated(origin[0], origin[1], origin[2] - 0.1 * dpiScale);
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.05f, 0.0f, 0.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.05f, 0.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.05f);
    glEnd();
    const int height = static_cast<int>(GetClientSize().y * GetContentScaleFactor());
    // The view angle is fixed, so a taller window magnifies the scene; dividing by the height
    // keeps the letters about the same size in pixels. A height of 600 gives about 0.00017.
    const float letterScale = height > 0 ? static_cast<float>(dpiScale / height * 0.1) : 0.0f;
    glColor3ub(m_foregroundColour.Red(), m_foregroundColour.Green(), m_foregroundColour.Blue());
    const struct {
        const char* letter;
        float x, y, z;
    } letters[] = {{"x", 0.055f, -0.005f, 0.0f}, {"y", -0.005f, 0.055f, 0.0f}, {"z", 0.0f, 0.0f, 0.065f}};
    // Each letter sits just past the tip of its 0.05 long axis. The push and pop undo both the
    // move and the scaling done by PrintText.
    for (const auto& letter : letters) {
        glPushMatrix();
        glTranslatef(letter.x, letter.y, letter.z);
        PrintText(letter.letter, letterScale);
        glPopMatrix();
    }
    glLineWidth(1.0f);
    // Lighting is otherwise set only in prepare3DViewport, so leaving it off here would carry over
    // into later paints.
    if (lighting) {
        glEnable(GL_LIGHTING);
    }
    glPopMatrix();
}
