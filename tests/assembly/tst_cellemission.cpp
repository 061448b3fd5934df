// Cell emission: which page objects a cell yields, in which order, and what
// the style, hide-zero and the drawn pictures put into them.

#include "model/pages/VXPObject.h"
#include "model/pages/VXPPage.h"
#include "model/pages/VXPPicture.h"
#include "result/CExcelRptCell.h"
#include "result/CExcelRptMeta.h"
#include "result/CStyle.h"
#include "result/paging/VogMetaStructPaging.h"

#include <QtTest>

namespace {

// A pager over a result root that holds one cell style "S"; the objects of
// the cells it emits go to a list the fixture owns.
struct Emission
{
    Emission()
    {
        auto* style = new CStyle;
        style->setID("S");
        meta.getCellStyles()->append(style);
        pager.meta = &meta;
        pager.page = &page;
        pager.pageObjects = &objects;
        pager.yCursor = 10;
    }
    CStyle& style() { return *meta.getCellStyle("S"); }
    void addBorder(int nPos)
    {
        auto* border = new StyleBorder;
        border->setBorderPos(static_cast<QjBorderPos>(nPos));
        auto* line = new StyleLine;
        line->setStyle(static_cast<QjLineStyle>(2));
        line->setSize(3);
        line->setColor(0x0000FF);
        border->setLine(line);
        style().getBorders()->push_back(border);
    }
    VXPObject* text() { return dynamic_cast<VXPObject*>(objects.m_Items.last()); }
    VXPPicture* picture(int nIndex) { return dynamic_cast<VXPPicture*>(objects.m_Items.value(nIndex)); }

    CExcelRptMeta meta;
    VXPPage page;
    CObjectArray<VXPBase*>& objects = *page.getObjects();
    VogMetaStructPaging pager;
};

} // namespace

class TestCellEmission : public QObject
{
    Q_OBJECT

private slots:
    void plainValue_data();
    void plainValue();
    void styleReachesTextObject();
    void borders_data();
    void borders();
    void diagonalHeader_data();
    void diagonalHeader();
    void progressBarOfHiddenCell();
    void failedDownloadLeavesTextOnly();
    void imagesLiveWithTheRun();
};

void TestCellEmission::plainValue_data()
{
    QTest::addColumn<int>("formatType");
    QTest::addColumn<bool>("hideZero");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasText");
    QTest::addColumn<QString>("printed");
    QTest::newRow("number zero hidden") << 1 << true << "0.00" << "" << false << "";
    QTest::newRow("type 4 zero hidden") << 4 << true << "0" << "" << false << "";
    QTest::newRow("date type prints zero") << 2 << true << "0.00" << "" << false << "0.00";
    QTest::newRow("hide-zero off") << 1 << false << "0" << "" << false << "0";
    QTest::newRow("dash is no zero") << 1 << true << "-" << "" << false << "-";
    QTest::newRow("N/A is no zero") << 1 << true << "N/A" << "" << false << "N/A";
    QTest::newRow("flagged empty text prints value") << 0 << false << "5" << "" << true << "5";
    QTest::newRow("flagged text") << 0 << false << "5" << "five" << true << "five";
    QTest::newRow("unflagged text") << 0 << false << "5" << "five" << false << "5";
}

void TestCellEmission::plainValue()
{
    QFETCH(int, formatType);
    QFETCH(bool, hideZero);
    QFETCH(QString, value);
    QFETCH(QString, text);
    QFETCH(bool, hasText);
    QFETCH(QString, printed);
    Emission run;
    run.style().getNumberFormat()->setType(static_cast<QjFormatType>(formatType));
    run.pager.hideZero = hideZero;
    CExcelRptCell cell;
    cell.SetStyleId("S");
    cell.SetValue(value.toStdString());
    cell.SetText(text.toStdString());
    cell.SetHasText(hasText);
    run.pager.addCell(&cell, 20, 100, 30);
    QCOMPARE(run.objects.m_Items.size(), 1);
    QCOMPARE(run.text()->getValue(), printed);
}

void TestCellEmission::styleReachesTextObject()
{
    Emission run;
    run.style().getAlign()->setHAlign(static_cast<_QjAlign>(2));
    run.style().getAlign()->setVAlign(static_cast<_QjAlign>(0x20));
    run.style().getFont()->setSize(11);
    run.pager.zoom = 0.8;
    CExcelRptCell cell;
    cell.SetName("A1");
    cell.SetStyleId("S");
    run.pager.addCell(&cell, 20, 100, 30);
    VXPObject* text = run.text();
    QCOMPARE(text->getCellName(), QString("A1"));
    QCOMPARE(text->getAlign(), 34u);
    QCOMPARE(text->getFontSize(), 8L);
    QCOMPARE(text->getTop(), double(10 * 15));
    QCOMPARE(text->getLeft(), 20.0 * 15);
    QCOMPARE(text->getWidth(), 100.0 * 15);
    QCOMPARE(text->getHeight(), 30.0 * 15);
}

