// The checks of a downloaded update package: its checksum, its file name, and
// an unpack that writes plain files into its own folder and nothing elsewhere,
// all of the package or nothing of it.

#include "UpdatePackage.h"
#include "testsupport.h"
#include "updatetestutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace UpdateTest;
using VogTest::PeakResidentBytes;

class TestUpdatePackage : public QObject
{
    Q_OBJECT

private slots:
    void checksum_data();
    void checksum();
    void fileName_data();
    void fileName();
    void unpacksPlainEntries();
    void unpacksNamesLikeResourcePaths();
    void refusesHostileArchives_data();
    void refusesHostileArchives();
    void refusesFolderLinkLeadingOut();
    void bombStaysSmall();
    void refusesNoArchive();
    void boundsNameLengthAndDepth_data();
    void boundsNameLengthAndDepth();
    void boundsWholePath_data();
    void boundsWholePath();
    void failedWriteTakesBackTheEntries_data();
    void failedWriteTakesBackTheEntries();
    void refusesThousandsOfFoldersAtOnce();
    void unpacksManyEntriesInADeepTree();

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
    // Large enough to take several blocks of the inflater and of the file.
    const QByteArray deep(200000, 'b');
    QByteArray stored;
    for (int i = 0; i < 150000; ++i)
        stored += char(i * 7 % 251);
    QVERIFY(Prepare(MakeZip({File("vogPrinter", "binary"), Dir("fonts"), File("fonts/a.ttf", "font"),
                             File("./lib/deep/b.so", deep), Stored(File("lib/c.png", stored))})));
    QString strError;
    QVERIFY2(UpdatePackage().Unpack(m_strZip, m_strFolder, strError), qPrintable(strError));
    QCOMPARE(Tree(m_pParent->path()), QStringList({"update", "update/fonts", "update/fonts/a.ttf", "update/lib",
                                                   "update/lib/c.png", "update/lib/deep", "update/lib/deep/b.so",
                                                   "update/pkg.zip",
                                                   "update/vogPrinter"}));
    for (const auto& written : {qMakePair(QString("lib/deep/b.so"), deep), qMakePair(QString("lib/c.png"), stored)}) {
        QFile file(m_strFolder + "/" + written.first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll() == written.second, qPrintable(written.first));
    }
}

