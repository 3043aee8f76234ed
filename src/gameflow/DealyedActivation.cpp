#include "gameflow/DealyedActivation.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/Object.h"
#include "engine/World.h"

namespace taxi {

namespace {
constexpr long long kBatchFactor = 200;
}  // namespace

int ActivationBatchSize(float delay, float frameTime) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr float kRatioLimit = static_cast<float>(kMax / kBatchFactor);
    float ratio = 0.0f;
    if (frameTime > 0.0f) {
        ratio = delay / frameTime;
    } else if (delay != 0.0f) {
        ratio = std::copysign(std::numeric_limits<float>::infinity(), delay);
    }
    if (std::isnan(ratio)) return 1;
    // Under the default rounding mode nearbyint takes a half to the even neighbour.
    float nearest = std::nearbyint(ratio);
    if (nearest >= kRatioLimit) return kMax;
    if (nearest <= -kRatioLimit) return -kMax;
    long long batch = static_cast<long long>(nearest) * kBatchFactor;
    return batch == 0 ? 1 : static_cast<int>(batch);
}

const TypeDescriptor& DealyedActivation::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<DealyedActivation>("DealyedActivation")
            .Field("delay", &DealyedActivation::delay,
                   {.help = "Seconds of game time before the children are shown again"})
            .Build();
    return d;
}

void DealyedActivation::Start() {
    // In the editor the children stay as authored, or saving the scene would keep them hidden.
    if (!IsPlaying()) return;
    childs.clear();
    Object& object = GetObject();
    for (size_t i = 0; i < object.ChildCount(); ++i) {
        Object* child = object.Child(i);
        childs.emplace_back(child);
        child->SetActive(false);
    }
    StartRoutine(Enable());
}

Routine DealyedActivation::Enable() {
    World& world = GetWorld();
    float wait = delay;
    if (wait < 0.0f) {
        // A negative batch size would never show a child and keep waiting frame after frame.
        LogError("DealyedActivation on " + GetObject().Path() + ": delay " + std::to_string(delay) +
                 " is negative; using 0");
        wait = 0.0f;
    }
    // The first step runs inside Start, so this is the time of the starting frame.
    int iterations = ActivationBatchSize(wait, DeltaTime());

    while (!childs.empty()) {
        co_await Seconds{wait};
        for (int n = 0; n < iterations; ++n) {
            if (childs.empty()) co_return;
            Random& rng = world.Services().random;
            size_t i = static_cast<size_t>(rng.Below(static_cast<int32_t>(childs.size())));
            // A child destroyed meanwhile still takes its turn, so the draws stay the same.
            if (Object* child = childs[i].Get()) child->SetActive(true);
            childs.erase(childs.begin() + static_cast<std::ptrdiff_t>(i));
            // Every activation moves the shared seed on by one; later draws anywhere in the
            // scene follow from it. Wraps at the end of the int range.
            rng.SetSeed(static_cast<int32_t>(static_cast<uint32_t>(rng.Seed()) + 1u));
        }
    }
}

}  // namespace taxi
