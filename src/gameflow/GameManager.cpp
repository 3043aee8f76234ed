#include "gameflow/GameManager.h"

namespace taxi {

const TypeDescriptor& GameManager::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<GameManager>("GameManager")
                                        .Field("NodeParent", &GameManager::NodeParent)
                                        .Build();
    return d;
}

void GameManager::OnLoaded() {
    Instance = this;
}

void GameManager::OnDestroyed() {
    // A second game scene loaded next to this one may have taken over already.
    if (Instance == this) Instance = nullptr;
}

}  // namespace taxi
