// Rows of data elements read on several threads ahead of the main reader: a
// local file read so gives the same model, events and failures as its text
// read in order, and the chunks, their rows and the blanked text are right.

#include "GlobalData.h"
#include "resulttestutil.h"

#include "result/ReadXml.h"
#include "result/ResultDataChunks.h"
#include "VxEvents.h"

#include "testsupport.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace ResultTest;

namespace {

// Everything the reader fills in rows and cells, one line per row and cell.
QString DumpModel(CExcelRptMeta& meta)
{
    QString dump;
    for (CExcelRptSheet* pSheet : *meta.GetCurReportResult()->GetSheets()) {
        dump += QStringLiteral("sheet %1\n").arg(QString::fromStdString(pSheet->GetName()));
        for (CExcelRptSection* pSection : *pSheet->GetSections()) {
            dump += QStringLiteral("section %1 rows %2\n").arg(pSection->GetSectionType()).arg(pSection->GetRows()->size());
            for (CExcelRptRow* pRow : *pSection->GetRows()) {
                dump += QStringLiteral("row %1 h%2/%3 hide%4 max%5 break%6 ph%7 bottom%8 adapt%9 style %10\n")
                            .arg(pRow->GetRow())
                            .arg(pRow->GetHeight())
                            .arg(pRow->GetHeightOriginal())
                            .arg(pRow->GetHide())
                            .arg(pRow->GetMaxHeight())
                            .arg(pRow->GetPageBreak())
                            .arg(pRow->GetPrintHide())
                            .arg(pRow->GetHasBottom())
                            .arg(pRow->GetAdaptiveHeight())
                            .arg(QString::fromStdString(pRow->GetStyleId()));
                for (const CExcelRptCellBase1* pCell : *pRow->GetCells()) {
                    dump += QStringLiteral("  cell %1 %2,%3 span %4x%5 name %6 value %7 text %8 style %9")
                                .arg(pCell->GetCellType())
                                .arg(pCell->getRow())
                                .arg(pCell->GetCol())
                                .arg(pCell->GetSpanRows())
                                .arg(pCell->GetSpanCols())
                                .arg(QString::fromStdString(pCell->GetName()), QString::fromStdString(pCell->GetValue()),
                                     QString::fromStdString(pCell->GetText()),
                                     QString::fromStdString(pCell->GetStyleId()));
                    dump += QStringLiteral(" hide%1 ph%2 bg%3 mode%4 cross%5")
                                .arg(pCell->GetHide())
                                .arg(pCell->GetPrintHide())
                                .arg(pCell->GetPrintBg())
                                .arg(pCell->GetContentDisplayMode())
                                .arg(pCell->GetEnableCrossPage());
                    if (pCell->GetCellType() == QjCellNormal) {
                        const auto* pPlain = static_cast<const CExcelRptCell*>(pCell);
                        dump += QStringLiteral(" bar %1 %2").arg(pPlain->getProgressbarMaxValue()).arg(pPlain->getProgressbarColor());
                    } else if (pCell->GetCellType() != QjCellHtml) {
                        const auto* pPicture = static_cast<const CExcelRptCellPicBase*>(pCell);
                        dump += QStringLiteral(" path %1").arg(QString::fromStdString(pPicture->GetPicPath()));
                    }
                    dump += QLatin1Char('\n');
                }
            }
        }
    }
    return dump;
}

QString Rows(int nFirst, int nLast, const QString& strLineEnd)
{
    QString strRows;
    for (int i = nFirst; i <= nLast; ++i) {
        strRows += QStringLiteral("<Row Index=\"%1\"><StyleId>r</StyleId>"
                                  "<Cell Index=\"1\" Name=\"n%1\"><Value>值 %1 &amp; more</Value><StyleId>t</StyleId></Cell>"
                                  "<Cell Index=\"3\"><Value>%2</Value><Progressbar><MaxValue>50</MaxValue>"
                                  "<Color>255</Color></Progressbar></Cell>")
                       .arg(i)
                       .arg(i % 97);
        if (i % 7 == 0)
            strRows += QStringLiteral("<Pict Index=\"4\"><Path>p%1.png</Path></Pict><Hide>1</Hide>").arg(i);
        if (i % 11 == 0)
            strRows += QStringLiteral("<Barcode Index=\"5\"><Value>c%1</Value><StyleId>t</StyleId><BarType>code128"
                                      "</BarType></Barcode>")
                           .arg(i);
        strRows += QStringLiteral("</Row>") + strLineEnd;
    }
    return strRows;
}

// A result of one sheet whose body has nRows rows; strInside goes before the
// body's data, strAfter after the sheet.
QString Result(int nRows, const QString& strLineEnd, const QString& strInside = QString(),
               const QString& strAfter = QString())
{
    return QStringLiteral("<MetaStruct><Option><DefaultRowHeight>21</DefaultRowHeight></Option>%1"
                          "<Styles><CellStyle ID=\"t\"><Font><Name>宋体</Name><Size>9</Size></Font></CellStyle></Styles>"
                          "<Sheets><Sheet Name=\"表一\"><Option><ExpandedColumnCount>6</ExpandedColumnCount></Option>%1"
                          "<PageHeader><RowCount>1</RowCount><Data>%2</Data></PageHeader>%1"
                          "<Body><Detail><RowCount>%3</RowCount>%4<Data>%1%5</Data></Detail></Body></Sheet>%6"
                          "</Sheets></MetaStruct>")
        .arg(strLineEnd, Rows(1, 1, QString()), QString::number(nRows), strInside, Rows(1, nRows, strLineEnd),
             strAfter);
}

}  // namespace

