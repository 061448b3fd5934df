#pragma once
// A zip archive read from its own directory, each entry inflated as a stream.
// Nothing the archive states is trusted: an entry's data is inflated a block
// at a time and the caller's limit is checked on the bytes actually produced,
// so an entry that claims little and inflates to much stops at the limit.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>
#include <functional>

class ZipArchive
{
public:
    struct Entry
    {
        QString strName;        // exactly as stored: "../x" stays "../x"
        int nNameBytes = 0;     // the stored name's length, before decoding
        bool bDir = false;
        bool bPlainFile = false;   // neither a link nor a special file
        bool bEncrypted = false;
        int nMethod = 0;           // 0 stored, 8 deflated
        quint32 nCrc = 0;
        qint64 nPackedSize = 0;
        qint64 nSize = 0;          // as stated
        qint64 nLocalOffset = 0;
    };

    // Receives one block of inflated bytes; false, with the reason, stops.
    using Sink = std::function<bool(const char* pData, qint64 nSize, QString& strError)>;

    // Reads the directory; false with the reason when the file is no zip
    // archive this client can read (a zip64 archive included).
    bool Open(const QString& strZipFile, QString& strError);
    const QVector<Entry>& Entries() const { return m_entries; }

    // Inflates the entry into the sink. Fails, with a text naming the entry,
    // when more than nMaxBytes come out (nothing past them is made), when its
    // data holds other than its stated size or checksum, or is damaged.
    bool Extract(const Entry& entry, qint64 nMaxBytes, const Sink& sink, QString& strError);

private:
    bool ReadDirectory(QString& strError);
    // Positions the file at the entry's data; false when it lies outside.
    bool SeekData(const Entry& entry, QString& strError);

    QFile m_file;
    QVector<Entry> m_entries;
};
