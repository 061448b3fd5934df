// The layout steps that can be checked alone: aggregate rewriting, query
// text tools, page-break marks, evaluation of a band's objects and the page
// objects a band becomes.

#include "jet/VXR/VXRJet.h"
#include "jet/VXR/VXRJetSql.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/VXReport/VXRReport/CVXRSection.h"
#include "model/pages/VXPCol.h"
#include "model/pages/VXPMarks.h"
#include "model/pages/VXPObject.h"
#include "model/pages/VXPTable.h"

#include <QTest>

#include <memory>
#include <typeinfo>

namespace {

// A template object at template Top (y upwards, 0 or below) of the given height.
CVXObject* AddObject(CVXRSection& section, int nTop, int nHeight, int nPageBreak = 0)
{
    auto* pObject = new CVXObject;
    // Logical y grows upwards, so the bottom is the smaller number: top -200 with height 300 gives
    // bottom -500.
    pObject->SetRectLogic(0, nTop, 1000, nTop - nHeight);
    // As the mark rows below show, 1 breaks before the object, 2 after it and 3 on both sides.
    pObject->setPageBreak(static_cast<VXRPageBreakEnum>(nPageBreak));
    section.Objects.m_Items.append(pObject);
    return pObject;
}

// Sets what the steps need before they take a section at all. Tests that want a disabled section
// switch it off again afterwards; a height of 0 is an edge case of its own.
void PrepareSection(CVXRSection& section, long lHeight)
{
    section.setEnabled(true);
    section.setVisible(true);
    section.setHeight(lHeight);
}

// The content list as text: "adjust <y>", "object <top>", "table [<tops>]", "bk".
QStringList Describe(const VXPObjectList& list)
{
    QStringList items;
    for (VXPBase* pBase : list.m_Items) {
        VXPBase* p = pBase->GetClassType();
        // typeid compares the exact class, so an object of a derived class would match no branch
        // and be missing from the text. A new kind of page object needs a branch here before a
        // test can see it.
        if (typeid(*p) == typeid(VXPAdjust)) {
            items << QStringLiteral("adjust %1").arg(static_cast<VXPAdjust*>(p)->getY());
        } else if (typeid(*p) == typeid(VXPObject)) {
            items << QStringLiteral("object %1").arg(static_cast<VXPObject*>(p)->getTop());
        } else if (typeid(*p) == typeid(VXPTable)) {
            // The table's children are described by the same function, which gives for example
            // "table [object 599]". The contents of a col are not followed.
            QStringList children = Describe(*static_cast<VXPTable*>(p)->getObjects());
            items << QStringLiteral("table [%1]").arg(children.join(QLatin1String(", ")));
        } else if (typeid(*p) == typeid(VXPBk)) {
            items << QStringLiteral("bk");
        } else if (typeid(*p) == typeid(VXPCol)) {
            items << QStringLiteral("col");
        }
    }
    return items;
}

// Copies the linked list into strings and frees nothing, so the caller still has to release the
// list. A null head gives an empty list.
QStringList Requests(BatchField* pHead)
{
    QStringList items;
    for (BatchField* p = pHead; p; p = p->pNext)
        items << p->strFunction + QLatin1Char(':') + p->strExpression;
    return items;
}

}  // namespace

// Each test builds its input in memory and calls a single step directly, so no report is loaded
// and no run is started. For a slot with a _data partner, Qt Test calls the partner first and then
// runs the slot once for each row.
class TestLayoutSteps : public QObject
{
    Q_OBJECT

private slots:
    void modifyParserText_data();
    void modifyParserText();
    void parseSql_data();
    void parseSql();
    void sqlParameters_data();
    void sqlParameters();
    void aggregateRequests_data();
    void aggregateRequests();
    void pageBreakMarks_data();
    void pageBreakMarks();
    void disabledSectionStaysEmpty();
    void transIntoContent_data();
    void transIntoContent();
    void evaluation_data();
    void evaluation();
    void extraBackgrounds();
};

