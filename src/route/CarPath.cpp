#include "route/CarPath.h"

#include <algorithm>
#include <string>

#include "engine/Guides.h"
#include "engine/World.h"
#include "route/LevelFlow.h"
#include "route/NodeScript.h"

namespace taxi {

const TypeDescriptor& CarPath::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<CarPath>("CarPath")
            .Field("Nodes", &CarPath::Nodes)
            .Field("NodesProperties", &CarPath::NodesProperties)
            .Field("RotationSpeed", &CarPath::RotationSpeed)
            .Field("NodeThreshold", &CarPath::NodeThreshold)
            .Field("Repeat", &CarPath::Repeat)
            .Field("ReverseDirections", &CarPath::ReverseDirections)
            .Field("SingleSpeedForAllNodes", &CarPath::SingleSpeedForAllNodes)
            .Field("SingleSpeed", &CarPath::SingleSpeed, Range(0.01f, 120))
            .Field("NodeParent", &CarPath::NodeParent)
            .Field("StartCar", &CarPath::StartCar)
            .Field("Speed", &CarPath::Speed)
            .Op("RecalculatePath", &CarPath::RecalculatePath)
            .Op("ReevaluatePath", &CarPath::ReevaluatePath)
            .Op("AddNode", &CarPath::AddNode)
            .Op("RemoveNode", &CarPath::RemoveNode)
            .Op("SampleRotation", &CarPath::SampleRotation)
            .Op("MTSP", &CarPath::MTSP)
            .Op("EditorUpdate", &CarPath::EditorUpdate)
            .Op("delay", &CarPath::delay)
            .Build();
    return d;
}

namespace {

// `base` when no child of `parent` (or no root, for a null parent) has that name yet, else
// "base (n)" with the smallest free n: scene files refer to objects by their paths of names,
// so siblings need names of their own.
std::string FreeChildName(World& world, const Object* parent, const std::string& base) {
    auto taken = [&](const std::string& name) {
        if (parent) return parent->FindChild(name) != nullptr;
        for (const auto& root : world.Roots()) {
            if (!root->IsDestroyed() && root->Name() == name) return true;
        }
        return false;
    };
    if (!taken(base)) return base;
    for (int n = 1;; ++n) {
        std::string name = base + " (" + std::to_string(n) + ")";
        if (!taken(name)) return name;
    }
}

}  // namespace

// ------------------------------------------------------------------ building

void CarPath::Start() {
    // Room for a level's route taken as the scene starts, so that laying out the level's
    // nodes in play (ReevaluatePath) fills it rather than growing it.
    Nodes.reserve(kRouteNodesRoom);
    NodesProperties.reserve(kRouteNodesRoom);
    speeds_.reserve(kRouteNodesRoom);
    points.reserve(kRoutePointsRoom);
    Invoke("delay", kLevelRouteDelay);
    if (!IsPlaying()) ienum = Following();
    ChooseTurnSettings(RouteBuild::First);
    // The list is empty here: a component starts once.
    BuildPoints();
    StartFollowing();
}

void CarPath::ChooseTurnSettings(RouteBuild build) {
    // Entries that are empty or carry no NodeScript have no speed and are not counted.
    speeds_.clear();
    for (const Ref<Object>& node : Nodes) {
        if (const NodeScript* script = NodeOf(node)) speeds_.push_back(script->Speed);
    }
    if (std::optional<TurnSettings> settings = TurnSettingsFor(AverageNodeSpeed(speeds_), build)) {
        NodeThreshold = settings->NodeThreshold;
        RotationSpeed = settings->RotationSpeed;
    }
}

void CarPath::BuildPoints() {
    for (const Ref<Object>& ref : Nodes) {
        Object* node = ref.Get();
        const NodeScript* script = NodeOf(node);
        // An entry without a NodeScript (a stray child of the node parent) adds nothing.
        if (!script) continue;
        if (script->CurvePoint) {
            AppendCurveSamples(points, script->CurveStartPoint, node->Position(),
                               script->CurveEndPoint, NumberOfTurnPoints);
        } else {
            points.push_back(node->Position());
        }
    }
    if (ReverseDirections) std::reverse(points.begin(), points.end());
}

void CarPath::StartFollowing() {
    if (Nodes.size() >= 2) {
        StartRoutine(Following());
    } else {
        LogInfo("Too few nodes to follow");
    }
}

void CarPath::RecalculatePath() {
    NodesProperties.clear();
    for (const Ref<Object>& node : Nodes) {
        if (const NodeScript* script = NodeOf(node)) {
            NodesProperties.push_back(script->ThisNodeClass);
        }
    }
    ChooseTurnSettings(RouteBuild::Rebuild);
    StopAllRoutines();
    points.clear();
    BuildPoints();
    StartFollowing();
}

