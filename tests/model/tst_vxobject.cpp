// Template objects: defaults, reading from XML, pictures and copying.

#include "model/VXReport/VXRReport/CVXObject.h"

#include <QDomDocument>
#include <QtTest>

namespace {

// Reads strXml's root element into pObject and returns it for chaining.
CVXObject* ReadInto(CVXObject* pObject, const QString& strXml)
{
    QDomDocument doc;
    // A null return means strXml was not well-formed XML. pObject is then untouched, so callers
    // wrap this call in QVERIFY to stop before they check constructor values as if they had been
    // read.
    if (!doc.setContent(strXml))
        return nullptr;
    QDomElement element = doc.documentElement();
    pObject->readXML(element);
    return pObject;
}

// Gathers the four out-parameters into one vector, so that a single QCOMPARE covers the whole
// rectangle. The order is left, top, right, bottom.
QVector<int> Rect(const CVXObject& object)
{
    int l = 0, t = 0, r = 0, b = 0;
    object.GetRectLogic(l, t, r, b);
    return {l, t, r, b};
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot it is named after. The slots share no fields, so they can run alone or in any
// order.
class TestVXObject : public QObject
{
    Q_OBJECT

private slots:
    void constructorDefaults();
    void readerDefaults();
    void geometry_data();
    void geometry();
    void attributes();
    void border3D_data();
    void border3D();
    void fontAttributes();
    void pictures();
    void nullElementChangesNothing();
    void copy();
};

// Pins the values an object has before any XML is read. Several differ from what the reader falls
// back to: the alignment is 1 here but 0 after reading an empty element, and the border direction
// is 15 here but 0 there.
void TestVXObject::constructorDefaults()
{
    const CVXObject object;
    QCOMPARE(int(object.getVXAlign()), 1);
    QCOMPARE(object.getObjectAlign(), 17);
    QCOMPARE(object.getBorderDirection(), 15);
    QCOMPARE(object.getFontName(), QString());
    QCOMPARE(object.getFontSize(), 9L);
    QCOMPARE(object.getBackColor(), 0xFFFFFFUL);
    QCOMPARE(object.getBorderWidth(), 12);
    QCOMPARE(object.getCellShrinkCols(), -99L);
    QCOMPARE(object.getCellCol(), 1L);
    // Invalid means never set. After reading, an absent attribute leaves a valid empty string
    // instead, so the two states can be told apart.
    QVERIFY(!object.getValue().isValid());
    QVERIFY(!object.getTag().isValid());
    QVERIFY(!object.getPicture());
    QVERIFY(object.getVisible());
    QCOMPARE(Rect(object), (QVector<int>{0, 0, 0, 0}));
}

void TestVXObject::readerDefaults()
{
    CVXObject object;
    // The element has no attributes, so the values checked below are the reader's fallbacks, which
    // overwrite those of the constructor.
    QVERIFY(ReadInto(&object, QStringLiteral("<O/>")));
    QCOMPARE(int(object.getVXAlign()), 0);
    QCOMPARE(object.getObjectAlign(), 0);
    QCOMPARE(object.getBorderDirection(), 0);
    QCOMPARE(object.getFontName(), QStringLiteral("宋体"));
    QCOMPARE(object.getFontSize(), 9L);
    QCOMPARE(object.getBackColor(), 0xFFFFFFUL);
    QCOMPARE(object.getBackStyle(), 1);
    QCOMPARE(object.getBorderWidth(), 12);
    QVERIFY(object.getVisible());
    QVERIFY(!object.getCalculated() && !object.getHeightGrow() && !object.getPrintHide() && !object.getBorder3D());
    QCOMPARE(Rect(object), (QVector<int>{0, 0, 0, 0}));
    QCOMPARE(object.getValue(), QVariant(QString("")));
    // The type is checked on its own because comparing variants may convert between types, so
    // equality alone would not prove that a string is stored.
    QCOMPARE(object.getValue().userType(), int(QMetaType::QString));
    QCOMPARE(object.getTag(), QVariant(QString("")));
    QVERIFY(!object.getPicture());
}

void TestVXObject::geometry_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QVector<int>>("rect");   // left, top, right, bottom (y up)
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Top is negated because y points up: 200 becomes -200 and the bottom is -200 - 50 = -250. The
    // right edge is 100 + 300 = 400.
    QTest::newRow("plain") << "<O Left='100' Top='200' Width='300' Height='50'/>" << QVector<int>{100, -200, 400, -250} << 300 << 50;
    // 40000 is above the 16-bit maximum of 32767 and reads as 0; it does not wrap to -25536. Each
    // attribute falls back by itself, so Top and Height still count.
    QTest::newRow("outside 16 bits") << "<O Left='40000' Top='100' Width='40000' Height='10'/>" << QVector<int>{0, -100, 0, -110} << 0 << 10;
    // Text that is not a whole number reads as 0. That includes 1.5, which is not cut down to 1.
    QTest::newRow("not a number") << "<O Left='abc' Top='1.5' Width='20' Height='x'/>" << QVector<int>{0, 0, 20, 0} << 20 << 0;
    // Attributes are limited to 16 bits, but the edges are not: -32768 negates to 32768, the right
    // edge is 32767 + 32767 = 65534 and the bottom is 32768 - 32767 = 1. Edges computed in 16 bits
    // would overflow here.
    QTest::newRow("16-bit extremes") << "<O Left='32767' Top='-32768' Width='32767' Height='32767'/>"
                                     << QVector<int>{32767, 32768, 65534, 1} << 32767 << 32767;
}

void TestVXObject::geometry()
{
    QFETCH(QString, xml);
    QFETCH(QVector<int>, rect);
    QFETCH(int, width);
    QFETCH(int, height);
    CVXObject object;
    QVERIFY(ReadInto(&object, xml));
    QCOMPARE(Rect(object), rect);
    QCOMPARE(object.getWidth(), width);
    QCOMPARE(object.getHeight(), height);
}

void TestVXObject::attributes()
{
    CVXObject object;
    // BackStyle and Visible are 0 because they fall back to 1 and true, so an ignored attribute
    // would be noticed. Some attributes reach getters of another name: DetailColName is returned
    // by getColName, FormatType by getNumberFormatType and Align by getVXAlign. The Unknown
    // attribute must not disturb the others.
    QVERIFY(ReadInto(&object, QStringLiteral(
        "<O Calculated='1' Text='=[金额]' Value='v' Tag='t' Name='n' DetailColName='col' NumberFormat='#,##0.00'"
        " FormatType='3' HeightGrow='1' KeepWhole='1' HideDuplicate='1' MergeDuplicate='1' Shape='3'"
        " ObjectAlign='9' Align='34' MultiRow='1' RowSpacing='4' MarginLeft='1' MarginRight='2' MarginTop='3'"
        " MarginBottom='5' ForeColor='255' BackColor='-1' BackStyle='0' BorderStyle='2' BorderDirection='5'"
        " BorderWidth='20' BorderColor='65280' EffectBefore='6' EffectAfter='7' Stretch='1' PageBreak='2'"
        " LineSlant='1' LineArrowBegin='1' LineArrowEnd='1' AutoRowHeight='1' PrintHide='1' Visible='0'"
        " PictureNo='11' Unknown='x'/>")));
    QVERIFY(object.getCalculated());
    QCOMPARE(object.getText(), QStringLiteral("=[金额]"));
    QCOMPARE(object.getValue(), QVariant(QStringLiteral("v")));
    QCOMPARE(object.getTag(), QVariant(QStringLiteral("t")));
    QCOMPARE(object.getName(), QStringLiteral("n"));
    QCOMPARE(object.getColName(), QStringLiteral("col"));
    QCOMPARE(object.getNumberFormat(), QStringLiteral("#,##0.00"));
    QCOMPARE(object.getNumberFormatType(), 3);
    QVERIFY(object.getHeightGrow() && object.getKeepWhole() && object.getHideDuplicate() && object.getMergeDuplicate());
    QCOMPARE(int(object.getShape()), 3);
    QCOMPARE(object.getObjectAlign(), 9);
    QCOMPARE(int(object.getVXAlign()), 34);
    QVERIFY(object.getMultiRow());
    QCOMPARE(object.getRowSpacing(), 4);
    // Four different values, so two margins read into each other's place would fail.
    QCOMPARE((QVector<int>{object.getMarginLeft(), object.getMarginRight(), object.getMarginTop(), object.getMarginBottom()}),
             (QVector<int>{1, 2, 3, 5}));
    QCOMPARE(object.getForeColor(), 255UL);
    // The text is read as a signed number and then converted, which sets all bits. The cast in the
    // expected value keeps the check right whether long has 32 or 64 bits.
    QCOMPARE(object.getBackColor(), static_cast<unsigned long>(-1L));
    QCOMPARE(object.getBackStyle(), 0);
    QCOMPARE(object.getBorderStyle(), 2);
    QCOMPARE(object.getBorderDirection(), 5);
    QCOMPARE(object.getBorderWidth(), 20);
    QCOMPARE(object.getBorderColor(), 65280UL);
    QCOMPARE(object.getEffectBefore(), 6);
    QCOMPARE(object.getEffectAfter(), 7);
    QVERIFY(object.getStretch());
    QCOMPARE(int(object.getPageBreak()), 2);
    QCOMPARE(object.getLineSlant(), 1);
    QVERIFY(object.getLineArrowBegin() && object.getLineArrowEnd() && object.getAutoRowHeight() && object.getPrintHide());
    QVERIFY(!object.getVisible());
    QCOMPARE(object.getPictureNo(), 11);
}

// One attribute feeds two properties: the number is kept as the effect, and the flag is true when
// it is not 0. Text that is no number counts as 0, so "yes" gives false, unlike FontItalic, where
// any text but "0" is true.
void TestVXObject::border3D_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("border3D");
    QTest::addColumn<int>("effect");
    QTest::newRow("2") << "2" << true << 2;
    QTest::newRow("0") << "0" << false << 0;
    QTest::newRow("text") << "yes" << false << 0;
}

