// Rows of data elements read on several threads ahead of the main reader: a
// local file read so gives the same model, events and failures as its text
// read in order, and the chunks, their rows and the blanked text are right.

#include "GlobalData.h"
#include "resultmodeldump.h"
#include "resulttestutil.h"

#include "result/ReadXml.h"
#include "result/ResultDataChunks.h"
#include "VxEvents.h"

#include "measuredrun.h"
#include "testsupport.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <thread>

using namespace ResultTest;

namespace {

// While set, every allocation off this thread fails as memory that ran out
// does: the reader's threads meet the failure, the test's own thread does not.
std::atomic<bool> g_bThreadsOutOfMemory{false};
// Set while the program's statics are initialised, on the thread that later runs main and so the
// tests. Other statics may allocate before this line has run; that does no harm, as the flag is a
// constant-initialised false and operator new then never looks at this id.
const std::thread::id g_testThread = std::this_thread::get_id();

}  // namespace

// Replaces the allocation function for the whole test program. The standard array and nothrow
// forms call this one by default, so they fail with it; code that calls malloc itself is not
// touched by the flag.
void* operator new(std::size_t nBytes)
{
    // The flag comes first, so ordinary allocations cost one atomic load and no thread lookup.
    // Relaxed order is enough: no other data is published through the flag.
    if (g_bThreadsOutOfMemory.load(std::memory_order_relaxed) && std::this_thread::get_id() != g_testThread)
        throw std::bad_alloc();
    // malloc may return null for zero bytes, which would look like memory that ran out, while
    // operator new has to return a real pointer for a size of zero. One byte is asked for instead.
    if (void* pMemory = std::malloc(nBytes ? nBytes : 1))
        return pMemory;
    throw std::bad_alloc();
}

// Must pair with the malloc above: memory from this operator new may not reach a delete that
// belongs to another allocator.
void operator delete(void* pMemory) noexcept
{
    std::free(pMemory);
}

// The compiler may call this sized form where it knows the type's size, so it has to be replaced
// along with the plain one. free needs no size, so the argument is dropped.
void operator delete(void* pMemory, std::size_t) noexcept
{
    std::free(pMemory);
}

