/*
 * Judges a written PDF by its tail and by the table the tail points to, without parsing the rest;
 * the cause of a cut is probed with a real write.
 */
#include "render/service/wholepdf.h"

#include "render/service/unnamedfile.h"

#include <QByteArray>
#include <QList>

#include <unistd.h>

namespace {

// nLength bytes of the file from nOffset; fewer where it ends or a read fails.
QByteArray ReadAt(int nFile, qint64 nOffset, int nLength)
{
    QByteArray bytes(nLength, Qt::Uninitialized);
    const ssize_t nRead = ::pread(nFile, bytes.data(), static_cast<std::size_t>(nLength), nOffset);
    bytes.truncate(nRead > 0 ? static_cast<int>(nRead) : 0);
    return bytes;
}

}  // namespace

bool wholepdf::IsWhole(int nFile, qint64 nSize)
{
    if (nSize < 32)
        return false;
    const QByteArray tail = ReadAt(nFile, nSize - qMin<qint64>(nSize, 1024), 1024);
    const int nStart = tail.lastIndexOf("startxref");
    if (nStart < 0 || !tail.trimmed().endsWith("%%EOF"))
        return false;
    bool bNumber = false;
    // With startxref, 1234 and %%EOF on three lines, the 9 skips the keyword, the split stops at
    // the percent sign and 1234 remains.
    const qint64 nXref = tail.mid(nStart + 9).split('%').first().trimmed().toLongLong(&bNumber);
    return bNumber && nXref >= 0 && nXref + 4 <= nSize && ReadAt(nFile, nXref, 4) == "xref";
}

QString wholepdf::CauseOfCut(int nFile, qint64 nSize)
{
    const QByteArray zeros(64 * 1024, '\0');
    // The zeros stay in the file after nSize. The fsync matters because a write may reach only the
    // cache and fail later.
    if (::pwrite(nFile, zeros.constData(), zeros.size(), nSize) < 0 || ::fsync(nFile) != 0)
        return unnamedfile::LastCause();
    return QStringLiteral("文件没有写完整");
}
