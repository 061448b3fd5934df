// Template objects into page objects and page columns: what is written, in
// which mode, and how units and axes are turned.

#include "pagedescribe.h"

#include "model/VXReport/VXRReport/CVXObject.h"

#include <QtTest>
#include <memory>

using namespace PageTest;

namespace {

// "Key=value" tokens, applied in order. "Border<X>*=v" stands for the single
// border and, on a page object, its four sides, which its setter also writes.
PropertyMap Expected(PropertyMap m, const QString& strWrites, bool bColumn)
{
    // Tokens are split at spaces, so no expected value can contain one. They apply left to right
    // and the last one wins: the base text sets Left=0, and a row that appends " Left=100" ends up
    // expecting 100.
    for (const QString& strToken : strWrites.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int nEquals = strToken.indexOf(QLatin1Char('='));
        // Only the first equals sign separates, and the value may be empty: "Name=" expects an
        // empty string to have been written, which is not the same as leaving Name out.
        QString strKey = strToken.left(nEquals);
        const QString strValue = strToken.mid(nEquals + 1);
        if (strKey.endsWith(QLatin1Char('*'))) {
            strKey.chop(1);
            if (!bColumn) {
                // "BorderWidth*=30" sets TopBorderWidth, BottomBorderWidth, LeftBorderWidth and
                // RightBorderWidth here and BorderWidth below. For a column the star is only
                // dropped, so one shared base text serves both targets.
                for (const char* pszSide : {"Top", "Bottom", "Left", "Right"})
                    m[QLatin1String(pszSide) + strKey] = strValue;
            }
        }
        m[strKey] = strValue;
    }
    return m;
}

// The picture by content rather than by address.
template <typename Target>
PropertyMap Observe(const Target& target)
{
    PropertyMap m = Describe(target);
    // The branch is discarded at compile time for other target types, so they need no
    // getPicture().
    if constexpr (std::is_same<Target, VXPObject>::value) {
        const VXPPicture* pPicture = target.getPicture().get();
        // Replaces whatever Describe stored under this key. The parts are data, value and the
        // calculated flag, so "img||calc" means data "img", an empty value and a calculated
        // picture; "none" stands for a null pointer.
        m[QStringLiteral("Picture")] =
            pPicture ? QStringLiteral("%1|%2|%3").arg(pPicture->getData(), pPicture->getValue(),
                                                      pPicture->getCalculated() ? "calc" : "plain")
                     : QStringLiteral("none");
    }
    return m;
}

// Written when the template's value differs from the neutral one, or always.
const QString g_strPlainBase = QStringLiteral(
    "Left=0 Top=0 CellRow=1 CellCol=1 CellSpanRows=1 CellSpanCols=1 FormatType=0 Align=0 BorderDirection=0 "
    "BorderColor*=0");

}  // namespace

// Each data row of transfer() runs against a page object and a page column. The other slots cover
// what a row cannot express: changes to the template object itself, a null target and a source
// that was never read.
class TestToPage : public QObject
{
    Q_OBJECT

private slots:
    void transfer_data();
    void transfer();
    void referenceModeMergeDuplicate();
    void nullTargetChangesNothing();
    void defaultConstructedObject();
};