void TestLayoutSteps::modifyParserText_data()
{
    QTest::addColumn<QString>("strIn");
    QTest::addColumn<QString>("strOut");
    // The function name keeps its letter case; only the argument gets quotes, so that it reaches
    // the function as text and not as a value.
    QTest::newRow("any letter case") << "sum(a)+SUM(b)" << "sum(\"a\")+SUM(\"b\")";
    // The closing quote belongs at the bracket that matches the opening one, not at the first
    // closing bracket, and the commas inside do not split the argument.
    QTest::newRow("nested brackets") << "SUM(IIf(x>0,x,0))" << "SUM(\"IIf(x>0,x,0)\")";
    QTest::newRow("two functions") << "SUM(Price*Qty)/Count(Id)" << "SUM(\"Price*Qty\")/Count(\"Id\")";
    // The form with an underscore takes further arguments, so the quotes end at the first comma
    // and the 2 stays a number.
    QTest::newRow("first argument only") << "MAX_(Amount, 2)" << "MAX_(\"Amount\", 2)";
    // Without a comma the underscore form has no first argument to set apart, and the text stays
    // as it is.
    QTest::newRow("underscore without comma") << "COUNT_(Id)" << "COUNT_(Id)";
    QTest::newRow("inside a longer name") << "MYSUM(x)" << "MYSUM(\"x\")";
    // With no matching bracket there is no place for the closing quote, so nothing is changed, not
    // even the opening side.
    QTest::newRow("bracket never closed") << "1 + SUM(a" << "1 + SUM(a";
    QTest::newRow("no aggregate") << "Price * 2" << "Price * 2";
}

void TestLayoutSteps::modifyParserText()
{
    QFETCH(QString, strIn);
    QFETCH(QString, strOut);
    // Rewrites its argument in place, so strIn holds the result from here on.
    JETSectionLayout::ModifyParserText(strIn);
    QCOMPARE(strIn, strOut);
}

void TestLayoutSteps::parseSql_data()
{
    QTest::addColumn<QString>("strSql");
    QTest::addColumn<bool>("bResult");
    QTest::addColumn<QStringList>("clauses");   // select, from, where, group, order
    // The word select is dropped, while the other clauses keep their keyword. Each one runs up to
    // the next keyword and keeps the blank before it, so the pieces after select can be joined
    // again without adding blanks.
    QTest::newRow("all clauses") << "select a, sum(b) from t where x = 1 group by a order by a" << true
                                 << QStringList{" a, sum(b) ", "from t ", "where x = 1 ", "group by a ", "order by a"};
    QTest::newRow("memory table") << "select * from t_vogPrint" << true
                                  << QStringList{" * ", "from t_vogPrint", "", "", ""};
    // Keywords inside brackets do not start a clause: the inner from stays within the outer FROM
    // clause, and the search goes on after the closing bracket.
    QTest::newRow("subquery FROM") << "select a from (select b from c) where x" << true
                                   << QStringList{" a ", "from (select b from c) ", "where x", "", ""};
    // Here true comes with five empty clauses, so a caller cannot take true to mean that a FROM
    // was found.
    QTest::newRow("FROM after a line break") << "select *\nfrom t" << true << QStringList{"", "", "", "", ""};
    QTest::newRow("word beginning with FROM") << "select a fromage" << true
                                              << QStringList{" a ", "fromage", "", "", ""};
    QTest::newRow("FROM without SELECT") << "from t" << false << QStringList{"", "", "", "", ""};
    // The clauses read before the open bracket are already filled when the call fails, so after
    // false the output strings need not be empty.
    QTest::newRow("unbalanced") << "select a from t where (x" << false
                                << QStringList{" a ", "from t ", "", "", ""};
}

void TestLayoutSteps::parseSql()
{
    QFETCH(QString, strSql);
    QFETCH(bool, bResult);
    QFETCH(QStringList, clauses);
    QString strSelect, strFrom, strWhere, strGroup, strOrder;
    QCOMPARE(ParseSQL(strSql, true, strSelect, strFrom, strWhere, strGroup, strOrder), bResult);
    QCOMPARE((QStringList{strSelect, strFrom, strWhere, strGroup, strOrder}), clauses);
}