void TestVXObject::border3D()
{
    QFETCH(QString, value);
    QFETCH(bool, border3D);
    QFETCH(int, effect);
    CVXObject object;
    QVERIFY(ReadInto(&object, QStringLiteral("<O Border3D='%1'/>").arg(value)));
    QCOMPARE(object.getBorder3D(), border3D);
    QCOMPARE(object.getEffect(), effect);
}

void TestVXObject::fontAttributes()
{
    CVXObject object;
    QVERIFY(ReadInto(&object, QStringLiteral("<O FontName='' FontSize='' FontBold='1' FontItalic='false'"
                                             " FontUnderline='0' FontStrikethrough='1'/>")));
    QCOMPARE(object.getFontName(), QString(""));   // present but empty: no default
    QCOMPARE(object.getFontSize(), 9L);            // empty number: the default
    QVERIFY(object.getFontBold());
    QVERIFY(object.getFontItalic());                // only "0" is false
    QVERIFY(!object.getFontUnderline());
    QVERIFY(object.getFontStrikeThrough());
}

void TestVXObject::pictures()
{
    CVXObject object;
    // Children with other names are skipped and the first Picture wins, so "second" is never seen.
    // Reading stores the bracketed text as data and leaves the value invalid.
    QVERIFY(ReadInto(&object, QStringLiteral("<O><Other/><Picture Calculated='1'>[照片]</Picture>"
                                             "<Picture>second</Picture></O>")));
    // Holding a reference keeps this picture alive. A replacement could therefore not land on the
    // same address and pass the pointer comparison below by chance.
    const std::shared_ptr<VXPicture> pPicture = object.getPicture();
    QVERIFY(pPicture);
    QVERIFY(pPicture->getCalculated());
    QCOMPARE(pPicture->getData(), QStringLiteral("[照片]"));
    QVERIFY(!pPicture->getValue().isValid());

    // Reading again reuses the same picture, which copies may share.
    QVERIFY(ReadInto(&object, QStringLiteral("<O><Picture><![CDATA[a<b>&c]]></Picture></O>")));
    QCOMPARE(object.getPicture().get(), pPicture.get());
    // The second XML has no Calculated attribute, so the flag returns to false: reading resets a
    // reused picture and does not merge into it.
    QVERIFY(!pPicture->getCalculated());
    QCOMPARE(pPicture->getData(), QStringLiteral("a<b>&c"));

    // A picture child in other case is no picture.
    CVXObject other;
    QVERIFY(ReadInto(&other, QStringLiteral("<O><picture>x</picture></O>")));
    QVERIFY(!other.getPicture());
}

