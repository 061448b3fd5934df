#pragma once
// A file of the user's own that a printer's own engine writes its PDF into:
// made without a name in a folder, else in the temporary folder, and opened
// by the engine through /proc, or, without /proc, by its name in a folder only
// the user may enter. Qt's PDF engine reports no failed write: a file it cut
// short (a full disk) is told by its end, and its cause found by a further
// write.

#include <QString>
#include <QtGlobal>

#include <memory>

class QPrinter;
class QTemporaryDir;

class PrinterFile
{
public:
    explicit PrinterFile(QPrinter& printer);
    // Gives the printer its own file name back; the file goes.
    ~PrinterFile();
    PrinterFile(const PrinterFile&) = delete;
    PrinterFile& operator=(const PrinterFile&) = delete;

    // Makes the file in strFolder, else in the temporary folder, and has the
    // printer write into it; false with the cause.
    bool Open(const QString& strFolder, QString& strCause);
    int handle() const { return m_nFile; }
    // Once the painter ended: the file's size when the printer wrote it
    // whole, else false with the cause.
    bool Whole(qint64& nSize, QString& strCause) const;
    // Why the printer could not write on (it started no new page).
    QString CauseOfFailedWrite() const;

private:
    qint64 Size() const;

    QPrinter& m_printer;
    const QString m_strOwnName;   // the printer's output file name
    int m_nFile = -1;
    std::unique_ptr<QTemporaryDir> m_pPrivateFolder;   // without /proc
};
