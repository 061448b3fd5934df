#pragma once
// Qt's own texts (standard dialog buttons, the file dialog, the print dialog)
// in Chinese, so they read like the rest of each program. The translation is
// a resource of every program (resources/qttranslation.qrc.in).

class QCoreApplication;

// Installs the translation into the application; it lives as long as the
// application. False, with a warning logged, when the resource is missing.
bool InstallChineseQtTexts(QCoreApplication& app);
