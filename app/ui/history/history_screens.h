#pragma once

// moc cannot parse the JSON library that the record headers pull in; it needs only the
// class declarations below, so it skips them.
#ifndef Q_MOC_RUN
#include "ui/history/history_chips.h"
#include "ui/history/history_view_model.h"
#endif

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavrimex {

// The history page's view model, and its list's model for the Result values, under their own
// names.
struct HistoryViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::HistoryViewModel)
    QML_NAMED_ELEMENT(HistoryViewModel)
    QML_UNCREATABLE("Made by HistoryScreens")
};
struct HistoryEntryListModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::HistoryEntryListModel)
    QML_NAMED_ELEMENT(HistoryEntryListModel)
    QML_UNCREATABLE("Made by the history view model")
};

struct AppServices;
class HistoryRepeatCommandPorts;
class HistoryViewModel;
class UiContext;

// The chip the user chose, kept beside the window's UI context (as its child) so that it
// outlives every history page, its rebuilds and both layouts, and is never persisted.
class HistoryFilterMemory : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    RememberedHistoryFilter filter;

    // The context's one memory, made on first use.
    static HistoryFilterMemory& of(UiContext& context);
};

// What the details sheet shows: the map of HistoryViewModel::details().
class HistoryDetailsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the history page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool performed READ performed CONSTANT)
    Q_PROPERTY(QVariantList lines READ lines CONSTANT)
public:
    explicit HistoryDetailsModel(QVariantMap details, QObject* parent = nullptr);
    QString title() const { return m_details.value(QStringLiteral("title")).toString(); }
    bool performed() const;
    QVariantList lines() const { return m_details.value(QStringLiteral("lines")).toList(); }
    // The answer of the sheet's repeat button.
    Q_INVOKABLE QString repeatAnswer() const { return HistoryViewModel::kRepeatAnswer; }

private:
    QVariantMap m_details;
};

// The history page's C++ side, made by HistoryPage.qml: builds the page's view model over
// the app's services when the page is complete, wires its dialogs, toasts, details sheet and
// repeat to the window's services, and runs the shell's clear button. Without services (a
// component test) it has no view model. The page's `selectionMode` follows this object's,
// for the shell to bind its historySelectionMode to.
class HistoryScreens : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(tavrimex::HistoryViewModel* viewModel READ viewModel NOTIFY viewModelChanged)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionModeChanged)
public:
    explicit HistoryScreens(QObject* parent = nullptr);
    ~HistoryScreens() override;

    HistoryViewModel* viewModel() const { return m_viewModel.get(); }
    bool selectionMode() const { return m_viewModel && m_viewModel->selectionMode(); }

    void classBegin() override {}
    void componentComplete() override;

    // The shell's clear button: clears what the page shows (all devices, or the chosen one),
    // after asking.
    Q_INVOKABLE void clearHistory();

signals:
    void viewModelChanged();
    void selectionModeChanged();

private:
    void build(UiContext& context, AppServices& services);

    QPointer<UiContext> m_context;
    AppServices* m_services = nullptr;
    std::shared_ptr<HistoryRepeatCommandPorts> m_commands;
    std::unique_ptr<HistoryViewModel> m_viewModel;
    // The page is on screen while this lives: the toasts of flows that outlive it are skipped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavrimex
