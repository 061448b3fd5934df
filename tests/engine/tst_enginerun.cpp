// Runs of the report engine on local files and inline texts: the events of
// each run, the two passes, remakes, request parameters and the error page.

#include "enginetestutil.h"
#include "testsupport.h"

#include "Service/remotereqconf.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "model/VXReport/VXBok/CVXBok.h"
#include "model/VXReport/VXRReport/CVXRSection.h"
#include "model/VXReport/VXRReport/CVXRReport.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPObject.h"
#include "model/pages/VXPPage.h"

#include <QDomDocument>
#include <QFile>
#include <QtTest>

using EngineTest::EventRecorder;
using EngineTest::RunArgs;

namespace {

QString Fixture(const QString& strName)
{
    return VogTest::FixturePath(QStringLiteral("engine/") + strName);
}

// A run of a fixture template over a fixture data set, both local files.
RunArgs LocalFiles(const QString& strTemplate, const QString& strData = QStringLiteral("data.json"))
{
    // The fields not set here keep the defaults of RunArgs: format type 0 and a page of 12000 by
    // 15000.
    RunArgs args;
    args.strTemplate = Fixture(strTemplate);
    args.strData = Fixture(strData);
    return args;
}

// The space at the end belongs to the event: the recorder puts one before the text, and a finished
// report sends code 1 with an empty text.
const QString kReportDone = QStringLiteral("FirstPageComplete 1 ");
// The three records of data.json fill one page of the fixture reports.
const QStringList kOnePageReport{QStringLiteral("NewPageComplete 1"), kReportDone};

}  // namespace

// The cases that run the engine declare the recorder and the cache before the engine. Locals are
// destroyed in reverse order, so the engine goes first, while the cache and the request settings
// it was given still exist.
class TestEngineRun : public QObject
{
    Q_OBJECT

private slots:
    void localRun_data();
    void localRun();
    void invalidFormatTypeLeavesTheErrorPage();
    void firstPageNumberDoesNotCountPages();
    void nullCacheEmitsNothing();
    void emptyTemplateEndsAtOnce();
    void secondPassKeepsTheTemplate();
    void remakeLaysOutAgainOnTheSameEngine();
    void reloadReadsIntoAFreshModel();
    void requestParametersBecomeVariables();
    void onInitSeesVariablesOnceAndNotOnRemake();
    void pageSize_data();
    void pageSize();
    void bookRun_data();
    void bookRun();
    void bookParametersGoToTheFirstPaper();
    void eventScript_data();
    void eventScript();
    void errorReportPage();
    void errorReportPageNeedsACache();
};