// Qt takes a path beginning with ":" for one of its resources: such entry
// names are plain names below the folder all the same, and nothing goes to
// the current folder of the process.
void TestUpdatePackage::unpacksNamesLikeResourcePaths()
{
    QTemporaryDir current;
    const QString strOldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(current.path()));
    QVERIFY(Prepare(MakeZip({Dir(":fonts"), File(":fonts/a.ttf", "font"), File(":lib/b.so", "lib"),
                             File(":readme", "text")})));
    QString strError;
    const bool bUnpacked = UpdatePackage().Unpack(m_strZip, m_strFolder, strError);
    QVERIFY(QDir::setCurrent(strOldCurrent));
    QVERIFY2(bUnpacked, qPrintable(strError));
    QCOMPARE(Tree(current.path()), QStringList());
    QCOMPARE(Tree(m_pParent->path()), QStringList({"update", "update/:fonts", "update/:fonts/a.ttf", "update/:lib",
                                                   "update/:lib/b.so", "update/:readme", "update/pkg.zip"}));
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
    QTest::newRow("replaces the package") << QList<ZipEntry>{File("ok", "ok"), File("pkg.zip", "other")}
                                          << "cannot write entry \"pkg.zip\": File exists";
    // Sizes and checksums are those of the inflated bytes, never the stated ones.
    QTest::newRow("more data than stated")
        << QList<ZipEntry>{File("ok", "ok"), Stating(File("a", QByteArray(900, 'a')), 10)}
        << "entry \"a\" holds more than its stated 10 bytes";
    QTest::newRow("less data than stated") << QList<ZipEntry>{File("ok", "ok"), Stating(File("a", "short"), 100)}
                                           << "entry \"a\" holds 5 bytes, not its stated 100";
    QTest::newRow("2 GiB stating one byte") << QList<ZipEntry>{File("ok", "ok"), Stating(Bomb("bomb", 2LL << 30), 1)}
                                            << "entry \"bomb\" holds more than its stated 1 bytes";
    QTest::newRow("2 GiB stating its size") << QList<ZipEntry>{File("ok", "ok"), Bomb("bomb", 2LL << 30)}
                                            << "entry \"bomb\" is too large (2147483648 bytes)";
    QTest::newRow("damaged data") << QList<ZipEntry>{File("ok", "ok"), Stating(BrokenData("x"), 10)}
                                  << "entry \"x\" is damaged: invalid block type";
    QTest::newRow("data ends early") << QList<ZipEntry>{File("ok", "ok"), Truncated(File("t", QByteArray(900, 't')))}
                                     << "entry \"t\" is damaged: its data ends early";
    QTest::newRow("stored, more data than stated")
        << QList<ZipEntry>{File("ok", "ok"), Stating(Stored(File("s", "stored data")), 4)}
        << "entry \"s\" holds more than its stated 4 bytes";
    QTest::newRow("wrong checksum") << QList<ZipEntry>{File("ok", "ok"), WrongChecksum(File("c", "data"))}
                                    << "entry \"c\" is damaged: its checksum differs";
    // Names that would make one entry overwrite or block another.
    QTest::newRow("same name twice") << QList<ZipEntry>{File("a", "1"), File("a", "2")}
                                     << "entry name \"a\" appears twice";
    QTest::newRow("same name written otherwise") << QList<ZipEntry>{File("a", "1"), File("./a", "2")}
                                                 << "entry name \"./a\" appears twice";
    QTest::newRow("folder twice") << QList<ZipEntry>{Dir("d"), Dir("d")} << "entry name \"d/\" appears twice";
    QTest::newRow("file inside a file") << QList<ZipEntry>{File("a", "1"), File("a/b", "2")}
                                        << "entry \"a\" is both a file and a folder";
    QTest::newRow("file named like a folder") << QList<ZipEntry>{Dir("a"), File("a", "x")}
                                              << "entry \"a\" is both a file and a folder";
    // Names the file system cannot hold, refused before the entries ahead of them are written.
    const QString strLongPart = QString(296, 'x') + ".txt";
    QTest::newRow("part of a name over 255 bytes")
        << QList<ZipEntry>{File("a.txt", "a"), File("b/" + strLongPart, "b")}
        << "entry name \"b/" + strLongPart.left(58) + "…\" has a part of 300 bytes, more than 255";
    QTest::newRow("folder over 255 bytes") << QList<ZipEntry>{File("a.txt", "a"), Dir(QString(256, 'd'))}
                                           << "entry name \"" + QString(60, 'd') + "…\" has a part of 256 bytes, more than 255";
    QTest::newRow("86 Chinese characters, 258 bytes")
        << QList<ZipEntry>{File("a.txt", "a"), File(QString(86, QChar(0x62a5)), "x")}
        << "entry name \"" + QString(60, QChar(0x62a5)) + "…\" has a part of 258 bytes, more than 255";
    // A name is read up to a NUL byte, where the file calls would end it too.
    QTest::newRow("NUL byte") << QList<ZipEntry>{File("a", "1"), File(QString("a") + QChar(0) + "b", "2")}
                              << "entry name \"a\" appears twice";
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

// A folder on the way that is a link out of the target folder (left there by
// someone else) is never written through: the package fails whole.
void TestUpdatePackage::refusesFolderLinkLeadingOut()
{
    QVERIFY(Prepare(MakeZip({File("ok", "ok"), File("out/x", "out")})));
    const QString strElsewhere = m_pParent->filePath("elsewhere");
    QVERIFY(QDir().mkpath(strElsewhere));
    QVERIFY(QFile::link(strElsewhere, m_strFolder + "/out"));
    QString strError;
    QVERIFY2(!UpdatePackage().Unpack(m_strZip, m_strFolder, strError),
             "the package was unpacked through a folder link leading out of its folder");
    QCOMPARE(strError, QString("cannot make the folder of entry \"out/x\""));
    QVERIFY2(QDir(strElsewhere).isEmpty(), "an entry was written through the link");
    QVERIFY2(!QFileInfo::exists(m_strFolder + "/ok"), "the package was written in part");
}

