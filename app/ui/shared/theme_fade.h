#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

namespace tavrimex {

class Theme;

// The theme change as one cross-fade: just before the colours change, a picture of the whole
// window as it is (popups included) is laid over it and fades out over 200 ms, linear, so
// every control goes from its old look to its new one together. The first frame of the new
// colours is drawn under the whole picture: no control shows a colour of the other theme
// before its neighbours. A change while a fade runs lets that fade go on over the newer
// colours. It takes no input. Lay it over everything (the window's overlay, topmost).
class ThemeFade : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // How far the fade has come: 0 as it starts (the old picture whole), 1 at its end.
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY progressChanged)
public:
    explicit ThemeFade(QQuickItem* parent = nullptr);
    ~ThemeFade() override;

    qreal progress() const { return m_progress; }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

    // The fade's length in milliseconds.
    static constexpr int kDurationMs = 200;

signals:
    void progressChanged();

protected:
    void componentComplete() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void onThemeAboutToChange();

    QPointer<Theme> m_theme;
    QImage m_picture;
    bool m_newPicture = false;
    qreal m_progress = 1;
    QVariantAnimation m_animation;
};

} // namespace tavrimex