void TestEngineRun::localRun_data()
{
    // The two kinds are cast to EM_FileSourceType in localRun. In these rows 1 goes with a file
    // path, 2 with the text itself in the place column, and 3 with data handed over through
    // setDataSet.
    QTest::addColumn<int>("templateKind");
    QTest::addColumn<QString>("templatePlace");
    QTest::addColumn<int>("dataKind");
    QTest::addColumn<QString>("dataPlace");
    QTest::addColumn<QString>("dataSet");
    QTest::addColumn<long>("formatType");
    QTest::addColumn<QStringList>("events");

    const QString plain = Fixture("plain.vxr");
    const QString data = Fixture("data.json");
    const QString missing = Fixture("missing.vxr");
    // %1 takes the reason and %2 the place that was asked for. The rows fill both with one arg
    // call, so a percent sign inside the reason or the path is not taken for a marker.
    const QString loadFailed = QStringLiteral("FirstPageComplete 8 加载模板文件失败。\r\n错误信息：%1\r\n请求地址:%2");
    const QString dataFailed = QStringLiteral("FirstPageComplete 8 加载数据失败！\r\n错误信息：%1\r\n请求地址:%2");

    QTest::newRow("report from files") << 1 << plain << 1 << data << QString() << 0L << kOnePageReport;
    // The first pass ends with the paper and makes no page, so no NewPageComplete is expected.
    // secondPassKeepsTheTemplate carries on from this point.
    QTest::newRow("arbitrary paper stops at the paper")
        << 1 << Fixture("arbitrary.vxr") << 1 << data << QString() << 0L << QStringList{"UpdatePageByVXPaper 0"};
    QTest::newRow("template and data as texts")
        << 2 << EngineTest::FixtureText("plain.vxr") << 2 << EngineTest::FixtureText("data.json") << QString() << 0L
        << kOnePageReport;
    // The place holds a word that is no file name: the row passes only if the records come from
    // the data set and the place is ignored.
    QTest::newRow("inline data set") << 1 << plain << 3 << QString("unused") << EngineTest::FixtureText("data.json")
                                     << 0L << kOnePageReport;
    // A load failure ends the run with code 8 and no page event, unlike the wrong format types
    // further down, which first leave an error page.
    QTest::newRow("missing template file")
        << 1 << missing << 1 << data << QString() << 0L
        << QStringList{loadFailed.arg(QStringLiteral("Open template file Failed."), missing)};
    {
        // The parser's own words, with the line and column it stopped at.
        QFile broken(Fixture("broken.vxr"));
        // The same file is parsed here to obtain the expected words, so the row follows whatever
        // wording the Qt in use has. Namespace processing is switched on by the second argument.
        QDomDocument doc;
        QString strMessage;
        int nLine = 0;
        int nColumn = 0;
        // A failing check returns from this function, and the rows below would then not be added.
        QVERIFY(broken.open(QIODevice::ReadOnly));
        QVERIFY(!doc.setContent(&broken, true, &strMessage, &nLine, &nColumn));
        const QString strError = QStringLiteral("%1 \nError line: %2\nError column: %3").arg(strMessage).arg(nLine).arg(nColumn);
        QTest::newRow("template file is not XML") << 1 << Fixture("broken.vxr") << 1 << data << QString() << 0L
                                                  << QStringList{loadFailed.arg(strError, Fixture("broken.vxr"))};
    }
    // For a template given as text, the place named in the message is that text.
    QTest::newRow("template text is not XML")
        << 2 << QString("<Report") << 1 << data << QString() << 0L
        << QStringList{loadFailed.arg(QStringLiteral("Template content invalid."), QStringLiteral("<Report"))};
    QTest::newRow("template of another kind")
        << 1 << Fixture("notareport.vxr") << 1 << data << QString() << 0L
        << QStringList{loadFailed.arg(QStringLiteral("Read template XML content Failed."), Fixture("notareport.vxr"))};
    // The path appears twice in the expected text: once inside the reason and once as the place.
    QTest::newRow("missing data file")
        << 1 << plain << 1 << Fixture("missing.json") << QString() << 0L
        << QStringList{dataFailed.arg(QStringLiteral("打开文件\"%1\"失败！").arg(Fixture("missing.json")),
                                      Fixture("missing.json"))};
    QTest::newRow("data set without rows member")
        << 1 << plain << 1 << Fixture("nodatas.json") << QString() << 0L
        << QStringList{dataFailed.arg(QStringLiteral("数据中没有找到datas节点。"), Fixture("nodatas.json"))};
    // The number after the event name tells the two kinds apart: 1 for this book, 0 for the report
    // with arbitrary paper above.
    QTest::newRow("book first pass stops at the paper")
        << 1 << Fixture("book.bok") << 1 << data << QString() << 9L << QStringList{"UpdatePageByVXPaper 1"};
    // Both places are empty, yet the run starts and ends on an error page. With format type 0 an
    // empty template place is refused before the run, as emptyTemplateEndsAtOnce shows.
    QTest::newRow("FormatType 99 skips the empty-place check")
        << 1 << QString() << 1 << QString() << QString() << 99L
        << QStringList{"NewPageComplete 1", "FirstPageComplete 8 错误的模板类型"};
    // The places are good here, so the format type alone leads to the error page.
    QTest::newRow("FormatType 5") << 1 << plain << 1 << data << QString() << 5L
                                  << QStringList{"NewPageComplete 1", "FirstPageComplete 8 错误的模板类型"};
}