namespace {

// Makes rows nFirst to nLast, both included, and an empty text when nLast is below nFirst.
// strLineEnd follows each row, the last one too. Many tests edit this text by searching for exact
// pieces of it, so a change of spelling here can leave their replacements without a match and
// their cases testing an unchanged result.
QString Rows(int nFirst, int nLast, const QString& strLineEnd)
{
    QString strRows;
    for (int i = nFirst; i <= nLast; ++i) {
        // The first value holds a character of three UTF-8 bytes and an entity, so byte counts,
        // character counts and decoded text all differ. The second value is the row number modulo
        // 97: row 40 holds 40, and so does row 137.
        strRows += QStringLiteral("<Row Index=\"%1\"><StyleId>r</StyleId>"
                                  "<Cell Index=\"1\" Name=\"n%1\"><Value>值 %1 &amp; more</Value><StyleId>t</StyleId></Cell>"
                                  "<Cell Index=\"3\"><Value>%2</Value><Progressbar><MaxValue>50</MaxValue>"
                                  "<Color>255</Color></Progressbar></Cell>")
                       .arg(i)
                       .arg(i % 97);
        // Rows differ in shape, so that a row put in the wrong place shows in the model. Row 7 has
        // a picture and is hidden, row 11 has a barcode, row 77 has both.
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

// What a result of one sheet holds before and after its body's rows, the
// body counting nRowCount rows; strInside goes before the body's data,
// strAfter after the sheet.
struct ResultFrame
{
    // Ends right after the start tag of the body's data and one line end, so that rows can be
    // appended directly; strTail starts with the matching end tag.
    QString strHead;
    QString strTail;
};
// The page header's section always holds one row of its own. A result of n body rows therefore has
// n + 1 rows in two data elements, which the expected counts and row limits of the tests build on.
ResultFrame FrameOfResult(int nRowCount, const QString& strLineEnd, const QString& strInside = QString(),
                          const QString& strAfter = QString())
{
    // The four texts are passed in a single arg call, which fills the places in one pass. Chained
    // calls would search the inserted rows and strInside for place markers again.
    return {QStringLiteral("<MetaStruct><Option><DefaultRowHeight>21</DefaultRowHeight></Option>%1"
                           "<Styles><CellStyle ID=\"t\"><Font><Name>宋体</Name><Size>9</Size></Font></CellStyle></Styles>"
                           "<Sheets><Sheet Name=\"表一\"><Option><ExpandedColumnCount>6</ExpandedColumnCount></Option>%1"
                           "<PageHeader><RowCount>1</RowCount><Data>%2</Data></PageHeader>%1"
                           "<Body><Detail><RowCount>%3</RowCount>%4<Data>%1")
                .arg(strLineEnd, Rows(1, 1, QString()), QString::number(nRowCount), strInside),
            QStringLiteral("</Data></Detail></Body></Sheet>%1</Sheets></MetaStruct>").arg(strAfter)};
}

// A result of one sheet whose body has nRows rows; strInside goes before the
// body's data, strAfter after the sheet.
QString Result(int nRows, const QString& strLineEnd, const QString& strInside = QString(),
               const QString& strAfter = QString())
{
    // The body's row count equals the rows written here. Tests that need the two to differ replace
    // the count in the finished text or call FrameOfResult themselves.
    const ResultFrame frame = FrameOfResult(nRows, strLineEnd, strInside, strAfter);
    return frame.strHead + Rows(1, nRows, strLineEnd) + frame.strTail;
}

// The file of a result of nRows rows, its body counting nRowCount of them,
// written a thousand rows at a time: the text of a large result made whole
// first costs more than the reading it is made for. Empty when it cannot be
// written.
QString WriteLargeResult(const QTemporaryDir& dir, int nRows, int nRowCount)
{
    const QString strPath = dir.filePath(QStringLiteral("result.xml"));
    QFile file(strPath);
    const ResultFrame frame = FrameOfResult(nRowCount, QStringLiteral("\n"));
    // Compares the count written with the length of the UTF-8 bytes, not of the QString, as the
    // rows hold characters of more than one byte. A short write counts as a failure.
    const auto write = [&file](const QString& strText) {
        const QByteArray bytes = strText.toUtf8();
        return file.write(bytes) == bytes.size();
    };
    bool bWritten = file.open(QIODevice::WriteOnly) && write(frame.strHead);
    // Pieces run 1 to 1000, 1001 to 2000 and so on, the last one cut at nRows; 300000 rows take
    // 300 pieces. The loop ends at the first failed write.
    for (int nFirst = 1; bWritten && nFirst <= nRows; nFirst += 1000)
        bWritten = write(Rows(nFirst, qMin(nFirst + 999, nRows), QStringLiteral("\n")));
    // The tail is written here, as part of the condition, and not at all after an earlier failure.
    // The file is closed when it goes out of scope, before the caller hands the path to another
    // process.
    return bWritten && write(frame.strTail) ? strPath : QString();
}

// A result whose body's section holds strSection (its row count and data),
// for the scan's own tests.
QByteArray InSection(const QByteArray& strSection)
{
    // The text is pasted in unchecked, so a caller may close the section and body itself and open
    // others, as long as it leaves a body and a section open for the end tags added here.
    return "<MetaStruct><Sheets><Sheet><Body><Detail>" + strSection + "</Detail></Body></Sheet></Sheets></MetaStruct>";
}

// The "read=… rows=… error=…" line a resultread run printed; empty when none.
QString ReadReport(const QByteArray& output)
{
    // The first matching line wins, and whatever else the program printed around it is passed
    // over.
    for (const QString& strLine : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        if (strLine.startsWith(QLatin1String("read=")))
            return strLine;
    }
    return QString();
}

}  // namespace

// Tests of two kinds. Some drive ResultDataChunks directly on a buffer, with their own thread
// count, chunk size and row limit, and look at what it made or refused. The others go through
// ReadXml on a real file and compare the outcome with the same text read in order. QtTest runs
// each slot once for each row its _data slot adds.
class TestResultChunks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void threadsForTheChunksAlone_data();
    void threadsForTheChunksAlone();
    void rowsOutsideTheKeptOnesAreNotMade_data();
    void rowsOutsideTheKeptOnesAreNotMade();
    void fileReadsAsText_data();
    void fileReadsAsText();
    void dataPlaces_data();
    void dataPlaces();
    void mutatedFixtures_data();
    void mutatedFixtures();
    void chunksAndBlankedText_data();
    void chunksAndBlankedText();
    void refusedScans_data();
    void refusedScans();
    void rowsPassedOverCostNoMemory_data();
    void rowsPassedOverCostNoMemory();
    void threadThatThrowsFailsTheRead();

private:
    // Reads the bytes as a local file and as text: the same failure, model and
    // row events. readAhead, when given: whether the file's rows were read
    // ahead on threads (ReadXml::rowRoad) rather than in order.
    void CompareFileWithText(const QByteArray& bytes, std::optional<bool> readAhead = std::nullopt);
};

namespace {
void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

void TestResultChunks::initTestCase()
{
    // Hundreds of refused documents: their error lines would bury the results.
    qInstallMessageHandler(Silent);
    // Shared by the whole program. One million rows is the limit the tests count on, so a test
    // that changes it has to put it back.
    globalData.minLogLevel = QtWarningMsg;
    globalData.resultMaxRows = 1000000;
}

// The rows the chunks make are those the reader keeps, counted as they are
// made: a row outside its section's count, past the row limit or with a number
// below one is passed over unmade. The page header's row counts too.
void TestResultChunks::rowsOutsideTheKeptOnesAreNotMade_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<long long>("maxRows");
    QTest::addColumn<long long>("made");
    // Twenty body rows and the page header's one: 21 when nothing is passed over.
    const QString strResult = Result(20, QStringLiteral("\n"));
    QTest::newRow("every row kept") << strResult.toUtf8() << 1000000LL << 21LL;
    // Twelve of the body's twenty rows lie within the count, and the page header adds one: 13.
    QTest::newRow("rows beyond the row count")
        << QString(strResult).replace(QStringLiteral("<RowCount>20<"), QStringLiteral("<RowCount>12<")).toUtf8()
        << 1000000LL << 13LL;
    // The limit is weighed against the sections' counts added up, not row by row. The page header
    // takes 1 and the body asks for 20 more; 21 is over 20, so none of the body's rows is made and
    // the header's one is left.
    QTest::newRow("rows past the row limit") << strResult.toUtf8() << 20LL << 1LL;
    // Index 1 occurs twice, in the page header and in the body, so the first replacement changes
    // two rows and the second one more: 21 - 3 = 18. The closing quote in the pattern keeps rows
    // 10 to 19 out of the match.
    QTest::newRow("row numbers below one")
        << QString(strResult)
               .replace(QStringLiteral("<Row Index=\"1\">"), QStringLiteral("<Row Index=\"0\">"))
               .replace(QStringLiteral("<Row Index=\"2\">"), QStringLiteral("<Row Index=\"-2\">"))
               .toUtf8()
        << 1000000LL << 18LL;
}

void TestResultChunks::rowsOutsideTheKeptOnesAreNotMade()
{
    QFETCH(QByteArray, bytes);
    QFETCH(long long, maxRows);
    QFETCH(long long, made);
    QBuffer scanned(&bytes);
    QVERIFY(scanned.open(QIODevice::ReadOnly));
    // A row is over 200 bytes long, so with 512 bytes to a chunk the twenty rows spread over
    // several chunks and the count has to be added up across threads.
    ResultDataChunks chunks(HostPath(), 3, 512, maxRows);
    QVERIFY(chunks.Prepare(scanned));
    QVERIFY2(chunks.RowsMade() == made,
             qPrintable(QStringLiteral("%1 rows made, %2 kept by the reader").arg(chunks.RowsMade()).arg(made)));
}

// A reading thread is started for each chunk, up to the threads given: a
// small result starts one, not one for every core.
void TestResultChunks::threadsForTheChunksAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("threads");
    QTest::newRow("no data") << InSection("<RowCount>0</RowCount>") << 0;
    // Built with InSection because Result would bring the page header's data element as well.
    // Twenty rows come to about 5 KB, far below the 64 KB of a chunk.
    QTest::newRow("rows of one chunk")
        << InSection("<RowCount>20</RowCount><Data>" + Rows(1, 20, QStringLiteral("\n")).toUtf8() + "</Data>") << 1;
    // 4000 rows of over 200 bytes are more than 800,000 bytes, or over twelve chunks of 64 KB, so
    // the three threads given are the bound.
    QTest::newRow("rows of many chunks") << Result(4000, QStringLiteral("\n")).toUtf8() << 3;
}

