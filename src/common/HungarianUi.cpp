/*
 * Makes Qt's own dialogs Hungarian by setting the default locale and installing Qt's Hungarian
 * translation, and provides a proxy model through which one Qt file dialog formats its
 * modification-date column with that default locale. InstallHungarianUi works on the application
 * as a whole, while UseHungarianFileDates works on a single dialog.
 */
#include "HungarianUi.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString QtHungarianTranslationFile()
{
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_hu.qm"));
}

bool InstallHungarianUi(QCoreApplication& app)
{
    // The locale is set before the translation is loaded, so dates and numbers are Hungarian even
    // when the load fails.
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    auto* translator = new QTranslator(&app);
    if (!translator->load(QtHungarianTranslationFile()) || !QCoreApplication::installTranslator(translator)) {
        // On failure the translator is deleted at once instead of waiting for the application
        // object to free it.
        delete translator;
        return false;
    }
    return true;
}

namespace {
// Column 3 of QFileSystemModel is the modification time, formatted by the model with the
// system locale; this proxy formats it with the default locale.
class THungarianDateProxy : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == 3) {
            // Only a QFileSystemModel source is reformatted; column 3 of any other model passes
            // through unchanged.
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QModelIndex source = mapToSource(index);
                const QDateTime modified = files->lastModified(source);
                // An invalid time falls through to the source model's own text.
                if (modified.isValid()) return QLocale().toString(modified, QLocale::ShortFormat);
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};
}  // namespace

void UseHungarianFileDates(QFileDialog& dialog)
{
    // The dialog becomes the owner of the proxy, so the proxy is freed together with the dialog.
    dialog.setProxyModel(new THungarianDateProxy(&dialog));
}