void TestEngineRun::localRun()
{
    QFETCH(int, templateKind);
    QFETCH(QString, templatePlace);
    QFETCH(int, dataKind);
    QFETCH(QString, dataPlace);
    QFETCH(QString, dataSet);
    QFETCH(long, formatType);
    QFETCH(QStringList, events);

    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    // Set before the run in every row; it is an empty string except where the data kind is 3.
    jet.setDataSet(dataSet);
    RunArgs args;
    args.eTemplateSource = static_cast<EM_FileSourceType>(templateKind);
    args.strTemplate = templatePlace;
    args.eDataSource = static_cast<EM_FileSourceType>(dataKind);
    args.strData = dataPlace;
    args.lFormatType = formatType;
    bool bOk = false;
    VogTest::MessageCapture capture;
    // Run's result and bOk tell that the run was started, not that it succeeded: they are true for
    // the rows with a missing or broken template as well. The failure arrives later as the ending
    // event.
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(bOk);
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), events);
    QVERIFY(recorder.AllFor(&cache));
}

void TestEngineRun::invalidFormatTypeLeavesTheErrorPage()
{
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    RunArgs args = LocalFiles("plain.vxr");
    // The events are the same as for format types 5 and 99; this case goes on to look at the page
    // behind them.
    args.lFormatType = 8;
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), QStringList({"NewPageComplete 1", "FirstPageComplete 8 错误的模板类型"}));
    // The error page counts as a page of the cache, although the run ended with an error.
    QCOMPARE(cache.GetGuessPageNumbers(), 1L);
    VXPPage* pPage = cache.GetCachePage(1)->CurPage;
    QVERIFY(pPage);
    QCOMPARE(pPage->getObjects()->m_Items.size(), 2);
    // Object 0 is the heading and object 1 the message, as errorReportPage checks in detail. The
    // page carries another text than the ending event does.
    auto* pMessage = dynamic_cast<VXPObject*>(pPage->getObjects()->m_Items.at(1));
    QVERIFY(pMessage);
    QCOMPARE(pMessage->getValue(), QStringLiteral("invalid FormatType."));
}

void TestEngineRun::firstPageNumberDoesNotCountPages()
{
    // The page counter starts at 5; the cache is told the pages it really holds.
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    RunArgs args = LocalFiles("pagestart5.vxr");
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(recorder.WaitForEnd());
    const QStringList events = recorder.Events();
    QCOMPARE(events.last(), kReportDone);
    int nPages = 0;
    // The expected number grows with each page event, so the events must read 1, 2, 3 and so on
    // without a gap or a repeat. Counting from the template's 5 would fail at the first one.
    for (const QString& strEvent : events) {
        if (strEvent.startsWith(QLatin1String("NewPageComplete")))
            QCOMPARE(strEvent, QStringLiteral("NewPageComplete %1").arg(++nPages));
    }
    QCOMPARE(cache.GetGuessPageNumbers(), long(nPages));
    for (int i = 1; i <= nPages; ++i)
        QVERIFY(cache.GetCachePage(i)->CurPage);
    // One past the last page the cache still hands back an entry, but its CurPage is null. That
    // null is what marks a page that was not made.
    QVERIFY(!cache.GetCachePage(nPages + 1)->CurPage);
}