void TestResultChunks::threadsForTheChunksAlone()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, threads);
    QBuffer scanned(&bytes);
    QVERIFY(scanned.open(QIODevice::ReadOnly));
    ResultDataChunks chunks(HostPath(), 3, 64 * 1024, 1000000);
    QVERIFY(chunks.Prepare(scanned));
    QCOMPARE(chunks.ThreadsStarted(), threads);
}

void TestResultChunks::fileReadsAsText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readAhead");   // the file's rows read ahead on threads
    const QString strMany = Result(4000, QStringLiteral("\n"));   // over several chunks
    QTest::newRow("rows over several chunks") << strMany.toUtf8() << true;
    QTest::newRow("CRLF line ends") << Result(300, QStringLiteral("\r\n")).toUtf8() << true;
    QTest::newRow("one line") << Result(300, QString()).toUtf8() << true;
    QTest::newRow("byte order mark and declaration")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + Result(20, QStringLiteral("\n")).toUtf8()
        << true;
    QTest::newRow("byte order mark alone")
        << QByteArray("\xEF\xBB\xBF") + Result(20, QStringLiteral("\n")).toUtf8() << true;
    // Each piece holds a data tag or a greater-than sign that is not markup: in a comment, a
    // processing instruction, attribute values and, inside row 5 itself, a CDATA section. A scan
    // that took one for a real tag would cut the regions wrongly.
    QTest::newRow("markup hiding data tags")
        << Result(20, QStringLiteral("\n"),
                  QStringLiteral("<!-- <Data><Row Index=\"1\"/></Data> --><?pi <Data> ?><X a=\"<Data>\" b='>'/>"))
               .replace(QStringLiteral("<Value>5</Value>"), QStringLiteral("<Value><![CDATA[<Data></Data>]]></Value>"))
               .toUtf8() << true;
    QTest::newRow("data in an element passed over")
        << Result(20, QStringLiteral("\n"), QString(),
                  QStringLiteral("<Unknown><Data>%1</Data></Unknown>").arg(Rows(1, 3, QStringLiteral("\n"))))
               .toUtf8() << false;
    QTest::newRow("row given twice")
        << Result(20, QStringLiteral("\n")).replace(QStringLiteral("<Row Index=\"9\">"), QStringLiteral("<Row Index=\"8\">")).toUtf8() << false;
    QTest::newRow("rows outside the count") << Result(20, QStringLiteral("\n")).replace(QStringLiteral("<RowCount>20<"), QStringLiteral("<RowCount>12<")).toUtf8() << true;
    QTest::newRow("undeclared prefix in the data")
        << Result(20, QStringLiteral("\n")).replace(QStringLiteral("<Row Index=\"3\">"), QStringLiteral("<x:Row Index=\"3\">")).toUtf8() << false;
    // The prefix is declared on the root, outside the data. Row 3's end tag has no number to
    // search for, so it is found by the start tag of row 4 that follows it; unless both tags
    // change, the document would be malformed and test something else.
    QTest::newRow("declared prefix in the data")
        << Result(20, QStringLiteral("\n"))
               .replace(QStringLiteral("<MetaStruct>"), QStringLiteral("<MetaStruct xmlns:x=\"u\">"))
               .replace(QStringLiteral("<Row Index=\"3\">"), QStringLiteral("<x:Row Index=\"3\">"))
               .replace(QStringLiteral("</Row>\n<Row Index=\"4\">"), QStringLiteral("</x:Row>\n<Row Index=\"4\">"))
               .toUtf8() << false;
    QTest::newRow("element inside a value in the data")
        << QString(strMany).replace(QStringLiteral("<Value>值 3000 &amp; more</Value>"), QStringLiteral("<Value>a<b/></Value>")).toUtf8()
        << false;
    // Among fifty rows only row 40 has 40 as its second value, so a single cell moves to column
    // 99999.
    QTest::newRow("cell beyond the column limit in the data")
        << Result(50, QStringLiteral("\n")).replace(QStringLiteral("<Cell Index=\"3\"><Value>40<"), QStringLiteral("<Cell Index=\"99999\"><Value>40<")).toUtf8() << false;
    // The rows are blanked before the main reader meets this fault. The error text has to match
    // that of the plain read, so blanking may not shift the place the reader reports, here on the
    // very line that held the rows.
    QTest::newRow("fault after the data, same line")
        << Result(30, QString(), QString(), QStringLiteral("<Bad>")).toUtf8() << true;
    QTest::newRow("fault after the data, lines below")
        << Result(30, QStringLiteral("\n"), QString(), QStringLiteral("\n  中文 <Bad>")).toUtf8() << true;
    // The page header's data tag is followed by a row and not by a line end, so the pattern finds
    // the body's tag alone. The header's rows come before the fault, and reading ahead is still
    // expected.
    QTest::newRow("fault in a later data element's start tag")
        << Result(30, QStringLiteral("\n")).replace(QStringLiteral("<Data>\n"), QStringLiteral("<Data a=1>\n")).toUtf8() << true;
    QTest::newRow("data end tag missing") << Result(30, QStringLiteral("\n")).remove(QStringLiteral("</Data></Detail>")).toUtf8() << false;
    QTest::newRow("document type") << QByteArray("<!DOCTYPE MetaStruct>") + Result(20, QStringLiteral("\n")).toUtf8() << false;
    // Cut in characters before the conversion to UTF-8, so the text stops amid the rows but never
    // within a multi-byte character.
    QTest::newRow("cut short") << Result(30, QStringLiteral("\n")).left(3000).toUtf8() << false;
}

