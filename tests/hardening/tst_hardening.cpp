// Hostile and mistaken templates run through the engine: every run ends with
// one ending event, every cancel ends the run and the engine can be deleted,
// and nothing a template does reaches outside its run.

#include "enginetestutil.h"
#include "measuredrun.h"
#include "testsupport.h"

#include "DayLog.h"
#include "VogDB.h"
#include "VxEvents.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "model/pages/CVXRCache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

using EngineTest::EventRecorder;
using EngineTest::RunArgs;

namespace {

const QString kCancelled = QStringLiteral("FirstPageComplete 8 run cancelled");
const QString kReportDone = QStringLiteral("FirstPageComplete 1 ");
const int kEndWaitMs = VogTest::SlowBuildMs(30000);   // a generous bound for a hang, not a speed target
// A cancelled run ends within this; the script time limit of those runs is
// set far beyond it, so that only the cancel can end them in time.
const int kCancelEndMs = 5000;
const int kCancelRunScriptLimitMs = 60000;

QString Fixture(const QString& strName)
{
    return VogTest::FixturePath(QStringLiteral("hardening/") + strName);
}

QString FixtureText(const QString& strName)
{
    QFile file(Fixture(strName));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

RunArgs LocalRun(const QString& strTemplate, const QString& strData = QStringLiteral("data.json"))
{
    RunArgs args;
    args.strTemplate = Fixture(strTemplate);
    args.strData = Fixture(strData);
    return args;
}

// Elements nested nLevels deep inside the root.
QByteArray DeepXml(const char* szRoot, int nLevels)
{
    QByteArray text = QByteArray("<") + szRoot + ">";
    text += QByteArray("<a>").repeated(nLevels);
    text += QByteArray("</a>").repeated(nLevels);
    text += QByteArray("</") + szRoot + ">";
    return text;
}

// Peak resident memory of this process in KiB.
long PeakMemoryKiB()
{
    return long(VogTest::PeakResidentBytes(QCoreApplication::applicationPid()) / 1024);
}

int ModeOf(const QString& strPath)
{
    struct stat info {};
    if (::stat(QFile::encodeName(strPath).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

}  // namespace

class TestHardening : public QObject
{
    Q_OBJECT

private slots:
    void failedQueryEndsWithTheErrorPage_data();
    void failedQueryEndsWithTheErrorPage();
    void deepTemplateIsRefused_data();
    void deepTemplateIsRefused();
    void runEndsWithoutACancel_data();
    void runEndsWithoutACancel();
    void cancelEndsTheRun_data();
    void cancelEndsTheRun();
    void cancelDuringTheDetailSaysCancelled();
    void eachScriptRunStartsWithTheGlobals();
    void printGoesToTheLog();
    void patternFunctionsKeepLuaBehaviour_data();
    void patternFunctionsKeepLuaBehaviour();
    void storeFolderIsPrivate();
};

void TestHardening::failedQueryEndsWithTheErrorPage_data()
{
    QTest::addColumn<QString>("groupBy");
    QTest::newRow("unknown field") << "nosuchfield";
    QTest::newRow("computed key") << "upper(name)";
    QTest::newRow("stray quote") << "na'me";
    // Stopped by the time limit (1 s here), as nobody cancels a direct print.
    QTest::newRow("endless key") << "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT total(x) FROM c)";
}

void TestHardening::failedQueryEndsWithTheErrorPage()
{
    QFETCH(QString, groupBy);
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    jet.setScriptTimeLimit(1000);
    RunArgs args = LocalRun(QString());
    args.eTemplateSource = static_cast<EM_FileSourceType>(2);   // the template as text
    args.strTemplate = FixtureText(QStringLiteral("group.vxr")).arg(groupBy.toHtmlEscaped());
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(recorder.WaitForEnd(kEndWaitMs));
    QCOMPARE(recorder.Endings(), 1);
    const QString strEnd = recorder.Events().last();
    QVERIFY2(strEnd.startsWith(QStringLiteral("FirstPageComplete 8 System operation failure report")),
             qPrintable(strEnd));
    // The error page, and the detail of an empty result: one record's row.
    QVERIFY2(cache.GetGuessPageNumbers() <= 2, qPrintable(recorder.Events().join('\n')));
}

void TestHardening::deepTemplateIsRefused_data()
{
    QTest::addColumn<long>("formatType");
    QTest::addColumn<bool>("asText");
    QTest::addColumn<QString>("expected");
    const QString strReport = QStringLiteral("FirstPageComplete 8 加载模板文件失败。\r\n错误信息：%1\r\n请求地址:%2");
    const QString strBook = QStringLiteral("FirstPageComplete 8 加载模板文件失败，错误信息：%1\r\n请求地址:%2");
    QTest::newRow("report file") << 0L << false << strReport;
    QTest::newRow("report text") << 0L << true << strReport;
    QTest::newRow("book file") << 9L << false << strBook;
}

void TestHardening::deepTemplateIsRefused()
{
    QFETCH(long, formatType);
    QFETCH(bool, asText);
    QFETCH(QString, expected);
    const QByteArray deep = DeepXml(formatType == 9 ? "Papers" : "Report", 30000);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RunArgs args = LocalRun(QString());
    args.lFormatType = formatType;
    if (asText) {
        args.eTemplateSource = static_cast<EM_FileSourceType>(2);
        args.strTemplate = QString::fromUtf8(deep);
    } else {
        args.strTemplate = dir.filePath(QStringLiteral("deep.xml"));
        QFile file(args.strTemplate);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(deep), qint64(deep.size()));
    }

    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(recorder.WaitForEnd(kEndWaitMs));
    QCOMPARE(recorder.Events(),
             QStringList{expected.arg(QStringLiteral("XML nested deeper than 256 levels at line 1"), args.strTemplate)});
}

void TestHardening::runEndsWithoutACancel_data()
{
    // A direct print has nobody to press cancel: the time limit (1 s here)
    // fails the evaluation, and blank rows stop at their bound.
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("logged");
    QTest::newRow("backtracking pattern") << "pattern.vxr" << QString::fromLatin1(CLuaSandbox::TimeLimitMessage);
    QTest::newRow("endless script") << "endlessloop.vxr" << QString::fromLatin1(CLuaSandbox::TimeLimitMessage);
    QTest::newRow("endless aggregate SQL") << "endlesssql.vxr" << QString();
    QTest::newRow("report minimum of 2^31-1 rows") << "minrecords.vxr" << QString();
    QTest::newRow("page minimum of 2^31-1 rows") << "pageminrecords.vxr" << QString();
    QTest::newRow("finalizer that never ends")
        << "gcloop.vxr" << "setmetatable: finalizers (__gc) are not available to templates";
    QTest::newRow("finalizer that fills memory")
        << "gcfill.vxr" << "setmetatable: finalizers (__gc) are not available to templates";
}

void TestHardening::runEndsWithoutACancel()
{
    QFETCH(QString, templateName);
    QFETCH(QString, logged);
    EventRecorder recorder;
    CVXRCache cache;
    auto pJet = std::make_unique<CVXRJet>();
    pJet->setScriptTimeLimit(1000);
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(*pJet, cache, LocalRun(templateName), bOk));
    QVERIFY(recorder.WaitForEnd(kEndWaitMs));
    QCOMPARE(recorder.Endings(), 1);
    QCOMPARE(recorder.Events().last(), kReportDone);
    if (!logged.isEmpty())
        QVERIFY2(capture.Contains(logged), qPrintable(capture.Messages().join('\n')));
    pJet.reset();   // closes the Lua state: must return
    QVERIFY(PeakMemoryKiB() < 3L * 1024 * 1024);
}

void TestHardening::cancelEndsTheRun_data()
{
    // Endless work is cancelled from the test's thread once it runs; the
    // blank rows, which end by their bound, on the worker with the first page.
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<bool>("onFirstPage");
    QTest::newRow("backtracking pattern") << "pattern.vxr" << false;
    QTest::newRow("endless script") << "endlessloop.vxr" << false;
    QTest::newRow("endless aggregate SQL") << "endlesssql.vxr" << false;
    QTest::newRow("report minimum of 2^31-1 rows") << "minrecords.vxr" << true;
    QTest::newRow("page minimum of 2^31-1 rows") << "pageminrecords.vxr" << true;
}

void TestHardening::cancelEndsTheRun()
{
    QFETCH(QString, templateName);
    QFETCH(bool, onFirstPage);
    EventRecorder recorder;
    CVXRCache cache;
    auto pJet = std::make_unique<CVXRJet>();
    pJet->setScriptTimeLimit(kCancelRunScriptLimitMs);
    CVXRJet* pRaw = pJet.get();
    if (onFirstPage)
        QObject::connect(VxEvents::get(), &VxEvents::NewPageComplete, &recorder, [pRaw] { pRaw->Cancel(); },
                         Qt::DirectConnection);
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(*pJet, cache, LocalRun(templateName), bOk));
    QElapsedTimer timer;
    if (!onFirstPage) {
        QTest::qWait(1500);   // well inside the endless work
        QVERIFY2(!recorder.Ended(), qPrintable(recorder.Events().join('\n')));
        timer.start();
        pJet->Cancel();
    } else {
        timer.start();
    }
    QVERIFY2(recorder.WaitForEnd(kCancelEndMs),
             qPrintable(QStringLiteral("the run goes on %1 ms after the cancel; events:\n%2")
                            .arg(timer.elapsed())
                            .arg(recorder.Events().join('\n'))));
    QCOMPARE(recorder.Endings(), 1);
    QCOMPARE(recorder.Events().last(), kCancelled);
    if (onFirstPage)
        QCOMPARE(cache.GetGuessPageNumbers(), 1L);   // no blank row after the cancel
    pJet.reset();
    QVERIFY(PeakMemoryKiB() < 3L * 1024 * 1024);
}

void TestHardening::cancelDuringTheDetailSaysCancelled()
{
    // Enough records for many pages; the cancel comes with the first page,
    // on the worker thread, so it lands inside the detail band.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray data = R"({"fields":[{"name":"id","type":3},{"name":"name","type":0}],"datas":[)";
    for (int i = 1; i <= 20000; ++i)
        data += (i > 1 ? "," : "") + QByteArray("[") + QByteArray::number(i) + ",\"r\"]";
    data += "]}";
    QFile file(dir.filePath(QStringLiteral("many.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), qint64(data.size()));
    file.close();

    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    QObject::connect(VxEvents::get(), &VxEvents::NewPageComplete, &recorder, [&jet] { jet.Cancel(); },
                     Qt::DirectConnection);
    RunArgs args = LocalRun(QStringLiteral("print.vxr"));
    args.strData = file.fileName();
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(recorder.WaitForEnd(kEndWaitMs));
    QCOMPARE(recorder.Endings(), 1);
    QCOMPARE(recorder.Events().last(), kCancelled);
    QVERIFY(cache.GetGuessPageNumbers() < 10);
}

void TestHardening::eachScriptRunStartsWithTheGlobals()
{
    // Each record shows count before its OnFormat script raises it; the
    // script's _ENV = {} must not carry over into the next record's run.
    QProcess dump;
    dump.start(QStringLiteral(VOG_REPORTDUMP_PROGRAM), {Fixture("env.vxr"), Fixture("three.json")});
    QVERIFY(dump.waitForFinished(kEndWaitMs));
    QCOMPARE(dump.exitCode(), 0);
    QStringList cells;
    for (const QString& strLine : QString::fromUtf8(dump.readAllStandardOutput()).split('\n')) {
        const QString strTrimmed = strLine.trimmed();
        if (strTrimmed.startsWith(QLatin1String("object ")))
            cells << strTrimmed.section(QLatin1Char('"'), 1, 1);
    }
    QCOMPARE(cells, QStringList({"", "1", "2"}));
}

void TestHardening::printGoesToTheLog()
{
    {
        EventRecorder recorder;
        CVXRCache cache;
        CVXRJet jet;
        bool bOk = false;
        VogTest::MessageCapture capture;
        QVERIFY(EngineTest::StartRun(jet, cache, LocalRun("print.vxr"), bOk));
        QVERIFY(recorder.WaitForEnd(kEndWaitMs));
        QCOMPARE(recorder.Events().last(), kReportDone);
        QVERIFY2(capture.Contains(QStringLiteral("Lua print: hello from print")),
                 qPrintable(capture.Messages().join('\n')));
    }
    // A program's own output stays its own.
    QProcess dump;
    dump.start(QStringLiteral(VOG_REPORTDUMP_PROGRAM), {Fixture("print.vxr"), Fixture("data.json")});
    QVERIFY(dump.waitForFinished(kEndWaitMs));
    QCOMPARE(dump.exitCode(), 0);
    const QByteArray output = dump.readAllStandardOutput();
    QVERIFY(output.contains("end 1"));
    QVERIFY(!output.contains("hello from print"));
}

void TestHardening::patternFunctionsKeepLuaBehaviour_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("value");
    QTest::newRow("find") << "table.concat({string.find('hello world', 'o w')}, ',')" << "5,7";
    QTest::newRow("find plain") << "table.concat({string.find('a.b', '.', 1, true)}, ',')" << "2,2";
    QTest::newRow("find with captures") << "table.concat({string.find('key=val', '(%w+)=(%w+)')}, ',')"
                                         << "1,7,key,val";
    QTest::newRow("find negative init") << "string.find('abcabc', 'b', -3)" << "5";
    QTest::newRow("find past the end") << "tostring(string.find('abc', 'a', 10))" << "nil";
    QTest::newRow("match anchored") << "string.match('  x', '^%s*(.-)$')" << "x";
    QTest::newRow("match position capture") << "table.concat({string.match('hello', '()ll()')}, ',')" << "3,5";
    QTest::newRow("match balance") << "string.match('f(a(b)c) d', '%b()')" << "(a(b)c)";
    QTest::newRow("match frontier") << "string.match('THE (quick) fox', '%f[%a]%a+%f[%A]', 5)" << "quick";
    QTest::newRow("match back reference") << "string.match('say \"hi\" now', '([\"\\'])(.-)%1')" << "\"";
    QTest::newRow("match lazy") << "string.match('<a><b>', '<(.-)>')" << "a";
    QTest::newRow("match optional") << "string.match('colour', 'colou?r')" << "colour";
    QTest::newRow("match set range") << "string.match('x-42y', '[%-0-9]+')" << "-42";
    QTest::newRow("match negated set") << "string.match('abc123', '[^%a]+')" << "123";
    QTest::newRow("gmatch") << "(function() local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do "
                               "t[#t + 1] = k .. v end return table.concat(t, ';') end)()"
                            << "a1;b2";
    QTest::newRow("gmatch empty matches") << "(function() local n = 0 for _ in ('abc'):gmatch('x*') do n = n + 1 end "
                                             "return n end)()"
                                          << "4";
    QTest::newRow("gsub text") << "(string.gsub('hello world', '(%w+)', '<%1>'))" << "<hello> <world>";
    QTest::newRow("gsub count") << "select(2, string.gsub('abc', '%w', '%0%0'))" << "3";
    QTest::newRow("gsub limit") << "(string.gsub('aaa', 'a', 'b', 2))" << "bba";
    QTest::newRow("gsub anchored") << "(string.gsub('aaa', '^a', 'b'))" << "baa";
    QTest::newRow("gsub table") << "(string.gsub('$x $y', '%$(%w+)', {x = 'one'}))" << "one $y";
    QTest::newRow("gsub function") << "(string.gsub('1 2', '%d', function(d) return d * 2 end))" << "2 4";
    QTest::newRow("gsub empty pattern") << "(string.gsub('ab', '', '-'))" << "-a-b-";
    QTest::newRow("trim") << "string.trim('  a b  ')" << "a b";
    QTest::newRow("malformed pattern") << "select(2, pcall(string.find, 'a', '[a'))"
                                       << "malformed pattern (missing ']')";
    QTest::newRow("bad replacement") << "select(2, pcall(string.gsub, 'a', 'a', '%2'))" << "invalid capture index %2";
    QTest::newRow("empty repeat") << "#string.rep('', 1e15)" << "0";
    QTest::newRow("huge move") << "select(2, pcall(table.move, {}, 1, 1e15, 2))"
                               << "table.move: too many elements to move";
}

void TestHardening::patternFunctionsKeepLuaBehaviour()
{
    QFETCH(QString, expression);
    QFETCH(QString, value);
    CVXRScriptParser parser;
    parser.InitLua();
    QVariant result;
    QVERIFY(parser.ExecExpr(expression, result));
    QCOMPARE(result.toString(), value);
}

void TestHardening::storeFolderIsPrivate()
{
    // The day log makes the folder first, as the print client starts; run
    // under a wide umask, the modes must come from the code, not the umask.
    const mode_t oldMask = ::umask(022);
    const QString strFolder = QDir::homePath() + QStringLiteral("/.vogprint");
    QVERIFY(!QFileInfo::exists(strFolder));
    InitLogFile();
    QVERIFY(gFileLog != nullptr);
    const QString strDay = DayLogPath();
    bool bStoreOpened = false;
    {
        VogDB store;
        bStoreOpened = store.Open();
    }
    ::umask(oldMask);
    QVERIFY(bStoreOpened);

    QCOMPARE(ModeOf(strFolder), 0700);
    QCOMPARE(ModeOf(strFolder + QStringLiteral("/logs")), 0700);
    QCOMPARE(ModeOf(strDay), 0600);
    QCOMPARE(ModeOf(VogDB::DefaultFilePath()), 0600);
}

QTEST_GUILESS_MAIN(TestHardening)
#include "tst_hardening.moc"
