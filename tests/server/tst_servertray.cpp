// The service's tray under a real X server with a tray host: the icon of each
// status, the menu's entries, the about box and the viewer start, and the
// viewer reaped once it ended. Screenshots
// of the tray with its menu open land beside the test program.

#include "NetMgrWidget.h"
#include "ProcessStat.h"
#include "VogDB.h"
#include "servicetestutil.h"
#include "testsupport.h"
#include "otheruser.h"
#include "traydisplay.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QHostAddress>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kWaitMs = 20000;

QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

QSystemTrayIcon* TrayOf(NetMgrWidget& window)
{
    return window.findChild<QSystemTrayIcon*>();
}

// The texts of the tray's message balloon on the screen; empty when none shows.
QStringList BalloonTexts()
{
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        if (!pWidget->isVisible() || qstrcmp(pWidget->metaObject()->className(), "QBalloonTip") != 0)
            continue;
        QStringList texts;
        for (const QLabel* pLabel : pWidget->findChildren<QLabel*>())
            texts << pLabel->text();
        return texts;
    }
    return QStringList();
}

// The children of this process (the service here) that run the task viewer.
QList<qint64> ViewerChildren()
{
    QList<qint64> viewers;
    for (const qint64 nPid : VogTest::ChildrenOf(::getpid())) {
        ProcessStat stat;
        if (ProcessStat::Read(nPid, stat) && stat.name == "vogTaskViewer")
            viewers << nPid;
    }
    return viewers;
}

}  // namespace

class TestServerTray : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void trayAndMenu();
    void listenFailedIcon_data();
    void listenFailedIcon();
    void aboutBoxKeepsServiceRunning();
    void missingViewerIsLogged();
    void endedViewerIsReaped();
    void damagedStoreIsReported();
    void refusedStoreIsReported();
    void openFolderIsReported();
    void unknownPageAsksTheUser_data();
    void unknownPageAsksTheUser();
};

void TestServerTray::initTestCase()
{
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), kWaitMs);
}

// Each case makes its own service: the port must be free before it and free
// again after it, or the next case would meet this one's (or a stranger's) service.
void TestServerTray::init()
{
    QVERIFY2(!VogTest::PortAnswers(), "127.0.0.1:20200 answers before this case's service exists");
}

void TestServerTray::cleanup()
{
    QVERIFY2(!VogTest::PortAnswers(), "127.0.0.1:20200 still answers after this case's service is gone");
}

void TestServerTray::trayAndMenu()
{
    NetMgrWidget window;
    QCOMPARE(window.TrayStatus(), NetMgrWidget::TrayNormal);
    QSystemTrayIcon* pTray = TrayOf(window);
    QVERIFY(pTray);
    QVERIFY(pTray->isVisible());
    QCOMPARE(pTray->toolTip(), QString("打印服务"));
    QCOMPARE(IconImage(pTray->icon()), IconImage(QIcon(":/image/connsuc.ico")));
    QCOMPARE(IconImage(window.windowIcon()), IconImage(QIcon(":/image/connsuc.ico")));
    // Embedded by the tray host: the icon has a place on the screen.
    QTRY_VERIFY_WITH_TIMEOUT(pTray->geometry().isValid() && !pTray->geometry().isEmpty(), kWaitMs);

    QMenu* pMenu = pTray->contextMenu();
    QVERIFY(pMenu);
    QStringList entries;
    for (QAction* pAction : pMenu->actions())
        entries << (pAction->isSeparator() ? QStringLiteral("-") : pAction->text());
    QCOMPARE(entries, QStringList({"关于打印服务", "-", "打开主面板", "-", "关闭打印服务"}));

    // A right click on the embedded icon (Qt's own window inside the tray host)
    // opens the menu, as a person would. A click that comes before the tray
    // host has mapped the icon is lost, and the icon's window may be made anew
    // meanwhile: find it and click again.
    auto iconWidget = [] {
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            if (pWidget->isVisible() && QByteArray(pWidget->metaObject()->className()) == "QSystemTrayIconSys")
                return pWidget;
        }
        return static_cast<QWidget*>(nullptr);
    };
    auto menuShown = [pMenu] { return pMenu->windowHandle() && pMenu->windowHandle()->isExposed(); };
    for (int nTry = 0; nTry < 40 && !menuShown(); ++nTry) {
        if (QWidget* pIconWidget = iconWidget())
            QTest::mouseClick(pIconWidget, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QTest::qWait(500);
    }
    QVERIFY(menuShown());
    QTest::qWait(300);   // let the tray host and the menu paint before the grab
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    QVERIFY(screen.save(VogTest::SiblingProgram("servertray.png")));
    pMenu->hide();
}

void TestServerTray::listenFailedIcon_data()
{
    QTest::addColumn<uint>("holder");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("picture");
    QTest::newRow("a program of the user's own")
        << uint(::geteuid()) << "端口 20200 在 127.0.0.1 已被占用，无法接收打印请求" << "servertray-failed.png";
    QTest::newRow("another user's program") << uint(VogTest::kOtherUser)
                                            << "端口 20200 在 127.0.0.1 被其他用户（uid 4242）占用，无法接收打印请求"
                                            << "servertray-failed-other.png";
}

void TestServerTray::listenFailedIcon()
{
    QFETCH(uint, holder);
    QFETCH(QString, toolTip);
    QFETCH(QString, picture);
    // The port taken by someone else: the grey icon from the first moment.
    QString strError;
    const int fd = VogTest::ListenAs(holder, QStringLiteral("127.0.0.1"), NetMgrWidget::kPort, strError);
    QVERIFY2(fd >= 0, qPrintable(strError));
    QTcpServer squatter;
    QVERIFY2(squatter.setSocketDescriptor(fd), qPrintable(squatter.errorString()));
    // Tried again every tenth of a second rather than every five, as the user may set.
    QSettings settings(COriginGuard::DefaultSettingsPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Limits/listenRetryMs"), 100);
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
    NetMgrWidget window;
    settings.remove(QStringLiteral("Limits"));   // the later cases keep the default
    QCOMPARE(window.TrayStatus(), NetMgrWidget::TrayListenFailed);
    QSystemTrayIcon* pTray = TrayOf(window);
    QCOMPARE(IconImage(pTray->icon()), IconImage(QIcon(":/image/connfail.ico")));
    QCOMPARE(pTray->toolTip(), toolTip);
    QTRY_VERIFY_WITH_TIMEOUT(pTray->geometry().isValid() && !pTray->geometry().isEmpty(), kWaitMs);
    QTest::qWait(300);
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(VogTest::SiblingProgram(picture)));

    // The port freed: the service listens at its next try, and says so.
    squatter.close();
    QTRY_COMPARE_WITH_TIMEOUT(window.TrayStatus(), NetMgrWidget::TrayNormal, kWaitMs);
    QCOMPARE(pTray->toolTip(), QString("打印服务"));
    QCOMPARE(IconImage(pTray->icon()), IconImage(QIcon(":/image/connsuc.ico")));
    QVERIFY(VogTest::PortAnswers());
}

void TestServerTray::aboutBoxKeepsServiceRunning()
{
    NetMgrWidget window;
    QVERIFY2(window.TrayStatus() == NetMgrWidget::TrayNormal, "this case's service does not listen");
    QAction* pAbout = TrayOf(window)->contextMenu()->actions().value(0);
    QString strTitle;
    bool bClosed = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget(), kWaitMs);
        QWidget* pDialog = QApplication::activeModalWidget();
        strTitle = pDialog->windowTitle();
        pDialog->grab().save(VogTest::SiblingProgram("serverabout.png"));
        static_cast<QDialog*>(pDialog)->accept();
        bClosed = true;
    });
    pAbout->trigger();
    QVERIFY(bClosed);
    QCOMPARE(strTitle, QString("Vog打印服务"));
    QVERIFY(!QApplication::quitOnLastWindowClosed());
}

void TestServerTray::missingViewerIsLogged()
{
    NetMgrWidget window;
    QVERIFY2(window.TrayStatus() == NetMgrWidget::TrayNormal, "this case's service does not listen");
    VogTest::MessageCapture capture;
    TrayOf(window)->contextMenu()->actions().value(2)->trigger();
    QVERIFY(capture.Contains("Start vogTaskViewer failed."));
    // A single click on the icon takes the same road.
    VogTest::MessageCapture clickCapture;
    emit TrayOf(window)->activated(QSystemTrayIcon::Trigger);
    QVERIFY(clickCapture.Contains("Start vogTaskViewer failed."));
}

// The viewer the tray starts (found beside the service's program) is reaped by
// the service once it ends: no zombie of it stays.
void TestServerTray::endedViewerIsReaped()
{
    const QString strViewer = VogTest::SiblingProgram(QStringLiteral("vogTaskViewer"));
    QFile::remove(strViewer);
    QVERIFY2(QFile::link(QStringLiteral(VOG_VIEWER_PROGRAM), strViewer), qPrintable(strViewer));
    const auto removeViewer = qScopeGuard([&strViewer] { QFile::remove(strViewer); });
    NetMgrWidget window;
    QVERIFY2(window.TrayStatus() == NetMgrWidget::TrayNormal, "this case's service does not listen");
    QVERIFY(ViewerChildren().isEmpty());
    emit TrayOf(window)->activated(QSystemTrayIcon::Trigger);
    QTRY_COMPARE_WITH_TIMEOUT(ViewerChildren().size(), 1, kWaitMs);
    const qint64 nViewer = ViewerChildren().first();
    QCOMPARE(::kill(pid_t(nViewer), SIGTERM), 0);
    // Gone from /proc only once its parent, the service, has reaped it.
    const QString strViewerProcess = QStringLiteral("/proc/%1").arg(nViewer);
    QTRY_VERIFY2_WITH_TIMEOUT(!QFileInfo::exists(strViewerProcess),
                              qPrintable(QStringLiteral("the ended viewer %1 stays a zombie of the service").arg(nViewer)),
                              kWaitMs);
}

// A damaged store found at start: moved aside, and the tray tells the user where it went.
void TestServerTray::damagedStoreIsReported()
{
    QVERIFY(QDir().mkpath(VogDB::DefaultFolder()));
    QFile store(VogDB::DefaultFilePath());
    QVERIFY(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    store.write(QByteArray(8192, 'x'));
    store.close();

    NetMgrWidget window;
    const QStringList kept =
        QDir(VogDB::DefaultFolder()).entryList({QStringLiteral("vogPrinter.db.corrupt-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    const QString strMessage = QStringLiteral("任务存储文件已损坏，已另存为 %1，并新建了任务存储。")
                                   .arg(QDir(VogDB::DefaultFolder()).filePath(kept.first()));
    QTRY_VERIFY_WITH_TIMEOUT(BalloonTexts().contains(strMessage), kWaitMs);
    QTest::qWait(300);
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(VogTest::SiblingProgram("servertray-store.png")));
    QDir(VogDB::DefaultFolder()).removeRecursively();
}

// Another user made the store's folder first (a home on a shared disk): the
// service refuses it and tells the user, naming it.
void TestServerTray::refusedStoreIsReported()
{
    const QString strFolder = VogDB::DefaultFolder();
    QVERIFY(QDir().mkpath(strFolder));
    QVERIFY(::chmod(QFile::encodeName(strFolder).constData(), 0777) == 0);
    QVERIFY(::chown(QFile::encodeName(strFolder).constData(), VogTest::kOtherUser, VogTest::kOtherUser) == 0);

    NetMgrWidget window;
    const QString strMessage = QStringLiteral("打印服务拒绝使用任务存储：%1 belongs to another user (uid %2)")
                                   .arg(strFolder)
                                   .arg(VogTest::kOtherUser);
    QTRY_VERIFY_WITH_TIMEOUT(BalloonTexts().contains(strMessage), kWaitMs);
    QTest::qWait(300);
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(VogTest::SiblingProgram("servertray-refused.png")));
    QDir(strFolder).removeRecursively();
}

// A ~/.vogprint others could write in: set aside whole, and the tray tells
// the user where it went and what to take back from it.
void TestServerTray::openFolderIsReported()
{
    const QString strFolder = VogDB::DefaultFolder();
    QVERIFY(QDir().mkpath(strFolder));
    QVERIFY(::chmod(QFile::encodeName(strFolder).constData(), 0777) == 0);

    NetMgrWidget window;
    const QStringList kept = QDir::home().entryList({QStringLiteral(".vogprint.open-*")}, QDir::Dirs | QDir::Hidden);
    QCOMPARE(kept.size(), 1);
    const QString strMessage = QStringLiteral("打印服务的文件夹曾允许其他用户写入，其中的文件不再使用：整个文件夹已移到 %1，"
                                              "并新建了只属于您的文件夹。其中没有任务记录或设置。")
                                   .arg(QDir::home().filePath(kept.first()));
    QTRY_VERIFY_WITH_TIMEOUT(BalloonTexts().contains(strMessage), kWaitMs);
    QTest::qWait(300);
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(VogTest::SiblingProgram("servertray-open.png")));
    QDir(QDir::home().filePath(kept.first())).removeRecursively();
    QDir(strFolder).removeRecursively();
}

void TestServerTray::unknownPageAsksTheUser_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("listKey");
    QTest::newRow("allowed") << "允许" << "task_accept" << "Origins/allowed";
    QTest::newRow("refused") << "拒绝" << "param_invalid" << "Origins/refused";
}

