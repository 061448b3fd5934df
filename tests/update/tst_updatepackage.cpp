// The checks of a downloaded update package: its checksum, its file name, and
// an unpack that writes plain files into its own folder and nothing elsewhere.

#include "UpdatePackage.h"
#include "updatetestutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace UpdateTest;

class TestUpdatePackage : public QObject
{
    Q_OBJECT

private slots:
    void checksum_data();
    void checksum();
    void fileName_data();
    void fileName();
    void unpacksPlainEntries();
    void refusesHostileArchives_data();
    void refusesHostileArchives();
    void refusesNoArchive();

private:
    // Writes the archive as pkg.zip into a fresh folder below a fresh parent.
    bool Prepare(const QByteArray& zip);

    std::unique_ptr<QTemporaryDir> m_pParent;
    QString m_strFolder;
    QString m_strZip;
};

bool TestUpdatePackage::Prepare(const QByteArray& zip)
{
    m_pParent = std::make_unique<QTemporaryDir>();
    m_strFolder = m_pParent->filePath("update");
    m_strZip = m_strFolder + "/pkg.zip";
    QFile file(m_strZip);
    return QDir().mkpath(m_strFolder) && file.open(QIODevice::WriteOnly) && file.write(zip) == zip.size();
}

void TestUpdatePackage::checksum_data()
{
    QTest::addColumn<QString>("md5");
    QTest::addColumn<bool>("matches");

    const QString strMd5 = Md5("package");
    QTest::newRow("same") << strMd5 << true;
    QTest::newRow("upper case") << strMd5.toUpper() << true;
    QTest::newRow("surrounding space") << " " + strMd5 + "\n" << true;
    QTest::newRow("other") << Md5("other") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestUpdatePackage::checksum()
{
    QFETCH(QString, md5);
    QFETCH(bool, matches);

    QString strError;
    QCOMPARE(UpdatePackage::MatchesChecksum("package", md5, strError), matches);
    if (!matches)
        QCOMPARE(strError, QStringLiteral("更新包校验失败：MD5为%1，更新记录为%2。").arg(Md5("package"), md5));
}

void TestUpdatePackage::fileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");

    QTest::newRow("name and extension") << "vogPrinter_1.2-3.zip" << true;
    QTest::newRow("empty extension") << "pkg." << true;
    QTest::newRow("one dot") << "." << false;
    QTest::newRow("two dots") << ".." << false;
    QTest::newRow("parent step") << "../pkg.zip" << false;
    QTest::newRow("folder") << "a/pkg.zip" << false;
    QTest::newRow("absolute") << "/tmp/pkg.zip" << false;
    QTest::newRow("space") << "pkg 1.zip" << false;
    QTest::newRow("wide letters") << "更新.zip" << false;
    QTest::newRow("empty") << "" << false;
}

void TestUpdatePackage::fileName()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(UpdatePackage::IsPlainFileName(name), plain);
}

void TestUpdatePackage::unpacksPlainEntries()
{
    QVERIFY(Prepare(MakeZip({File("vogPrinter", "binary"), Dir("fonts"), File("fonts/a.ttf", "font"),
                             File("./lib/deep/b.so", QByteArray(5000, 'b'))})));
    QString strError;
    QVERIFY2(UpdatePackage().Unpack(m_strZip, m_strFolder, strError), qPrintable(strError));
    QCOMPARE(Tree(m_pParent->path()), QStringList({"update", "update/fonts", "update/fonts/a.ttf", "update/lib",
                                                   "update/lib/deep", "update/lib/deep/b.so", "update/pkg.zip",
                                                   "update/vogPrinter"}));
    QFile deep(m_strFolder + "/lib/deep/b.so");
    QVERIFY(deep.open(QIODevice::ReadOnly));
    QCOMPARE(deep.readAll(), QByteArray(5000, 'b'));
}

void TestUpdatePackage::refusesHostileArchives_data()
{
    QTest::addColumn<QList<ZipEntry>>("entries");
    QTest::addColumn<QString>("error");

    QTest::newRow("name ../x") << QList<ZipEntry>{File("ok", "ok"), File("../x", "out")}
                               << "entry name \"../x\" leaves its folder";
    QTest::newRow("entry with ..") << QList<ZipEntry>{File("a/../../x", "out")}
                                   << "entry name \"a/../../x\" leaves its folder";
    QTest::newRow("absolute name") << QList<ZipEntry>{File("/x", "out")} << "absolute entry name \"/x\"";
    QTest::newRow("link") << QList<ZipEntry>{Link("evil", "/etc"), File("evil/x", "out")}
                          << "entry \"evil\" is no plain file or folder";
    QTest::newRow("oversized entry") << QList<ZipEntry>{File("big", QByteArray(1001, 'b'))}
                                     << "entry \"big\" is too large (1001 bytes)";
    QTest::newRow("over the total") << QList<ZipEntry>{File("a", QByteArray(800, 'a')), File("b", QByteArray(800, 'b'))}
                                    << "entry \"b\" is too large (800 bytes)";
    QTest::newRow("replaces the package") << QList<ZipEntry>{File("pkg.zip", "other")}
                                          << "cannot write entry \"pkg.zip\": File exists";
}

void TestUpdatePackage::refusesHostileArchives()
{
    QFETCH(QList<ZipEntry>, entries);
    QFETCH(QString, error);

    QVERIFY(Prepare(MakeZip(entries)));
    UpdatePackage::Limits limits;
    limits.nMaxEntryBytes = 1000;
    limits.nMaxTotalBytes = 1500;
    QString strError;
    QVERIFY(!UpdatePackage(limits).Unpack(m_strZip, m_strFolder, strError));
    QCOMPARE(strError, error);
    // An archive with one bad entry writes nothing at all.
    QCOMPARE(Tree(m_pParent->path()), QStringList({"update", "update/pkg.zip"}));
}

void TestUpdatePackage::refusesNoArchive()
{
    QVERIFY(Prepare("no zip at all"));
    QString strError;
    QVERIFY(!UpdatePackage().Unpack(m_strZip, m_strFolder, strError));
    QCOMPARE(strError, QStringLiteral("no zip archive: the end of its directory is missing"));
    QCOMPARE(Tree(m_pParent->path()), QStringList({"update", "update/pkg.zip"}));
}

QTEST_GUILESS_MAIN(TestUpdatePackage)
#include "tst_updatepackage.moc"
