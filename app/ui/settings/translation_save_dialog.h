#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QFileDialog;
class QWindow;

namespace tavrimex {

// The translation export's save dialog: a window of its own (Qt's file dialog, or the
// desktop's own where its platform theme offers one), not bound by the app window's size,
// offered the suggested file in the given folder, JSON files only. Its texts are Qt's own in
// the app's language (ToolkitTranslations), its title the catalogue's.
std::unique_ptr<QFileDialog> makeTranslationSaveDialog(const QString& folder, const QString& suggestedFile);

// Shows that dialog over the app window and answers the chosen file's path, nothing when
// cancelled.
QCoro::Task<std::optional<QString>> askForTranslationFile(QString folder, QString suggestedFile,
                                                          QWindow* over);

} // namespace tavrimex
