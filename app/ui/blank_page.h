#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>

class QBackingStore;

namespace tavrimex {

// Fills the engine's view with the window colour of the current palette, so the shown
// window holds an empty page rather than whatever the display had there. The screens of
// the user interface replace it.
class BlankPage final : public QObject {
    Q_OBJECT
public:
    explicit BlankPage(QWindow* view, QObject* parent = nullptr);
    ~BlankPage() override;

    void setDark(bool dark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paint();

    QPointer<QWindow> m_view;
    std::unique_ptr<QBackingStore> m_store;
    bool m_dark = false;
};

// Whether the desktop's current palette is a dark one: the brightness that "system" means.
bool platformPrefersDark();

} // namespace tavrimex
