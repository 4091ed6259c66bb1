#pragma once

#include "ui/shared/navigator.h"

namespace tavrimex::test {

// A navigator without a window: mounted when told, with a count of open routes that
// closeTop takes down one at a time.
class FakeNavigator final : public Navigator {
public:
    bool isMounted() const override { return mounted; }
    bool closeTop() override {
        if (routes == 0) {
            return false;
        }
        --routes;
        ++closed;
        return true;
    }
    int depth() const override { return routes; }

    bool mounted = true;
    int routes = 0;
    int closed = 0;
};

} // namespace tavrimex::test