class TestResultChunks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileReadsAsText_data();
    void fileReadsAsText();
    void mutatedFixtures_data();
    void mutatedFixtures();
    void chunksAndBlankedText();
    void refusedScans_data();
    void refusedScans();

private:
    // Reads the bytes as a local file and as text: the same failure, model and row events.
    void CompareFileWithText(const QByteArray& bytes);
};

namespace {
void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

void TestResultChunks::initTestCase()
{
    // Hundreds of refused documents: their error lines would bury the results.
    qInstallMessageHandler(Silent);
    globalData.minLogLevel = QtWarningMsg;
    globalData.resultMaxRows = 1000000;
}

void TestResultChunks::fileReadsAsText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString strMany = Result(4000, QStringLiteral("\n"));   // over several chunks
    QTest::newRow("rows over several chunks") << strMany.toUtf8();
    QTest::newRow("CRLF line ends") << Result(300, QStringLiteral("\r\n")).toUtf8();
    QTest::newRow("one line") << Result(300, QString()).toUtf8();
    QTest::newRow("byte order mark and declaration")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + Result(20, QStringLiteral("\n")).toUtf8();
    QTest::newRow("markup hiding data tags")
        << Result(20, QStringLiteral("\n"),
                  QStringLiteral("<!-- <Data><Row Index=\"1\"/></Data> --><?pi <Data> ?><X a=\"<Data>\" b='>'/>"))
               .replace(QStringLiteral("<Value>5</Value>"), QStringLiteral("<Value><![CDATA[<Data></Data>]]></Value>"))
               .toUtf8();
    QTest::newRow("data in an element passed over")
        << Result(20, QStringLiteral("\n"), QString(),
                  QStringLiteral("<Unknown><Data>%1</Data></Unknown>").arg(Rows(1, 3, QStringLiteral("\n"))))
               .toUtf8();
    QTest::newRow("row given twice")
        << Result(20, QStringLiteral("\n")).replace(QStringLiteral("<Row Index=\"9\">"), QStringLiteral("<Row Index=\"8\">")).toUtf8();
    QTest::newRow("rows outside the count") << Result(20, QStringLiteral("\n")).replace(QStringLiteral("<RowCount>20<"), QStringLiteral("<RowCount>12<")).toUtf8();
    QTest::newRow("undeclared prefix in the data")
        << Result(20, QStringLiteral("\n")).replace(QStringLiteral("<Row Index=\"3\">"), QStringLiteral("<x:Row Index=\"3\">")).toUtf8();
    QTest::newRow("declared prefix in the data")
        << Result(20, QStringLiteral("\n"))
               .replace(QStringLiteral("<MetaStruct>"), QStringLiteral("<MetaStruct xmlns:x=\"u\">"))
               .replace(QStringLiteral("<Row Index=\"3\">"), QStringLiteral("<x:Row Index=\"3\">"))
               .replace(QStringLiteral("</Row>\n<Row Index=\"4\">"), QStringLiteral("</x:Row>\n<Row Index=\"4\">"))
               .toUtf8();
    QTest::newRow("element inside a value in the data")
        << QString(strMany).replace(QStringLiteral("<Value>值 3000 &amp; more</Value>"), QStringLiteral("<Value>a<b/></Value>")).toUtf8();
    QTest::newRow("cell beyond the column limit in the data")
        << Result(50, QStringLiteral("\n")).replace(QStringLiteral("<Cell Index=\"3\"><Value>40<"), QStringLiteral("<Cell Index=\"99999\"><Value>40<")).toUtf8();
    QTest::newRow("fault after the data, same line")
        << Result(30, QString(), QString(), QStringLiteral("<Bad>")).toUtf8();
    QTest::newRow("fault after the data, lines below")
        << Result(30, QStringLiteral("\n"), QString(), QStringLiteral("\n  中文 <Bad>")).toUtf8();
    QTest::newRow("fault in a later data element's start tag")
        << Result(30, QStringLiteral("\n")).replace(QStringLiteral("<Data>\n"), QStringLiteral("<Data a=1>\n")).toUtf8();
    QTest::newRow("data end tag missing") << Result(30, QStringLiteral("\n")).remove(QStringLiteral("</Data></Detail>")).toUtf8();
    QTest::newRow("document type") << QByteArray("<!DOCTYPE MetaStruct>") + Result(20, QStringLiteral("\n")).toUtf8();
    QTest::newRow("cut short") << Result(30, QStringLiteral("\n")).left(3000).toUtf8();
}

