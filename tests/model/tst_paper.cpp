// Paper settings from a template's attributes, a result sheet's child elements, and copying.

#include "model/CVXPaper.h"

#include <QDomDocument>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Snapshot of the paper's settings, so that one comparison covers them all. It is filled by
// position, here and in the test rows: a field added or moved must be added or moved in every
// braced list as well, or the values shift into their neighbours.
struct PaperValues
{
    short nSize;
    short nOrientation;
    float fWidth;
    float fHeight;
    float fLeft;
    float fRight;
    float fTop;
    float fBottom;
    bool bArbitrary;
    bool bHCenter;
    bool bVCenter;
    QString strDriver;
    QString strPrinter;
    bool bHPaging;
    int nOrder;
    int nPaging;
    bool bColRpt;
};

PaperValues ValuesOf(const CVXPaper& paper)
{
    // Same order as the fields of PaperValues. The two enums become int, so the rows can state
    // plain numbers.
    return {paper.getPaperSize(), paper.getOrientation(), paper.getPaperWidth(), paper.getPaperHeight(),
            paper.getMarginLeft(), paper.getMarginRight(), paper.getMarginTop(), paper.getMarginBottom(),
            paper.getArbitrary(), paper.getHCenter(), paper.getVCenter(), paper.getDriverName(),
            paper.getPrinterName(), paper.getHPaging(), int(paper.getPrintOrderType()), int(paper.getPagingType()),
            paper.getColRptEnabled()};
}

bool operator==(const PaperValues& a, const PaperValues& b)
{
    // qFuzzyCompare scales its tolerance by the smaller operand, so next to a 0 just an exact 0
    // would pass. Adding 1 to both sides gives sizes and margins near 0 a tolerance of about
    // 0.00001.
    return a.nSize == b.nSize && a.nOrientation == b.nOrientation && qFuzzyCompare(a.fWidth + 1, b.fWidth + 1)
        && qFuzzyCompare(a.fHeight + 1, b.fHeight + 1) && qFuzzyCompare(a.fLeft + 1, b.fLeft + 1)
        && qFuzzyCompare(a.fRight + 1, b.fRight + 1) && qFuzzyCompare(a.fTop + 1, b.fTop + 1)
        && qFuzzyCompare(a.fBottom + 1, b.fBottom + 1) && a.bArbitrary == b.bArbitrary && a.bHCenter == b.bHCenter
        && a.bVCenter == b.bVCenter && a.strDriver == b.strDriver && a.strPrinter == b.strPrinter
        && a.bHPaging == b.bHPaging && a.nOrder == b.nOrder && a.nPaging == b.nPaging && a.bColRpt == b.bColRpt;
}

QString Describe(const PaperValues& v)
{
    // Each arg call fills the lowest-numbered marker left, so the calls must follow the order 1 to
    // 17. The two names go in together, so a percent sign in the driver name is not taken as the
    // marker for the printer name.
    return QStringLiteral("size %1 orient %2 %3x%4 margins %5/%6/%7/%8 arb %9 hc %10 vc %11 driver '%12' printer '%13' "
                          "hpaging %14 order %15 paging %16 colrpt %17")
        .arg(v.nSize).arg(v.nOrientation).arg(v.fWidth).arg(v.fHeight).arg(v.fLeft).arg(v.fRight).arg(v.fTop)
        .arg(v.fBottom).arg(v.bArbitrary).arg(v.bHCenter).arg(v.bVCenter).arg(v.strDriver, v.strPrinter)
        .arg(v.bHPaging).arg(v.nOrder).arg(v.nPaging).arg(v.bColRpt);
}

// What the stream reader yields for a Paper element without children. Unlike a newly constructed
// paper it has real sizes, margins and names, and Arbitrary is on. Rows below copy it and change
// what their XML changes.
const PaperValues kResultDefaults{9, 1, 21.0f, 29.7f, 1.8f, 1.8f, 1.9f, 1.9f, true, false, false,
                                  "DriverName", "PrinterName", false, 0, 1, false};

}  // namespace

// Lets PaperValues travel in a QVariant, which the test columns and QFETCH need. The macro
// specializes a Qt template, so it must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(PaperValues)

class TestPaper : public QObject
{
    Q_OBJECT

private slots:
    void constructorDefaults();
    void templateElement_data();
    void templateElement();
    void notAnElementChangesNothing();
    void resultElement_data();
    void resultElement();
    void resultElementFromDom_data();
    void resultElementFromDom();
    void copyKeepsPagingOptions();
};

void TestPaper::constructorDefaults()
{
    // Sizes and margins start at 0; size 9, orientation 1 and paging type 1 are the numbers that
    // do not.
    const CVXPaper paper;
    const PaperValues expected{9, 1, 0, 0, 0, 0, 0, 0, false, false, false, "", "", false, 0, 1, false};
    QVERIFY2(ValuesOf(paper) == expected, qPrintable(Describe(ValuesOf(paper))));
}