void TestEngineRun::nullCacheEmitsNothing()
{
    EventRecorder recorder;
    CVXRJet jet;
    // Starts as true, so the false checked below proves that Run wrote it.
    bool bOk = true;
    VogTest::MessageCapture capture;
    // Run is called directly because StartRun takes the cache by reference and could not pass
    // null.
    QVERIFY(!jet.Run(nullptr, FileSourceLocal, Fixture("plain.vxr"), FileSourceLocal, Fixture("data.json"), 0, 0, 0,
                     QString(), QString(), false, false, bOk));
    QVERIFY(!bOk);
    // A fixed wait, since no ending event is expected: WaitForEnd would sit out its full 30
    // seconds.
    QTest::qWait(100);
    QVERIFY(recorder.Events().isEmpty());
    QVERIFY(capture.Contains(QStringLiteral("pCache is null")));
}

void TestEngineRun::emptyTemplateEndsAtOnce()
{
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    // Only the data place is filled in below; the template place stays empty.
    RunArgs args;
    args.strData = Fixture("data.json");
    bool bOk = true;
    VogTest::MessageCapture capture;
    // Run refuses and returns false, yet it still sends an ending event, so a listener that waits
    // for the end is not left waiting. A null cache gets no such event.
    QVERIFY(!EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(!bOk);
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), QStringList{"FirstPageComplete 8 template file request url is empty"});
    // The refused run must not leave the engine marked as busy.
    QVERIFY(!jet.IsRunActive());
}

void TestEngineRun::secondPassKeepsTheTemplate()
{
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    RunArgs args = LocalFiles("arbitrary.vxr");
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), QStringList{"UpdatePageByVXPaper 0"});
    QVERIFY(jet.getArbitrary());
    QVERIFY(cache.m_VXPaper.getArbitrary());   // the template's paper went to the controller

    // The controller's second pass: no places, the chosen paper's size.
    recorder.Clear();
    // The empty places are accepted because the first pass left its template in this engine; a
    // fresh engine would end as in emptyTemplateEndsAtOnce.
    RunArgs second;
    second.lPageWidth = 16000;
    second.lPageHeight = 11000;
    QVERIFY(EngineTest::StartRun(jet, cache, second, bOk));
    QVERIFY(bOk);
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), kOnePageReport);
    QVERIFY(jet.getArbitrary());
    // One group, as after a single load: the second pass must not add the template's groups to the
    // model again.
    QCOMPARE(jet.getVXRReport()->Groups.m_Items.size(), 1);
    QCOMPARE(jet.getJetInfo()->m_lPageWidth, 16000);
    QCOMPARE(jet.getJetInfo()->m_lPageHeight, 11000);
    // The second call passed an empty template place, and that must not overwrite the stored one,
    // while the page size above is replaced by the new one.
    QCOMPARE(jet.getJetInfo()->m_strTemplateFile, Fixture("arbitrary.vxr"));
}

void TestEngineRun::remakeLaysOutAgainOnTheSameEngine()
{
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    RunArgs args = LocalFiles("plain.vxr");
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(recorder.WaitForEnd());
    // What the first run gave is the yardstick for the relayouts, so they are compared with it and
    // not with fixed lists.
    const QStringList firstEvents = recorder.Events();
    const long lFirstPages = cache.GetGuessPageNumbers();
    QCOMPARE(firstEvents.last(), kReportDone);

    // Two relayouts in a row: each reads the memory table of the first run,
    // which only the engine's own worker thread may use.
    for (int i = 0; i < 2; ++i) {
        // Needed before every further run on one recorder: with the old ending still counted,
        // WaitForEnd would return after its last 50 ms, perhaps before the new run has ended.
        recorder.Clear();
        QVERIFY(EngineTest::StartRemake(jet, cache, false, bOk));
        QVERIFY(bOk);
        QVERIFY(recorder.WaitForEnd());
        QCOMPARE(recorder.Events(), firstEvents);
        QCOMPARE(cache.GetGuessPageNumbers(), lFirstPages);
        QVERIFY(!jet.getRemake());   // cleared once the query step is done
    }
    // The capture was opened before the first run, so this covers the first layout and both
    // relayouts.
    QVERIFY(!capture.Contains(QStringLiteral("used from a thread that did not open it")));
}

