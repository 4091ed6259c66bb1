#pragma once

#include <QCoroTask>

namespace tavrimex {

// Sends this installation's UDP "exit" announcement so that peers stop expecting it.
// Implemented by the multicast service; attached to NetworkServices once it exists.
class ExitAnnouncer {
public:
    virtual ~ExitAnnouncer() = default;
    // Completes when the announcement has been sent; may throw.
    virtual QCoro::Task<> sendExitAnnouncement() = 0;
};

} // namespace tavrimex
