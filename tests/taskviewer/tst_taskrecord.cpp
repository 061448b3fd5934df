// Saving a task's record from the viewer's table: the context menu, the save
// dialog, the INI file (keys, order, GB2312 text read back through iconv), the
// masking of the request's credentials and of addresses in the error text, and
// the result message.

#include "CTaskViewerWin.h"
#include "TaskRecordFile.h"
#include "VogDB.h"
#include "storedtask.h"
#include "viewertestutil.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {

const QString kService = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kTask = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString kSaveAs = QStringLiteral("另存为...");

CRequestInfo MakeRecord(CRequestInfo::EmPrintStatus emStatus, int nMode, const QString& strErrorDesc)
{
    CRequestInfo info;
    info.setTaskUUID(kTask);
    info.setServiceUUID(kService);
    info.SetReqPrintStatus(emStatus);
    info.SetTaskMode(nMode);
    info.SetErrorId(QStringLiteral("print_exception"));
    info.SetErrorDesc(strErrorDesc);
    info.SetReqParams(QStringLiteral(
        "{\"mode\":1,\"title\":\"季度报表\",\"reportRequest\":{\"authId\":\"auth-4711\",\"sessionKey\":\"sess-0815\",\"fileName\":\"q.rsx\"}}"));
    info.SetStartTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)));
    info.setEndTime(QDateTime(QDate(2024, 3, 5), QTime(14, 8, 0, 5)));
    return info;
}

// The file converted from GB2312 to UTF-8 by iconv, split into lines.
QStringList LinesThroughIconv(const QString& strPath)
{
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {"-f", "GB2312", "-t", "UTF-8", strPath});
    if (!iconv.waitForFinished(10000) || iconv.exitCode() != 0)
        return {QStringLiteral("iconv failed: ") + QString::fromUtf8(iconv.readAllStandardError())};
    return QString::fromUtf8(iconv.readAllStandardOutput()).split(QLatin1Char('\n'));
}

QStringList ExpectedLines(const QString& strStatus, int nMode, const QString& strErrorDesc)
{
    QStringList lines{"[General]", "endTime=2024-03-05 14:08:00.005"};
    if (!strErrorDesc.isEmpty())
        lines << "errorDesc=" + strErrorDesc;
    lines << "errorID=print_exception"
          << "reqParams=\"{\\\"mode\\\":1,\\\"reportRequest\\\":{\\\"authId\\\":\\\"***\\\",\\\"fileName\\\":\\\"q.rsx\\\",\\\"sessionKey\\\":\\\"***\\\"},\\\"title\\\":\\\"季度报表\\\"}\""
          << "serviceUUID=" + kService << "startTime=2024-03-05 14:07:09.123" << "status=" + strStatus
          << QStringLiteral("taskMode=%1").arg(nMode) << "taskUUID=" + kTask << "";
    return lines;
}

// Selects the row as a person would and opens the table's context menu on it.
void RightClickRow(QTableWidget& table, int nRow)
{
    if (nRow >= 0) {
        const QPoint cell = table.visualItemRect(table.item(nRow, 0)).center();
        QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    }
    const QPoint pos(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, table.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(table.viewport(), &event);
}

}  // namespace

class TestTaskRecord : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void savedRecord_data();
    void savedRecord();
    void savingOverAFileLeavesNoStaleKeys();
    void cancelledDialogWritesNothing();
    void dialogOpensInDocuments_data();
    void dialogOpensInDocuments();
    void noMenuWithoutSelection();
    void unwritablePathReportsFailure();
    void savedErrorTextMasked_data();
    void savedErrorTextMasked();
    void maskedRequest_data();
    void maskedRequest();

private:
    // Seeds the record, shows the window and opens the menu on its row; the
    // answerer does the rest.
    void SaveThroughMenu(const CRequestInfo& info, ViewerTest::DialogAnswerer& answerer);
    // Shows the window over the seeded store and opens the menu on its one row.
    void OpenMenuOnTheRow(ViewerTest::DialogAnswerer& answerer);

    std::unique_ptr<QTemporaryDir> m_pDir;
};

void TestTaskRecord::init()
{
    QDir(VogDB::DefaultFolder()).removeRecursively();
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
}

void TestTaskRecord::SaveThroughMenu(const CRequestInfo& info, ViewerTest::DialogAnswerer& answerer)
{
    QVERIFY(ViewerTest::SeedStore({}, {info}));
    OpenMenuOnTheRow(answerer);
}