// Rows in plain mode start from the base writes and append to them. Rows with a reference list all
// their writes from scratch, because there a value is mostly written only where the two objects
// differ.
void TestToPage::transfer_data()
{
    QTest::addColumn<QString>("xml");          // the template object
    QTest::addColumn<bool>("value");           // the value flag
    QTest::addColumn<QString>("reference");    // the reference object; empty: plain mode; "self": the object itself
    QTest::addColumn<QString>("objectWrites"); // what the page object receives
    QTest::addColumn<QString>("columnWrites"); // what the page column receives

    const QString base = g_strPlainBase;
    // An absent attribute still causes writes. Align is read as 0, which is not its neutral value
    // 17, so 0 reaches the target; the same holds for FormatType, whose neutral value is 1.
    QTest::newRow("no attributes")
        << "<O/>" << true << "" << base << base;
    QTest::newRow("y up to y down")
        << "<O Left='100' Top='200' Width='300' Height='50'/>" << true << ""
        << base + " Left=100 Top=200 Width=300 Height=50" << base + " Left=100 Top=200 Width=300 Height=50";
    QTest::newRow("one inch down")
        << "<O Top='1440' Height='1440'/>" << true << ""
        << base + " Top=1440 Height=1440" << base + " Top=1440 Height=1440";
    // There are 15 twips to a pixel and the fraction is cut off, not rounded: 100 / 15 = 6.67
    // gives 6, 14 gives 0 and 15 gives 1.
    QTest::newRow("margins twips to pixels")
        << "<O MarginLeft='100' MarginTop='100' MarginRight='14' MarginBottom='15'/>" << true << ""
        << base + " MarginLeft=6 MarginTop=6 MarginRight=0 MarginBottom=1"
        << base + " MarginLeft=6 MarginTop=6 MarginRight=0 MarginBottom=1";
    QTest::newRow("fonts")
        << "<O FontName='黑体' FontSize='12' FontBold='1' FontItalic='1' FontUnderline='1' FontStrikethrough='1'/>"
        << true << ""
        << base + " FontName=黑体 FontSize=12 FontBold=true FontItalic=true FontUnderline=true FontStrikethrough=true"
        << base + " FontName=黑体 FontSize=12 FontBold=true FontItalic=true FontUnderline=true FontStrikethrough=true";
    // These two values count as neutral, so the target keeps the font it was filled with. Nothing
    // beyond the base may change.
    QTest::newRow("neutral font and size are not written")
        << "<O FontName='宋体' FontSize='9'/>" << true << "" << base << base;
    // BackStyle 0 must arrive, so zero is not treated as "not set" here. The starred keys also
    // reach the four sides of the page object, while the column has the single border only.
    QTest::newRow("colours and borders")
        << "<O ForeColor='255' BackColor='65280' BackStyle='0' BorderStyle='1' BorderWidth='30' "
           "BorderColor='16711680' BorderDirection='5'/>"
        << true << ""
        << base + " ForeColor=255 BackColor=65280 BackStyle=0 BorderStyle*=1 BorderWidth*=30 BorderColor*=16711680 "
                  "BorderDirection=5"
        << base + " ForeColor=255 BackColor=65280 BackStyle=0 BorderStyle=1 BorderWidth=30 BorderColor=16711680 "
                  "BorderDirection=5";
    // FormatType 1 is neutral, so its base token is taken out and the filled value must survive.
    // remove() and replace() edit in place, hence the QString copy of the constant base.
    QTest::newRow("alignment")
        << "<O Align='34' ObjectAlign='5' FormatType='1'/>" << true << ""
        << QString(base).remove(" FormatType=0").replace("Align=0", "Align=34") + " ObjectAlign=5"
        << QString(base).remove(" FormatType=0").replace("Align=0", "Align=34") + " ObjectAlign=5";
    // The mirror image of the row before: now Align is the neutral one and is left alone, while
    // FormatType 3 is written.
    QTest::newRow("neutral alignment is not written")
        << "<O Align='17' FormatType='3'/>" << true << ""
        << QString(base).remove(" Align=0").replace("FormatType=0", "FormatType=3")
        << QString(base).remove(" Align=0").replace("FormatType=0", "FormatType=3");
    // The single attribute Border3D feeds two properties, Border3D and Effect. The line arrows are
    // described as true on the page object but as 1 on the column, which is why the two
    // expectations are not the same text.
    QTest::newRow("flags and shapes")
        << "<O HeightGrow='1' KeepWhole='1' HideDuplicate='1' MergeDuplicate='1' MultiRow='1' Stretch='1' "
           "PageBreak='2' LineSlant='1' LineArrowBegin='1' LineArrowEnd='1' Visible='0' PrintHide='1' "
           "AutoRowHeight='1' Border3D='1' Shape='3' EffectBefore='2' EffectAfter='3' Calculated='1'/>"
        << true << ""
        << base + " HeightGrow=true KeepWhole=true HideDuplicate=true MergeDuplicate=true MultiRow=true "
                  "Stretch=true PageBreak=2 LineSlant=1 LineArrowBegin=true LineArrowEnd=true Visible=false "
                  "PrintHide=true AutoRowHeight=true Border3D=1 Effect=1 Shape=3 EffectBefore=2 EffectAfter=3 "
                  "Calculated=true"
        << base + " HeightGrow=true KeepWhole=true HideDuplicate=true MergeDuplicate=true MultiRow=true "
                  "Stretch=true PageBreak=2 LineSlant=1 LineArrowBegin=1 LineArrowEnd=1 Visible=false "
                  "PrintHide=true AutoRowHeight=true Border3D=1 Effect=1 Shape=3 EffectBefore=2 EffectAfter=3 "
                  "Calculated=true";
    // Narrowing to 16 bits drops multiples of 65536: 70000 - 65536 = 4464 and 65537 - 65536 = 1.
    QTest::newRow("16-bit values keep their low bits")
        << "<O BorderStyle='70000' PageBreak='65537'/>" << true << ""
        << base + " BorderStyle*=4464 PageBreak=1" << base + " BorderStyle=4464 PageBreak=1";
    // With the flag set, Value is transferred and Text is not. Name and ColName go to the page
    // object only; the column keeps its filled ones.
    QTest::newRow("identity with the value flag")
        << "<O Name='n1' DetailColName='c1' Value='42' Text='t' Tag='tg'/>" << true << ""
        << base + " Name=n1 ColName=c1 Value=42 Tag=tg" << base + " Value=42 Tag=tg";
    // With the flag off, Text takes the place of Value, and the column now receives Name as well,
    // though still no ColName.
    QTest::newRow("identity without the value flag")
        << "<O Name='n1' DetailColName='c1' Value='42' Text='t'/>" << false << ""
        << base + " Name=n1 ColName=c1 Text=t" << base + " Name=n1 Text=t";
    // Only the page object receives the picture; the column expects no more than the base writes.
    QTest::newRow("picture")
        << "<O><Picture Calculated='1'>img</Picture></O>" << true << ""
        << base + " Picture=img||calc" << base;

    // Reference mode: what differs from the reference, and steps 15, 41, 53, 54.
    const QString same = QStringLiteral("<O Top='1440' Height='300' Name='n' Value='v'/>");
    // Height is equal on both sides and stays unwritten, yet Top 1440 is written despite being
    // equal. The identity values and BorderDirection are written too, even when empty or zero;
    // MergeDuplicate goes to the page object alone.
    QTest::newRow("reference: equal objects")
        << same << true << same
        << "Name=n ColName= Value=v Top=1440 MergeDuplicate=false BorderDirection=0"
        << "Value=v Top=1440 BorderDirection=0";
    // Together with the row before, this pins the rule for an equal Top: it is written when
    // non-zero and skipped when 0.
    QTest::newRow("reference: top 0 on both is not written")
        << "<O/>" << true << "<O/>"
        << "Name= ColName= Value= MergeDuplicate=false BorderDirection=0" << "Value= BorderDirection=0";
    // The page object gets max(300, 500) = 500, whereas the column gets the template's own 300.
    QTest::newRow("reference: page object takes the larger height")
        << "<O Height='300'/>" << true << "<O Height='500'/>"
        << "Name= ColName= Value= Height=500 MergeDuplicate=false BorderDirection=0"
        << "Value= Height=300 BorderDirection=0";
    // MarginTop and ForeColor match the reference and are therefore absent from the expected
    // writes. MarginLeft differs, 100 against 0, and still goes through the twips conversion to 6.
    QTest::newRow("reference: differences only")
        << "<O Left='10' MarginLeft='100' MarginTop='100' FontName='黑体' ForeColor='255' BorderWidth='12'/>" << true
        << "<O Left='20' MarginLeft='0' MarginTop='100' FontName='宋体' ForeColor='255' BorderWidth='30'/>"
        << "Name= ColName= Value= Left=10 MarginLeft=6 FontName=黑体 BorderWidth*=12 MergeDuplicate=false "
           "BorderDirection=0"
        << "Value= Left=10 MarginLeft=6 FontName=黑体 BorderWidth=12 BorderDirection=0";
    // Without the flag, identity follows the difference rule: Name differs and is written, while
    // the equal ColName and Text are not.
    QTest::newRow("reference: identity without the value flag")
        << "<O Name='a' DetailColName='c' Text='x'/>" << false << "<O Name='b' DetailColName='c' Text='x'/>"
        << "Name=a MergeDuplicate=false BorderDirection=0" << "Name=a BorderDirection=0";
    // An object never differs from itself, so only writes that do not depend on a difference
    // remain. Visible 0, Name and Text stay out, but a non-zero Top and a set LineArrowEnd come
    // through.
    QTest::newRow("filler row: the object against itself")
        << "<O Top='200' Name='n' Text='t' MergeDuplicate='1' LineArrowEnd='1' Visible='0'/>" << false << "self"
        << "Top=200 MergeDuplicate=true BorderDirection=0 LineArrowEnd=true"
        << "Top=200 BorderDirection=0 LineArrowEnd=1";
    // With Top 0 and no end arrow, those two writes disappear as well, which shows that both
    // depend on the value.
    QTest::newRow("filler row at the top")
        << "<O Name='n'/>" << false << "self"
        << "MergeDuplicate=false BorderDirection=0" << "BorderDirection=0";
}

