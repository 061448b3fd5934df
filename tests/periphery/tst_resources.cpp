// The resources the programs name: present, readable, of the expected size and,
// for icon files, with all their sizes; the Chinese Qt translation loads.

#include "ChineseQtTexts.h"

#include <QImage>
#include <QImageReader>
#include <QtTest>

// Decodes pictures and icons from the compiled-in resources and looks up Qt's own texts before and
// after their Chinese translation is installed. Qt Test runs each checking slot once per row of
// the slot with the same name and "_data", so a bad resource fails under its own path or label.
// The rows share no state, but the translation check changes the application object for the rest
// of the process.
class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void picture_data();
    void picture();
    void iconHasAllSizes_data();
    void iconHasAllSizes();
    void chineseQtTranslation();
};

void TestResources::picture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    const char* toolbar[] = {"printer", "pageconf", "export", "first", "up", "down", "end", "zoom_out",
                             "zoom_in", "refresh", "readtemplate", "edit", "apply", "cancel", "undo", "redo"};
    for (const char* pszName : toolbar) {
        // "printer" becomes ":/images/res/printer.png", which also names the row.
        const QString strPath = QString(":/images/res/%1.png").arg(pszName);
        QTest::newRow(qPrintable(strPath)) << strPath << QSize(32, 32);
    }
    QTest::newRow("print dialog picture") << ":/images/res/print01.bmp" << QSize(199, 73);
    QTest::newRow("portrait") << ":/images/res/page_V.bmp" << QSize(25, 31);
    QTest::newRow("landscape") << ":/images/res/page_H.bmp" << QSize(31, 23);
    QTest::newRow("columns first") << ":/images/res/order_Col.bmp" << QSize(74, 47);
    QTest::newRow("rows first") << ":/images/res/order_Row.bmp" << QSize(74, 47);
}

void TestResources::picture()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QImageReader reader(path);
    const QImage image = reader.read();
    // Checked before the size: a null image would only show up as a wrong size, without the
    // reader's reason.
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
}

void TestResources::iconHasAllSizes_data()
{
    QTest::addColumn<QString>("path");
    for (const char* pszPath : {":/image/connsuc.ico", ":/image/connfail.ico", ":/image/connerr.ico",
                                ":/image/title.ico", ":/images/res/title.ico", ":/images/res/outbox.ico"})
        QTest::newRow(pszPath) << QString(pszPath);
}

void TestResources::iconHasAllSizes()
{
    QFETCH(QString, path);
    QImageReader reader(path);
    // A missing or unreadable file has an empty format and so fails here.
    QCOMPARE(reader.format(), QByteArray("ico"));
    QList<int> sides;
    for (int i = 0; i < reader.imageCount(); ++i) {
        // read() decodes the image the reader stands on, so each size is selected first.
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.width(), image.height());
        QVERIFY(image.hasAlphaChannel());
        sides.append(image.width());
    }
    // Order and count matter too: 16, 32, 48 alone fails, as does a fifth size.
    QCOMPARE(sides, (QList<int>{16, 32, 48, 64}));
}

// Qt's own texts, as every program installs them at start: the standard
// buttons and the file dialog's in Chinese beside the programs' own texts.
void TestResources::chineseQtTranslation()
{
    // Untranslated text comes back as it went in, which shows that the install below makes the
    // difference.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Save"));
    QVERIFY(InstallChineseQtTexts(*QCoreApplication::instance()));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("保存"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("文件名称(&N)："));
}

// Creates a QCoreApplication, enough for QImage and for the instance the translation check
// dereferences.
QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