void TestEngineRun::reloadReadsIntoAFreshModel()
{
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    RunArgs args = LocalFiles("plain.vxr");
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(recorder.WaitForEnd());
    // These counts are the template's own. They are checked before the reload so that the same
    // numbers afterwards mean something.
    QCOMPARE(jet.getVXRReport()->Groups.m_Items.size(), 1);
    QCOMPARE(jet.getVXRReport()->Variants.m_Items.size(), 2);

    recorder.Clear();
    QVERIFY(EngineTest::StartRemake(jet, cache, true, bOk));
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), kOnePageReport);
    // Reading into the old model instead of a fresh one would add to it, giving 2 groups and 4
    // variables.
    QCOMPARE(jet.getVXRReport()->Groups.m_Items.size(), 1);
    QCOMPARE(jet.getVXRReport()->Variants.m_Items.size(), 2);
}

void TestEngineRun::requestParametersBecomeVariables()
{
    CRemoteReqConf conf;
    // Three kinds of parameter: one that matches a template variable except for letter case, one
    // with an empty name, and one the template does not know.
    conf.params = {{QStringLiteral("title"), QStringLiteral("年报")},
                   {QStringLiteral(""), QStringLiteral("skipped")},
                   {QStringLiteral("Region"), QStringLiteral("北")}};
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    jet.SetRemoteReqConf(&conf);
    RunArgs args = LocalFiles("plain.vxr");
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), kOnePageReport);

    const auto& variants = jet.getVXRReport()->Variants.m_Items;
    // The template brings 2 variables and Region makes 3. The parameter with the empty name leaves
    // no entry.
    QCOMPARE(variants.size(), 3);
    // The parameter differs only in letter case: it replaces the value, the name stays.
    QCOMPARE(variants.at(0)->getName(), QStringLiteral("Title"));
    QCOMPARE(variants.at(0)->getValue(), QVariant(QStringLiteral("年报")));
    // No parameter names this variable, so it keeps the template's value.
    QCOMPARE(variants.at(1)->getValue(), QVariant(QStringLiteral("10")));
    QCOMPARE(variants.at(2)->getName(), QStringLiteral("Region"));
    QCOMPARE(variants.at(2)->getValue(), QVariant(QStringLiteral("北")));
}

void TestEngineRun::onInitSeesVariablesOnceAndNotOnRemake()
{
    CRemoteReqConf conf;
    // Written in capitals on purpose: the script has to find the value under the spelling used by
    // the template.
    conf.params = {{QStringLiteral("TITLE"), QStringLiteral("年报")}};
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    jet.SetRemoteReqConf(&conf);
    RunArgs args = LocalFiles("oninit.vxr");
    bool bOk = false;
    {
        // This capture ends with the block. The one for the remake then starts without the first
        // run's messages, which would otherwise make the last check fail.
        VogTest::MessageCapture capture;
        QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
        QVERIFY(recorder.WaitForEnd());
        // A failing event script is only logged: the layout goes on.
        QCOMPARE(recorder.Events(), kOnePageReport);
        // The parameter reached Lua as a string, under the variable's own name.
        QVERIFY(capture.Contains(QStringLiteral("oninit ran 年报 string")));
    }
    recorder.Clear();
    // The steps of StartRemake by hand, without touching the reload setting. The cache has to be
    // emptied before the run fills it again.
    cache.UnRegister();
    jet.setRemake(true);
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, RunArgs(), bOk));
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), kOnePageReport);
    // The layout gives the same events as before, but the init script must not run a second time.
    QVERIFY(!capture.Contains(QStringLiteral("oninit ran")));
}

