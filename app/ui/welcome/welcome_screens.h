#pragma once

#include "ui/shared/language_list_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrimex {

class LocaleSettings;
class PersistenceService;
class PendingReply;
class SettingsNotifier;
class WelcomeFlow;

// The welcome wizard's view model: the page and its guards (one page animation at a time,
// which wheel signals the page strip claims, when the viewport fraction needs a new page
// controller), the language selector over the stored language, and Finish, which stores
// "welcome_completed" and then asks the view to close. The view runs the page animations
// it is asked for (animateRequested) and reports their end (animationFinished). Made by its
// view: with `build` set it builds from the window's services when the view is complete;
// tests hand in their own through setUp().
class WelcomeScreens : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool build READ build WRITE setBuild NOTIFY buildChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY stateChanged)
    Q_PROPERTY(bool animating READ animating NOTIFY stateChanged)
    Q_PROPERTY(bool finishing READ finishing NOTIFY stateChanged)
    Q_PROPERTY(bool lastPage READ lastPage NOTIFY stateChanged)
    Q_PROPERTY(tavrimex::LanguageListModel* languages READ languages NOTIFY readyChanged)
    Q_PROPERTY(QString storedTag READ storedTag NOTIFY localeChanged)
    Q_PROPERTY(QString shownTag READ shownTag NOTIFY localeChanged)
public:
    struct Deps {
        // A copy of the app's handle (copies share the one store).
        std::shared_ptr<PersistenceService> persistence;
        SettingsNotifier* settings = nullptr;
        const LocaleSettings* locales = nullptr;
        std::function<QCoro::Task<>()> loadAllLocales;
        // Rebuilds the tray after a language change in the wizard; may be empty.
        std::function<void()> initTray;
    };

    explicit WelcomeScreens(QObject* parent = nullptr);
    ~WelcomeScreens() override;

    void setUp(Deps deps);

    bool build() const { return m_build; }
    void setBuild(bool build);
    bool ready() const { return m_flows != nullptr; }
    int pageCount() const;
    int currentPage() const;
    bool animating() const;
    bool finishing() const;
    bool lastPage() const { return currentPage() == pageCount() - 1; }
    LanguageListModel* languages() const { return m_languages; }
    QString storedTag() const;
    QString shownTag() const;

    // The bottom button: Next on the first pages, Finish on the last.
    Q_INVOKABLE void primaryAction();
    Q_INVOKABLE void next();
    // The close button, from any page.
    Q_INVOKABLE void finish();
    // A swipe settled on a page.
    Q_INVOKABLE void pageSettled(int page);
    // A wheel signal; true when the page strip claims it (the content must not scroll).
    // Turns the page when the target exists.
    Q_INVOKABLE bool wheel(double dx, double dy, bool pointerOverPages, bool contentAtTop);
    // The viewport fraction of a layout; true when it needs a new page controller.
    Q_INVOKABLE double viewportFraction(double contentWidth, double windowWidth) const;
    Q_INVOKABLE bool takeViewportFraction(double fraction);
    Q_INVOKABLE void changeLocale(const QString& tag);
    // The page animation the view was asked for has ended (or was cut short).
    Q_INVOKABLE void animationFinished();

    WelcomeFlow* flows() const { return m_flows.get(); }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void buildChanged();
    void readyChanged();
    void stateChanged();
    void localeChanged();
    // Animate the page strip to `page` (and the content back to its top with reset).
    void animateRequested(int page, bool resetContent);
    // "welcome_completed" is stored: the view goes.
    void closeRequested();

private:
    void buildFromServices();
    QCoro::Task<> animate(int page, bool resetContent);
    void startTracked(QCoro::Task<> task);

    bool m_build = true;
    Deps m_deps;
    QPointer<LanguageListModel> m_languages;
    std::vector<std::shared_ptr<PendingReply>> m_animations;
    std::unique_ptr<WelcomeFlow> m_flows;
};

} // namespace tavrimex
