#pragma once
// The PDF of an export painted on the GUI thread, taken as a document of one
// part, so that its fonts' character maps are written as the engine meant
// them (PdfPartJoiner).
//
// It is painted on a PDF writer set up as the printer, whose part goes where
// a threaded export's parts go (PdfPartBuffer): into memory, or past the
// run's memory limit into a file of the export's own beside the target or in
// the temporary folder. The target's folder then needs room for the file
// alone, and no new file in it when an existing one is written over. Where
// only the printer's own engine writes such a PDF (PdfWriterSettings), the
// printer writes the part into a file of the export's own beside the target
// or in the temporary folder (PrinterFile).

#include "render/service/pdfpartbuffer.h"

#include <QString>

#include <memory>

class ExportTarget;
class PrinterFile;
class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;

class OneThreadPdfPart
{
public:
    // nMemoryLimit: the bytes the part may hold in memory.
    OneThreadPdfPart(QPrinter& printer, const QString& strFolder, qint64 nMemoryLimit);
    ~OneThreadPdfPart();
    OneThreadPdfPart(const OneThreadPdfPart&) = delete;
    OneThreadPdfPart& operator=(const OneThreadPdfPart&) = delete;

    // Sets up the device the run paints on; false with the reason when the
    // part has no place.
    bool Open(QString& strError);
    QPagedPaintDevice& device();
    // After the painter ended: checks that the part is whole and writes it
    // into the target, joined; a part the joiner refuses is written as it is.
    bool WriteTo(ExportTarget& target, QString& strError);

private:
    // The printer's part, checked to be whole.
    bool TakePrinterPart(QByteArray& bytes, std::shared_ptr<void>& storage, QString& strCause);
    QString WriteFailed(const QString& strCause) const;

    QPrinter& m_printer;
    const QString m_strTarget;   // the printer's file name
    const QString m_strFolder;   // the target's
    PartMemory m_memory;
    std::unique_ptr<PdfPartBuffer> m_pBuffer;   // with m_pWriter, where a writer paints the part
    std::unique_ptr<QPdfWriter> m_pWriter;
    std::unique_ptr<PrinterFile> m_pPrinterFile;   // where the printer paints it
};
