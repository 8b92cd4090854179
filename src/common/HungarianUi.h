#pragma once
// The Hungarian face of Qt's own windows, for both programs.
//
// InstallHungarianUi makes Hungarian the default locale (dates, numbers and month names in
// standard dialogs and display formats) and installs Qt's own Hungarian translation (qtbase_hu,
// from the Qt translations folder), so file dialogs, message-box buttons and context menus speak
// Hungarian without any label set by hand. Call it once, right after the application object is
// created. Answers false when the translation file is missing or unreadable; the program then
// runs with Qt's English texts (not an error that stops it). The translator belongs to the
// application object and lives as long as it does.
#include <QString>

class QCoreApplication;

bool InstallHungarianUi(QCoreApplication& app);

// The translation file InstallHungarianUi loads: qtbase_hu.qm in the Qt translations folder.
QString QtHungarianTranslationFile();

class QFileDialog;

// The file list of a Qt file dialog (DontUseNativeDialog) shows its "Módosítás dátuma" column
// with the default locale (Hungarian after InstallHungarianUi) instead of the operating
// system's locale, which on a machine set up in English would write English dates.
void UseHungarianFileDates(QFileDialog& dialog);
