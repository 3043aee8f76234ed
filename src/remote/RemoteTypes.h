#pragma once

namespace taxi {
class TypeRegistry;
// The remote settings list, the rating switch and the rate-for-coins popup.
void RegisterRemoteTypes(TypeRegistry& registry);
}  // namespace taxi
