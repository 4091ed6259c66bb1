#pragma once

#include "ui/shared/navigator.h"
#include "ui/shared/toast_service.h"

#include <QString>

#include <vector>

namespace tavrimex::test {

// Records every toast asked for; with a navigator it drops them while that is not mounted,
// as the real service does.
class FakeToastService final : public ToastService {
public:
    struct Shown {
        ToastKind kind = ToastKind::info;
        QString text;
        bool operator==(const Shown&) const = default;
    };

    explicit FakeToastService(const Navigator* navigator = nullptr) : m_navigator(navigator) {}

    void showToast(ToastKind kind, const QString& text) override {
        if (m_navigator && !m_navigator->isMounted()) {
            ++dropped;
            return;
        }
        shown.push_back(Shown{kind, text});
    }

    std::vector<Shown> shown;
    int dropped = 0;

private:
    const Navigator* m_navigator;
};

} // namespace tavrimex::test
