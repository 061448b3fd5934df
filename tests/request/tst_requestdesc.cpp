// The request description itself: defaults, the report server's base URL and
// the copy rules of its records.

#include "Service/remotereqconf.h"

#include <QtTest>

using CRptServer = CRemoteReqConf::CReportRequest::CRptServer;

// Two behaviours run through these tests. A server builds its base URL at the first GetHostPath()
// and keeps it, which affects later changes, comparison and assignment. Assigning a whole
// description copies only the parts that its file type uses, and what is reached through pointers
// is duplicated.
class TestRequestDesc : public QObject
{
    Q_OBJECT

private slots:
    void freshDescription();
    void hostPath_data();
    void hostPath();
    void hostPathIsComputedOnce();
    void serverEqualityIgnoresCache();
    void serverAssignmentCarriesCache();
    void reportRequestEquality();
    void assignment_data();
    void assignment();
    void assignmentNeverSharesProcedures();
    void postDataSetDeepCopy();
};

void TestRequestDesc::freshDescription()
{
    CRemoteReqConf conf;
    QVERIFY(conf.IsVXRRptFileType());
    QVERIFY(!conf.IsBOKRptFileType());
    QVERIFY(!conf.IsVOGReportFileType());
    QCOMPARE(conf.m_nMode, 1);
    QCOMPARE(conf.fileTypeName, QStringLiteral("vxr"));
    // An untouched server has scheme http, no address, port 80 and no root, which gives this text:
    // a base URL always comes back, even when no server was set.
    QCOMPARE(conf.reportRequest.server.GetHostPath(), QStringLiteral("http://:80/"));
    // QVERIFY leaves the test on failure, so the pointer is not followed below when it is null.
    QVERIFY(conf.customConfiguration);
    QCOMPARE(conf.customConfiguration->GetCustConfGetProc()->GetRequestMethod(), QStringLiteral("get"));
    QCOMPARE(conf.customConfiguration->GetCustConfGetProc()->GetUrl(), QString());
    QCOMPARE(conf.customConfiguration->GetCustConfUpdateProc()->GetContentType(),
             QStringLiteral("application/json;charset=utf-8"));
    QCOMPARE(conf.templateUrl.contentType, QStringLiteral("application/json;charset=utf-8"));
    // QCOMPARE wants both sides in the same type, hence the quint64.
    QCOMPARE(conf.reportRequest.curPageNo, quint64(1));
}

void TestRequestDesc::hostPath_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no root") << "https" << "" << "https://10.1.2.3:8443/";
    // A root without a slash gets one before and one after it. The root of the next row holds a
    // slash itself and gets only the one after, so it runs straight into the port.
    QTest::newRow("one word") << "http" << "report" << "http://10.1.2.3:8443/report/";
    // Set by hand: the reader strips slashes, so only code can put one there.
    QTest::newRow("root with a slash") << "http" << "a/b" << "http://10.1.2.3:8443a/b/";
    // No default scheme is filled in for an empty one.
    QTest::newRow("empty scheme") << "" << "report" << "://10.1.2.3:8443/report/";
}

void TestRequestDesc::hostPath()
{
    QFETCH(QString, scheme);
    QFETCH(QString, root);
    QFETCH(QString, expected);

    // All four parts are set before GetHostPath() is called, since the first call fixes the
    // answer.
    CRptServer server;
    server.scheme = scheme;
    server.ip = "10.1.2.3";
    server.port = 8443;
    server.webContextRoot = root;
    QCOMPARE(server.GetHostPath(), expected);
}

void TestRequestDesc::hostPathIsComputedOnce()
{
    CRptServer server;
    server.ip = "10.0.0.1";
    QCOMPARE(server.GetHostPath(), QStringLiteral("http://10.0.0.1:80/"));
    // The change comes too late: the URL was stored by the call above. Whoever changes a server's
    // parts after that call still gets the old address.
    server.ip = "10.0.0.2";
    QCOMPARE(server.GetHostPath(), QStringLiteral("http://10.0.0.1:80/"));
}

void TestRequestDesc::serverEqualityIgnoresCache()
{
    CRptServer a;
    CRptServer b;
    a.ip = b.ip = "h";
    // Only one side gets a stored URL, so equality must rest on the parts themselves and not on
    // whether GetHostPath() was called before.
    a.hostPath = "cached";
    QVERIFY(a == b);
    QVERIFY(!(a != b));
    b.port = 81;
    QVERIFY(a != b);
}

// An assigned server answers with its new address, not the one it cached before.
void TestRequestDesc::serverAssignmentCarriesCache()
{
    CRptServer first;
    first.ip = "old.example";
    QCOMPARE(first.GetHostPath(), QStringLiteral("http://old.example:80/"));

    // This server has not been asked for its URL yet, so it has none stored. The assignment must
    // still displace the old address in first, or first would go on answering with it.
    CRptServer second;
    second.ip = "new.example";
    first = second;
    QCOMPARE(first.GetHostPath(), QStringLiteral("http://new.example:80/"));

    // The other case: this server has its URL stored already when it is assigned.
    CRptServer third;
    third.ip = "third.example";
    QCOMPARE(third.GetHostPath(), QStringLiteral("http://third.example:80/"));
    first = third;
    QCOMPARE(first.GetHostPath(), QStringLiteral("http://third.example:80/"));
}

void TestRequestDesc::reportRequestEquality()
{
    CRemoteReqConf::CReportRequest a;
    CRemoteReqConf::CReportRequest b;
    QVERIFY(a == b);
    b.fileKey = "K";
    QVERIFY(a != b);
    a.fileKey = "k";
    QVERIFY(a != b);   // texts compare with case
    a = b;
    QVERIFY(a == b);
    // The nested server takes part in the comparison: the requests were equal until its root
    // changed.
    b.server.webContextRoot = "x";
    QVERIFY(a != b);
}