// A default-constructed QDomElement is null, which is not the same as an empty element. Reading
// <O/> would set the alignment to 0, while here it stays 1, so the reader must return before it
// applies any fallback.
void TestVXObject::nullElementChangesNothing()
{
    CVXObject object;
    object.setName(QStringLiteral("kept"));
    QDomElement null;
    object.readXML(null);
    QCOMPARE(object.getName(), QStringLiteral("kept"));
    QCOMPARE(int(object.getVXAlign()), 1);
    VXPicture picture;
    picture.setData(QStringLiteral("d"));
    picture.readXml(null);
    QCOMPARE(picture.getData(), QStringLiteral("d"));
}

void TestVXObject::copy()
{
    CVXObject source;
    QVERIFY(ReadInto(&source, QStringLiteral(
        "<O Left='10' Top='20' Width='30' Height='40' Name='src' Text='t' Value='v' FontName='黑体' FontSize='12'"
        " Visible='0' PrintHide='1' MergeDuplicate='1' BorderDirection='3' AutoRowHeight='1' Border3D='2' PageBreak='1'>"
        "<Picture>p</Picture></O>")));
    source.setCellCol(5);

    source.Copy(nullptr);   // nothing happens

    CVXObject target;
    // The source has no Shape attribute and so holds 0. Starting the target with another shape
    // shows that Copy also writes values that are merely defaults.
    target.setShape(VXShapeEllipse);
    source.Copy(&target);
    QCOMPARE(Rect(target), (QVector<int>{10, -20, 40, -60}));
    QCOMPARE(target.getName(), QStringLiteral("src"));
    QCOMPARE(target.getText(), QStringLiteral("t"));
    QCOMPARE(target.getValue(), QVariant(QStringLiteral("v")));
    QCOMPARE(target.getFontName(), QStringLiteral("黑体"));
    QCOMPARE(target.getFontSize(), 12L);
    QCOMPARE(int(target.getShape()), 0);
    QVERIFY(target.getBorder3D());
    QCOMPARE(target.getEffect(), 2);
    QCOMPARE(int(target.getPageBreak()), 1);
    // Not carried: the target keeps its own.
    QVERIFY(target.getVisible());
    // The source was given a different value for each property in this group, for example
    // BorderDirection 3 against 15 and CellCol 5 against 1, so a property that was copied by
    // mistake would show.
    QVERIFY(!target.getPrintHide());
    QVERIFY(!target.getMergeDuplicate());
    QCOMPARE(target.getBorderDirection(), 15);
    QVERIFY(!target.getAutoRowHeight());
    QCOMPARE(target.getCellCol(), 1L);
    // One picture, shared.
    QCOMPARE(target.getPicture().get(), source.getPicture().get());
    // Copy hands over the pointer, not the contents, so changing the picture through one object
    // changes it for every object that holds it.
    target.getPicture()->setValue(QVariant(QStringLiteral("seen by both")));
    QCOMPARE(source.getPicture()->getValue(), QVariant(QStringLiteral("seen by both")));
}

// Q_OBJECT is used inside a .cpp file, so the generated moc code has to be included after the
// class. The guiless main needs no display.
QTEST_GUILESS_MAIN(TestVXObject)
#include "tst_vxobject.moc"
