#pragma once
// The entry names of a zip archive exactly as its central directory stores
// them. The toolkit's zip reader reports cleaned names ("../x" as "x"), which
// would hide the very entries an unpacker must refuse.

#include <QByteArray>
#include <QString>
#include <QVector>

class ZipEntryNames
{
public:
    // The names in directory order; false with the reason when the file is no
    // zip archive this client can read (a zip64 archive included).
    static bool Read(const QString& strZipFile, QVector<QByteArray>& names, QString& strError);
};
