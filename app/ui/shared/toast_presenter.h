#pragma once

#include "ui/shared/toast_service.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace tavrimex {

class Navigator;

// The window's one toast: what the toast bar shows, and for how long. A new toast replaces
// the shown one at once (the bar shows it without a closing animation); a toast asked for
// while no window is mounted is dropped, not kept for later.
class ToastPresenter : public QObject, public ToastService {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through UiContext.toasts")
    Q_PROPERTY(bool shown READ isShown NOTIFY toastChanged)
    Q_PROPERTY(QString text READ text NOTIFY toastChanged)
    Q_PROPERTY(bool error READ isError NOTIFY toastChanged)
    Q_PROPERTY(int serial READ serial NOTIFY toastChanged)
    Q_PROPERTY(int durationMs READ durationMs NOTIFY toastChanged)
    // How tall the window's toast bar is while it shows, 0 while it does not: the dialog and
    // sheet frames keep a band at least that tall free beside them, so a toast of many lines
    // fits there whole instead of under the frame or past the window's edge. The bar sets it.
    Q_PROPERTY(qreal barHeight READ barHeight WRITE setBarHeight NOTIFY barHeightChanged)
public:
    explicit ToastPresenter(const Navigator& navigator, QObject* parent = nullptr);

    void showToast(ToastKind kind, const QString& text) override;

    bool isShown() const { return m_shown; }
    QString text() const { return m_text; }
    bool isError() const { return m_kind == ToastKind::error; }
    ToastKind kind() const { return m_kind; }
    // Counts every toast shown, so the bar can tell a replacement from the same toast.
    int serial() const { return m_serial; }
    int durationMs() const;
    qreal barHeight() const { return m_barHeight; }
    void setBarHeight(qreal height);

    // The close button or a swipe.
    Q_INVOKABLE void close();

signals:
    void toastChanged();
    // The shown toast ended: its time ran out or it was closed (not when it was replaced).
    void toastEnded();
    void barHeightChanged();

private:
    const Navigator& m_navigator;
    QTimer m_timer;
    bool m_shown = false;
    QString m_text;
    ToastKind m_kind = ToastKind::info;
    int m_serial = 0;
    qreal m_barHeight = 0;
};

} // namespace tavrimex
