#pragma once
// A PDF the printer writes under a temporary name beside its target, put in
// the target's place only once it is whole. Qt's PDF engine reports no failed
// write: on a full disk it would leave a cut file, in place of the earlier
// one, and report success.

#include <QString>

class QPrinter;

class PdfWrittenAside
{
public:
    // Points a printer that writes a PDF file at a new temporary file beside
    // it; a printer without one, or a folder that takes no new file, is left
    // writing the target itself.
    explicit PdfWrittenAside(QPrinter& printer);
    // Gives the printer its file name back and removes a file not committed.
    ~PdfWrittenAside();
    PdfWrittenAside(const PdfWrittenAside&) = delete;
    PdfWrittenAside& operator=(const PdfWrittenAside&) = delete;

    // After the painter ended: checks that the file is a whole PDF and puts
    // it in the target's place. False with the cause when it is not. True at
    // once for a printer that writes no file.
    bool Commit(QString& strError);

private:
    QPrinter& m_printer;
    QString m_strTarget;
    const bool m_bWritesFile;   // a PDF file, rather than a print queue or the preview
    QString m_strAside;   // empty: the printer writes the target itself
};