void TestLayoutSteps::sqlParameters_data()
{
    QTest::addColumn<QString>("strIn");
    QTest::addColumn<QString>("strOut");
    QTest::newRow("no braces") << "select * from t_vogPrint" << "select * from t_vogPrint";
    // A name the lookup does not know is replaced by nothing, braces included.
    QTest::newRow("unknown parameter") << "x{a}y" << "xy";
    QTest::newRow("stray closing brace") << "a}b" << "ab";
    // Everything from the first opening brace to the closing one goes; the second opening brace
    // leaves no trace of its own.
    QTest::newRow("brace inside a name") << "x{a{b}y" << "xy";
    // Without a closing brace the rest of the text is dropped, not copied through.
    QTest::newRow("unclosed at the end") << "abc{def" << "abc";
    // The value is put in single quotes and a quote inside it is doubled, as SQL text needs:
    // O'Brien becomes 'O''Brien'. The template must not add quotes of its own around the braces.
    QTest::newRow("known parameter quoted") << "name={who}" << "name='O''Brien'";
}

void TestLayoutSteps::sqlParameters()
{
    QFETCH(QString, strIn);
    QFETCH(QString, strOut);
    // Returns false for every name but who and then leaves strValue alone, which stands for an
    // unknown parameter.
    const SqlParameterLookup lookup = [](const QString& strName, QString& strValue) {
        if (strName != QLatin1String("who"))
            return false;
        strValue = QStringLiteral("O'Brien");
        return true;
    };
    QCOMPARE(ReplaceSqlParameters(strIn, lookup), strOut);
}

void TestLayoutSteps::aggregateRequests_data()
{
    QTest::addColumn<QString>("strText");
    QTest::addColumn<QString>("strFunction");
    QTest::addColumn<QStringList>("requests");
    // Equal calls share one request, so the aggregate is asked for once. The request carries the
    // function name as passed in, here SUM, although the text has it in small letters.
    QTest::newRow("same call twice") << "sum(a)+sum(a)" << "SUM" << QStringList{"SUM:a"};
    QTest::newRow("two arguments") << "sum(a)+SUM(b)" << "SUM" << QStringList{"SUM:a", "SUM:b"};
    // Blanks between the name and its bracket do not hide the call.
    QTest::newRow("blank before bracket") << "SUM (x)" << "SUM" << QStringList{"SUM:x"};
    QTest::newRow("inside a longer name") << "MINUTE(d)" << "MIN" << QStringList{"MIN:d"};
    // A call without its closing bracket yields no request, and the head stays null.
    QTest::newRow("never closed") << "SUM(a" << "SUM" << QStringList{};
}

void TestLayoutSteps::aggregateRequests()
{
    QFETCH(QString, strText);
    QFETCH(QString, strFunction);
    QFETCH(QStringList, requests);
    // Must start as null: the call hangs its requests on this pointer, and null means an empty
    // list.
    BatchField* pHead = nullptr;
    BatchSQL_Making_Lookfor(strText, strFunction, &pHead);
    const QStringList actual = Requests(pHead);
    // Freed before the comparison, because a failing QCOMPARE returns from the function at once
    // and the list would leak. The strings were copied out above.
    FreeBatchFields(pHead);
    QCOMPARE(actual, requests);
}

