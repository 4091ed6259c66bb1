#pragma once

#include "ui/shared/language_list_model.h"

#include <QObject>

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

// What the wizard reads and reaches; without the store or the settings it shows its first
// page and does nothing.
struct WelcomePorts {
    // A copy of the app's handle (copies share the one store).
    std::shared_ptr<PersistenceService> persistence;
    SettingsNotifier* settings = nullptr;
    const LocaleSettings* locales = nullptr;
    // The font family of each language in the selector; none when unset.
    std::function<QString(AppLocale)> fontFamily;
    std::function<QCoro::Task<>()> loadAllLocales;
    // Rebuilds the tray after a language change in the wizard; may be empty.
    std::function<void()> initTray;
};

// The welcome wizard's view model: the page and its guards (one page animation at a time,
// which wheel signals the page strip claims, when the viewport fraction needs a new page
// controller), the language selector over the stored language, and Finish, which stores
// "welcome_completed" and then asks the view to close. The view runs the page animations
// it is asked for (animateRequested) and reports their end (animationFinished).
class WelcomeViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY stateChanged)
    Q_PROPERTY(bool animating READ animating NOTIFY stateChanged)
    Q_PROPERTY(bool finishing READ finishing NOTIFY stateChanged)
    Q_PROPERTY(bool lastPage READ lastPage NOTIFY stateChanged)
    Q_PROPERTY(tavrimex::LanguageListModel* languages READ languages CONSTANT)
    Q_PROPERTY(QString storedTag READ storedTag NOTIFY localeChanged)
    Q_PROPERTY(QString shownTag READ shownTag NOTIFY localeChanged)
public:
    explicit WelcomeViewModel(WelcomePorts ports, QObject* parent = nullptr);
    ~WelcomeViewModel() override;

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

signals:
    void stateChanged();
    void localeChanged();
    // Animate the page strip to `page` (and the content back to its top with reset).
    void animateRequested(int page, bool resetContent);
    // "welcome_completed" is stored: the view goes.
    void closeRequested();

private:
    QCoro::Task<> animate(int page, bool resetContent);
    void startTracked(QCoro::Task<> task);

    WelcomePorts m_ports;
    LanguageListModel* m_languages = nullptr;
    std::vector<std::shared_ptr<PendingReply>> m_animations;
    std::unique_ptr<WelcomeFlow> m_flows;
};

} // namespace tavrimex