void TestResultChunks::fileReadsAsText()
{
    QFETCH(QByteArray, bytes);
    CompareFileWithText(bytes);
}

void TestResultChunks::mutatedFixtures_data()
{
    QTest::addColumn<QString>("fixture");
    for (const char* pszName : {"sheet.xml", "cells.xml", "workbook.xml"})
        QTest::newRow(pszName) << QString::fromLatin1(pszName);
}

// Markup that moves where elements, comments and sections begin and end.
void TestResultChunks::mutatedFixtures()
{
    QFETCH(QString, fixture);
    QFile fixtureFile(VogTest::FixturePath(QStringLiteral("result/") + fixture));
    QVERIFY(fixtureFile.open(QIODevice::ReadOnly));
    const QByteArray original = fixtureFile.readAll();
    const QList<QByteArray> tokens{"<",          ">",     "</",       "/>",          "\"",      "'",
                                   "<!--",       "-->",   "<![CDATA[", "]]>",        "<?",       "?>",
                                   "<Data>",     "</Data>", "<Data/>", "<Row Index=\"2\">", "</Row>", "\r\n",
                                   "<!DOCTYPE x>", "中",  "\xff",      "<Cell Index=\"3\">"};
    QRandomGenerator random(20261215);
    for (int i = 0; i < 250; ++i) {
        CompareFileWithText(VogTest::MutateBytes(original, random, tokens));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestResultChunks::CompareFileWithText(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString strPath = ResultTest::WriteFile(dir, QStringLiteral("result.xml"), bytes);
    QVERIFY(!strPath.isEmpty());

    QSignalSpy fileEvents(VxEvents::get(), &VxEvents::CompletePace);
    CExcelRptMeta fromFile;
    fromFile.SetHostPath(HostPath());
    ReadXml fileReader;
    const bool bFileRead = fileReader.ReadXmlFromLocal(&fromFile, strPath);
    const QList<QList<QVariant>> fileEventList = fileEvents;

    QSignalSpy textEvents(VxEvents::get(), &VxEvents::CompletePace);
    CExcelRptMeta fromText;
    fromText.SetHostPath(HostPath());
    QString strTextError;
    const int nZero = bytes.indexOf('\0');
    const bool bTextRead = ReadText(QString::fromUtf8(nZero < 0 ? bytes : bytes.left(nZero)), &fromText, strTextError);

    QVERIFY2(fileReader.GetLastError() == strTextError, bytes.constData());
    QCOMPARE(bFileRead, bTextRead);
    QVERIFY2(DumpModel(fromFile) == DumpModel(fromText), bytes.constData());
    QCOMPARE(fileEventList, QList<QList<QVariant>>(textEvents));
}

void TestResultChunks::chunksAndBlankedText()
{
    const QByteArray text = ("<A>中<Data>\n" + Rows(1, 3000, QStringLiteral("\n")) + "</Data>\r\n<B><Data/><Data>"
                             + Rows(5, 6, QString()) + "</Data></B></A>")
                                .toUtf8();
    QBuffer scanned;
    scanned.setData(text);
    QVERIFY(scanned.open(QIODevice::ReadOnly));
    ResultDataChunks chunks(HostPath(), 3, 64 * 1024);
    QVERIFY(chunks.Prepare(scanned));

    QBuffer source;
    source.setData(text);
    QVERIFY(source.open(QIODevice::ReadOnly));
    ResultDataChunks::BlankedText blanked(source, chunks);
    QVERIFY(blanked.open(QIODevice::ReadOnly));
    const QByteArray blankText = blanked.readAll();
    const QByteArray expected = "<A>中<Data>\n" + QByteArray(2999, '\n') + "\n</Data>\r\n<B><Data/><Data>"
                                + QByteArray(Rows(5, 6, QString()).size(), ' ') + "</Data></B></A>";
    QCOMPARE(blankText, expected);

    // The main reader finds each region's rows at its data element.
    QXmlStreamReader reader(blankText);
    QList<QList<long long>> found;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("Data"))
            continue;
        std::vector<ResultChunkRow>* pRows = chunks.RowsAt(reader.characterOffset());
        QList<long long> indexes;
        for (size_t i = 0; pRows && i < pRows->size(); ++i)
            indexes << (*pRows)[i].nIndex;
        found << indexes;
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(found.size(), 3);
    QCOMPARE(found.at(0).size(), 3000);
    QCOMPARE(found.at(0).first(), 1LL);
    QCOMPARE(found.at(0).last(), 3000LL);
    QCOMPARE(found.at(1), QList<long long>());
    QCOMPARE(found.at(2), (QList<long long>{5, 6}));
}

void TestResultChunks::refusedScans_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("document type") << QByteArray("<!DOCTYPE A><A><Data></Data></A>");
    QTest::newRow("row given twice") << QByteArray("<A><Data><Row Index=\"2\"/><Row Index=\"2\"/></Data></A>");
    QTest::newRow("fault in a chunk") << QByteArray("<A><Data><Row Index=\"1\"><Cell></Row></Data></A>");
    QTest::newRow("data closed under another name") << QByteArray("<A><Data><Row Index=\"1\"/></A></Data>");
    QTest::newRow("ends inside data") << QByteArray("<A><Data><Row Index=\"1\"/>");
    QTest::newRow("ends inside a comment") << QByteArray("<A><!-- <Data>");
}

void TestResultChunks::refusedScans()
{
    QFETCH(QByteArray, text);
    QBuffer scanned(&text);
    QVERIFY(scanned.open(QIODevice::ReadOnly));
    ResultDataChunks chunks(HostPath(), 2, 16);
    QVERIFY(!chunks.Prepare(scanned));
}

QTEST_GUILESS_MAIN(TestResultChunks)
#include "tst_resultchunks.moc"