void TestTaskRecord::OpenMenuOnTheRow(ViewerTest::DialogAnswerer& answerer)
{
    CTaskViewerWin window;
    window.SetServiceUUID(kService);
    window.show();
    window.UpdateDisplay();
    auto* pTable = window.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    QCOMPARE(pTable->rowCount(), 1);
    RightClickRow(*pTable, 0);
    QCOMPARE(answerer.m_menusShown, QStringList{kSaveAs});
}

void TestTaskRecord::savedRecord_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("errorDesc");
    QTest::addColumn<QString>("statusText");
    QTest::newRow("failed preview with its error") << 2 << 1 << QStringLiteral("下载失败") << QStringLiteral("失败");
    QTest::newRow("done print, no error text") << 0 << 0 << QString() << QStringLiteral("已完成");
}

void TestTaskRecord::savedRecord()
{
    QFETCH(int, status);
    QFETCH(int, mode);
    QFETCH(QString, errorDesc);
    QFETCH(QString, statusText);
    const QString strPath = m_pDir->filePath(QStringLiteral("record.log"));
    ViewerTest::DialogAnswerer answerer(kSaveAs, strPath);
    SaveThroughMenu(MakeRecord(static_cast<CRequestInfo::EmPrintStatus>(status), mode, errorDesc), answerer);

    QCOMPARE(answerer.m_dialogCaptions, QStringList{QStringLiteral("另存为本地文件")});
    QCOMPARE(answerer.m_proposedNames, QStringList{QStringLiteral("2024-03-05 140709123.log")});
    QCOMPARE(answerer.m_messages, QStringList{QStringLiteral("提示|另存为本地文件【%1】成功！|确定").arg(strPath)});
    QCOMPARE(LinesThroughIconv(strPath), ExpectedLines(statusText, mode, errorDesc));

    QFile file(strPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    QVERIFY(raw.contains(QTextCodec::codecForName("GB2312")->fromUnicode(statusText)));
    QVERIFY(!raw.contains(statusText.toUtf8()));
    QVERIFY(!raw.contains("\r\n"));
    QVERIFY(!raw.contains("auth-4711") && !raw.contains("sess-0815"));
}

void TestTaskRecord::dialogOpensInDocuments_data()
{
    QTest::addColumn<bool>("documentsExist");
    QTest::addColumn<QString>("folder");   // below HOME
    QTest::newRow("documents folder") << true << QStringLiteral("/Documents");
    QTest::newRow("no documents folder") << false << QString();
}

// The dialog opens where the user keeps files, not in the folder the service
// (and so the viewer) was started in.
void TestTaskRecord::dialogOpensInDocuments()
{
    QFETCH(bool, documentsExist);
    QFETCH(QString, folder);
    const QString strDocuments = QDir::homePath() + QStringLiteral("/Documents");
    QDir(strDocuments).removeRecursively();
    if (documentsExist)
        QVERIFY(QDir().mkpath(strDocuments));
    const QString strStartFolder = QDir::currentPath();
    const auto restore = qScopeGuard([&strStartFolder] { QDir::setCurrent(strStartFolder); });
    QVERIFY(QDir::setCurrent(m_pDir->path()));

    ViewerTest::DialogAnswerer answerer(kSaveAs, QString());
    SaveThroughMenu(MakeRecord(CRequestInfo::Completed, 0, QString()), answerer);
    QCOMPARE(answerer.m_proposedFolders, QStringList{QDir(QDir::homePath() + folder).absolutePath()});
    QCOMPARE(answerer.m_proposedNames, QStringList{QStringLiteral("2024-03-05 140709123.log")});
}

void TestTaskRecord::savingOverAFileLeavesNoStaleKeys()
{
    const QString strPath = m_pDir->filePath(QStringLiteral("old.log"));
    QFile old(strPath);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("[General]\nerrorDesc=old failure\nstaleKey=old\n\n[Other]\nx=1\n");
    old.close();

    ViewerTest::DialogAnswerer answerer(kSaveAs, strPath);
    SaveThroughMenu(MakeRecord(CRequestInfo::Completed, 0, QString()), answerer);
    QCOMPARE(answerer.m_replaceQuestions.size(), 1);   // the user confirmed replacing it
    QCOMPARE(answerer.m_messages, QStringList{QStringLiteral("提示|另存为本地文件【%1】成功！|确定").arg(strPath)});
    QCOMPARE(LinesThroughIconv(strPath), ExpectedLines(QStringLiteral("已完成"), 0, QString()));
}

void TestTaskRecord::cancelledDialogWritesNothing()
{
    ViewerTest::DialogAnswerer answerer(kSaveAs, QString());
    SaveThroughMenu(MakeRecord(CRequestInfo::Completed, 0, QString()), answerer);
    QCOMPARE(answerer.m_proposedNames, QStringList{QStringLiteral("2024-03-05 140709123.log")});
    QVERIFY(answerer.m_messages.isEmpty());
    QCOMPARE(QDir(m_pDir->path()).entryList(QDir::Files), QStringList());
}

void TestTaskRecord::noMenuWithoutSelection()
{
    QVERIFY(ViewerTest::SeedStore({}, {MakeRecord(CRequestInfo::Completed, 0, QString())}));
    ViewerTest::DialogAnswerer answerer(kSaveAs, m_pDir->filePath(QStringLiteral("x.log")));
    CTaskViewerWin window;
    window.SetServiceUUID(kService);
    window.show();
    window.UpdateDisplay();
    auto* pTable = window.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    QCOMPARE(pTable->rowCount(), 1);
    RightClickRow(*pTable, -1);
    QVERIFY(answerer.m_menusShown.isEmpty());
    QVERIFY(answerer.m_dialogCaptions.isEmpty());
}

void TestTaskRecord::unwritablePathReportsFailure()
{
    // A regular file where the folder should be: the record cannot be written.
    QFile blocker(m_pDir->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString strPath = blocker.fileName() + QStringLiteral("/record.log");
    ViewerTest::DialogAnswerer answerer(kSaveAs, QString());
    CTaskViewerWin window;
    CRequestInfo info = MakeRecord(CRequestInfo::Failed, 1, QStringLiteral("x"));
    window.WritePrintInfo2LocalFileEx(strPath, info);
    QCOMPARE(answerer.m_messages, QStringList{QStringLiteral("提示|另存为本地文件【%1】失败！|确定").arg(strPath)});
    QVERIFY(!QFile::exists(strPath));
}

void TestTaskRecord::savedErrorTextMasked_data()
{
    QTest::addColumn<QString>("stored");   // as a client from before the masking left it
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("secret");

    QTest::newRow("Qt text with user and password")
        << "加载模板文件失败。错误信息：Error transferring http://u1:p1word@h.test:81/t - server replied: Not Found"
        << "加载模板文件失败。错误信息：Error transferring http://***@h.test:81/t - server replied: Not Found"
        << "p1word";
    QTest::newRow("https address with user and password")
        << "地址（ https://u2:p2word@h.test/t ）" << "地址（ https://***@h.test/t ）" << "p2word";
    QTest::newRow("user name alone") << "请求地址:http://u3name@h.test/t" << "请求地址:http://***@h.test/t" << "u3name";
    QTest::newRow("no scheme, token in the query")
        << "请求地址:reports.example.test/x?token=t4oken，请联系管理员"
        << "请求地址:reports.example.test/x?token=***，请联系管理员" << "t4oken";
    QTest::newRow("access token in the fragment")
        << "请求地址:http://h.test/cb#access_token=t5oken不存在" << "请求地址:http://h.test/cb#access_token=***不存在"
        << "t5oken";
    QTest::newRow("no scheme, password, no path")
        << "连接u6:p6word@reports.example.test失败" << "连接***@reports.example.test失败" << "p6word";
    QTest::newRow("credential with a Chinese reason")
        << "authId=a7uth，请重新登录" << "authId=***，请重新登录" << "a7uth";
    QTest::newRow("no address, nothing masked")
        << "下载失败，12:30 重试 /tmp/a.b/c?d" << "下载失败，12:30 重试 /tmp/a.b/c?d" << QString();
    QTest::newRow("the request's own secrets under other names")
        << "接口返回：ctx=auth-4711 会话 sess-0815 已过期" << "接口返回：ctx=*** 会话 *** 已过期" << "sess-0815";
}

// The viewer saves an error text with its addresses and its task's own
// secrets masked, also one the store holds unmasked.
void TestTaskRecord::savedErrorTextMasked()
{
    QFETCH(QString, stored);
    QFETCH(QString, saved);
    QFETCH(QString, secret);

    QVERIFY(ViewerTest::SeedStore({}, {MakeRecord(CRequestInfo::Failed, 1, QString())}));
    QString strError;
    QVERIFY2(VogTest::StoreRawErrorDesc(kTask, stored, strError), qPrintable(strError));
    QCOMPARE(VogTest::StoredErrorDesc(kTask), stored);
    const QString strPath = m_pDir->filePath(QStringLiteral("record.log"));
    ViewerTest::DialogAnswerer answerer(kSaveAs, strPath);
    OpenMenuOnTheRow(answerer);
    QCOMPARE(answerer.m_messages, QStringList{QStringLiteral("提示|另存为本地文件【%1】成功！|确定").arg(strPath)});

    QSettings record(strPath, QSettings::IniFormat);
    record.setIniCodec("GB2312");
    QCOMPARE(record.value(QStringLiteral("errorDesc")).toString(), saved);
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (!secret.isEmpty())
        QVERIFY(!file.readAll().contains(secret.toLatin1()));
}

void TestTaskRecord::maskedRequest_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("saved");
    // Saved in compact JSON with the keys in order.
    QTest::newRow("nested credentials")
        << "{\"reportRequest\":{\"authId\":\"a1\",\"x\":1,\"sessionKey\":\"s1\"}}"
        << "{\"reportRequest\":{\"authId\":\"***\",\"sessionKey\":\"***\",\"x\":1}}";
    QTest::newRow("blanks and line breaks") << "{\n  \"authId\" : \"a1\",\n  \"n\": 2\n}"
                                            << "{\"authId\":\"***\",\"n\":2}";
    QTest::newRow("escaped quote inside the secret") << "{\"authId\":\"a\\\"b,c\"}" << "{\"authId\":\"***\"}";
    QTest::newRow("number value") << "{\"sessionKey\":12345,\"m\":1}" << "{\"m\":1,\"sessionKey\":\"***\"}";
    QTest::newRow("name inside a text value untouched")
        << "{\"note\":\"\\\"authId\\\":\\\"keep\\\"\"}" << "{\"note\":\"\\\"authId\\\":\\\"keep\\\"\"}";
    QTest::newRow("nothing to mask") << "{\"mode\":1,\"title\":\"报表\"}" << "{\"mode\":1,\"title\":\"报表\"}";
    QTest::newRow("not JSON, hidden whole") << "{\"authId\":\"a1\",\"requestHeaders\":[{\"value\":\"t1\""
                                            << "***";
    QTest::newRow("key written with an escape")
        << "{\"auth\\u0049d\":\"a1\",\"vog_session\\u005fkey\":\"v1\"}"
        << "{\"authId\":\"***\",\"vog_session_key\":\"***\"}";
    QTest::newRow("request header values")
        << "{\"requestHeaders\":[{\"name\":\"Authorization\",\"value\":\"Bearer t1\"}]}"
        << "{\"requestHeaders\":[{\"name\":\"Authorization\",\"value\":\"***\"}]}";
    QTest::newRow("address query values")
        << "{\"templateUrl\":{\"url\":\"http://h/r/t?token=t1&type=a\",\"urlType\":0}}"
        << "{\"templateUrl\":{\"url\":\"http://h/r/t?token=***&type=a\",\"urlType\":0}}";
    QTest::newRow("keys in other cases and common secret keys")
        << "{\"AuthID\":\"a1\",\"password\":\"p1\",\"Authorization\":\"Bearer b1\",\"n\":1}"
        << "{\"AuthID\":\"***\",\"Authorization\":\"***\",\"n\":1,\"password\":\"***\"}";
    QTest::newRow("report parameters named like secrets")
        << "{\"params\":[{\"name\":\"token\",\"value\":\"S1\"},{\"name\":\"Api_Key\",\"value\":2},"
           "{\"name\":\"title\",\"value\":\"报表\"}]}"
        << "{\"params\":[{\"name\":\"token\",\"value\":\"***\"},{\"name\":\"Api_Key\",\"value\":\"***\"},"
           "{\"name\":\"title\",\"value\":\"报表\"}]}";
    QTest::newRow("address user info and fragment")
        << "{\"dataUrl\":{\"url\":\"https://u:p1@h/d#access_token=t1\"},\"note\":\"from h.test:81/x?k=t2\"}"
        << "{\"dataUrl\":{\"url\":\"https://***@h/d#access_token=***\"},\"note\":\"from h.test:81/x?k=t2\"}";
    QTest::newRow("a secret of the request wherever it stands")
        << "{\"title\":\"for t3oken\",\"dataUrl\":{\"url\":\"https://h/d?t=t3oken\",\"token\":\"t3oken\"}}"
        << "{\"dataUrl\":{\"token\":\"***\",\"url\":\"https://h/d?t=***\"},\"title\":\"for ***\"}";
}

void TestTaskRecord::maskedRequest()
{
    QFETCH(QString, stored);
    QTEST(TaskRecordFile::MaskedRequest(stored), "saved");
}

QTEST_MAIN(TestTaskRecord)
#include "tst_taskrecord.moc"
