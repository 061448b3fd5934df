// The book template: papers with their settings, objects and variables.

#include "model/CVXPaper.h"
#include "model/VXReport/VXBok/CVXBok.h"

#include "testsupport.h"

#include <QDomDocument>
#include <QFile>
#include <QtTest>

namespace {

// Flattens each variant to name|title|value|type, in list order, so that one QCOMPARE covers the
// whole list. A variant "b" with an empty value gives "b|b||0".
QStringList VariantPairs(CBOKPaper* pPaper)
{
    QStringList pairs;
    for (const GlobalVariant* pVariant : pPaper->getVariants()->m_Items)
        pairs << pVariant->getName() + QLatin1Char('|') + pVariant->getTitle() + QLatin1Char('|')
                     + pVariant->getValue().toString() + QLatin1Char('|') + QString::number(pVariant->getType());
    return pairs;
}

}  // namespace

// Each test reads its XML into a book or paper of its own, so the tests share no state and may run
// in any order.
class TestBokReader : public QObject
{
    Q_OBJECT

private slots:
    void fixtureBook();
    void documents_data();
    void documents();
    void variantsText_data();
    void variantsText();
    void engineAppendsVariants();
    void nullPaperElement();
};

void TestBokReader::fixtureBook()
{
    QFile file(VogTest::FixturePath(QStringLiteral("model/templates/book.bok")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(doc.setContent(&file));
    CVXBok book;
    // Set up before readXML, because the messages checked below are written during the reading.
    VogTest::MessageCapture capture;
    QVERIFY(book.readXML(doc));
    QVERIFY(capture.Contains(QStringLiteral("\r\nstart reading childObject")));
    QVERIFY(capture.Contains(QStringLiteral("\r\nstart reading childReport")));
    // QCOMPARE leaves the test when it fails, so this also guards the at() calls below, which need
    // all three papers.
    QCOMPARE(book.m_Items.size(), 3);

    CBOKPaper* pFirst = book.m_Items.at(0);
    const CVXPaper* pPaper = pFirst->getVXPaper();
    // The casts give both sides of QCOMPARE the same type, which its templates need. The float
    // margins are compared with Qt's tolerance, not bit by bit.
    QCOMPARE(pPaper->getPaperSize(), short(11));
    QCOMPARE(pPaper->getOrientation(), short(1));
    QCOMPARE(pPaper->getMarginLeft(), 1.0f);
    QCOMPARE(pPaper->getMarginTop(), 1.5f);
    QVERIFY(!pPaper->getArbitrary());
    // Only "O" children of "Os" become objects.
    CVXObjects* pObjects = pFirst->getObjects();
    QCOMPARE(pObjects->m_Items.size(), 2);
    // Left, top, right, bottom, with heights counted downwards as negative numbers: 100 to 3100 is
    // 3000 wide, and -100 to -500 is 400 high.
    int l = 0, t = 0, r = 0, b = 0;
    pObjects->m_Items.at(0)->GetRectLogic(l, t, r, b);
    QCOMPARE((QVector<int>{l, t, r, b}), (QVector<int>{100, -100, 3100, -500}));
    QCOMPARE(pObjects->m_Items.at(0)->getName(), QStringLiteral("姓名"));
    QCOMPARE(pObjects->m_Items.at(0)->getFontSize(), 14L);
    QVERIFY(pObjects->m_Items.at(1)->getCalculated());
    // For a calculated object the reader keeps the expression as its text and doesn't evaluate it.
    QCOMPARE(pObjects->m_Items.at(1)->getText(), QStringLiteral("Date()"));
    // The text gives only name and value; the title is filled with the name and the type stays 0.
    QCOMPARE(VariantPairs(pFirst), (QStringList{"标题|标题|合格证|0", "编号|编号|A-001|0"}));
    QCOMPARE(pFirst->getVariantsText(), QStringLiteral("标题=合格证;编号=A-001;"));
    QCOMPARE(pFirst->getVariant(QStringLiteral("编号"))->getValue(), QVariant(QStringLiteral("A-001")));

    CBOKPaper* pSecond = book.m_Items.at(1);
    QCOMPARE(pSecond->getVXPaper()->getPaperSize(), short(256));
    QCOMPARE(pSecond->getVXPaper()->getPaperWidth(), 24.1f);
    QVERIFY(pSecond->getVXPaper()->getArbitrary());
    QCOMPARE(pSecond->getObjects()->m_Items.size(), 1);
    QCOMPARE(int(pSecond->getObjects()->m_Items.at(0)->getShape()), 2);
    QVERIFY(pSecond->getObjects()->m_Items.at(0)->getPicture());
    QCOMPARE(pSecond->getObjects()->m_Items.at(0)->getPicture()->getData(), QStringLiteral("stamp.png"));
    // Two "Variants" elements: both add, the text is the last one's.
    QCOMPARE(VariantPairs(pSecond), (QStringList{"a|a|1|0", "b|b||0", "e|e|x=y|0", " n | n | v|0"}));
    QCOMPARE(pSecond->getVariantsText(), QStringLiteral(" n = v"));
    // Names are looked up without regard to case, so "A" finds "a". A name that isn't in the list
    // gives null, which callers have to check.
    QVERIFY(pSecond->getVariant(QStringLiteral("A")));
    QVERIFY(!pSecond->getVariant(QStringLiteral("d")));

    // The empty paper: default settings, nothing else.
    CBOKPaper* pThird = book.m_Items.at(2);
    QCOMPARE(pThird->getVXPaper()->getPaperSize(), short(9));
    QVERIFY(pThird->getObjects()->m_Items.isEmpty());
    QVERIFY(pThird->getVariants()->m_Items.isEmpty());
}

void TestBokReader::documents_data()
{
    // A book needs a root "Papers" with at least one direct child "Paper", both matched with their
    // case. Other children and comments are skipped, so two papers around a comment count as 2.
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("papers");
    QTest::newRow("lower-case root") << "<papers><Paper/></papers>" << false << 0;
    QTest::newRow("other root") << "<Report><Paper/></Report>" << false << 0;
    QTest::newRow("no root") << "" << false << 0;
    QTest::newRow("no paper") << "<Papers/>" << false << 0;
    QTest::newRow("only other children") << "<Papers><Cover/><paper/></Papers>" << false << 0;
    QTest::newRow("one empty paper") << "<Papers><Paper/></Papers>" << true << 1;
    QTest::newRow("two papers") << "<Papers><Paper/><!-- c --><Paper/></Papers>" << true << 2;
}

void TestBokReader::documents()
{
    QFETCH(QString, xml);
    QFETCH(bool, ok);
    QFETCH(int, papers);
    QDomDocument doc;
    // The result is ignored on purpose: the "no root" row can't be parsed and leaves the document
    // empty, and readXML must then return false and add no paper.
    doc.setContent(xml);
    CVXBok book;
    QCOMPARE(book.readXML(doc), ok);
    QCOMPARE(book.m_Items.size(), papers);
}

void TestBokReader::variantsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("variants");   // name|title|value|type
    // Split at ";", the parts are "a=1", "b=", "=c", "d", "e=x=y" and two empty ones. "b=" stays
    // with an empty value, "=c" has no name and "d" no "=", so both are dropped, and "e" is cut at
    // its first "=" only, giving "x=y".
    QTest::newRow("mixed parts") << "a=1;b=;=c;d;e=x=y;;" << QStringList{"a|a|1|0", "b|b||0", "e|e|x=y|0"};
    QTest::newRow("spaces kept") << " name = value " << QStringList{" name | name | value |0"};
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("only separators") << ";;;" << QStringList();
    // The XML parser resolves the entities before the text is split. Splitting the raw text would
    // cut at the ";" inside "&lt;".
    QTest::newRow("escaped text untouched") << "a=&lt;b&gt;" << QStringList{"a|a|<b>|0"};
}

void TestBokReader::variantsText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, variants);
    QDomDocument doc;
    // The text goes into the markup as it stands, so each row has to be valid XML content.
    QVERIFY(doc.setContent(QStringLiteral("<Papers><Paper><Report><Variants>%1</Variants></Report></Paper></Papers>").arg(text)));
    CVXBok book;
    QVERIFY(book.readXML(doc));
    QCOMPARE(VariantPairs(book.m_Items.at(0)), variants);
}

