/*
 * Copies a printer's page layout, resolution, document details and PDF version by value, so that
 * ApplyTo can set up a writer later without reading the printer again.
 */
#include "render/service/pdfwritersettings.h"

#include <QPdfWriter>
#include <QPrinter>

PdfWriterSettings::PdfWriterSettings(const QPrinter& printer)
    : layout(printer.pageLayout()),
      nResolution(printer.resolution()),
      strTitle(printer.docName()),
      strCreator(printer.creator()),
      emVersion(printer.pdfVersion())
{
}

void PdfWriterSettings::ApplyTo(QPdfWriter& writer) const
{
    writer.setPageLayout(layout);
    writer.setResolution(nResolution);
    writer.setTitle(strTitle);
    writer.setCreator(strCreator);
    writer.setPdfVersion(emVersion);
}

bool PdfWriterSettings::WriterWritesAs(const QPrinter& printer)
{
    // Either setting alone is enough for false: a colour printer with font embedding off fails
    // too.
    return printer.colorMode() == QPrinter::Color && printer.fontEmbeddingEnabled();
}
