#pragma once
// The text of a file up to its first zero byte, as UTF-8, read as it is asked for.

#include <QByteArray>
#include <QIODevice>

// Bytes that are not UTF-8 become replacement characters, as in a text decoded
// whole, so that a stream reader finds no fault a text would not. A chunk that
// already is such UTF-8 is passed on as it is.
class Utf8TextDevice : public QIODevice
{
public:
    static constexpr int kBlockBytes = 1 << 20;

    // The file is read in blocks of nBlockBytes; every block decodes as the
    // whole text would (tests choose small blocks to put characters at edges).
    explicit Utf8TextDevice(QIODevice& file, int nBlockBytes = kBlockBytes)
        : m_file(file), m_nBlockBytes(qMax(1, nBlockBytes))
    {
    }
    bool isSequential() const override { return true; }

    // Whether decoding the bytes and encoding them again gives the same bytes.
    static bool ReencodesUnchanged(const char* pData, int nSize);

protected:
    qint64 readData(char* pData, qint64 nMax) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void Refill();

    QIODevice& m_file;
    const int m_nBlockBytes;
    QByteArray m_pending;   // text not yet read, with a cut-off character at its end
    int m_nPendingAt = 0;
    int m_nPendingEnd = 0;  // m_pending from here holds the start of a character cut off
    bool m_bEnded = false;
    bool m_bAtTextStart = true;   // nothing decoded yet: a byte order mark here is dropped
};
