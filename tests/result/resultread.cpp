// resultread: reads a local result file as the print client does and reports
// what it read; its runner measures its peak memory.
//
//   resultread <file> <threads> <maxRows>     threads 0 reads in order
//
// Prints "read=<1|0> rows=<n> error=<last error>".
// Exits 0 when the file was read.

#include "GlobalData.h"
#include "result/ReadXml.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool bThreads = false;
    bool bMaxRows = false;
    const int nThreads = args.value(2).toInt(&bThreads);
    const long long nMaxRows = args.value(3).toLongLong(&bMaxRows);
    if (args.size() != 4 || !bThreads || !bMaxRows) {
        std::fprintf(stderr, "usage: resultread <file> <threads> <maxRows>\n");
        return 2;
    }
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    globalData.resultMaxRows = nMaxRows;

    CExcelRptMeta meta;
    ReadXml reader;
    reader.setReadThreads(nThreads);
    const bool bRead = reader.ReadXmlFromLocal(&meta, args.at(1));
    long long nRows = 0;
    for (CExcelRptSheet* pSheet : *meta.GetCurReportResult()->GetSheets()) {
        for (CExcelRptSection* pSection : *pSheet->GetSections())
            nRows += pSection->GetRows()->size();
    }
    std::printf("read=%d rows=%lld error=%s\n", bRead ? 1 : 0, nRows, reader.GetLastError().toUtf8().constData());
    return bRead ? 0 : 1;
}
