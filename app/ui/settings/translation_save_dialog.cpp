#include "translation_save_dialog.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QTreeView>
#include <QWindow>

namespace tavrimex {

namespace {
// Room for the folder's list and the name field, whatever the app window's size.
constexpr QSize kDialogSize(720, 480);

// Qt's file model writes sizes and dates in the system's locale; the dialog writes them in
// the app's (QLocale's default, which follows the app's language).
class AppLocaleFileColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid()) {
            return QIdentityProxyModel::data(index, role);
        }
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case kSizeColumn:
            return files->isDir(source) ? QVariant(QString())
                                        : QVariant(QLocale().formattedDataSize(files->size(source)));
        case kModifiedColumn:
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

private:
    static constexpr int kSizeColumn = 1;
    static constexpr int kModifiedColumn = 3;
};
} // namespace

std::unique_ptr<QFileDialog> makeTranslationSaveDialog(const QString& folder, const QString& suggestedFile) {
    auto dialog = std::make_unique<QFileDialog>(nullptr, qtTrId("languagePicker.editTranslation"), folder);
    dialog->setObjectName(QStringLiteral("translationSaveDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->selectFile(suggestedFile);
    dialog->resize(kDialogSize);
    if (!dialog->testOption(QFileDialog::DontUseNativeDialog) && dialog->findChild<QAbstractItemView*>()) {
        // Qt's own dialog (a native one has no widgets): the app's dates and sizes, and
        // columns as wide as what they hold.
        dialog->setProxyModel(new AppLocaleFileColumns(dialog.get()));
        if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
            for (int column = 1; column < 4; ++column) {
                details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
            }
        }
    }
    return dialog;
}

QCoro::Task<std::optional<QString>> askForTranslationFile(QString folder, QString suggestedFile,
                                                          QWindow* over) {
    // Deleted by the event loop once answered: never by this frame, which a quitting app
    // may destroy after the application object.
    QPointer<QFileDialog> dialog(makeTranslationSaveDialog(folder, suggestedFile).release());
    QPointer<QWindow> parent(over);
    dialog->winId();
    if (parent && dialog->windowHandle()) {
        dialog->windowHandle()->setTransientParent(parent);
    }
    // A quitting app answers for the user: no file.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, dialog.data(),
                     &QDialog::reject);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog) {
        co_return std::nullopt;
    }
    dialog->deleteLater();
    if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty() ||
        dialog->selectedFiles().constFirst().isEmpty()) {
        co_return std::nullopt;
    }
    co_return dialog->selectedFiles().constFirst();
}

} // namespace tavrimex