void TestEngineRun::pageSize_data()
{
    QTest::addColumn<long>("formatType");
    QTest::addColumn<long>("width");
    QTest::addColumn<long>("height");
    QTest::addColumn<int>("storedWidth");
    QTest::addColumn<int>("storedHeight");

    // Width and height have separate defaults: 0 becomes 11520 across and 15000 down.
    QTest::newRow("report road defaults a size of 0") << 0L << 0L << 0L << 11520 << 15000;
    // Only 0 counts as not given. A negative height is stored as it is, so -5 stays -5.
    QTest::newRow("report road keeps a given size") << 0L << 9000L << -5L << 9000 << -5;
    // With format type 5 the run ends on an error page and the zeros are stored unchanged.
    QTest::newRow("other roads keep 0") << 5L << 0L << 0L << 0 << 0;
}

void TestEngineRun::pageSize()
{
    QFETCH(long, formatType);
    QFETCH(long, width);
    QFETCH(long, height);
    QFETCH(int, storedWidth);
    QFETCH(int, storedHeight);

    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    RunArgs args = LocalFiles("plain.vxr");
    args.lFormatType = formatType;
    args.lPageWidth = width;
    args.lPageHeight = height;
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    // Whether the run ends with a report or an error page does not matter here; the sizes are read
    // once it is over, when the worker no longer uses them.
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(jet.getJetInfo()->m_lPageWidth, storedWidth);
    QCOMPARE(jet.getJetInfo()->m_lPageHeight, storedHeight);
    QCOMPARE(jet.getJetInfo()->m_lFormatType, static_cast<long long>(formatType));
}

void TestEngineRun::bookRun_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<long>("pages");

    // Three rows make three pages but just two page events: pages 1 and 2 are announced by
    // NewPageComplete, and the third is covered by the ending event. A finished book ends with
    // code 2, where a report has code 1.
    QTest::newRow("three rows") << Fixture("data.json")
                                << QStringList{"NewPageComplete 1", "NewPageComplete 2", "FirstPageComplete 2 "} << 3L;
    // The missing rows come to light in the second pass. The first still ends with the paper, as
    // bookRun checks for both rows.
    QTest::newRow("no rows") << Fixture("norows.json") << QStringList{"FirstPageComplete 8 数据中没有记录。"} << 0L;
}

void TestEngineRun::bookRun()
{
    QFETCH(QString, data);
    QFETCH(QStringList, events);
    QFETCH(long, pages);

    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    RunArgs args;
    args.strTemplate = Fixture("book.bok");
    args.strData = data;
    args.lFormatType = 9;
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(recorder.WaitForEnd());
    // The first pass has to be over before the next Run on this engine, since the second pass
    // builds on the template and data it loaded.
    QCOMPARE(recorder.Events(), QStringList{"UpdatePageByVXPaper 1"});

    recorder.Clear();
    RunArgs second;
    // The format type is not remembered for the caller: RunArgs defaults to 0, the report road, so
    // the second pass must ask for the book again.
    second.lFormatType = 9;
    QVERIFY(EngineTest::StartRun(jet, cache, second, bOk));
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events(), events);
    QCOMPARE(cache.GetGuessPageNumbers(), pages);
}

void TestEngineRun::bookParametersGoToTheFirstPaper()
{
    CRemoteReqConf conf;
    // The first parameter is meant for a variable the paper has, the second for one it lacks.
    conf.params = {{QStringLiteral("标题"), QStringLiteral("出厂证明")}, {QStringLiteral("Batch"), QStringLiteral("7")}};
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    jet.SetRemoteReqConf(&conf);
    RunArgs args = LocalFiles("book.bok");
    args.lFormatType = 9;
    bool bOk = false;
    VogTest::MessageCapture capture;
    QVERIFY(EngineTest::StartRun(jet, cache, args, bOk));
    QVERIFY(recorder.WaitForEnd());
    recorder.Clear();
    // The book is laid out in this second pass, so the variables are inspected after it and not
    // after the first.
    RunArgs second;
    second.lFormatType = 9;
    QVERIFY(EngineTest::StartRun(jet, cache, second, bOk));
    QVERIFY(recorder.WaitForEnd());
    QCOMPARE(recorder.Events().last(), QStringLiteral("FirstPageComplete 2 "));

    // Applied once per page, yet the new variable is added only once.
    CBOKPaper* pPaper = jet.getVXBok()->m_Items.first();
    const auto& variants = pPaper->getVariants()->m_Items;
    // data.json gives three pages, so a variable added anew on each page would leave more than 2
    // entries here.
    QCOMPARE(variants.size(), 2);
    QCOMPARE(variants.at(0)->getValue(), QVariant(QStringLiteral("出厂证明")));
    QCOMPARE(variants.at(1)->getName(), QStringLiteral("Batch"));
    QCOMPARE(variants.at(1)->getValue(), QVariant(QStringLiteral("7")));
}