void CarPath::ReevaluatePath() {
    Nodes.clear();
    if (Object* parent = NodeParent.Get()) Nodes.reserve(parent->ChildCount());
    if (Object* parent = NodeParent.Get()) {
        for (size_t i = 0; i < parent->ChildCount(); ++i) Nodes.emplace_back(parent->Child(i));
    }
    RecalculatePath();
}

void CarPath::delay() {
    LevelFlow* game = LevelFlow::In(GetWorld());
    // A scene without game flow (a test track, a route opened on its own) keeps driving the
    // nodes it was built from.
    if (!game) {
        LogInfo("No GameManager in the scene: the route keeps its own nodes");
        return;
    }
    NodeParent = game->LevelNodeParent();
    ReevaluatePath();
}

// ------------------------------------------------------------------ following

// One walk takes the points in order. For each point: choose the ramp from the node being
// headed for (N = Nodes[node_number]); approach until within NodeThreshold, one move, turn
// and ramp step per physics step; count the node the point belongs to and wait at it if it
// is a stop node. After the last point the walk starts over (Repeat), ends (play) or
// rebuilds the route and starts over (editor).
//
// Settled here:
// - A smooth-stop node with no node before it (index 0, or an empty entry before it) ramps
//   from where the car stood when the approach began.
// - Nodes destroyed during the walk leave node_number past the end of Nodes: no ramps are
//   chosen, the car moves at SingleSpeed whatever StartCar holds, and passages still count
//   the remaining nodes (node_number stays where it is); the point list is not rebuilt.
// - Repeat starts over after the last point of the list only. A route whose last point lies
//   on an earlier one (a last node placed on the first) is therefore driven to its end, and
//   the earlier point does not restart the walk.
// - A pass over the list that never waited (every point already within the radius of a car
//   that cannot reach farther) waits one physics step before it starts over, so no single
//   step loops for ever.
// - In the editor the rebuild at the end replaces the routine the world runs, if any; the
//   preview in `ienum`, which no rebuild stops, walks on over the new list.
Routine CarPath::Following() {
    Object& car = GetObject();
    int node_number = 0;
    int point_number = 0;
    bool waitedThisPass = false;
    for (;;) {
        while (static_cast<size_t>(point_number) < points.size()) {
            const Vec3 target = points[static_cast<size_t>(point_number)];

            bool stopping = false;
            bool accelerating = false;
            Ref<NodeScript> heading;
            Ref<Object> previous;
            if (static_cast<size_t>(node_number) < Nodes.size()) {
                if (NodeScript* n = NodeOf(Nodes[static_cast<size_t>(node_number)])) {
                    heading = n;
                    if (node_number > 0) previous = Nodes[static_cast<size_t>(node_number - 1)];
                    const NodeScript* before = NodeOf(previous);
                    if (n->StopPoint && n->SmoothStopping) {
                        stopping = true;
                        OriginalSpeed = n->Speed;
                    } else if (before && before->StopPoint && before->SmoothStopping) {
                        accelerating = true;
                        OriginalSpeed = n->Speed;
                        n->Speed = kPullAwayNodeSpeed;
                    }
                }
            }

            const Vec3 approachStart = car.Position();
            while (Distance(car.Position(), target) > NodeThreshold) {
                const float dt = DeltaTime();
                if (static_cast<size_t>(node_number) >= Nodes.size()) {
                    car.SetPosition(MoveTowards(car.Position(), target, dt * SingleSpeed));
                } else if (StartCar) {
                    car.SetPosition(MoveTowards(car.Position(), target, dt * Speed));
                }
                const Vec3 moved = car.Position();

                // Once on the point itself, face the one after it.
                Vec3 direction = target - moved;
                bool turn = true;
                if (PointsEqual(direction, kVecZero)) {
                    size_t next = static_cast<size_t>(point_number) + 1;
                    turn = next < points.size();
                    if (turn) direction = points[next] - moved;
                }
                if (turn) {
                    car.SetRotation(Blend(car.Rotation(), Facing(direction), dt * RotationSpeed));
                }

                if (stopping || accelerating) {
                    if (NodeScript* n = heading.Get()) {
                        const Object* before = previous.Get();
                        const Vec3 from = before ? before->Position() : approachStart;
                        // How far the car has come from the node before N, as a fraction
                        // of the way to N.
                        float f = InverseLerp(0, Distance(from, n->GetObject().Position()),
                                              Distance(from, moved));
                        if (stopping) {
                            if (n->Speed <= kStoppedNodeSpeed) break;
                            n->Speed = Lerp(OriginalSpeed, 0, f);
                        } else {
                            if (n->Speed >= OriginalSpeed) {
                                n->Speed = SingleSpeedForAllNodes ? SingleSpeed : OriginalSpeed;
                                break;
                            }
                            n->Speed = Lerp(kPullAwayNodeSpeed, OriginalSpeed, f);
                        }
                    }
                }

                waitedThisPass = true;
                co_await NextPhysicsStep{};
            }

            if (stopping) {
                if (NodeScript* n = heading.Get()) n->Speed = OriginalSpeed;
            }
            ++point_number;

            // A straight or stop node is passed at its own point, a curve node at its last
            // sample; the first match in route order wins. Only a curve's stored end point
            // counts: every other node keeps the default (0, 0, 0) there, which a route
            // point at the origin would otherwise match.
            bool passedNode = false;
            float stopTime = 0;
            bool stopHere = false;
            for (const Ref<Object>& ref : Nodes) {
                const Object* node = ref.Get();
                if (!node) continue;
                const NodeScript* script = NodeOf(node);
                if (PointsEqual(node->Position(), target) ||
                    (script && script->CurvePoint && PointsEqual(script->CurveEndPoint, target))) {
                    passedNode = true;
                    stopHere = script && script->StopPoint;
                    if (stopHere) stopTime = script->StopTime;
                    break;
                }
            }
            if (passedNode) {
                if (static_cast<size_t>(node_number) + 1 < Nodes.size()) ++node_number;
                if (stopHere) {
                    waitedThisPass = true;
                    co_await Seconds{stopTime};
                }
            }
        }

        if (!Repeat && IsPlaying()) co_return;
        if (!waitedThisPass) co_await NextPhysicsStep{};
        if (!Repeat) RecalculatePath();
        node_number = 0;
        point_number = 0;
        waitedThisPass = false;
    }
}

