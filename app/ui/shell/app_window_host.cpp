#include "ui/shell/app_window_host.h"

#include "core/logging.h"
#include "i18n/catalogue_translator.h"
#include "ui/shared/hover_refresh.h"
#include "ui/shared/keyboard_focus.h"
#include "ui/shared/route_stack.h"
#include "ui/shared/theme.h"
#include "ui/shared/ui_context.h"
#include "ui/shell/window_focus.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickGraphicsConfiguration>
#include <QQuickStyle>
#include <QQuickWindow>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <utility>

namespace tavrimex {

namespace {

const QUrl kWindowUrl(QStringLiteral("qrc:/Tavrimex/Ui/AppWindow.qml"));
// A renderer that never shows a frame must not hold the start-up back forever.
constexpr std::chrono::milliseconds kFirstFrameTimeout{5000};

bool topLevelVisible(QWindow* window) {
    QWindow* top = window;
    while (top && top->parent()) {
        top = top->parent();
    }
    return top && top->isVisible();
}

// The scene graph packs the small images (the icons) into one texture that it makes as
// large as the window unless told otherwise, each side a power of two of at least 512
// (1024x1024 for an 820x680 window), which a software renderer keeps in the process's own
// memory. The icons take a part of 256x256 (about a hundred icons of 24 pixels fit), and an
// image that does not fit, or is over half its side (the cards' 200-pixel watermark), gets a
// texture of its own. Set before the window's scene graph starts; a value given from outside
// stays.
void limitTextureAtlas() {
    for (const char* name : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT"}) {
        if (!qEnvironmentVariableIsSet(name)) {
            qputenv(name, QByteArrayLiteral("256"));
        }
    }
}

// The scene graph draws opaque items front to back against a depth buffer, so that what they
// hide of the items behind is skipped, and tests every blended pixel against it. Under the
// software renderer (llvmpipe) those tests cost about what they spare where large opaque fills
// lie over the background (the power tab's cards), and more where nearly everything is blended
// (the history's rounded rows, texts and icons). Without it every item is drawn in order, back
// to front, and looks the same. Set before the window is first shown.
void drawWithoutDepthBuffer(QQuickWindow& window) {
    QQuickGraphicsConfiguration config = window.graphicsConfiguration();
    config.setDepthBufferFor2D(false);
    window.setGraphicsConfiguration(config);
}

} // namespace

// Paints a window one colour once it is on screen and then calls `shown`. A window of the X
// server starts with no content of its own (it shows black, or what lay there), and the QML
// window's first frame comes a scene graph start later; a child window mapped over painted
// pixels keeps them until it draws. It paints as its top-level window is shown (the server
// maps before it draws, in the order of the requests) and again at each exposure until it is
// dropped, at that first frame.
class FirstExposeBackdrop final : public QObject {
public:
    FirstExposeBackdrop(QWindow* window, QWindow* topLevel, QColor color, std::function<void()> shown)
        : m_window(window), m_color(color), m_shown(std::move(shown)) {
        m_window->installEventFilter(this);
        connect(topLevel, &QWindow::visibleChanged, this, [this](bool visible) {
            if (visible) {
                paint();
            }
        });
    }
    ~FirstExposeBackdrop() override {
        if (m_window) {
            m_window->removeEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Expose) {
            paint();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void paint() {
        const QRect area(QPoint(0, 0), m_window->size());
        if (area.isEmpty() || m_window->surfaceType() != QSurface::RasterSurface) {
            return;
        }
        if (!m_store) {
            m_store = std::make_unique<QBackingStore>(m_window);
        }
        m_store->resize(area.size());
        m_store->beginPaint(area);
        if (QPaintDevice* device = m_store->paintDevice()) {
            QPainter painter(device);
            painter.fillRect(area, m_color);
        }
        m_store->endPaint();
        m_store->flush(area);
        if (m_shown) {
            // Shown from the loop: not inside the window's own event.
            QMetaObject::invokeMethod(this, std::exchange(m_shown, {}), Qt::QueuedConnection);
        }
    }

    QPointer<QWindow> m_window;
    QColor m_color;
    std::function<void()> m_shown;
    std::unique_ptr<QBackingStore> m_store;
};

AppWindowHost::AppWindowHost(UiContext& context, CatalogueTranslator* translator, QObject* parent)
    : QObject(parent), m_context(context), m_translator(translator), m_engine(std::make_unique<QQmlEngine>()),
      m_firstFrameTimeout(kFirstFrameTimeout) {
    m_firstFrameTimer.setSingleShot(true);
    connect(&m_firstFrameTimer, &QTimer::timeout, this, [this] { m_firstFrameDone.setValue(); });
    // The screens are drawn for the Material style; without it each platform's default
    // (Fusion here) would draw the stock controls. Set before the first Controls import.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    limitTextureAtlas();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    UiContext::attach(*m_engine, &m_context);
    if (m_translator) {
        QCoreApplication::installTranslator(m_translator);
        // Every qsTrId binding is evaluated again when the language changes.
        connect(m_translator, &CatalogueTranslator::textsChanged, m_engine.get(), &QQmlEngine::retranslate);
    }
}

AppWindowHost::~AppWindowHost() {
    m_firstFrameTimer.stop();
    m_backdrop.reset();
    m_context.setMounted(false);
    m_focus.reset();
    m_keyboard.reset();
    delete m_window.data();
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
    }
    // Last: whoever still waits for a frame ends now instead of never.
    SharedResult<> done = m_firstFrameDone;
    done.setValue();
}

void AppWindowHost::create(QWindow* view) {
    QQmlComponent component(m_engine.get(), kWindowUrl);
    QObject* object = component.create();
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        delete object;
        QStringList errors;
        for (const QQmlError& error : component.errors()) {
            errors.push_back(error.toString());
        }
        throw std::runtime_error("the app window could not be built: " +
                                 errors.join(QStringLiteral("; ")).toStdString());
    }
    m_window = window;
    drawWithoutDepthBuffer(*window);
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        if (!m_framesShown) {
            m_framesShown = true;
            m_firstFrameTimer.stop();
            // The window covers the backdrop now; dropped from the loop, not in the renderer's frame.
            QMetaObject::invokeMethod(
                this, [this] { m_backdrop.reset(); }, Qt::QueuedConnection);
            // Start-up to this line is what a person waits for (the benchmarks time it).
            qCInfo(lcInit) << "First frame shown";
            emit firstFrameSwapped();
            // Waiters resume from the loop, not inside the renderer's frame.
            QMetaObject::invokeMethod(
                this, [this] { m_firstFrameDone.setValue(); }, Qt::QueuedConnection);
        }
    });
    if (view) {
        follow(view);
    }
    m_focus = std::make_unique<WindowFocusHandOff>(window);
    m_keyboard = std::make_unique<KeyboardFocusAssist>(window);
    m_hover = std::make_unique<HoverRefresh>(window);
    // A page, sheet or dialog opening or closing moves the screen under a still pointer.
    connect(m_context.navigator(), &RouteStack::depthChanged, m_hover.get(),
            [hover = m_hover.get()] { hover->changed(); });
    if (view && !topLevelVisible(view)) {
        QWindow* top = view;
        while (top->parent()) {
            top = top->parent();
        }
        m_backdrop = std::make_unique<FirstExposeBackdrop>(view, top, m_context.theme()->surface(), [this] {
            if (m_window) {
                m_window->show();
                m_focus->handOff();
            }
        });
    } else {
        window->show();
    }
    m_context.setMounted(true);
    m_focus->handOff();
}

void AppWindowHost::follow(QWindow* view) {
    QQuickWindow* window = m_window;
    window->setParent(view);
    window->setPosition(0, 0);
    window->resize(view->size());
    connect(view, &QWindow::widthChanged, window, &QWindow::setWidth);
    connect(view, &QWindow::heightChanged, window, &QWindow::setHeight);
}

QCoro::Task<> AppWindowHost::firstFrame() {
    if (m_framesShown || !m_window || !topLevelVisible(m_window)) {
        co_return;
    }
    if (!m_firstFrameDone.isDone() && !m_firstFrameTimer.isActive()) {
        m_firstFrameTimer.start(m_firstFrameTimeout);
    }
    const SharedResult<> done = m_firstFrameDone;
    co_await done;
}

} // namespace tavrimex