void TestToPage::transfer()
{
    QFETCH(QString, xml);
    QFETCH(bool, value);
    QFETCH(QString, reference);
    QFETCH(QString, objectWrites);
    QFETCH(QString, columnWrites);

    // Targets filled with non-default values show exactly what was written.
    {
        auto pTemplate = ReadObject(xml);
        QVERIFY(pTemplate);
        // An empty reference leaves the pointer null, which selects plain mode. For "self" the raw
        // pointer refers to the object owned by pTemplate, so nothing else is read or freed.
        auto pReference = reference.isEmpty() || reference == QLatin1String("self") ? nullptr : ReadObject(reference);
        CVXObject* pRef = reference == QLatin1String("self") ? pTemplate.get() : pReference.get();
        VXPObject target;
        FillAll(target);
        // The snapshot must be taken after filling and before the transfer. A property that should
        // stay untouched is then expected to hold its filled value, so an unwanted write fails
        // just as a missing one does.
        const PropertyMap expected = Expected(Observe(target), objectWrites, false);
        pTemplate->clone2VXPO(&target, value, pRef);
        QCOMPARE(Differences(Observe(target), expected), QStringList());
    }
    {
        // The template is read again instead of reused: in reference mode the transfer to a page
        // object can change the template's own MergeDuplicate, which would leak into the column's
        // result.
        auto pTemplate = ReadObject(xml);
        auto pReference = reference.isEmpty() || reference == QLatin1String("self") ? nullptr : ReadObject(reference);
        CVXObject* pRef = reference == QLatin1String("self") ? pTemplate.get() : pReference.get();
        VXPCol target;
        FillAll(target);
        const PropertyMap expected = Expected(Describe(target), columnWrites, true);
        pTemplate->clone2VXPCol(target, value, pRef);
        QCOMPARE(Differences(Describe(target), expected), QStringList());
    }
}