void TestEngineRun::eventScript_data()
{
    QTest::addColumn<bool>("remake");
    QTest::addColumn<int>("layout");   // 0 none, 1 enabled band, 2 disabled band
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("logged");   // a text the log must hold; empty: nothing may run

    // The script is the body of a function on line 2 of the chunk, so Lua names line 2.
    const QString ran = QStringLiteral(":2: script ran");
    // Lua's error function puts the chunk and line before its message, so the logged text proves
    // both that the script ran and where it stopped.
    QTest::newRow("without a band") << false << 0 << "error('script ran')" << ran;
    QTest::newRow("enabled band") << false << 1 << "error('script ran')" << ran;
    QTest::newRow("disabled band") << false << 2 << "error('script ran')" << QString();
    QTest::newRow("while a remake is prepared") << true << 0 << "error('script ran')" << QString();
    QTest::newRow("empty script") << false << 0 << "" << QString();
    // local is a reserved word in Lua, so this text does not compile and fails while being
    // registered, before anything runs.
    QTest::newRow("syntax error is only logged") << false << 0 << "local = 1"
                                                 << "CScriptParser::RegisterDyFunction Failed.";
    // Lua turns the number into text when joining, so the result is the string x1, which
    // eventScript reads back at its end.
    QTest::newRow("the script's return value") << false << 0 << "return 'x' .. 1" << QString();
}

void TestEngineRun::eventScript()
{
    QFETCH(bool, remake);
    QFETCH(int, layout);
    QFETCH(QString, script);
    QFETCH(QString, logged);

    // No run is started: the event is fired directly, with an info object that holds just the
    // engine and the script parser.
    CVXRJet jet;
    jet.setRemake(remake);
    CVXRScriptParser parser;
    parser.InitLua();
    CVXRJetInfo info;
    info.m_pJet = &jet;
    info.m_pScriptParser = &parser;
    CVXRSection section;
    // Layout 1 enables the section and layout 2 leaves it disabled. For layout 0 the state has no
    // effect, because a null band is passed instead.
    section.setEnabled(layout == 1);
    JETSectionLayout band;
    band.SetSectionPtr(&section);
    long lPage = 1;

    VogTest::MessageCapture capture;
    // The result is 0 in every row, also when the script fails or is skipped: a bad event script
    // must not stop the layout.
    QCOMPARE(jet.JET_EventFire_Section(&info, layout == 0 ? nullptr : &band, lPage, script), short(0));
    if (logged.isEmpty())
        QVERIFY(!capture.Contains(QStringLiteral("RegisterDyFunction Failed")));
    else
        QVERIFY2(capture.Contains(logged), qPrintable(capture.Messages().join('\n')));
    QCOMPARE(lPage, 1L);   // no error page
    if (QTest::currentDataTag() == QLatin1String("the script's return value")) {
        QVariant value;
        // Evaluating the name returnValue in the same parser shows where the script's result is
        // kept for later expressions.
        QVERIFY(parser.ExecExpr(QStringLiteral("returnValue"), value));
        QCOMPARE(value.toString(), QStringLiteral("x1"));
    }
}