void TestUpdatePackage::bombStaysSmall()
{
    // 2 GiB of zeros in a 2 MB package, stating the largest size an entry may
    // have: inflation stops one block past it, and nothing is held.
    QVERIFY(Prepare(MakeZip({Stating(Bomb("bomb", 2LL << 30), UpdatePackage::Limits().nMaxEntryBytes)})));
    QVERIFY(QFileInfo(m_strZip).size() < (4 << 20));
    const qint64 nPeakBefore = PeakResidentBytes(QCoreApplication::applicationPid());
    QString strError;
    QVERIFY(!UpdatePackage().Unpack(m_strZip, m_strFolder, strError));
    QCOMPARE(strError, QStringLiteral("entry \"bomb\" holds more than its stated 268435456 bytes"));
    const qint64 nPeak = PeakResidentBytes(QCoreApplication::applicationPid());
    QVERIFY2(nPeak - nPeakBefore < (16 << 20), qPrintable(QString::number((nPeak - nPeakBefore) >> 20) + " MiB"));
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

// Names at the limits and one past them; a name's length is checked before
// its depth, and both before anything else.
void TestUpdatePackage::boundsNameLengthAndDepth_data()
{
    QTest::addColumn<QList<ZipEntry>>("entries");
    QTest::addColumn<QString>("error");     // empty: unpacked
    QTest::addColumn<QStringList>("tree");  // below the parent of the update folder

    const QStringList untouched{"update", "update/pkg.zip"};
    // Repeated slashes make no folders: a name this long that the disk can hold.
    const auto longName = [](int nBytes) { return "d" + QString(nBytes - 2, '/') + "f"; };
    const auto folders = [](int nDepth) { return QString("d/").repeated(nDepth); };
    QStringList deepTree{"update"};
    for (int i = 1; i <= 64; ++i)
        deepTree << "update/" + folders(i).chopped(1);
    deepTree << "update/pkg.zip";

    QTest::newRow("4096 bytes") << QList<ZipEntry>{File(longName(4096), "x")} << QString()
                                << QStringList{"update", "update/d", "update/d/f", "update/pkg.zip"};
    QTest::newRow("4097 bytes") << QList<ZipEntry>{File(longName(4097), "x")}
                                << "entry name \"d" + QString(59, '/') + "…\" is 4097 bytes long, more than 4096"
                                << untouched;
    QTest::newRow("folder 64 deep") << QList<ZipEntry>{Dir(folders(64))} << QString() << deepTree;
    QTest::newRow("folder 65 deep") << QList<ZipEntry>{Dir(folders(65))}
                                    << "entry name \"" + folders(30) + "…\" is 65 folders deep, more than 64"
                                    << untouched;
    QStringList fileTree = deepTree;
    fileTree.insert(fileTree.size() - 1, "update/" + folders(64) + "f");
    QTest::newRow("file in a folder 64 deep") << QList<ZipEntry>{File(folders(64) + "f", "x")} << QString()
                                              << fileTree;
    QTest::newRow("file in a folder 65 deep")
        << QList<ZipEntry>{File(folders(65) + "f", "x")}
        << "entry name \"" + folders(30) + "…\" is 65 folders deep, more than 64" << untouched;
    QTest::newRow("\".\" steps make no folders") << QList<ZipEntry>{File("./" + folders(64) + "./f", "x")}
                                               << QString() << fileTree;
    QTest::newRow("within 4096 bytes, 2048 deep")
        << QList<ZipEntry>{Dir(folders(2048))}
        << "entry name \"" + folders(30) + "…\" is 2048 folders deep, more than 64" << untouched;
    QTest::newRow("part of 255 bytes") << QList<ZipEntry>{File(QString(255, 'p'), "x")} << QString()
                                       << QStringList{"update", "update/pkg.zip", "update/" + QString(255, 'p')};
    QTest::newRow("part of 85 Chinese characters, 255 bytes")
        << QList<ZipEntry>{File(QString(85, QChar(0x62a5)), "x")} << QString()
        << QStringList{"update", "update/pkg.zip", "update/" + QString(85, QChar(0x62a5))};
    QTest::newRow("checked before the other entries")
        << QList<ZipEntry>{Link("evil", "/etc"), File("../x", "out"), File(folders(65) + "f", "x")}
        << "entry name \"" + folders(30) + "…\" is 65 folders deep, more than 64" << untouched;
}

void TestUpdatePackage::boundsNameLengthAndDepth()
{
    QFETCH(QList<ZipEntry>, entries);
    QFETCH(QString, error);
    QFETCH(QStringList, tree);

    QVERIFY(Prepare(MakeZip(entries)));
    QString strError;
    const bool bUnpacked = UpdatePackage().Unpack(m_strZip, m_strFolder, strError);
    QCOMPARE(strError, error);
    QCOMPARE(bUnpacked, error.isEmpty());
    QCOMPARE(Tree(m_pParent->path()), tree);
}

void TestUpdatePackage::boundsWholePath_data()
{
    QTest::addColumn<int>("bytesOver");   // beyond the longest path the file calls take
    QTest::newRow("4095 bytes") << 0;
    QTest::newRow("4096 bytes") << 1;
}

void TestUpdatePackage::boundsWholePath()
{
    QFETCH(int, bytesOver);

    // Parts of 200 bytes, and a last one that makes the path as long as asked.
    QVERIFY(Prepare(QByteArray()));
    const QString strRoot = QFileInfo(m_strFolder).canonicalFilePath();
    int nLeft = 4095 + bytesOver - QFile::encodeName(strRoot).size() - 1;
    QString strName;
    for (; nLeft > 201; nLeft -= 201)
        strName += QString(200, 'd') + '/';
    strName += QString(nLeft, 'f');
    QFile zip(m_strZip);
    QVERIFY(zip.open(QIODevice::WriteOnly));
    QVERIFY(zip.write(MakeZip({File("a.txt", "a"), File(strName, "x")})) > 0);
    zip.close();

    QString strError;
    const bool bUnpacked = UpdatePackage().Unpack(m_strZip, m_strFolder, strError);
    if (bytesOver == 0) {
        QVERIFY2(bUnpacked, qPrintable(strError));
        QVERIFY(QFileInfo(strRoot + "/" + strName).isFile());
        return;
    }
    QVERIFY(!bUnpacked);
    QCOMPARE(strError, "entry name \"" + strName.left(60) + "…\" makes a path of 4096 bytes, more than 4095");
    QCOMPARE(Tree(m_pParent->path()), QStringList({"update", "update/pkg.zip"}));
}

// A write that fails all the same, here past the largest file the process may
// write, takes back what the package wrote before it: while its data is
// written, or when the file writes what it held back as it is closed. Folders
// that were there before the package stay, empty as they were.
void TestUpdatePackage::failedWriteTakesBackTheEntries_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QStringList>("before");   // folders there before the unpack
    QTest::newRow("fails while written") << 256 * 1024 << QStringList();
    QTest::newRow("fails when closed") << 10 * 1024 << QStringList();
    QTest::newRow("folders there before stay") << 256 * 1024 << QStringList({"b", "e"});
}

