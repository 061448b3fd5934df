// A finished-result XML document read from a local file with its rows read
// ahead on threads, read from the file in order, and read as text in order:
// all three give the same model, the same error text and the same progress, or
// fail alike (tst_resultchunks compares the same reads on chosen documents).

#include "fuzztarget.h"

#include "GlobalData.h"
#include "VxEvents.h"
#include "resultmodeldump.h"
#include "result/ReadXml.h"

#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

// What one read gives; equal reads give equal records.
struct ReadRecord
{
    bool bRead = false;
    QString strError;
    QString strModel;
    QStringList progress;

    bool operator==(const ReadRecord& other) const
    {
        return bRead == other.bRead && strError == other.strError && strModel == other.strModel
               && progress == other.progress;
    }
};

// Host path the reader resolves picture and barcode addresses against.
const std::string kHostPath = "http://h:80/ctx/";

template <typename ReadFunction>
ReadRecord Record(ReadFunction read)
{
    ReadRecord record;
    CExcelRptMeta meta;
    meta.SetHostPath(kHostPath);
    const QMetaObject::Connection progress = QObject::connect(
        VxEvents::get(), &VxEvents::CompletePace, [&record](const QString& strInfo, int nPercent, int nType) {
            record.progress << QStringLiteral("%1 %2 %3").arg(strInfo).arg(nPercent).arg(nType);
        });
    ReadXml reader;
    record.bRead = read(reader, meta);
    QObject::disconnect(progress);
    record.strError = reader.GetLastError();
    record.strModel = ResultTest::DumpModel(meta);
    return record;
}

void Compare(const ReadRecord& expected, const ReadRecord& actual, const char* pszWhich)
{
    if (expected == actual)
        return;
    std::fprintf(stderr, "resultxml: the %s differs from the read of the text: read %d/%d, error \"%s\" / \"%s\"%s%s\n",
                 pszWhich, expected.bRead, actual.bRead, qPrintable(expected.strError), qPrintable(actual.strError),
                 expected.strModel == actual.strModel ? "" : ", model differs",
                 expected.progress == actual.progress ? "" : ", progress differs");
    std::abort();
}

}  // namespace

VOG_FUZZ_TARGET(resultxml)(const uint8_t* data, size_t size)
{
    if (size > vog::fuzz::kMaxInputBytes)
        return 0;
    vog::fuzz::EnsureApplication();
    // Small limits keep every input quick; refusals at the limits are read too.
    globalData.resultMaxRows = 5000;
    globalData.resultMaxCols = 512;

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QString strPath = vog::fuzz::TempDir() + QStringLiteral("/result.xml");
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "resultxml: cannot write %s\n", qPrintable(strPath));
        std::abort();
    }
    file.close();

    // A local result is its text up to the first zero byte.
    const int nZero = bytes.indexOf('\0');
    const QString strText = QString::fromUtf8(nZero < 0 ? bytes : bytes.left(nZero));
    const ReadRecord fromText = Record([&strText](ReadXml& reader, CExcelRptMeta& meta) {
        reader.setRptMeta(&meta);
        return reader.ReadXmlContent(strText);
    });
    // Chunks of 16 to 256 bytes, chosen by the input's size, split even a small
    // document's data into several, their edges moving with the size.
    const int nChunkBytes = 16 << (size % 5);
    Compare(fromText, Record([&strPath, nChunkBytes](ReadXml& reader, CExcelRptMeta& meta) {
                reader.setReadThreads(3);
                reader.setReadChunkBytes(nChunkBytes);
                return reader.ReadXmlFromLocal(&meta, strPath);
            }),
            "threaded read of the file");
    Compare(fromText, Record([&strPath](ReadXml& reader, CExcelRptMeta& meta) {
                reader.setReadThreads(0);
                return reader.ReadXmlFromLocal(&meta, strPath);
            }),
            "read of the file in order");
    return 0;
}
