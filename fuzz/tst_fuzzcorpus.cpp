// Every file of fuzz/corpus/<name>/ run once through fuzz target <name>: the
// inputs the fuzzers kept (findings among them) stay harmless in the normal
// and the sanitizer build. A target that crashes or finds a mismatch aborts
// the program; the line printed before each input names the file.

#include "fuzztarget.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstdio>

class TestFuzzCorpus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void replay_data();
    void replay();
};

namespace {
void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

void TestFuzzCorpus::initTestCase()
{
    QVERIFY2(!vog::fuzz::Targets().empty(), "no fuzz target is linked");
    // Refused inputs log their errors: thousands of lines would bury the results.
    qInstallMessageHandler(Silent);
}

void TestFuzzCorpus::replay_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("path");
    const QDir corpus(QStringLiteral(VOG_FUZZ_CORPUS));
    for (const auto& [strName, function] : vog::fuzz::Targets()) {
        const QString strTarget = QString::fromStdString(strName);
        const QFileInfoList files = QDir(corpus.filePath(strTarget)).entryInfoList(QDir::Files, QDir::Name);
        // A target without seeds still runs once, on the empty input.
        if (files.isEmpty())
            QTest::newRow(qPrintable(strTarget + QStringLiteral("/(empty input)"))) << strTarget << QString();
        for (const QFileInfo& file : files)
            QTest::newRow(qPrintable(strTarget + QLatin1Char('/') + file.fileName())) << strTarget << file.filePath();
    }
    // A corpus folder whose target is gone would be passed over without a word.
    for (const QString& strFolder : corpus.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (vog::fuzz::Targets().count(strFolder.toStdString()) == 0)
            QTest::newRow(qPrintable(QStringLiteral("corpus folder ") + strFolder)) << strFolder << QString();
    }
}

void TestFuzzCorpus::replay()
{
    QFETCH(QString, target);
    QFETCH(QString, path);
    const auto found = vog::fuzz::Targets().find(target.toStdString());
    QVERIFY2(found != vog::fuzz::Targets().end(), qPrintable(QStringLiteral("no fuzz target %1").arg(target)));
    QByteArray input;
    if (!path.isEmpty()) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
        input = file.readAll();
    }
    // Printed before the run: a target that aborts leaves this as its last line.
    std::fprintf(stderr, "replaying %s %s\n", qPrintable(target), qPrintable(path));
    std::fflush(stderr);
    QCOMPARE(found->second(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size())), 0);
}

int main(int argc, char* argv[])
{
    // The targets' own set-up makes the application, with HOME in a folder of its own.
    vog::fuzz::EnsureApplication();
    TestFuzzCorpus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fuzzcorpus.moc"
