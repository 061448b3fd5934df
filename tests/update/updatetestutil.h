#pragma once
// What the update client tests share: zip archives built in the test, hostile
// ones included, and a listing of every file below a folder, to show what an
// unpack wrote.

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
    qint64 nStatedSize = -1;   // the size the archive states; -1: the true one
    qint64 nTrueSize = -1;     // of packed data given as it is; -1: of data
    QByteArray packed;         // deflate data written as it is; empty: data deflated
    bool bWrongChecksum = false;
    bool bStored = false;      // written without compression
};

ZipEntry File(const QString& strName, const QByteArray& data);
ZipEntry Dir(const QString& strName);
ZipEntry Link(const QString& strName, const QString& strTarget);
// A file of nSize zero bytes whose deflate data stays small: one deflated
// block of zeros repeated.
ZipEntry Bomb(const QString& strName, qint64 nSize);
// The entry with another stated size.
ZipEntry Stating(ZipEntry entry, qint64 nStatedSize);
// The entry with its packed data cut to half.
ZipEntry Truncated(ZipEntry entry);
// A file whose packed data is no deflate data at all.
ZipEntry BrokenData(const QString& strName);
// The file written without compression, as packers store data that does not shrink.
ZipEntry Stored(ZipEntry entry);
// The entry with a checksum that does not fit its data.
ZipEntry WrongChecksum(ZipEntry entry);

QByteArray MakeZip(const QList<ZipEntry>& entries);

// Hex MD5 of the bytes, as an update record gives it.
QString Md5(const QByteArray& bytes);

// Every file, folder and link below strFolder, as paths relative to it,
// sorted; links are listed and not followed.
QStringList Tree(const QString& strFolder);

}  // namespace UpdateTest

Q_DECLARE_METATYPE(UpdateTest::ZipEntry)
