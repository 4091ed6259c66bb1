#pragma once

#include "core/identity/security_identity.h"
#include "core/persistence/persistence_service.h"
#include "core/state_holder.h"

namespace tavrimex {

// Holds this installation's identity for the life of the container. The start-up made or
// repaired it before the container exists, so the state never changes while the app runs.
class SecurityContextNotifier : public ValueHolder<StoredSecurityContext> {
public:
    // Throws IdentityError when the store holds no complete identity.
    explicit SecurityContextNotifier(const PersistenceService& persistence, QObject* parent = nullptr)
        : ValueHolder<StoredSecurityContext>(loadSecurityContext(persistence), parent) {}
};

} // namespace tavrimex
