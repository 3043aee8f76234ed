#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "route/NodeListClass.h"
#include "route/RouteMath.h"

namespace taxi {

class NodeScript;

// The route component on the player's car. It owns the route's nodes and their speed list,
// builds the route point list from them (one point per straight or stop node, a sampled curve
// per curve node) and runs the following routine that drives the car through the points, one
// approach step per physics step, while StartCar is set and at Speed.
//
// In play the route is built once at start and rebuilt 0.5 s later from the game flow's node
// parent. In the editor the same start-up runs, the guides close or open the route's ends,
// and EditorUpdate() previews the walk.
class CarPath final : public Component {
    TAXI_COMPONENT(CarPath)
public:
    // Approach steps one EditorUpdate() runs after its first.
    static constexpr int kPreviewSteps = 2500;
    static constexpr double kLevelRouteDelay = 0.5;  // seconds after start
    // The room a route keeps from the start (12 KB): the bundled levels' longest route has 8
    // nodes and about 300 points.
    static constexpr size_t kRouteNodesRoom = 64;
    static constexpr size_t kRoutePointsRoom = 1024;
    // A node speed at or below this counts as stopped by the stop-in ramp.
    static constexpr float kStoppedNodeSpeed = 0.05f;
    // Where the pull-away ramp starts the node after a smooth stop.
    static constexpr float kPullAwayNodeSpeed = 2;

    std::vector<Ref<Object>> Nodes;
    std::vector<NodeListClass> NodesProperties;
    float RotationSpeed = 50;
    int NumberOfTurnPoints = 100;
    float NodeThreshold = 0.25f;  // scene units
    bool Repeat = true;
    bool ReverseDirections = false;
    bool SingleSpeedForAllNodes = false;
    float SingleSpeed = 0;  // units per second
    Ref<Object> NodeParent;
    std::vector<Vec3> points;
    Routine ienum;
    bool StartCar = false;
    float Speed = 0;  // units per second
    Quat SampledRotation{0, 0, 0, 0};
    float OriginalSpeed = 0;

    // Rebuilds the speed list and the point list from Nodes and restarts the following.
    void RecalculatePath();
    // Re-reads Nodes from NodeParent's children, then RecalculatePath().
    void ReevaluatePath();

    // Authoring commands. AddNode() names new objects "NodeParent" and "Node", or "Node (n)"
    // when a sibling already has the name, since scene files refer to objects by path.
    void AddNode();
    void RemoveNode();
    void SampleRotation();
    // Puts the car on the first node with the sampled rotation; nothing on an empty route.
    void MTSP();

    // A fresh following routine, counters at 0; not yet begun.
    Routine Following();

    // The timed callback after start: switches to the game flow's node parent.
    void delay();

protected:
    // The editor preview: outside play, advances `ienum` one step and, unless that finished
    // it, kPreviewSteps more, ignoring every wait. In play it only creates `ienum`. The
    // editor's tooling calls it through the operation "EditorUpdate", as often as it redraws;
    // nothing calls it by itself.
    virtual void EditorUpdate();

    void Start() override;
    void OnValidate() override;
    void OnDrawGuides(Guides& guides) override;

private:
    void ChooseTurnSettings(RouteBuild build);
    // Appends the points of every node in Nodes, then reverses them if asked.
    void BuildPoints();
    void StartFollowing();

    // The nodes' speeds, kept between builds of the route.
    std::vector<float> speeds_;
};

}  // namespace taxi