void TestEngineRun::errorReportPage()
{
    EventRecorder recorder;
    CVXRCache cache;
    CVXRJet jet;
    CVXRJetInfo info;
    info.m_pJet = &jet;
    info.m_pCache = &cache;
    // Starts at 5 to show two separate counts: the caller's number goes from 5 to 7 with the two
    // error pages, while the events number them 1 and 2 by their place in the cache.
    long lPage = 5;
    jet.ErrReport(&info, lPage, QStringLiteral("first"));
    jet.ErrReport(&info, lPage, QString());
    QCOMPARE(lPage, 7L);
    // ErrReport sends no ending event, so WaitForEnd is no help; this retries while the queued
    // page events come in.
    QTRY_COMPARE(recorder.Events(), QStringList({"NewPageComplete 1", "NewPageComplete 2"}));

    VXPPage* pPage = cache.GetCachePage(1)->CurPage;
    QVERIFY(pPage);
    QCOMPARE(pPage->getObjects()->m_Items.size(), 2);
    auto* pHeading = dynamic_cast<VXPObject*>(pPage->getObjects()->m_Items.at(0));
    auto* pMessage = dynamic_cast<VXPObject*>(pPage->getObjects()->m_Items.at(1));
    // dynamic_cast gives null for an object of another type, so both are checked before their
    // first use.
    QVERIFY(pHeading && pMessage);
    QCOMPARE(pHeading->getValue(), QStringLiteral("错 误 报 告"));
    // Left, top, width and height are compared as one vector. The heading ends at 395 + 700 =
    // 1095, well above the message, which starts at 3000.
    QCOMPARE(QVector<double>({pHeading->getLeft(), pHeading->getTop(), pHeading->getWidth(), pHeading->getHeight()}),
             QVector<double>({2010, 395, 4000, 700}));
    QCOMPARE(pHeading->getFontSize(), 24L);
    QVERIFY(pHeading->getFontBold());
    QCOMPARE(pHeading->getAlign(), 34U);
    QCOMPARE(pHeading->getForeColor(), 255L);
    QCOMPARE(pMessage->getValue(), QStringLiteral("first"));
    // The message box begins at the left edge and is 11520 wide, the same as the width the report
    // road falls back to in pageSize.
    QCOMPARE(QVector<double>({pMessage->getLeft(), pMessage->getTop(), pMessage->getWidth(), pMessage->getHeight()}),
             QVector<double>({0, 3000, 11520, 5500}));
    QCOMPARE(pMessage->getAlign(), 8U);
    QCOMPARE(pMessage->getMarginLeft(), 500L);
    QCOMPARE(pMessage->getMarginTop(), 500L);
    QCOMPARE(pMessage->getBorder3D(), short(1));
    QCOMPARE(pMessage->getBackColor(), 12632256L);
    QCOMPARE(pMessage->getBackStyle(), 0L);
    QVERIFY(pMessage->getMultiRow());
    QCOMPARE(pMessage->getFontSize(), 9L);

    // An empty text still makes a full page with its heading; the message object is there and
    // merely has no text.
    auto* pEmpty = dynamic_cast<VXPObject*>(cache.GetCachePage(2)->CurPage->getObjects()->m_Items.at(1));
    QVERIFY(pEmpty);
    QCOMPARE(pEmpty->getValue(), QString());
}

void TestEngineRun::errorReportPageNeedsACache()
{
    EventRecorder recorder;
    CVXRJet jet;
    CVXRJetInfo info;
    // m_pCache is left unset, so there is nowhere to put a page.
    info.m_pJet = &jet;
    long lPage = 3;
    jet.ErrReport(&info, lPage, QStringLiteral("x"));
    jet.ErrReport(nullptr, lPage, QStringLiteral("x"));
    // Neither call may advance the page number, since no page was made: not without a cache, and
    // not without an info object.
    QCOMPARE(lPage, 3L);
    // The events are queued, so the loop has to run for a while before an empty list proves
    // anything.
    QTest::qWait(50);
    QVERIFY(recorder.Events().isEmpty());
}

QTEST_MAIN(TestEngineRun)
#include "tst_enginerun.moc"
