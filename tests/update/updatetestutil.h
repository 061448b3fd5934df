#pragma once
// What the update client tests share: zip archives built in the test, and a
// listing of every file below a folder, to show what an unpack wrote.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace UpdateTest {

struct ZipEntry
{
    enum Kind { File, Dir, Link };
    QString strName;   // stored as it stands: "../x" stays "../x"
    QByteArray data;   // a link's target for Link
    Kind emKind = File;
};

ZipEntry File(const QString& strName, const QByteArray& data);
ZipEntry Dir(const QString& strName);
ZipEntry Link(const QString& strName, const QString& strTarget);

QByteArray MakeZip(const QList<ZipEntry>& entries);

// Hex MD5 of the bytes, as an update record gives it.
QString Md5(const QByteArray& bytes);

// Every file, folder and link below strFolder, as paths relative to it,
// sorted; links are listed and not followed.
QStringList Tree(const QString& strFolder);

}  // namespace UpdateTest

Q_DECLARE_METATYPE(UpdateTest::ZipEntry)