void TestResultChunks::fileReadsAsText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readAhead);
    CompareFileWithText(bytes, readAhead);
}

// Elements named "Data" that the reader reads as something else than a
// section's rows, and row counts and limits that decide which rows it keeps.
void TestResultChunks::dataPlaces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<long long>("maxRows");
    QTest::addColumn<bool>("readAhead");   // the file's rows read ahead on threads
    const QString strResult = Result(30, QStringLiteral("\n"));
    // Replaces each match in a copy of the result. A pattern that matches nothing would leave the
    // plain result and pass unnoticed, so strFrom has to be spelled as FrameOfResult writes it.
    // Cases that vary just the limit replace a text with itself.
    const auto row = [&strResult](const char* pszName, const QString& strFrom, const QString& strTo, bool bReadAhead,
                                  long long nMaxRows = 1000000) {
        QTest::newRow(pszName) << QString(strResult).replace(strFrom, strTo).toUtf8() << nMaxRows << bReadAhead;
    };
    // Without an end tag for the added element the document is malformed, and both reads must fail
    // with the same text. The case after it closes the element and compares the models of a
    // well-formed document.
    row("sheets inside a data element", QStringLiteral("<Sheets>"), QStringLiteral("<Data><Sheets>"), false);
    QTest::newRow("sheets inside a data element, closed")
        << QString(strResult)
               .replace(QStringLiteral("<Sheets>"), QStringLiteral("<Data><Sheets>"))
               .replace(QStringLiteral("</Sheets>"), QStringLiteral("</Sheets></Data>"))
               .toUtf8()
        << 1000000LL << false;
    row("option inside a data element", QStringLiteral("<Option><DefaultRowHeight>21</DefaultRowHeight></Option>"),
        QStringLiteral("<Data><Option><DefaultRowHeight>27</DefaultRowHeight><Remark>r</Remark></Option></Data>"), false);
    row("section named Data in a body", QStringLiteral("<Body><Detail>"), QStringLiteral("<Body><Data>"), true);
    QTest::newRow("section named Data in a body, closed")
        << QString(strResult)
               .replace(QStringLiteral("<Body><Detail>"), QStringLiteral("<Body><Data>"))
               .replace(QStringLiteral("</Detail></Body>"), QStringLiteral("</Data></Body>"))
               .toUtf8()
        << 1000000LL << true;
    row("data in an element of a section the reader passes over", QStringLiteral("<Body><Detail><RowCount>30</RowCount>"),
        QStringLiteral("<Body><Detail><RowCount>30</RowCount><Extra><Data>%1</Data></Extra>").arg(Rows(1, 2, QString())), false);
    row("data beside the sections of a sheet", QStringLiteral("<Body>"),
        QStringLiteral("<Data>%1</Data><Body>").arg(Rows(1, 2, QString())), false);
    row("sheets under a prefix", QStringLiteral("<Sheets>"), QStringLiteral("<x:Sheets xmlns:x=\"u\">"), false);
    row("row count under a prefix", QStringLiteral("<RowCount>30</RowCount>"),
        QStringLiteral("<x:RowCount xmlns:x=\"u\">3</x:RowCount>"), false);
    row("row given twice in two data elements of a section", QStringLiteral("<RowCount>30</RowCount>"),
        QStringLiteral("<RowCount>30</RowCount><Data>%1</Data>").arg(Rows(4, 4, QString())), false);
    // Each data element adds the section's row count again, so after the second one the section
    // reaches row 60. Rows 31 to 33 lie within that and row 61 lies beyond it.
    row("two data elements in a section", QStringLiteral("</Data></Detail>"),
        QStringLiteral("</Data><Data>%1</Data></Detail>").arg(Rows(31, 33, QString()) + Rows(61, 61, QString())), true);
    row("rows beyond the row count", QStringLiteral("<RowCount>30</RowCount>"), QStringLiteral("<RowCount>1</RowCount>"), true);
    row("row count after the data", QStringLiteral("<RowCount>30</RowCount>"), QString(), true);
    QTest::newRow("row count after the data, given")
        << QString(strResult)
               .remove(QStringLiteral("<RowCount>30</RowCount>"))
               .replace(QStringLiteral("</Data></Detail>"), QStringLiteral("</Data><RowCount>30</RowCount></Detail>"))
               .toUtf8()
        << 1000000LL << true;
    row("row count given twice", QStringLiteral("<RowCount>30</RowCount>"),
        QStringLiteral("<RowCount>30</RowCount><RowCount>7</RowCount>"), true);
    row("negative row count", QStringLiteral("<RowCount>30</RowCount>"), QStringLiteral("<RowCount>-5</RowCount>"), true);
    row("row count with spaces", QStringLiteral("<RowCount>30</RowCount>"), QStringLiteral("<RowCount>\r\n 12 \t</RowCount>"), true);
    row("row count not a number", QStringLiteral("<RowCount>30</RowCount>"), QStringLiteral("<RowCount>1 2</RowCount>"), true);
    row("empty row count", QStringLiteral("<RowCount>30</RowCount>"), QStringLiteral("<RowCount/>"), true);
    row("row count with a comment", QStringLiteral("<RowCount>30</RowCount>"),
        QStringLiteral("<RowCount>1<!-- x -->2</RowCount>"), false);
    row("row count by reference", QStringLiteral("<RowCount>30</RowCount>"), QStringLiteral("<RowCount>&#49;2</RowCount>"), false);
    row("row count with an element", QStringLiteral("<RowCount>30</RowCount>"), QStringLiteral("<RowCount>1<b/></RowCount>"), false);
    row("row count longer than a number", QStringLiteral("<RowCount>30</RowCount>"),
        QStringLiteral("<RowCount>%1 12</RowCount>").arg(QString(100, QLatin1Char(' '))), false);
    // The page header's row counts too: 1 + 30 = 31 is over a limit of 30. The next case allows 31
    // and just fits.
    row("rows past the row limit", QStringLiteral("<RowCount>30</RowCount>"), QStringLiteral("<RowCount>30</RowCount>"), true, 30);
    row("rows up to the row limit", QStringLiteral("<RowCount>30</RowCount>"), QStringLiteral("<RowCount>30</RowCount>"), true, 31);
    // The first data element brings the sum to 1 + 10 = 11, within the limit; the second would add
    // 30 and reach 41, over 40. The limit is thus crossed between two data elements of one
    // section.
    row("second data element past the row limit", QStringLiteral("<RowCount>30</RowCount>"),
        QStringLiteral("<RowCount>10</RowCount><Data>%1</Data><RowCount>30</RowCount>").arg(Rows(1, 2, QString())), true, 40);
}

