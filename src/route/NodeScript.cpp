#include "route/NodeScript.h"

#include <algorithm>
#include <string>

#include "engine/Guides.h"
#include "engine/World.h"
#include "route/CarPath.h"
#include "route/RouteMath.h"

namespace taxi {

const TypeDescriptor& NodeScript::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<NodeScript>("NodeScript")
            .Field("CurvePoint", &NodeScript::CurvePoint)
            .Field("StopPoint", &NodeScript::StopPoint,
                   FieldOptions{.help = "Stop Points don't work in Edit mode"})
            .Field("SmoothStopping", &NodeScript::SmoothStopping)
            .Field("StopTime", &NodeScript::StopTime)
            .Field("EntryDistance", &NodeScript::EntryDistance, Range(0, 100))
            .Field("ExitDistance", &NodeScript::ExitDistance, Range(0, 100))
            .Field("Speed", &NodeScript::Speed, Hidden())
            .Field("BefNode", &NodeScript::BefNode)
            .Field("AftNode", &NodeScript::AftNode)
            .Field("CurveStartPoint", &NodeScript::CurveStartPoint, Hidden())
            .Field("CurveEndPoint", &NodeScript::CurveEndPoint, Hidden())
            .Field("Car", &NodeScript::Car, Hidden())
            .Field("ThisNodeClass", &NodeScript::ThisNodeClass, Hidden())
            .Op("AddNode", &NodeScript::AddNode)
            .Op("RemoveNode", &NodeScript::RemoveNode)
            .Build();
    return d;
}

namespace {

// Removes the first element equal to `value`; nothing when there is none.
template <class T>
void EraseFirst(std::vector<T>& list, const T& value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) list.erase(it);
}

}  // namespace

CarPath* NodeScript::Route() const {
    Object* car = Car.Get();
    return car ? car->GetComponent<CarPath>() : nullptr;
}

CarPath* NodeScript::RouteOrLogError(const char* action) {
    if (CarPath* route = Route()) return route;
    std::string path = GetObject().Path();
    if (!Car) {
        LogError("Node " + path + " cannot " + action + ": its Car is empty");
    } else {
        LogError("Node " + path + " cannot " + action + ": its Car " + Car->Path() +
                 " carries no CarPath");
    }
    return nullptr;
}

void NodeScript::Start() {
    Object& self = GetObject();
    // The record is refreshed even without a route: the next rebuild of whichever route
    // lists this node reads it.
    ThisNodeClass = {&self, Speed};
    CarPath* route = RouteOrLogError("start");
    if (!route) return;
    if (std::find(route->Nodes.begin(), route->Nodes.end(), Ref<Object>(&self)) !=
        route->Nodes.end()) {
        return;
    }
    // A node dropped in by hand: make the neighbours it names point at it, and take the
    // route's order from the node parent's children again.
    if (NodeScript* after = NodeOf(AftNode); after && after->BefNode != &self) {
        after->BefNode = &self;
    }
    if (NodeScript* before = NodeOf(BefNode); before && before->AftNode != &self) {
        before->AftNode = &self;
    }
    route->Nodes.clear();
    if (Object* parent = route->NodeParent.Get()) {
        for (size_t i = 0; i < parent->ChildCount(); ++i) {
            route->Nodes.emplace_back(parent->Child(i));
        }
    }
}

void NodeScript::OnValidate() {
    ThisNodeClass = {&GetObject(), Speed};
    // A node is never both: the curve wins.
    if (CurvePoint) StopPoint = false;
}

void NodeScript::JoinNeighbours() {
    if (NodeScript* before = NodeOf(BefNode)) before->AftNode = AftNode;
    if (NodeScript* after = NodeOf(AftNode)) after->BefNode = BefNode;
}

void NodeScript::OnDestroyed() {
    if (CarPath* route = Route()) {
        EraseFirst(route->Nodes, Ref<Object>(&GetObject()));
        EraseFirst(route->NodesProperties, ThisNodeClass);
    }
    JoinNeighbours();
}

void NodeScript::AddNode() {
    if (CarPath* route = RouteOrLogError("add a node")) route->AddNode();
}

void NodeScript::RemoveNode() {
    CarPath* route = RouteOrLogError("be removed");
    if (!route) return;
    EraseFirst(route->Nodes, Ref<Object>(&GetObject()));
    EraseFirst(route->NodesProperties, ThisNodeClass);
    JoinNeighbours();
    // The tear-down finds nothing more to remove and joins the neighbours again, to the
    // same effect.
    GetWorld().Destroy(&GetObject());
}

void NodeScript::OnDrawGuides(Guides& guides) {
    Object& self = GetObject();
    const Vec3 here = self.Position();
    guides.SetColor(kWhite);
    if (Object* before = BefNode.Get()) guides.DrawLine(here, before->Position());

    if (CurvePoint && StopPoint) return;
    if (StopPoint) {
        guides.SetColor(kYellow);
        guides.DrawCube(here, kNodeCubeSize);
        return;
    }
    if (CurvePoint) {
        DrawCurveGuide(guides, here);
        return;
    }
    guides.SetColor(kRed);
    guides.DrawCube(here, kNodeCubeSize);
    // A repeating route is closed into a ring by its straight nodes' links.
    CarPath* route = Route();
    if (route && route->Repeat && !route->Nodes.empty()) {
        if (!BefNode) BefNode = route->Nodes.back();
        if (!AftNode) AftNode = route->Nodes.front();
    }
}

void NodeScript::DrawCurveGuide(Guides& guides, const Vec3& here) {
    // The markers show the curve as last derived: the points below update it for the next
    // drawing.
    for (int j = 0; j < kCurveMarkers; ++j) {
        float t = static_cast<float>(j) / static_cast<float>(kCurveMarkers - 1);
        guides.DrawCube(QuadraticCurvePoint(CurveStartPoint, here, CurveEndPoint, t),
                        kCurveMarkerSize);
    }
    guides.SetColor(kBlue);
    guides.DrawCube(here, kNodeCubeSize);

    // Without a previous node the start point cannot be derived; the stored one stays, and
    // the end point is still derived below.
    if (Object* before = BefNode.Get()) {
        CurveStartPoint = MoveTowards(here, before->Position(), EntryDistance);
        guides.DrawCube(CurveStartPoint, kCurveEndSize);
        guides.DrawLine(here, CurveStartPoint);
    } else {
        LogError("There must be another node before the curve node " + GetObject().Path());
    }

    Object* after = AftNode.Get();
    if (!after) {
        LogError("There must be another node after the curve node");
        return;
    }
    CurveEndPoint = MoveTowards(here, after->Position(), ExitDistance);
    guides.DrawCube(CurveEndPoint, kCurveEndSize);
    guides.DrawLine(here, CurveEndPoint);
}

}  // namespace taxi
