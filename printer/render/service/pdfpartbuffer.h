#pragma once
// Where an export worker's PDF writer puts its part: in memory while the
// parts of the run hold little, else in a file of the export's own beside the
// export's target, so the memory of a large export does not grow with its
// output.

#include <QIODevice>
#include <QString>

#include <atomic>
#include <memory>

// The memory the parts of one run may hold together, from their first byte
// until the join is done with them.
class PartMemory
{
public:
    explicit PartMemory(qint64 nLimit) : m_nLimit(nLimit) {}
    // Takes nBytes of the limit; false, taking nothing, when they do not fit.
    bool Take(qint64 nBytes);
    void Give(qint64 nBytes) { m_nHeld -= nBytes; }
    qint64 held() const { return m_nHeld; }

private:
    const qint64 m_nLimit;
    std::atomic<qint64> m_nHeld{0};
};

class PdfPartBuffer : public QIODevice
{
public:
    // strSpillFolder: where a part that does not fit goes (the target's
    // folder; the system's temporary folder when that takes no file).
    PdfPartBuffer(PartMemory& memory, const QString& strSpillFolder);
    ~PdfPartBuffer() override;

    // After the writer ended: the part's bytes, in memory or mapped from its
    // file; `storage` keeps them alive and their memory taken from the run's
    // limit until released. False with the cause when a write of the part
    // failed (the engine goes on past a failed write) or its file does.
    bool Take(QByteArray& bytes, std::shared_ptr<void>& storage, QString& strError);
    bool onDisk() const { return m_bSpilled; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* pData, qint64 nLength) override;

private:
    bool Spill();
    bool WriteToFile(const char* pData, qint64 nLength);
    qint64 Fail(const QString& strCause);

    PartMemory& m_memory;
    const QString m_strSpillFolder;
    QByteArray m_bytes;   // while in memory
    qint64 m_nReserved = 0;   // of the run's limit, for m_bytes
    bool m_bSpilled = false;
    int m_nFile = -1;         // once on disk, until the part is taken
    qint64 m_nFileSize = 0;
    QString m_strFailure;     // the first failed write's cause
};