void TestResultChunks::dataPlaces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(long long, maxRows);
    QFETCH(bool, readAhead);
    // ReadXml takes the limit from the global data, not from an argument. A check that fails in
    // CompareFileWithText returns from that function alone, so the old limit is put back below
    // even then.
    globalData.resultMaxRows = maxRows;
    CompareFileWithText(bytes, readAhead);
    globalData.resultMaxRows = 1000000;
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
    // Inserted whole, these can open or close comments, CDATA sections and data elements in places
    // where single changed bytes seldom would. The lone byte 0xFF is never valid in UTF-8.
    const QList<QByteArray> tokens{"<",          ">",     "</",       "/>",          "\"",      "'",
                                   "<!--",       "-->",   "<![CDATA[", "]]>",        "<?",       "?>",
                                   "<Data>",     "</Data>", "<Data/>", "<Row Index=\"2\">", "</Row>", "\r\n",
                                   "<!DOCTYPE x>", "中",  "\xff",      "<Cell Index=\"3\">"};
    // A fixed seed gives the same 250 documents on each run, so a failure can be repeated. The
    // generator lives outside the loop; made anew inside it, it would yield the same document each
    // time.
    QRandomGenerator random(20261215);
    for (int i = 0; i < 250; ++i) {
        // Each round starts from the unchanged fixture, so changes do not pile up. No road is
        // expected here, as a change may or may not stop the rows from being read ahead.
        CompareFileWithText(VogTest::MutateBytes(original, random, tokens));
        // A failed check in the helper returns from the helper only; without this the loop would
        // go on and report further documents after the first failure.
        if (QTest::currentTestFailed())
            return;
    }
}

