#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "route/NodeListClass.h"

namespace taxi {

class CarPath;

// One node of a route: a straight node (the route passes through it), a stop node (the car
// waits at it) or a curve node (the route follows a quadratic curve from CurveStartPoint,
// pulled toward the node, to CurveEndPoint). Nodes live under the route's node parent, in
// route order, and know the car whose CarPath owns them through `Car`.
//
// Runs in the editor as well as in play: start-up re-links a node dropped in by hand, the
// guide derives the curve points, and destruction joins the neighbours across the node.
//
// A node whose Car is empty or carries no CarPath has no route: start-up, AddNode() and
// RemoveNode() log one error line naming the node and do nothing else; its tear-down only
// joins the neighbours, and its guide does not close a ring.
class NodeScript final : public Component {
    TAXI_COMPONENT(NodeScript)
public:
    static constexpr float kNodeCubeSize = 0.5f;
    static constexpr float kCurveMarkerSize = 0.1f;
    static constexpr float kCurveEndSize = 0.15f;
    static constexpr int kCurveMarkers = 50;

    bool CurvePoint = false;
    bool StopPoint = false;
    bool SmoothStopping = false;
    float StopTime = 1;       // seconds
    float EntryDistance = 2;  // scene units toward BefNode
    float ExitDistance = 2;   // scene units toward AftNode
    float Speed = 15;         // units per second
    Ref<Object> BefNode;
    Ref<Object> AftNode;
    Vec3 CurveStartPoint;
    Vec3 CurveEndPoint;
    Ref<Object> Car;
    NodeListClass ThisNodeClass;

    bool IsStraight() const { return !CurvePoint && !StopPoint; }

    // Appends a new node at the end of the route (not after this node).
    void AddNode();
    // Takes this node out of the route, joins its neighbours and destroys its object now.
    void RemoveNode();

    // The CarPath on `Car`, or null when Car is empty or carries none.
    CarPath* Route() const;

protected:
    void Start() override;
    void OnValidate() override;
    void OnDestroyed() override;
    void OnDrawGuides(Guides& guides) override;

private:
    // Route(), or null after logging one error line that names this node.
    CarPath* RouteOrLogError(const char* action);
    void JoinNeighbours();
    void DrawCurveGuide(Guides& guides, const Vec3& here);
};

// The NodeScript of a node object, or null for an empty reference or an object without one.
inline NodeScript* NodeOf(const Object* node) {
    return node ? node->GetComponent<NodeScript>() : nullptr;
}
inline NodeScript* NodeOf(const Ref<Object>& node) {
    return NodeOf(node.Get());
}

}  // namespace taxi