void TestServerTray::unknownPageAsksTheUser()
{
    QFETCH(QString, button);
    QFETCH(QString, code);
    QFETCH(QString, listKey);
    const QString strOrigin = QStringLiteral("http://%1.example").arg(QTest::currentDataTag());
    const QByteArray request = "GET /?p=%7B%22mode%22%3A9999%7D HTTP/1.1\r\nOrigin: " + strOrigin.toUtf8() + "\r\n\r\n";
    NetMgrWidget window;
    QVERIFY2(window.TrayStatus() == NetMgrWidget::TrayNormal, "this case's service does not listen");

    // Sends the request and collects the answer while the event loop runs.
    auto ask = [&](QByteArray& answer, QTcpSocket& socket) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
        socket.connectToHost(QStringLiteral("127.0.0.1"), NetMgrWidget::kPort);
        socket.write(request);
    };
    QByteArray answer;
    QTcpSocket socket;
    ask(answer, socket);

    QMessageBox* pPrompt = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((pPrompt = window.findChild<QMessageBox*>()) && pPrompt->isVisible(), kWaitMs);
    QCOMPARE(pPrompt->text(), QStringLiteral("网页 %1 请求使用本机打印服务，是否允许？").arg(strOrigin));
    pPrompt->grab().save(VogTest::SiblingProgram("serverorigin.png"));
    QAbstractButton* pButton = nullptr;
    for (QAbstractButton* pCandidate : pPrompt->buttons()) {
        if (pCandidate->text() == button)
            pButton = pCandidate;
    }
    QVERIFY(pButton);
    QTest::mouseClick(pButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, kWaitMs);
    QVERIFY2(answer.contains("\"code\": \"" + code.toUtf8() + "\""), answer.constData());

    // Remembered: the same page is not asked about again.
    const QSettings settings(COriginGuard::DefaultSettingsPath(), QSettings::IniFormat);
    QVERIFY(settings.value(listKey).toStringList().contains(strOrigin));
    QByteArray second;
    QTcpSocket secondSocket;
    ask(second, secondSocket);
    QTRY_VERIFY_WITH_TIMEOUT(secondSocket.state() == QAbstractSocket::UnconnectedState, kWaitMs);
    QVERIFY2(second.contains("\"code\": \"" + code.toUtf8() + "\""), second.constData());
    QVERIFY(!window.findChild<QMessageBox*>());
}

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    return VogTest::ExecOnTrayDisplay<QApplication, TestServerTray>(argc, argv);
}

#include "tst_servertray.moc"