// The text read in order serves as the reference: nothing here says what the right model is, only
// that both ways agree on it. Fixed expectations are limited to the road taken.
void TestResultChunks::CompareFileWithText(const QByteArray& bytes, std::optional<bool> readAhead)
{
    QTemporaryDir dir;
    const QString strPath = ResultTest::WriteFile(dir, QStringLiteral("result.xml"), bytes);
    QVERIFY(!strPath.isEmpty());

    QSignalSpy fileEvents(VxEvents::get(), &VxEvents::CompletePace);
    CExcelRptMeta fromFile;
    fromFile.SetHostPath(HostPath());
    ReadXml fileReader;
    const bool bFileRead = fileReader.ReadXmlFromLocal(&fromFile, strPath);
    // Copied before the second read, because this spy stays connected to the shared event object
    // and would record the events of the text read as well.
    const QList<QList<QVariant>> fileEventList = fileEvents;

    QSignalSpy textEvents(VxEvents::get(), &VxEvents::CompletePace);
    CExcelRptMeta fromText;
    fromText.SetHostPath(HostPath());
    QString strTextError;
    // The text ends at the first zero byte, if there is one, so the file has to read as though it
    // ended there too.
    const int nZero = bytes.indexOf('\0');
    const bool bTextRead = ReadText(QString::fromUtf8(nZero < 0 ? bytes : bytes.left(nZero)), &fromText, strTextError);

    QVERIFY2(fileReader.GetLastError() == strTextError, bytes.constData());
    QCOMPARE(bFileRead, bTextRead);
    QVERIFY2(DumpModel(fromFile) == DumpModel(fromText), bytes.constData());
    QCOMPARE(fileEventList, QList<QList<QVariant>>(textEvents));
    // Checked last, so that a difference in error, model or events is reported first. Matching
    // results alone would not show that threads were used, as falling back to the read in order
    // gives the same model.
    if (readAhead) {
        const bool bReadAhead = fileReader.rowRoad() == ReadXml::RowRoad::ReadAhead;
        QVERIFY2(bReadAhead == *readAhead, *readAhead ? "the file's rows were read in order, not ahead on threads"
                                                      : "the file's rows were read ahead on threads, not in order");
    }
}

void TestResultChunks::chunksAndBlankedText_data()
{
    QTest::addColumn<QByteArray>("start");   // what the text starts with
    QTest::newRow("markup") << QByteArray();
    // A device that passes a byte order mark on: the stream reader counts it
    // as no character, so neither do the regions' offsets.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF");
}

