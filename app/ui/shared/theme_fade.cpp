/*
 * Covers the window with a still of its old look and thins it out over the live scene.
 * onThemeAboutToChange takes the grab and starts the animation, whose steps drive opacity and
 * progress. updatePaintNode draws m_picture, and m_newPicture tells it when the texture must be
 * made again.
 */
#include "ui/shared/theme_fade.h"

#include "ui/shared/theme.h"
#include "ui/shared/ui_context.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <memory>

namespace tavrimex {

ThemeFade::ThemeFade(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setEnabled(false);
    setVisible(false);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(kDurationMs);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        setOpacity(1 - m_progress);
        emit progressChanged();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        setVisible(false);
        m_picture = QImage();
        m_progress = 1;
        // The animation has stopped by now, so this emit is what tells bindings that running went
        // false.
        emit progressChanged();
        update();
    });
}

ThemeFade::~ThemeFade() = default;

void ThemeFade::componentComplete() {
    QQuickItem::componentComplete();
    UiContext* context = UiContext::attachedTo(qmlEngine(this));
    m_theme = context ? context->theme() : nullptr;
    if (m_theme) {
        // Direct, so the grab is done inside the emit, before the emitter carries on to the new
        // colours.
        connect(m_theme, &Theme::aboutToChange, this, &ThemeFade::onThemeAboutToChange, Qt::DirectConnection);
    }
}

void ThemeFade::onThemeAboutToChange() {
    QQuickWindow* shown = window();
    // Before the first frame there is nothing to fade from; a running fade goes on.
    if (!shown || !shown->isExposed() || isRunning()) {
        return;
    }
    // Hidden first, so the grab cannot contain this item and a null grab leaves nothing laid over
    // the window.
    setVisible(false);
    QImage picture = shown->grabWindow();
    if (picture.isNull()) {
        return;
    }
    m_picture = std::move(picture);
    m_newPicture = true;
    m_progress = 0;
    setOpacity(1);
    setVisible(true);
    update();
    emit progressChanged();
    m_animation.start();
}

QSGNode* ThemeFade::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    if (m_picture.isNull()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        // A fresh node has no texture, so the picture is uploaded again even if an earlier node
        // already had it.
        m_newPicture = true;
    }
    if (m_newPicture) {
        node->setTexture(window()->createTextureFromImage(m_picture));
        m_newPicture = false;
    }
    node->setRect(QRectF(0, 0, width(), height()));
    return node;
}

} // namespace tavrimex