void TestLayoutSteps::pageBreakMarks_data()
{
    QTest::addColumn<long>("lHeight");
    QTest::addColumn<QList<int>>("objects");   // triples: PageBreak, distance below the top, height
    QTest::addColumn<int>("nCount");
    QTest::addColumn<QStringList>("marks");    // "<top>:<kind>"
    // The first mark, 0:0, stands for the top of the band and is there without any break object,
    // so the count starts at 1.
    QTest::newRow("no break object") << 1000L << QList<int>{0, 0, 300} << 1 << QStringList{"0:0"};
    // A break before an object is marked at its top: 200 below the band's top gives -200 with kind
    // 1.
    QTest::newRow("break before") << 1000L << QList<int>{1, 200, 300} << 2 << QStringList{"0:0", "-200:1"};
    // A break after an object is marked at its bottom: -100 - 300 = -400 with kind 2. The second
    // object breaks before itself, at its top -600.
    QTest::newRow("after, then before") << 1000L << QList<int>{2, 100, 300, 1, 600, 300} << 3
                                        << QStringList{"0:0", "-400:2", "-600:1"};
    // Kind 3 adds two to the count. One mark lies at the object's bottom, -100 - 300 = -400, and
    // the last one stays at 0:0.
    QTest::newRow("before and after") << 1000L << QList<int>{3, 100, 300} << 3
                                      << QStringList{"0:0", "-400:3", "0:0"};
    // In a band without height the objects' breaks are not looked at; only the first mark remains.
    QTest::newRow("height 0") << 0L << QList<int>{1, 100, 300} << 1 << QStringList{"0:0"};
}

void TestLayoutSteps::pageBreakMarks()
{
    QFETCH(long, lHeight);
    QFETCH(QList<int>, objects);
    QFETCH(int, nCount);
    QFETCH(QStringList, marks);

    CVXRSection section;
    PrepareSection(section, lHeight);
    // The triples hold break, distance and height, while AddObject takes top, height and break.
    // The distance is negated because y falls below the band's top, and an incomplete triple at
    // the end is skipped.
    for (int i = 0; i + 2 < objects.size(); i += 3)
        AddObject(section, -objects.at(i + 1), objects.at(i + 2), objects.at(i));
    CVXRJet jet;
    CVXRJetInfo info;
    JETSectionLayout layout;
    long lPage = 1;
    jet.FillInfo_Section(&info, lPage, &layout, &section, true);

    QCOMPARE(layout.m_nPageBreakCount, nCount);
    QStringList actual;
    for (const JETPageBreak* pMark : layout.m_PageBreaks.m_Items)
        actual << QStringLiteral("%1:%2").arg(pMark->m_lBreakTop).arg(pMark->m_nBreakKind);
    QCOMPARE(actual, marks);
    // Detail, page header and page footer work on copies of the objects.
    QVERIFY(layout.m_bOwnObjects);
    QCOMPARE(layout.m_pObjects->m_Items.size(), section.Objects.m_Items.size());
}

void TestLayoutSteps::disabledSectionStaysEmpty()
{
    CVXRSection section;
    PrepareSection(section, 1000);
    section.setEnabled(false);
    section.setOnFormat(QStringLiteral("x = 1"));
    // The object asks for a break and the section has a script, so the empty results below show
    // that the section was skipped, not that it had nothing to offer.
    AddObject(section, 0, 300, 1);
    CVXRJet jet;
    CVXRJetInfo info;
    JETSectionLayout layout;
    long lPage = 1;
    jet.FillInfo_Section(&info, lPage, &layout, &section, true);
    QVERIFY(!layout.m_pSection);
    QVERIFY(layout.m_strOnFormat.isEmpty());
    QVERIFY(layout.m_PageBreaks.m_Items.isEmpty());
    // An enabled section has at least its first mark and counts 1; 0 is kept for a section that
    // was not taken.
    QCOMPARE(layout.GetPageBreakCount(), 0);
}