void TestPaper::templateElement_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<PaperValues>("expected");
    // Paging fields were set to non-defaults first: the template reader leaves them.
    QTest::newRow("no attributes")
        << "<VXPaper/>" << PaperValues{9, 1, 0, 0, 0, 0, 0, 0, false, false, false, "", "", true, 1, 0, true};
    // Attribute flags accept words: HCenter='true' is on just like Arbitrary='1', while
    // VCenter='0' is off. The child elements of a result sheet follow another rule, see "boolean
    // texts" below.
    QTest::newRow("every attribute")
        << "<VXPaper PaperSize='256' Orientation='2' PaperWidth='24.1' PaperHeight='14' MarginLeft='1.5'"
           " MarginRight='1.25' MarginTop='2' MarginBottom='0.5' Arbitrary='1' HCenter='true' VCenter='0'"
           " DriverName='打印机' PrinterName='P2'/>"
        << PaperValues{256, 2, 24.1f, 14, 1.5f, 1.25f, 2, 0.5f, true, true, false, "打印机", "P2", true, 1, 0, true};
    // The whole text has to be a number: '21cm' gives 0, not 21, and '1,5' gives 0, not 1. An
    // empty Orientation is treated like a missing one and gives 1.
    QTest::newRow("unreadable numbers give 0")
        << "<VXPaper PaperSize='A4' Orientation='' PaperWidth='21cm' MarginLeft='1,5'/>"
        << PaperValues{0, 1, 0, 0, 0, 0, 0, 0, false, false, false, "", "", true, 1, 0, true};
}

void TestPaper::templateElement()
{
    QFETCH(QString, xml);
    QFETCH(PaperValues, expected);
    CVXPaper paper;
    // These four are the opposite of the constructor's values (false, 0, 1, false), so the rows'
    // true, 1, 0, true show that readXML did not touch them.
    paper.setHPaging(true);
    paper.setPrintOrderType(QjPrintOrderColumnsThenPages);
    paper.setPagingType(QjPagingByServer);
    paper.setColRptEnabled(true);
    // The names behave differently from the paging fields: the rows without a DriverName attribute
    // expect an empty name, so the reader must overwrite this one.
    paper.setDriverName(QStringLiteral("earlier"));
    QDomDocument doc;
    QVERIFY(doc.setContent(xml));
    QDomNode node = doc.documentElement();
    paper.readXML(node);
    QVERIFY2(ValuesOf(paper) == expected, qPrintable(Describe(ValuesOf(paper))));
}

void TestPaper::notAnElementChangesNothing()
{
    CVXPaper paper;
    // Differs from the default 9, so a reader that reset the paper on a comment or a null node
    // would be noticed.
    paper.setPaperSize(8);
    QDomDocument doc;
    QVERIFY(doc.setContent(QStringLiteral("<r><!-- c --></r>")));
    QDomNode comment = doc.documentElement().firstChild();
    QVERIFY(comment.isComment());
    paper.readXML(comment);
    QDomNode null;
    paper.readXML(null);
    QCOMPARE(paper.getPaperSize(), short(8));
}

void TestPaper::resultElement_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<PaperValues>("expected");
    PaperValues values = kResultDefaults;
    QTest::newRow("no children") << "<Paper/>" << values;

    values = kResultDefaults;
    // Both documents ask for HPaging 1 and PagingType 1, yet a column report ends with false and
    // 0. The flag overrules them whether it is read before or after them, hence the two rows.
    values.bHPaging = false;
    values.nPaging = 0;
    values.bColRpt = true;
    QTest::newRow("column report, flag first")
        << "<Paper><ColRptEnabled>1</ColRptEnabled><HPaging>1</HPaging><PagingType>1</PagingType></Paper>" << values;
    QTest::newRow("column report, flag last")
        << "<Paper><HPaging>1</HPaging><PagingType>1</PagingType><ColRptEnabled>1</ColRptEnabled></Paper>" << values;

    values = kResultDefaults;
    // Child texts are read as numbers: "true" is not one and turns Arbitrary off, while 2 is
    // nonzero and turns HCenter on.
    values.bArbitrary = false;
    values.bHCenter = true;
    QTest::newRow("boolean texts") << "<Paper><Arbitrary>true</Arbitrary><HCenter>2</HCenter></Paper>" << values;

    // Names match by exact case, and an unknown child is skipped with everything inside it, so
    // neither 8 gets through and the size stays 9.
    values = kResultDefaults;
    QTest::newRow("other case and unknown children skipped")
        << "<Paper><paperSize>8</paperSize><Extra><PaperSize>8</PaperSize></Extra></Paper>" << values;

    // Every value but the last differs from the defaults, so a child that was ignored would show.
    // ColRptEnabled stays 0 because 1 would force HPaging and PagingType.
    values = PaperValues{8, 2, 29.7f, 42.0f, 1, 2, 3, 4, false, true, true, "D", "P", true, 1, 0, false};
    QTest::newRow("every child")
        << "<Paper><Arbitrary>0</Arbitrary><MarginBottom>4</MarginBottom><MarginLeft>1</MarginLeft>"
           "<MarginRight>2</MarginRight><MarginTop>3</MarginTop><Orientation>2</Orientation>"
           "<PaperHeight>42</PaperHeight><PaperSize>8</PaperSize><PaperWidth>29.7</PaperWidth>"
           "<HCenter>1</HCenter><VCenter>1</VCenter><DriverName>D</DriverName><PrinterName>P</PrinterName>"
           "<HPaging>1</HPaging><Order>1</Order><PagingType>0</PagingType><ColRptEnabled>0</ColRptEnabled></Paper>"
        << values;
}

