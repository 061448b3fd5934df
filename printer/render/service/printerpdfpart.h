#pragma once
// The PDF a printer writes on the GUI thread, taken as a document of one part.
//
// The printer writes into a file of the export's own beside the target
// (unnamed; the printer opens it through the descriptor's entry in /proc,
// never by a name in the folder), and WriteTo joins that part into the
// target, so that its fonts' character maps are written as the engine meant
// them (PdfPartJoiner). Qt's PDF engine reports no failed write: a part cut
// short (a full disk) is told by its end, and its cause found by a further write.

#include <QString>

class ExportTarget;
class QPrinter;

class PrinterPdfPart
{
public:
    explicit PrinterPdfPart(QPrinter& printer);
    // Gives the printer its file name back; the part goes.
    ~PrinterPdfPart();
    PrinterPdfPart(const PrinterPdfPart&) = delete;
    PrinterPdfPart& operator=(const PrinterPdfPart&) = delete;

    // Points the printer at a new part file in strFolder; false with the
    // reason when the folder takes no file.
    bool Open(const QString& strFolder, QString& strError);
    // After the painter ended: checks that the part is whole and writes it
    // into the target, joined; a part the joiner refuses is written as it is.
    bool WriteTo(ExportTarget& target, QString& strError);

private:
    QPrinter& m_printer;
    const QString m_strTarget;   // the printer's file name
    int m_nFile = -1;
};