void TestLayoutSteps::transIntoContent_data()
{
    QTest::addColumn<long>("lHeight");
    QTest::addColumn<QList<int>>("tops");   // objects' distances below the band's top
    // Ends up in the adjust line. For a slice, the slice top is added to it: 100 - 2000 = -1900,
    // which brings the slice's first line to the offset.
    QTest::addColumn<long>("lOffset");
    QTest::addColumn<long>("lTableLimit");
    QTest::addColumn<bool>("bExtras");
    QTest::addColumn<long>("lSliceTop");
    QTest::addColumn<long>("lSliceBottom");
    QTest::addColumn<QStringList>("content");
    // A slice of 0 to 0 means the whole band. The adjustment has to come first, as it moves what
    // follows it.
    QTest::newRow("whole band") << 1000L << QList<int>{0, 500} << 100L << 0L << false << 0L << 0L
                                << QStringList{"adjust 100", "object 0", "object 500", "bk"};
    // Taken: Top at most the slice top and above the slice bottom.
    QTest::newRow("slice -2000 to -4000") << 5000L << QList<int>{1000, 2000, 3000, 4000} << 100L << 0L << false
                                          << -2000L << -4000L
                                          << QStringList{"adjust -1900", "object 2000", "object 3000", "bk"};
    // The limit itself is outside: 599 goes into the table, 600 stays a page object. Page objects
    // are listed before the table, whatever their order in the band.
    QTest::newRow("table limit 600") << 1000L << QList<int>{599, 600} << 0L << 600L << false << 0L << 0L
                                     << QStringList{"adjust 0", "object 600", "table [object 599]", "bk"};
    // The table is made for the extras alone, as the only object lies below the limit: 700 is not
    // under 600.
    QTest::newRow("extras go into the table") << 1000L << QList<int>{700} << 0L << 600L << true << 0L << 0L
                                              << QStringList{"adjust 0", "object 700", "table [col]", "bk"};
    // A limit of 0 means no table, so the extras have no place to go and are left out.
    QTest::newRow("no table without a limit") << 1000L << QList<int>{700} << 0L << 0L << true << 0L << 0L
                                              << QStringList{"adjust 0", "object 700", "bk"};
    // A band of height 0: no background, and the offset does not count.
    QTest::newRow("height 0") << 0L << QList<int>{0} << 300L << 0L << false << 0L << 0L
                              << QStringList{"adjust 0", "object 0"};
}

void TestLayoutSteps::transIntoContent()
{
    QFETCH(long, lHeight);
    QFETCH(QList<int>, tops);
    QFETCH(long, lOffset);
    QFETCH(long, lTableLimit);
    QFETCH(bool, bExtras);
    QFETCH(long, lSliceTop);
    QFETCH(long, lSliceBottom);
    QFETCH(QStringList, content);

    CVXRSection section;
    PrepareSection(section, lHeight);
    for (int nTop : tops)
        AddObject(section, -nTop, 100);
    JETSectionLayout layout;
    // The layout is filled by hand because FillInfo_Section is not called here: the section and
    // its template objects must be known before the working list is made from them.
    layout.SetSectionPtr(&section);
    layout.m_pTemplateObjects = &section.Objects;
    layout.DuplicateObjects_NoCreate();
    VXPObjectList extras;
    // A single column, so that the extras show up as "col" in the described table.
    extras.m_Items.append(new VXPCol);
    VXPObjectList unused;

    QCOMPARE(layout.TransIntoContent(unused, lOffset, lTableLimit, bExtras ? &extras : nullptr, true, lSliceTop,
                                     lSliceBottom),
             short(0));
    QCOMPARE(Describe(layout.m_Content), content);
}

void TestLayoutSteps::evaluation_data()
{
    QTest::addColumn<bool>("bCalculated");
    QTest::addColumn<QString>("strText");
    QTest::addColumn<QString>("strPicture");   // calculated picture expression; empty: none
    QTest::addColumn<QString>("strValue");
    QTest::addColumn<QString>("strPictureValue");
    // The parser holds x = 5, so x * 2 gives 10, compared as text.
    QTest::newRow("expression") << true << "x * 2" << "" << "10" << "";
    // The message and the expression become the object's value. CalculateAll still returns 0, so
    // one bad expression does not stop the band.
    QTest::newRow("failing expression") << true << "x +" << "" << "ExecExpr Failed:x +" << "";
    QTest::newRow("plain text looks like code") << false << "x * 2" << "" << "x * 2" << "";
    // A calculated link is kept as it is, with its scheme in capitals. The inner quotes make the
    // expression a Lua string.
    QTest::newRow("picture link") << false << "p" << "'HTTP://host/a.png'" << "p" << "HTTP://host/a.png";
    // A result that is not a link gets the prefix imagedata: in front.
    QTest::newRow("picture data") << false << "p" << "'iVBOR'" << "p" << "imagedata:iVBOR";
}