void TestPaper::resultElement()
{
    QFETCH(QString, xml);
    QFETCH(PaperValues, expected);
    // The paper element sits inside a sheet; reading must stop at its end.
    QXmlStreamReader reader(QStringLiteral("<Sheet>") + xml + QStringLiteral("<After/></Sheet>"));
    // Enters Sheet; the next call moves on to Paper, because the reader is handed over standing on
    // the start tag of the paper element.
    QVERIFY(reader.readNextStartElement());
    QVERIFY(reader.readNextStartElement());
    QCOMPARE(reader.name().toString(), QStringLiteral("Paper"));
    CVXPaper paper;
    paper.readXML_vogPlugin(reader);
    QVERIFY2(ValuesOf(paper) == expected, qPrintable(Describe(ValuesOf(paper))));
    // The reader must rest on the end tag of Paper itself. One step further and the caller's next
    // readNextStartElement would miss After.
    QVERIFY(reader.isEndElement());
    QCOMPARE(reader.name().toString(), QStringLiteral("Paper"));
    QVERIFY(reader.readNextStartElement());
    QCOMPARE(reader.name().toString(), QStringLiteral("After"));
}

void TestPaper::resultElementFromDom_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<PaperValues>("expected");
    PaperValues values = kResultDefaults;
    // The DOM reader fills in the same defaults as the stream reader except for the two names,
    // which stay empty when their elements are missing.
    values.strDriver.clear();
    values.strPrinter.clear();
    QTest::newRow("no children") << "<Paper/>" << values;

    values.bArbitrary = false;
    values.fBottom = 3;
    values.nSize = 8;
    QTest::newRow("fixed order") << "<Paper><Arbitrary>0</Arbitrary><MarginBottom>3</MarginBottom><PaperSize>8</PaperSize></Paper>"
                                 << values;

    values = kResultDefaults;
    values.strDriver.clear();
    values.strPrinter.clear();
    values.nSize = 8;
    // The DOM reader walks forward through the children in a fixed order in which Arbitrary comes
    // before PaperSize. Here PaperSize is read as 8, the Arbitrary behind it is passed over, and
    // the default true remains.
    QTest::newRow("child out of order is not read")
        << "<Paper><PaperSize>8</PaperSize><Arbitrary>0</Arbitrary></Paper>" << values;

    values = kResultDefaults;
    values.strDriver.clear();
    values.strPrinter.clear();
    values.bColRpt = true;
    // Same rule as in the stream reader: HPaging 1 and PagingType 1 in the text end as false and
    // 0.
    values.nPaging = 0;
    QTest::newRow("column report rule")
        << "<Paper><HPaging>1</HPaging><PagingType>1</PagingType><ColRptEnabled>1</ColRptEnabled></Paper>" << values;
}

void TestPaper::resultElementFromDom()
{
    QFETCH(QString, xml);
    QFETCH(PaperValues, expected);
    QDomDocument doc;
    QVERIFY(doc.setContent(xml));
    CVXPaper paper;
    paper.readXML_vogPlugin(doc.documentElement());
    QVERIFY2(ValuesOf(paper) == expected, qPrintable(Describe(ValuesOf(paper))));
}

void TestPaper::copyKeepsPagingOptions()
{
    CVXPaper source;
    // Gives the source its sizes, margins and names; the constructor alone would leave them 0 and
    // empty.
    source.initMetaStruct();
    source.setPaperSize(8);
    source.setHPaging(true);
    source.setColRptEnabled(true);
    CVXPaper target;
    target.setPagingType(QjPagingByServer);
    target.setHPaging(true);
    target.setPrintOrderType(QjPrintOrderColumnsThenPages);
    // Copies from source into target, not the other way round.
    source.copy(target);
    // Everything up to the printer name comes from source, the last four values from target:
    // ColRptEnabled is on in source but stays false, and order 1 and paging type 0 survive.
    const PaperValues expected{8, 1, 21.0f, 29.7f, 1.8f, 1.8f, 1.9f, 1.9f, true, false, false,
                               "DriverName", "PrinterName", true, 1, 0, false};
    QVERIFY2(ValuesOf(target) == expected, qPrintable(Describe(ValuesOf(target))));
}

QTEST_GUILESS_MAIN(TestPaper)
#include "tst_paper.moc"