void TestResultChunks::chunksAndBlankedText()
{
    QFETCH(QByteArray, start);
    // The character before the data takes three bytes, so an offset counted in bytes would miss
    // the place that the stream reader reports in characters. The count of 2990 leaves the last
    // ten of 3000 rows outside.
    const QByteArray head = start + "<MetaStruct>中<Sheets><Sheet><Body><A><RowCount>2990</RowCount><Data>\n";
    const QByteArray middle = "</Data></A>\r\n<B><RowCount>6</RowCount><Data/><Data>";
    const QByteArray tail = "</Data></B></Body></Sheet></Sheets></MetaStruct>";
    const QByteArray text = head + Rows(1, 3000, QStringLiteral("\n")).toUtf8() + middle
                            + Rows(5, 6, QString()).toUtf8() + tail;
    // Prepare reads this device through, so the blanked text below gets a second buffer over the
    // same bytes. Prepare has to come first, as BlankedText takes the regions from the chunks.
    QBuffer scanned;
    scanned.setData(text);
    QVERIFY(scanned.open(QIODevice::ReadOnly));
    ResultDataChunks chunks(HostPath(), 3, 64 * 1024, 1000000);
    QVERIFY(chunks.Prepare(scanned));

    QBuffer source;
    source.setData(text);
    QVERIFY(source.open(QIODevice::ReadOnly));
    ResultDataChunks::BlankedText blanked(source, chunks);
    QVERIFY(blanked.open(QIODevice::ReadOnly));
    const QByteArray blankText = blanked.readAll();
    // Rows that end in a line break leave just the break, which keeps the line numbers: 3000
    // breaks for 3000 rows. Text on a region's last line turns into one space per character, not
    // per byte, which keeps the columns of what follows. The markup around the regions stays as it
    // is.
    const QByteArray expected = head + QByteArray(2999, '\n') + "\n" + middle
                                + QByteArray(Rows(5, 6, QString()).size(), ' ') + tail;
    QCOMPARE(blankText, expected);

    // The main reader finds each region's rows at its data element, once, for
    // the rows it made for the section; the rows beyond them were passed over.
    const QList<long long> sectionRows{2990, 6, 12};
    // No region lies before offset 0, so the answer is true with nothing taken; with the largest
    // offset the untaken regions make it false. The same question is asked again after the loop
    // and must then be true.
    QVERIFY(chunks.AllTakenBefore(0));
    QVERIFY(!chunks.AllTakenBefore(std::numeric_limits<qint64>::max()));
    QXmlStreamReader reader(blankText);
    QList<QList<long long>> found;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("Data"))
            continue;
        // The offset just behind the start tag, counted in the blanked text. It is the key under
        // which the chunks hold the region's rows.
        const qint64 nOffset = reader.characterOffset();
        std::vector<ResultChunkRow>* pRows = nullptr;
        // A section count that is off by one must yield no rows and must not use the region up
        // either, since the next line takes the same region with the right count. The third count
        // is 12 because section B's count of 6 has been added once for each of its two data
        // elements.
        QVERIFY(!chunks.TakeRowsAt(nOffset, sectionRows.value(found.size()) + 1, pRows) || !pRows);
        QVERIFY(chunks.TakeRowsAt(nOffset, sectionRows.value(found.size()), pRows));
        QList<long long> indexes;
        for (size_t i = 0; pRows && i < pRows->size(); ++i)
            indexes << (*pRows)[i].nIndex;
        // Rows are handed over once; a second request for the same place gets none.
        QVERIFY(!chunks.TakeRowsAt(nOffset, sectionRows.value(found.size()), pRows) || !pRows);
        found << indexes;
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QVERIFY(chunks.AllTakenBefore(std::numeric_limits<qint64>::max()));
    QCOMPARE(found.size(), 3);
    QCOMPARE(found.at(0).size(), 2990);
    QCOMPARE(found.at(0).first(), 1LL);
    QCOMPARE(found.at(0).last(), 2990LL);
    // The empty data element still counts as a region that can be taken, but it has no rows, and
    // the pointer may stay null.
    QCOMPARE(found.at(1), QList<long long>());
    QCOMPARE(found.at(2), (QList<long long>{5, 6}));
}

void TestResultChunks::refusedScans_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray count = "<RowCount>9</RowCount>";
    // The refused documents are of two kinds: some are malformed, others are well-formed but hold
    // something the chunks do not handle. Prepare returns false for both, and the failure text is
    // not looked at here.
    QTest::newRow("document type") << "<!DOCTYPE MetaStruct>" + InSection(count + "<Data></Data>");
    QTest::newRow("row given twice") << InSection(count + "<Data><Row Index=\"2\"/><Row Index=\"2\"/></Data>");
    QTest::newRow("row given twice in two data elements")
        << InSection(count + "<Data><Row Index=\"2\"/></Data><Data><Row Index=\"2\"/></Data>");
    QTest::newRow("fault in a chunk") << InSection(count + "<Data><Row Index=\"1\"><Cell></Row></Data>");
    QTest::newRow("data closed under another name") << InSection(count + "<Data><Row Index=\"1\"/></Detail></Data>");
    // The opening tags take 41 characters, the count 22, the data tag 6 and the row 16, or 85
    // together. The cut at 100 thus falls in the end tags behind the row, and the data element is
    // never closed.
    QTest::newRow("ends inside data") << InSection(count + "<Data><Row Index=\"1\"/>").left(100);
    QTest::newRow("ends inside a comment") << QByteArray("<MetaStruct><!-- <Data>");
    QTest::newRow("data under the root") << QByteArray("<MetaStruct><Data><Sheets/></Data></MetaStruct>");
    QTest::newRow("data as the root") << QByteArray("<Data></Data>");
    // Closes the section and the body opened by InSection, places the data under another element
    // of the sheet, then opens both again so that the added end tags still match.
    QTest::newRow("data in a sheet's pages") << InSection("</Detail></Body><Pages><Data></Data></Pages><Body><Detail>");
    QTest::newRow("data in an element of a section") << InSection(count + "<Extra><Data></Data></Extra>");
    QTest::newRow("data after the root") << QByteArray("<MetaStruct/><Data></Data>");
    // The pattern leaves out the opening bracket and so changes the start tag and the end tag
    // alike.
    QTest::newRow("sheets under a prefix") << InSection(count + "<Data/>").replace("Sheets>", "x:Sheets>");
    QTest::newRow("row count with a comment") << InSection("<RowCount>1<!---->2</RowCount><Data></Data>");
    QTest::newRow("row count by reference") << InSection("<RowCount>&#49;</RowCount><Data></Data>");
    // There is no data element here, so the refusal comes from the row count's length alone.
    QTest::newRow("row count longer than a number") << InSection("<RowCount>" + QByteArray(65, ' ') + "1</RowCount>");
}

