// Page cells share their properties: cells made from one template object, and
// clones, hold one block until a setter changes a property of one of them.

#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/pages/VXPPicture.h"
#include "model/pages/VXPages.h"

#include "pagedescribe.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace PageTest;

namespace {

// The font name is not ASCII, so the tests decode this with fromUtf8. Top is negative here, while
// a cell made from it reports the positive distance.
const char* const kStyledObject =
    "<O Name='amount' DetailColName='c1' Text='amount' Calculated='1' Left='100' Top='-200' Width='1400' "
    "Height='300' FontName='黑体' FontSize='12' FontBold='1' ForeColor='255' BackColor='65280' BorderStyle='1' "
    "BorderWidth='30' MarginLeft='45' NumberFormat='#,##0.00' Tag='t'/>";

// A cell as the engine makes one: plain, or compared with the template.
std::unique_ptr<VXPObject> MakeCell(CVXObject& object, bool bReference, const QString& strValue)
{
    // The value goes through the template object, which keeps it until the next call; whatever
    // else a test sets on the object beforehand reaches the cell the same way.
    object.setValue(strValue);
    auto pCell = std::make_unique<VXPObject>();
    // With the object as its own reference nothing differs, so properties such as font name, font
    // size and border width are left at the cell's defaults. Value, name and position are still
    // written.
    object.clone2VXPO(pCell.get(), true, bReference ? &object : nullptr);
    return pCell;
}

}  // namespace

class TestCellStyles : public QObject
{
    Q_OBJECT

private slots:
    void textCellIsSmall();
    void setterChangesOnlyItsCell_data();
    void setterChangesOnlyItsCell();
    void cellsOfOneObjectKeepTheirValues_data();
    void cellsOfOneObjectKeepTheirValues();
    void eachCellHasItsOwnPicture();
};

// The limit is on the cell object itself; sizeof does not count the property block it points to.
// At 96 bytes, a million cells take 96 MB before their blocks. On failure the message shows the
// actual size.
void TestCellStyles::textCellIsSmall()
{
    // A long report holds a million of them.
    QVERIFY2(sizeof(VXPObject) <= 96, qPrintable(QString::number(sizeof(VXPObject))));
}

void TestCellStyles::setterChangesOnlyItsCell_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("two plain cells") << "plain";
    QTest::newRow("two compared cells") << "reference";
    QTest::newRow("a cell and its clone") << "clone";
    QTest::newRow("two default cells") << "default";
}

// Takes two cells with equal properties, changes the first through its setters and checks that the
// second keeps its earlier description. The first must then equal a default cell given the same
// setters, so a value left over from the template shows as a difference.
void TestCellStyles::setterChangesOnlyItsCell()
{
    QFETCH(QString, how);
    auto pObject = ReadObject(QString::fromUtf8(kStyledObject));
    QVERIFY(pObject);
    std::unique_ptr<VXPObject> pFirst;
    std::unique_ptr<VXPObject> pSecond;
    if (how == QLatin1String("clone")) {
        pFirst = MakeCell(*pObject, false, QStringLiteral("1"));
        // clone returns a raw pointer, which the test owns and deletes through pSecond.
        pSecond.reset(pFirst->clone());
    } else if (how == QLatin1String("default")) {
        pFirst = std::make_unique<VXPObject>();
        pSecond = std::make_unique<VXPObject>();
    } else {
        pFirst = MakeCell(*pObject, how == QLatin1String("reference"), QStringLiteral("1"));
        pSecond = MakeCell(*pObject, how == QLatin1String("reference"), QStringLiteral("1"));
    }
    // The snapshot is taken before any setter runs, and the cells must start equal, or the later
    // comparisons would prove nothing about sharing.
    const PropertyMap before = Describe(*pSecond);
    QCOMPARE(Describe(*pFirst), before);

    // Every setter, each to a value its property does not hold yet.
    FillAll(*pFirst);
    VXPObject filled;
    FillAll(filled);
    QStringList differences = Differences(Describe(*pSecond), before);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    differences = Differences(Describe(*pFirst), Describe(filled));
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));

    // And back: the other cell still does not move.
    VXPObject fresh;
    pFirst->setFontName(fresh.getFontName());
    pFirst->setBorderColor(fresh.getBorderColor());
    QCOMPARE(pFirst->getFontName(), fresh.getFontName());
    // setBorderColor is read back through the right side, so this also shows that the common
    // setter reaches a single border.
    QCOMPARE(pFirst->getRightBorderColor(), fresh.getRightBorderColor());
    QCOMPARE(Describe(*pSecond), before);
}

void TestCellStyles::cellsOfOneObjectKeepTheirValues_data()
{
    QTest::addColumn<bool>("reference");
    QTest::newRow("plain") << false;
    QTest::newRow("compared with the template") << true;
}

void TestCellStyles::cellsOfOneObjectKeepTheirValues()
{
    QFETCH(bool, reference);
    auto pObject = ReadObject(QString::fromUtf8(kStyledObject));
    QVERIFY(pObject);
    std::vector<std::unique_ptr<VXPObject>> cells;
    // Integer division makes three runs: cells 0 to 19 are made with font size 9, 20 to 39 with
    // 10, and 40 to 49 with 11.
    for (int i = 0; i < 50; ++i) {
        // A property that changes now and then gives cells that differ.
        pObject->setFontSize(9 + i / 20);
        pObject->setTop(-10 * i);
        cells.push_back(MakeCell(*pObject, reference, QString::number(i)));
    }
    // Reading starts after the last cell is made, so a later cell that wrote into a block it
    // shares would show up in an earlier one.
    for (int i = 0; i < 50; ++i) {
        const VXPObject& cell = *cells.at(static_cast<size_t>(i));
        QCOMPARE(cell.getValue(), QString::number(i));
        // The sign turns on the way into the cell: for i = 3 the template has Top -30 and the cell
        // reports 30.
        QCOMPARE(cell.getTop(), 10.0 * i);
        // Compared with itself, the template writes no font size.
        QCOMPARE(cell.getFontSize(), reference ? 9L : 9L + i / 20);
        QCOMPARE(cell.getName(), QStringLiteral("amount"));
        QCOMPARE(cell.getFontName(), reference ? VXPObject().getFontName() : QStringLiteral("黑体"));
        QCOMPARE(cell.getRightBorderWidth(), reference ? VXPObject().getRightBorderWidth() : 30L);
    }
}

// Pictures are the exception to sharing between cells of one template object: two cells made from
// it must hold different picture objects, as a value written to one would otherwise appear in the
// other.
void TestCellStyles::eachCellHasItsOwnPicture()
{
    auto pObject = ReadObject(QStringLiteral("<O Name='p'><Picture Calculated='1'>img</Picture></O>"));
    QVERIFY(pObject);
    auto pFirst = MakeCell(*pObject, false, QString());
    auto pSecond = MakeCell(*pObject, false, QString());
    QVERIFY(pFirst->getPicture());
    QVERIFY(pSecond->getPicture());
    QVERIFY(pFirst->getPicture() != pSecond->getPicture());
    pFirst->getPicture()->setValue(QStringLiteral("first"));
    QCOMPARE(pSecond->getPicture()->getValue(), QString());

    // A clone shares its picture, as before.
    std::unique_ptr<VXPObject> pClone(pFirst->clone());
    // The addresses are equal, so a value set on the picture through the clone is also seen
    // through the original cell.
    QCOMPARE(pClone->getPicture().get(), pFirst->getPicture().get());
}

QTEST_GUILESS_MAIN(TestCellStyles)
#include "tst_cellstyles.moc"