void TestUpdatePackage::failedWriteTakesBackTheEntries()
{
    QFETCH(int, bytes);
    QFETCH(QStringList, before);

    QVERIFY(Prepare(MakeZip({File("a.txt", "a"), Dir("e"), File("b/c/big", QByteArray(bytes, 'b')),
                             File("d.txt", "d")})));
    for (const QString& strFolder : before)
        QVERIFY(QDir(m_strFolder).mkpath(strFolder));
    rlimit old{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    // Past the limit a write fails with EFBIG instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    QString strError;
    const bool bUnpacked = UpdatePackage().Unpack(m_strZip, m_strFolder, strError);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!bUnpacked);
    QVERIFY2(strError.startsWith("cannot write entry \"b/c/big\": "), qPrintable(strError));
    QStringList expected{"update", "update/pkg.zip"};
    for (const QString& strFolder : before)
        expected << "update/" + strFolder;
    expected.sort();
    QCOMPARE(Tree(m_pParent->path()), expected);
}

void TestUpdatePackage::refusesThousandsOfFoldersAtOnce()
{
    // One folder 24,000 deep in a package of 96 KB: refused on its name's
    // length, before any of its folders is looked at.
    const QString strName = QString("a/").repeated(24000);
    QVERIFY(Prepare(MakeZip({Dir(strName)})));
    QString strError;
    QVERIFY(!UpdatePackage().Unpack(m_strZip, m_strFolder, strError));
    QCOMPARE(strError, "entry name \"" + strName.left(60) + "…\" is 48000 bytes long, more than 4096");
    QCOMPARE(Tree(m_pParent->path()), QStringList({"update", "update/pkg.zip"}));
}

void TestUpdatePackage::unpacksManyEntriesInADeepTree()
{
    // Thousands of files at the bottom of a tree 64 folders deep, with names
    // of thousands of bytes: each folder is looked at on the disk a few times
    // in all, not once per entry below it.
    const int nDepth = 64;
    const QString strFolders = QString(QString(50, 'd') + "/").repeated(nDepth);
    QList<ZipEntry> entries;
    const int nFiles = 2000;
    for (int i = 0; i < nFiles; ++i)
        entries << File(strFolders + QString::number(i), QByteArray::number(i));
    QVERIFY(Prepare(MakeZip(entries)));
    QString strError;
    UpdatePackage package;
    QVERIFY2(package.Unpack(m_strZip, m_strFolder, strError), qPrintable(strError));
    const int nMostLooks = 3 * (nFiles + nDepth);
    QVERIFY2(package.PathLooks() <= nMostLooks,
             qPrintable(QStringLiteral("%1 looks at the disk for %2 files in %3 folders, more than %4")
                            .arg(package.PathLooks()).arg(nFiles).arg(nDepth).arg(nMostLooks)));
    const QStringList tree = Tree(m_pParent->path());
    QCOMPARE(tree.size(), 1 + 64 + nFiles + 1);
    for (const QString& strPath : tree)
        QVERIFY2(strPath == "update" || strPath.startsWith("update/"), qPrintable(strPath));
    QFile last(m_strFolder + "/" + strFolders + QString::number(nFiles - 1));
    QVERIFY(last.open(QIODevice::ReadOnly));
    QCOMPARE(last.readAll(), QByteArray::number(nFiles - 1));
}

QTEST_GUILESS_MAIN(TestUpdatePackage)
#include "tst_updatepackage.moc"
