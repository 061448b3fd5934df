#include "UpdatePackage.h"

#include "ZipEntryNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVector>
#include <QtGui/private/qzipreader_p.h>

namespace {

// One entry that passed the checks: its name as the reader looks it up, and
// where it goes below the folder.
struct Entry
{
    QString strName;
    QString strRelative;
    bool bDir = false;
    qint64 nSize = 0;
};

// The reason an entry name cannot be written below the folder, or empty.
QString NameProblem(const QString& strName)
{
    if (strName.isEmpty())
        return QStringLiteral("an entry without a name");
    if (strName.startsWith(QLatin1Char('/')))
        return QStringLiteral("absolute entry name \"%1\"").arg(strName);
    if (strName.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QStringLiteral("entry name \"%1\" leaves its folder").arg(strName);
    return QString();
}

bool InsideFolder(const QString& strPath, const QString& strFolder)
{
    const QString strCanonical = QFileInfo(strPath).canonicalFilePath();
    return !strCanonical.isEmpty()
           && (strCanonical == strFolder || strCanonical.startsWith(strFolder + QLatin1Char('/')));
}

}  // namespace

bool UpdatePackage::MatchesChecksum(const QByteArray& package, const QString& strMd5, QString& strError)
{
    const QString strActual = QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Md5).toHex());
    if (!strMd5.isEmpty() && strActual.compare(strMd5.trimmed(), Qt::CaseInsensitive) == 0)
        return true;
    strError = QStringLiteral("更新包校验失败：MD5为%1，更新记录为%2。").arg(strActual, strMd5);
    return false;
}

bool UpdatePackage::IsPlainFileName(const QString& strName)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return plain.match(strName).hasMatch() && strName != QLatin1String(".") && strName != QLatin1String("..");
}

bool UpdatePackage::Unpack(const QString& strZipFile, const QString& strFolder, QString& strError) const
{
    QVector<QByteArray> rawNames;
    if (!ZipEntryNames::Read(strZipFile, rawNames, strError))
        return false;
    QZipReader reader(strZipFile);
    if (!reader.isReadable() || reader.count() != rawNames.size()) {
        strError = QStringLiteral("cannot read the zip archive %1").arg(strZipFile);
        return false;
    }
    QVector<Entry> entries;
    qint64 nTotal = 0;
    for (int i = 0; i < rawNames.size(); ++i) {
        const QZipReader::FileInfo info = reader.entryInfoAt(i);
        // The reader looks entries up by their stored name in the local encoding.
        const QString strName = QString::fromLocal8Bit(rawNames[i]);
        const QString strProblem = NameProblem(strName);
        if (!strProblem.isEmpty()) {
            strError = strProblem;
            return false;
        }
        if (info.isSymLink || !info.isValid()) {
            strError = QStringLiteral("entry \"%1\" is no plain file or folder").arg(strName);
            return false;
        }
        nTotal += info.size;
        if (info.size < 0 || info.size > m_limits.nMaxEntryBytes || nTotal > m_limits.nMaxTotalBytes) {
            strError = QStringLiteral("entry \"%1\" is too large (%2 bytes)").arg(strName).arg(info.size);
            return false;
        }
        entries.append({strName, QDir::cleanPath(strName), bool(info.isDir), info.size});
    }

    const QString strRoot = QFileInfo(strFolder).canonicalFilePath();
    if (strRoot.isEmpty()) {
        strError = QStringLiteral("the folder %1 does not exist").arg(strFolder);
        return false;
    }
    const QDir root(strRoot);
    for (const Entry& entry : entries) {
        const QString strTarget = root.filePath(entry.strRelative);
        const QString strParent = entry.bDir ? strTarget : QFileInfo(strTarget).path();
        if (!root.mkpath(strParent) || !InsideFolder(strParent, strRoot)) {
            strError = QStringLiteral("cannot make the folder of entry \"%1\"").arg(entry.strName);
            return false;
        }
        if (entry.bDir)
            continue;
        const QByteArray data = reader.fileData(entry.strName);
        if (data.size() != entry.nSize) {
            strError = QStringLiteral("entry \"%1\" does not hold its stated %2 bytes").arg(entry.strName).arg(entry.nSize);
            return false;
        }
        QFile file(strTarget);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(data) != data.size()) {
            strError = QStringLiteral("cannot write entry \"%1\": %2").arg(entry.strName, file.errorString());
            return false;
        }
    }
    return true;
}