// The column transfer comes first because it leaves the template as it was. The page object
// transfer afterwards alters it, so swapping the two would spoil the first checks.
void TestToPage::referenceModeMergeDuplicate()
{
    auto pReference = ReadObject("<O MergeDuplicate='1'/>");
    auto pTemplate = ReadObject("<O/>");
    VXPCol column;
    pTemplate->clone2VXPCol(column, true, pReference.get());
    QCOMPARE(column.getMergeDuplicate(), false);
    QCOMPARE(pTemplate->getMergeDuplicate(), false);

    // The page object takes the reference's value, and so does the template
    // object, for later transfers too.
    VXPObject object;
    pTemplate->clone2VXPO(&object, true, pReference.get());
    QCOMPARE(object.getMergeDuplicate(), true);
    QCOMPARE(pTemplate->getMergeDuplicate(), true);
    VXPObject later;
    // No reference is passed here, so the true value can only come from the template object, which
    // kept it from the call before.
    pTemplate->clone2VXPO(&later, true, nullptr);
    QCOMPARE(later.getMergeDuplicate(), true);
}

// With a real target this pair of objects would turn the template's MergeDuplicate to true, so the
// value false shows that a null target stops the call before that side effect.
void TestToPage::nullTargetChangesNothing()
{
    auto pReference = ReadObject("<O MergeDuplicate='1'/>");
    auto pTemplate = ReadObject("<O/>");
    pTemplate->clone2VXPO(nullptr, true, pReference.get());
    QCOMPARE(pTemplate->getMergeDuplicate(), false);
}

// An object never read keeps the constructor's values: Align 1 and ObjectAlign
// 17 are written, the empty font name is written, BorderDirection 15 too.
void TestToPage::defaultConstructedObject()
{
    // ReadObject is bypassed on purpose: reading "<O/>" gives Align 0 and BorderDirection 0,
    // whereas the bare constructor leaves 1 and 15.
    CVXObject source;
    VXPObject object;
    source.clone2VXPO(&object, true, nullptr);
    QCOMPARE(object.getAlign(), 1u);
    QCOMPARE(object.getObjectAlign(), 17u);
    QCOMPARE(object.getFontName(), QString());
    QCOMPARE(object.getBorderDirection(), short(15));
    QCOMPARE(object.getFormatType(), 0u);
    QCOMPARE(object.getValue(), QString());
    QVERIFY(!object.getPicture());
}

// The guiless main creates a core application only, so the test runs without a display. The moc
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestToPage)
#include "tst_topage.moc"
