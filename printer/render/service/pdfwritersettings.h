#pragma once
// What a PDF writer takes over from the printer of an export, so that the
// pages it writes are the printer's.

#include <QMargins>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QString>

class QPdfWriter;
class QPrinter;

struct PdfWriterSettings
{
    explicit PdfWriterSettings(const QPrinter& printer);
    // Sets up a writer; on the thread the writer belongs to.
    void ApplyTo(QPdfWriter& writer) const;
    // The printer's margins in pixels, at its resolution.
    QMargins marginsPixels() const { return layout.marginsPixels(nResolution); }
    // False where only the printer's own engine writes its PDF: grey-scale
    // output, or fonts left out. A writer has no such settings.
    static bool WriterWritesAs(const QPrinter& printer);

    QPageLayout layout;
    int nResolution = 0;
    QString strTitle;
    QString strCreator;
    QPagedPaintDevice::PdfVersion emVersion = QPagedPaintDevice::PdfVersion_1_4;
};