void TestResultChunks::refusedScans()
{
    QFETCH(QByteArray, text);
    QBuffer scanned(&text);
    QVERIFY(scanned.open(QIODevice::ReadOnly));
    // Sixteen bytes is the length of one empty row such as those above, so even these tiny
    // documents can be split into more than one chunk.
    ResultDataChunks chunks(HostPath(), 2, 16, 1000000);
    QVERIFY(!chunks.Prepare(scanned));
}

// Rows the reader passes over cost the threaded read no more memory than the
// read in order: both read the same file in a process of their own.
void TestResultChunks::rowsPassedOverCostNoMemory_data()
{
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<long long>("maxRows");
    // The same 300000 rows are passed over for two different reasons: here the count admits one of
    // them, and in the next case the count admits them all but the limit of 1000 does not.
    QTest::newRow("rows outside the row count") << 1 << 1000000LL;
    QTest::newRow("rows past the row limit") << 300000 << 1000LL;
}

void TestResultChunks::rowsPassedOverCostNoMemory()
{
    QFETCH(int, rowCount);
    QFETCH(long long, maxRows);
    const int nRows = 300000;   // about 55 MB
    QTemporaryDir dir;
    const QString strPath = WriteLargeResult(dir, nRows, rowCount);
    QVERIFY(!strPath.isEmpty());
    QStringList reports;
    QList<qint64> peaks;
    // Seven threads, as on a machine of eight cores.
    for (const QString& strThreads : {QStringLiteral("0"), QStringLiteral("7")}) {
        // The peak comes from the kernel, with the sanitizer's quarantine of
        // freed memory off: in a sanitizer build it would count memory the
        // reader gave back long ago.
        VogTest::MeasuredRun run;
        QString strError;
        QVERIFY2(VogTest::RunMeasured(VogTest::SiblingProgram(QStringLiteral("resultread")),
                                      {strPath, strThreads, QString::number(maxRows)},
                                      VogTest::WithoutFreedMemoryQuarantine(QProcessEnvironment::systemEnvironment()),
                                      VogTest::HungProgramMs(), run, strError),
                 qPrintable(strError));
        // The exit code is left to the failure text: what became of the read is judged by its
        // report line, and the two reports have to be equal.
        QVERIFY2(!run.bTimedOut && run.nSignal == 0, qPrintable(run.Describe()));
        const QString strReport = ReadReport(run.output);
        QVERIFY2(!strReport.isEmpty(), qPrintable(run.Describe()));
        reports << strReport;
        peaks << run.nPeakKiB;
        qInfo().noquote() << "threads" << strThreads << strReport << "peak" << run.nPeakKiB << "KiB";
    }
    QCOMPARE(reports.at(1), reports.at(0));
    // With both peaks at zero the comparison below would hold without having measured anything.
    QVERIFY(peaks.at(0) > 0);
    // Whole-number form of at most one and a half times the memory: with 40000 KiB in order, up to
    // 60000 KiB passes, as 60000 * 2 = 40000 * 3.
    QVERIFY2(peaks.at(1) * 2 <= peaks.at(0) * 3,
             qPrintable(QStringLiteral("threaded %1 KiB, in order %2 KiB").arg(peaks.at(1)).arg(peaks.at(0))));
}

// A reading thread that throws (its memory ran out) fails the read with a
// text; the program goes on and reads the next file.
void TestResultChunks::threadThatThrowsFailsTheRead()
{
    QTemporaryDir dir;
    // Hundreds of chunks: the threads take some while the scan goes on.
    const QString strPath = WriteFile(dir, QStringLiteral("result.xml"), Result(4000, QStringLiteral("\n")).toUtf8());
    QVERIFY(!strPath.isEmpty());
    // Model and reader are new on each call, so the second read shows that the program itself
    // recovered, not that one reader object can be used again.
    const auto read = [&strPath](QString& strError) {
        CExcelRptMeta meta;
        meta.SetHostPath(HostPath());
        ReadXml reader;
        reader.setReadThreads(4);
        // With 4096 bytes to a chunk there are more than two hundred chunks for four threads.
        reader.setReadChunkBytes(4096);
        const bool bRead = reader.ReadXmlFromLocal(&meta, strPath);
        strError = reader.GetLastError();
        return bRead;
    };

    QString strError;
    g_bThreadsOutOfMemory = true;
    const bool bRead = read(strError);
    // Cleared before the first check. A failed check returns from the test at once and would
    // otherwise leave the failure switched on for whatever runs afterwards.
    g_bThreadsOutOfMemory = false;
    QVERIFY(!bRead);
    // The part behind the colon is the exception's own text, so the reason has to travel from the
    // thread that threw to the reader's last error.
    QCOMPARE(strError, QStringLiteral("读取结果的线程出错：std::bad_alloc"));

    // The same file, read with the same threads and chunk size, must now succeed, so nothing left
    // over from the failed threads may get in its way.
    QVERIFY2(read(strError), qPrintable(strError));
}

// Runs the tests under a QCoreApplication, without a display, on the main thread, which is the one
// that g_testThread exempts from the failing allocations.
QTEST_GUILESS_MAIN(TestResultChunks)
#include "tst_resultchunks.moc"
