#include "render/service/pdfwrittenaside.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A PDF ends with "startxref", the offset of its xref table and "%%EOF"; a
// file cut short has no such end, or its offset misses the table.
bool IsWholePdf(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 32)
        return false;
    const qint64 nTail = qMin<qint64>(file.size(), 1024);
    file.seek(file.size() - nTail);
    const QByteArray tail = file.read(nTail);
    const int nStart = tail.lastIndexOf("startxref");
    if (nStart < 0 || !tail.trimmed().endsWith("%%EOF"))
        return false;
    bool bNumber = false;
    const qint64 nXref = tail.mid(nStart + 9).split('%').first().trimmed().toLongLong(&bNumber);
    return bNumber && file.seek(nXref) && file.read(4) == "xref";
}

// Why a file could not be written whole: a further write tells what the disk
// says now (a full disk takes no 64 KiB more).
QString CauseOfCutFile(const QString& strPath)
{
    QFile probe(strPath);
    if (!probe.open(QIODevice::Append))
        return probe.errorString();
    if (probe.write(QByteArray(64 * 1024, '\0')) < 0 || !probe.flush())
        return probe.errorString();
    return QStringLiteral("文件没有写完整");
}

}  // namespace

PdfWrittenAside::PdfWrittenAside(QPrinter& printer)
    : m_printer(printer), m_strTarget(printer.outputFileName()),
      m_bWritesFile(printer.outputFormat() == QPrinter::PdfFormat && !m_strTarget.isEmpty())
{
    if (!m_bWritesFile)
        return;
    const QFileInfo target(m_strTarget);
    QTemporaryFile aside(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                         + QStringLiteral(".XXXXXX"));
    if (!aside.open())
        return;
    aside.setAutoRemove(false);
    m_strAside = aside.fileName();
    // The new file gets the old one's permissions, or those a new file gets.
    const QFileDevice::Permissions permissions =
        target.exists() ? target.permissions()
                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                              | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    aside.setPermissions(permissions);
    printer.setOutputFileName(m_strAside);
}

PdfWrittenAside::~PdfWrittenAside()
{
    if (m_strAside.isEmpty())
        return;
    m_printer.setOutputFileName(m_strTarget);
    QFile::remove(m_strAside);   // gone already when committed
}

bool PdfWrittenAside::Commit(QString& strError)
{
    if (!m_bWritesFile)
        return true;
    const QString strWritten = m_strAside.isEmpty() ? m_strTarget : m_strAside;
    if (!IsWholePdf(strWritten)) {
        // The target itself is not probed: its bytes stay as the engine left them.
        strError = QStringLiteral("写入失败：%1：%2")
                       .arg(m_strTarget, m_strAside.isEmpty() ? QStringLiteral("文件没有写完整")
                                                              : CauseOfCutFile(strWritten));
        return false;
    }
    if (m_strAside.isEmpty())
        return true;
    // rename() puts the new file in the old one's place in one step.
    if (std::rename(QFile::encodeName(m_strAside).constData(), QFile::encodeName(m_strTarget).constData()) != 0) {
        strError = QStringLiteral("写入失败：%1：%2").arg(m_strTarget, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}
