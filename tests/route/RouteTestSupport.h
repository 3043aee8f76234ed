#pragma once

// Small route scenes for the tests: a car with a CarPath at the scene root, a node parent
// after it, and nodes under the node parent, linked and listed in route order.

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Descriptor.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "gameflow/GameflowTypes.h"
#include "route/CarPath.h"
#include "route/NodeScript.h"
#include "route/RouteTypes.h"

namespace taxi::testing {

// Keeps every event a world reports.
class RecordingSink : public EventSink {
public:
    void Emit(std::string_view event, Json fields) override {
        events.emplace_back(std::string(event), std::move(fields));
    }
    // The "text" of every event of this kind, in order.
    std::vector<std::string> Texts(std::string_view event) const {
        std::vector<std::string> out;
        for (const auto& [name, fields] : events) {
            if (name == event) out.push_back(fields.value("text", std::string()));
        }
        return out;
    }
    std::vector<std::pair<std::string, Json>> events;
};

inline const TypeRegistry& RouteTypes() {
    static const TypeRegistry types = [] {
        TypeRegistry r;
        RegisterRouteTypes(r);
        RegisterGameflowTypes(r);
        return r;
    }();
    return types;
}

struct NodeSetup {
    Vec3 position;
    bool curve = false;
    bool stop = false;
    bool smooth = false;
    float speed = 15;
    float stopTime = 1;
};

class RouteScene {
public:
    explicit RouteScene(bool playing = true) : world(RouteTypes()) {
        world.Services().trace = &sink;
        world.SetPlaying(playing);
        car = world.CreateObject("Car");
        path = car->AddComponent<CarPath>();
        parent = world.CreateObject("Route");
        path->NodeParent = parent;
    }

    // Appends nodes after the existing ones, linked both ways and owned by the car.
    void AddNodes(std::initializer_list<NodeSetup> setups) {
        for (const NodeSetup& setup : setups) {
            Object* node = world.CreateObject("Node" + std::to_string(nodes.size()), parent);
            node->SetPosition(setup.position);
            NodeScript* script = node->AddComponent<NodeScript>();
            script->CurvePoint = setup.curve;
            script->StopPoint = setup.stop;
            script->SmoothStopping = setup.smooth;
            script->Speed = setup.speed;
            script->StopTime = setup.stopTime;
            script->Car = car;
            if (!nodes.empty()) {
                script->BefNode = nodes.back();
                Node(nodes.size() - 1)->AftNode = node;
            }
            nodes.push_back(node);
            path->Nodes.emplace_back(node);
        }
    }

    NodeScript* Node(size_t index) const { return nodes[index]->GetComponent<NodeScript>(); }

    // Runs frames of `dt` seconds; with the default fixed step of 0.02 s each frame of
    // 0.02 s holds exactly one physics step.
    void Frames(int count, double dt = 0.02) {
        for (int i = 0; i < count; ++i) world.Frame(dt, {});
    }

    Vec3 CarPosition() const { return car->Position(); }

    RecordingSink sink;
    World world;
    Object* car = nullptr;
    CarPath* path = nullptr;
    Object* parent = nullptr;
    std::vector<Object*> nodes;
};

}  // namespace taxi::testing
