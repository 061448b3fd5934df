/*
 * Points a printer at a file held open by descriptor, and afterwards judges the written PDF
 * through that same descriptor. Open must succeed before the size or the outcome is asked for. The
 * printer has to outlive this object, which restores its file name on destruction.
 */
#include "render/service/printerfile.h"

#include "render/service/unnamedfile.h"
#include "render/service/wholepdf.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PrinterFile::PrinterFile(QPrinter& printer) : m_printer(printer), m_strOwnName(printer.outputFileName())
{
}

PrinterFile::~PrinterFile()
{
    // The private folder, if one was made, is removed with its file when the member is destroyed
    // after this body.
    m_printer.setOutputFileName(m_strOwnName);
    if (m_nFile >= 0)
        ::close(m_nFile);
}

bool PrinterFile::Open(const QString& strFolder, QString& strCause)
{
    m_nFile = unnamedfile::CreateInFolderOrTemp(strFolder, strCause);
    QByteArray entry = m_nFile >= 0 ? unnamedfile::ProcEntry(m_nFile) : QByteArray();
    if (m_nFile >= 0 && entry.isEmpty()) {
        // No /proc: a name, in a folder no other user may enter, made 0700 by QTemporaryDir.
        ::close(m_nFile);
        m_pPrivateFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vogexport-XXXXXX"));
        entry = QFile::encodeName(m_pPrivateFolder->filePath(QStringLiteral("part.pdf")));
        // O_EXCL makes the open fail if the name already exists, and O_NOFOLLOW refuses a symbolic
        // link.
        m_nFile = m_pPrivateFolder->isValid()
                      ? ::open(entry.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600)
                      : -1;
        if (m_nFile < 0)
            strCause = m_pPrivateFolder->isValid() ? unnamedfile::LastCause() : m_pPrivateFolder->errorString();
    }
    if (m_nFile < 0)
        return false;
    m_printer.setOutputFileName(QFile::decodeName(entry));
    return true;
}

qint64 PrinterFile::Size() const
{
    struct stat info;
    // A failed fstat counts as an empty file.
    return ::fstat(m_nFile, &info) == 0 ? info.st_size : 0;
}

bool PrinterFile::Whole(qint64& nSize, QString& strCause) const
{
    // The size is filled in even when the answer is false.
    nSize = Size();
    if (wholepdf::IsWhole(m_nFile, nSize))
        return true;
    strCause = wholepdf::CauseOfCut(m_nFile, nSize);
    return false;
}

QString PrinterFile::CauseOfFailedWrite() const
{
    return wholepdf::CauseOfCut(m_nFile, Size());
}