// ------------------------------------------------------------------ editor

void CarPath::OnValidate() {
    for (const NodeListClass& record : NodesProperties) {
        if (NodeScript* script = NodeOf(record.Node)) {
            script->Speed = SingleSpeedForAllNodes ? SingleSpeed : record.Speed;
        }
    }
}

void CarPath::OnDrawGuides(Guides& guides) {
    if (Repeat) {
        if (Nodes.size() < 2) return;
        Object* last = Nodes.back().Get();
        Object* first = Nodes.front().Get();
        if (!last || !first) return;
        guides.SetColor(kWhite);
        guides.DrawLine(last->Position(), first->Position());
        return;
    }
    // A route that does not repeat has open ends, and its end nodes cannot be curves. With
    // no nodes there is nothing to draw or open.
    if (Nodes.empty()) return;
    if (NodeScript* first = NodeOf(Nodes.front())) {
        first->BefNode = nullptr;
        first->CurvePoint = false;
    }
    if (NodeScript* last = NodeOf(Nodes.back())) {
        last->AftNode = nullptr;
        last->CurvePoint = false;
    }
}

void CarPath::AddNode() {
    World& world = GetWorld();
    if (!NodeParent) {
        LogInfo("No Node Parent set, creating one automatically");
        NodeParent = world.CreateObject(FreeChildName(world, nullptr, "NodeParent"));
    }
    Object* parent = NodeParent.Get();
    Object* node = world.CreateObject(FreeChildName(world, parent, "Node"));
    NodeScript* script = node->AddComponent<NodeScript>();
    if (!Nodes.empty()) {
        Object* last = Nodes.back().Get();
        script->BefNode = last;
        if (last) node->SetPosition(last->Position());
        if (NodeScript* lastScript = NodeOf(last)) lastScript->AftNode = node;
        if (NodeScript* firstScript = NodeOf(Nodes.front())) firstScript->BefNode = node;
    } else {
        node->SetPosition(GetObject().Position());
    }
    node->SetParent(parent, true);
    script->Car = &GetObject();
    Nodes.emplace_back(node);
}

void CarPath::RemoveNode() {
    if (Nodes.empty()) {
        LogInfo("No nodes to remove");
        return;
    }
    size_t countBefore = Nodes.size();
    if (Object* last = Nodes.back().Get()) GetWorld().Destroy(last);
    // The tear-down took the node out if it belongs to this car; an empty entry, or a node
    // whose Car is another, leaves it to us.
    if (Nodes.size() == countBefore) Nodes.pop_back();
    if (Nodes.empty()) return;
    NodeScript* first = NodeOf(Nodes.front());
    NodeScript* last = NodeOf(Nodes.back());
    if ((first && first->CurvePoint) || (last && last->CurvePoint)) {
        if (first) first->CurvePoint = false;
        if (last) last->CurvePoint = false;
    }
}

void CarPath::SampleRotation() {
    SampledRotation = GetObject().Rotation();
}

void CarPath::MTSP() {
    if (Nodes.empty()) return;
    Object* first = Nodes.front().Get();
    if (!first) return;
    GetObject().SetPosition(first->Position());
    GetObject().SetRotation(SampledRotation);
}

void CarPath::EditorUpdate() {
    if (ienum.Empty()) ienum = Following();
    if (IsPlaying()) return;
    if (!ienum.Step()) return;
    for (int i = 0; i < kPreviewSteps; ++i) ienum.Step();
}

}  // namespace taxi