// The four flags say which groups arrive in the copy. "params" stands for more than the
// parameters: template URL, second pairs of the data URL and custom configuration come or stay
// away with them.
void TestRequestDesc::assignment_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<int>("reqMethod");
    QTest::addColumn<bool>("params");
    QTest::addColumn<bool>("dataset");
    QTest::addColumn<bool>("printObjects");
    QTest::addColumn<bool>("reportRequest");

    QTest::newRow("vxr") << 0 << 0 << true << false << false << false;
    // Only reqMethod differs from the row above, so it alone decides whether the dataset is
    // copied.
    QTest::newRow("vxr by POST form") << 0 << 1 << true << true << false << false;
    QTest::newRow("bok") << 1 << 0 << true << false << true << false;
    // reqMethod is 1 here too, yet no dataset arrives: for a result the file type outweighs the
    // method, and only the report request is taken.
    QTest::newRow("rsx") << 2 << 1 << false << false << false << true;
}

// What a copy takes depends on the new file type; resultAllowEdit is never copied.
void TestRequestDesc::assignment()
{
    QFETCH(int, fileType);
    QFETCH(int, reqMethod);
    QFETCH(bool, params);
    QFETCH(bool, dataset);
    QFETCH(bool, printObjects);
    QFETCH(bool, reportRequest);

    // The source gets values that a fresh description lacks, such as m_nMode 0 instead of 1, so a
    // part that was left out can be told from one that was copied.
    CRemoteReqConf source;
    source.reqMethod = reqMethod;
    source.title = "T";
    source.fileTypeName = "x";
    source.fileType = static_cast<EmPrintDataSourceType>(fileType);
    source.m_nMode = 0;
    source.batchId = "B";
    source.async = true;
    source.taskId = "I";
    source.resultAllowEdit = true;
    source.params = {{"p", "1"}};
    source.templateUrl.url = "t";
    source.dataUrl.secondPairs = {{"s", "2"}};
    source.dataset = "{}";
    source.printObjects = {{"o", "3"}};
    source.customConfiguration->GetCustConfGetProc()->SetUrl("g");
    source.reportRequest.fileName = "f";

    CRemoteReqConf target;
    // A statement of its own, because writing it with the declaration would call the copy
    // constructor and not the assignment.
    target = source;
    QCOMPARE(target.reqMethod, reqMethod);
    QCOMPARE(target.title, QStringLiteral("T"));
    QCOMPARE(target.fileTypeName, QStringLiteral("x"));
    QCOMPARE(int(target.fileType), fileType);
    QCOMPARE(target.m_nMode, 0);
    QCOMPARE(target.batchId, QStringLiteral("B"));
    QVERIFY(target.async);
    QCOMPARE(target.taskId, QStringLiteral("I"));
    // The source has true, so false here means the flag was left as it was in the target.
    QVERIFY(!target.resultAllowEdit);
    // Comparing the result of == with the flag checks both directions: a part must arrive where it
    // should and stay away where it should not.
    QCOMPARE(target.params == source.params, params);
    QCOMPARE(target.templateUrl.url == "t", params);
    QCOMPARE(target.dataUrl.secondPairs == source.dataUrl.secondPairs, params);
    QCOMPARE(target.customConfiguration->GetCustConfGetProc()->GetUrl() == "g", params);
    QCOMPARE(target.dataset == "{}", dataset);
    QCOMPARE(target.printObjects == source.printObjects, printObjects);
    QCOMPARE(target.reportRequest == source.reportRequest, reportRequest);
}

void TestRequestDesc::assignmentNeverSharesProcedures()
{
    CRemoteReqConf source;
    source.customConfiguration->GetCustConfUpdateProc()->SetUrl("u1");
    CRemoteReqConf target;
    target = source;
    QCOMPARE(target.customConfiguration->GetCustConfUpdateProc()->GetUrl(), QStringLiteral("u1"));
    // The copy holds a configuration object of its own. Were it shared, the change to "u2" below
    // would show in the target as well.
    QVERIFY(target.customConfiguration != source.customConfiguration);
    source.customConfiguration->GetCustConfUpdateProc()->SetUrl("u2");
    QCOMPARE(target.customConfiguration->GetCustConfUpdateProc()->GetUrl(), QStringLiteral("u1"));
}

void TestRequestDesc::postDataSetDeepCopy()
{
    CPostDataSet source;
    // Each list gets a null entry, which the copy must pass over rather than follow: two entries
    // in the source become one in the target.
    source.fields << new stPostField("a", FieldTypeInteger, 4) << nullptr;
    source.rows << new QList<QVariant>{1, "x"} << nullptr;

    CPostDataSet target;
    // The target starts with a field so that the size of 1 below proves the old content was
    // replaced, not added to.
    target.fields << new stPostField("old", FieldTypeText, 0);
    target = source;
    QCOMPARE(target.fields.size(), 1);
    // Different pointers with equal contents: the field was duplicated, so neither set depends on
    // the other's objects.
    QVERIFY(target.fields.at(0) != source.fields.at(0));
    QCOMPARE(target.fields.at(0)->name, QStringLiteral("a"));
    QCOMPARE(target.fields.at(0)->type, FieldTypeInteger);
    QCOMPARE(target.fields.at(0)->param, 4);
    QCOMPARE(target.rows.size(), 1);
    QCOMPARE(*target.rows.at(0), (QList<QVariant>{1, "x"}));
}

QTEST_GUILESS_MAIN(TestRequestDesc)
#include "tst_requestdesc.moc"