void TestBokReader::engineAppendsVariants()
{
    QDomDocument doc;
    QVERIFY(doc.setContent(QStringLiteral("<Papers><Paper><Report><Variants>a=1</Variants></Report></Paper></Papers>")));
    CVXBok book;
    QVERIFY(book.readXML(doc));
    CBOKPaper* pPaper = book.m_Items.at(0);
    // Must come from new and must not be deleted here, since the paper frees it.
    GlobalVariant* pAdded = new GlobalVariant;   // owned by the paper from here on
    pAdded->setName(QStringLiteral("Added"));
    pPaper->getVariants()->m_Items.append(pAdded);
    // The lookup goes through the live list, so an appended variant is found at once, again
    // whatever its case.
    QCOMPARE(pPaper->getVariant(QStringLiteral("added")), pAdded);
    // getVariant hands out the stored object, not a copy, so the new value shows in the list. It
    // is still at index 0 because the added one went to the end.
    pPaper->getVariant(QStringLiteral("A"))->setValue(QVariant(QStringLiteral("2")));
    QCOMPARE(pPaper->getVariants()->m_Items.at(0)->getValue(), QVariant(QStringLiteral("2")));
}

void TestBokReader::nullPaperElement()
{
    CBOKPaper paper;
    // A default-made QDomElement is null, as a search for a missing child returns it. readXML must
    // refuse it with false.
    QDomElement null;
    QVERIFY(!paper.readXML(null));
}

// Runs under QCoreApplication, so no display is needed. A test that makes widgets or pixmaps would
// need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestBokReader)
#include "tst_bokreader.moc"
