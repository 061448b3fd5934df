#include "updatetestutil.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QtGui/private/qzipwriter_p.h>

namespace UpdateTest {

ZipEntry File(const QString& strName, const QByteArray& data)
{
    return {strName, data, ZipEntry::File};
}

ZipEntry Dir(const QString& strName)
{
    return {strName, QByteArray(), ZipEntry::Dir};
}

ZipEntry Link(const QString& strName, const QString& strTarget)
{
    return {strName, strTarget.toUtf8(), ZipEntry::Link};
}

QByteArray MakeZip(const QList<ZipEntry>& entries)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QZipWriter writer(&buffer);
        for (const ZipEntry& entry : entries) {
            switch (entry.emKind) {
            case ZipEntry::File: writer.addFile(entry.strName, entry.data); break;
            case ZipEntry::Dir: writer.addDirectory(entry.strName); break;
            case ZipEntry::Link: writer.addSymLink(entry.strName, QString::fromUtf8(entry.data)); break;
            }
        }
        writer.close();
    }
    return buffer.data();
}

QString Md5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QStringList Tree(const QString& strFolder)
{
    QStringList paths;
    const QDir root(strFolder);
    QDirIterator it(strFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << root.relativeFilePath(it.next());
    paths.sort();
    return paths;
}

}  // namespace UpdateTest