void TestCellEmission::borders_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<short>("leftStyle");
    QTest::addColumn<short>("rightStyle");
    QTest::newRow("16 is left") << 16 << short(2) << short(0);
    QTest::newRow("32 is right") << 32 << short(0) << short(2);
    QTest::newRow("64 is ignored") << 64 << short(0) << short(0);
}

void TestCellEmission::borders()
{
    QFETCH(int, position);
    QFETCH(short, leftStyle);
    QFETCH(short, rightStyle);
    Emission run;
    run.addBorder(position);
    CExcelRptCell cell;
    cell.SetStyleId("S");
    run.pager.addCell(&cell, 0, 50, 20);
    QCOMPARE(run.text()->getBorderDirection(), short(1));
    QCOMPARE(run.text()->getLeftBorderStyle(), leftStyle);
    QCOMPARE(run.text()->getRightBorderStyle(), rightStyle);
}

void TestCellEmission::diagonalHeader_data()
{
    QTest::addColumn<QString>("barData");
    QTest::addColumn<bool>("lineDrawn");
    QTest::newRow("two texts") << "Month|Region" << true;
    QTest::newRow("no separator: plain canvas") << "Month" << false;
    QTest::newRow("empty middle text") << "Month||Region" << true;
}

void TestCellEmission::diagonalHeader()
{
    QFETCH(QString, barData);
    QFETCH(bool, lineDrawn);
    Emission run;
    CExcelRptCellBias cell;
    cell.SetCellType(QjCellBias);
    cell.SetBarData(barData.toStdString());
    run.pager.addCell(&cell, 0, 100, 40);
    QCOMPARE(run.objects.m_Items.size(), 2);
    VXPPicture* picture = run.picture(0);
    QVERIFY(picture && picture->getImage());
    QCOMPARE(picture->getImage()->size(), QSize(100, 40));
    QCOMPARE(int(picture->getHAlign()), 1);
    QCOMPARE(int(picture->getVAlign()), 0x20);
    QVERIFY(run.text());
    // Both layouts cross the middle of the cell's lower half at x = 30.
    const QImage& image = *picture->getImage();
    bool bDark = false;
    for (int y = 0; y < 40; ++y)
        bDark = bDark || (qGray(image.pixel(30, y)) < 128 && y > 8 && y < 24);
    QCOMPARE(bDark, lineDrawn);
}

void TestCellEmission::progressBarOfHiddenCell()
{
    Emission run;
    CExcelRptCell cell;
    cell.SetHide(true);
    cell.SetValue("50");
    cell.SetContentDisplayMode(static_cast<QjCellContentDisplayMode>(2));
    cell.setProgressbarMaxValue(100);
    cell.setProgressbarHeight(10);
    cell.setProgressbarColor(0xFF0000);
    run.pager.addCell(&cell, 0, 102, 20);
    QCOMPARE(run.objects.m_Items.size(), 2);
    QVERIFY(run.picture(0) && run.picture(0)->getImage());
    QCOMPARE(run.picture(0)->getImage()->size(), QSize(100, 10));
    QCOMPARE(run.text()->getValue(), QString());
}

void TestCellEmission::failedDownloadLeavesTextOnly()
{
    Emission run;
    for (QjCellType eType : {QjCellPicture, QjCellBarcode, QjCellChart}) {
        CExcelRptCellPic cell;
        cell.SetCellType(eType);
        cell.SetPicPath("http://127.0.0.1:1/missing.png");
        run.objects.removeAll();
        run.pager.addCell(&cell, 0, 50, 20);
        QCOMPARE(run.objects.m_Items.size(), 1);
        QVERIFY(run.text());
    }
}

void TestCellEmission::imagesLiveWithTheRun()
{
    Emission run;
    CExcelRptCellBias cell;
    cell.SetCellType(QjCellBias);
    cell.SetBarData("a|b");
    for (int i = 0; i < 3; ++i)
        run.pager.addCell(&cell, 0, 60, 20);
    // Every picture shows an image of its own, kept by the page.
    QSet<QImage*> shown;
    for (VXPBase* object : run.objects.m_Items) {
        if (auto* picture = dynamic_cast<VXPPicture*>(object))
            shown.insert(picture->getImage());
    }
    QCOMPARE(shown.size(), 3);
    QVERIFY(!shown.contains(nullptr));
}

QTEST_MAIN(TestCellEmission)
#include "tst_cellemission.moc"