void TestLayoutSteps::evaluation()
{
    QFETCH(bool, bCalculated);
    QFETCH(QString, strText);
    QFETCH(QString, strPicture);
    QFETCH(QString, strValue);
    QFETCH(QString, strPictureValue);

    CVXRScriptParser parser;
    parser.InitLua();
    // The Lua state must exist before a variable can be given to it.
    parser.updateVariantValue(QStringLiteral("x"), QVariant(5));

    CVXRSection section;
    PrepareSection(section, 1000);
    CVXObject* pObject = AddObject(section, 0, 300);
    pObject->setCalculated(bCalculated);
    pObject->setText(strText);
    if (!strPicture.isEmpty()) {
        auto pPicture = std::make_shared<VXPicture>();
        pPicture->setCalculated(true);
        pPicture->setData(strPicture);
        pObject->setPicture(pPicture);
    }
    // Working copies: the restore flag copies the template object first.
    JETSectionLayout layout;
    layout.SetSectionPtr(&section);
    layout.m_pTemplateObjects = &section.Objects;
    layout.DuplicateObjects();
    QString strMessage;
    QCOMPARE(layout.CalculateAll(&parser, true, strMessage, nullptr), short(0));

    // The results are read from the working copy; pObject is the template object and only supplies
    // the expressions.
    CVXObject* pWorking = layout.m_pObjects->m_Items.at(0);
    QCOMPARE(pWorking->getValue().toString(), strValue);
    // The other rows set no picture, so there is nothing to read.
    if (!strPicture.isEmpty())
        QCOMPARE(pWorking->getPicture()->getValue().toString(), strPictureValue);
}

void TestLayoutSteps::extraBackgrounds()
{
    CVXRSection section;
    PrepareSection(section, 300);
    section.setBackColor(0x123456);
    // Differs from the style 1 expected for the blank band, so the two bands cannot be mistaken
    // for each other.
    section.setBackStyle(2);
    CVXRJet jet;
    CVXRJetInfo info;
    // Only the detail layout's section is needed here: colour, style and height are taken from it.
    info.m_pPageLayout->m_Detail.SetSectionPtr(&section);
    long lPage = 1;
    // The last argument chooses the look: true gives a blank white band, false one in the
    // section's own colour and style. The number before it becomes the band's y.
    jet.JET_Making_Detail_WriteExtraBks(&info, lPage, 900, true);
    jet.JET_Making_Detail_WriteExtraBks(&info, lPage, 1200, false);
    // Each call appends one band, so the order in the list is the order of the calls.
    QCOMPARE(info.m_ExtraBks.m_Items.size(), 2);
    auto* pBlank = static_cast<VXPBk*>(info.m_ExtraBks.m_Items.at(0));
    QCOMPARE(pBlank->getY(), 900L);
    // Opaque white: the painter's presence byte is set on template backgrounds.
    QCOMPARE(pBlank->getColor(), 0xFFFFFFFFUL);
    QCOMPARE(pBlank->getStyle(), short(1));
    auto* pBand = static_cast<VXPBk*>(info.m_ExtraBks.m_Items.at(1));
    // The section's 0x123456 with 0xFF set in the top byte.
    QCOMPARE(pBand->getColor(), 0xFF123456UL);
    QCOMPARE(pBand->getStyle(), short(2));

    // A detail of height 0 gets no background band.
    section.setHeight(0);
    jet.JET_Making_Detail_WriteExtraBks(&info, lPage, 1500, true);
    QCOMPARE(info.m_ExtraBks.m_Items.size(), 2);
}

QTEST_MAIN(TestLayoutSteps)
#include "tst_layoutsteps.moc"
