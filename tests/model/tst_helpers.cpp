// XML attribute and cursor readers; variant, string and time helpers.

#include "QVariantUtils.h"
#include "globalString.h"
#include "timerUtils.h"
#include "xmlUtils.h"

#include <QDate>
#include <QDateTime>
#include <QDomDocument>
#include <QUrl>
#include <QtTest>

#include <climits>

namespace {

// The parse result is not checked: text that is not well-formed gives a null element, on which
// attribute readers would just see missing attributes. Test XML must therefore be well-formed.
QDomElement ParseElement(const QString& strXml)
{
    QDomDocument doc;
    doc.setContent(strXml);
    return doc.documentElement();   // the element keeps its document alive
}

}  // namespace

class TestHelpers : public QObject
{
    Q_OBJECT

private slots:
    void intAttribute_data();
    void intAttribute();
    void otherAttributeTypes();
    void boolAttribute_data();
    void boolAttribute();
    void cursorReadersInOrder_data();
    void cursorReadersInOrder();
    void cursorConversions();
    void elementText();
    void parseDocument_data();
    void parseDocument();

    void string2Variant_data();
    void string2Variant();
    void variant2String_data();
    void variant2String();
    void midString_data();
    void midString();
    void instr_data();
    void instr();
    void lookforRightBracket_data();
    void lookforRightBracket();
    void tickCount();
};

// The default is used only when the attribute is missing or empty. Text that is there but does not
// convert as a whole gives 0, so "12px" is neither 12 nor 42. 3000000000 exceeds the largest int,
// 2147483647, and gives 0 too.
void TestHelpers::intAttribute_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("expected");
    QTest::newRow("missing gives default") << "<e/>" << 42;
    QTest::newRow("empty gives default") << "<e a=''/>" << 42;
    QTest::newRow("number") << "<e a='-17'/>" << -17;
    QTest::newRow("unit behind the number") << "<e a='12px'/>" << 0;
    QTest::newRow("letters") << "<e a='abc'/>" << 0;
    QTest::newRow("fraction") << "<e a='1.5'/>" << 0;
    QTest::newRow("digit grouping") << "<e a='1,000'/>" << 0;
    QTest::newRow("out of range") << "<e a='3000000000'/>" << 0;
}

void TestHelpers::intAttribute()
{
    QFETCH(QString, xml);
    QFETCH(int, expected);
    // The default 42 differs from both 0 and the parsed number, so the three outcomes cannot be
    // mixed up.
    QCOMPARE(CXmlUtils::getAttributteInt(ParseElement(xml), QStringLiteral("a"), 42), expected);
}

void TestHelpers::otherAttributeTypes()
{
    const QDomElement e = ParseElement(QStringLiteral(
        "<e s='' t='文本' short='40000' shortOk='-300' long='9000000000' f='2.5e1' fbad='1,5' finf='inf'/>"));
    // For texts an empty attribute is a value of its own and hides the default, other than for the
    // int and bool readers.
    QCOMPARE(CXmlUtils::getAttributteString(e, QStringLiteral("s"), QStringLiteral("dflt")), QString(""));
    QCOMPARE(CXmlUtils::getAttributteString(e, QStringLiteral("none"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    QCOMPARE(CXmlUtils::getAttributteString(e, QStringLiteral("t"), QString()), QStringLiteral("文本"));
    // 40000 is above the largest short, 32767. The result is 0, not the value -25536 that a
    // narrowing cast would give.
    QCOMPARE(CXmlUtils::getAttributteShort(e, QStringLiteral("short"), 5), short(0));
    QCOMPARE(CXmlUtils::getAttributteShort(e, QStringLiteral("shortOk"), 5), short(-300));
    // Nine billion needs a 64-bit long, so the expected value holds only on platforms that have
    // one.
    QCOMPARE(CXmlUtils::getAttributteLong(e, QStringLiteral("long"), 5), 9000000000L);
    QCOMPARE(CXmlUtils::getAttributteFloat(e, QStringLiteral("f"), 1.0f), 25.0f);
    // The decimal sign is the point whatever the locale; a comma makes the text unconvertible.
    QCOMPARE(CXmlUtils::getAttributteFloat(e, QStringLiteral("fbad"), 1.0f), 0.0f);
    // The text "inf" gives 0, so no infinity gets from such an attribute into later calculations.
    QCOMPARE(CXmlUtils::getAttributteFloat(e, QStringLiteral("finf"), 1.0f), 0.0f);
    QCOMPARE(CXmlUtils::getAttributteFloat(e, QStringLiteral("none"), 1.5f), 1.5f);
}

// Only "0", with or without blanks around it, means false. Other non-empty text means true, even
// "false" and "00", because the text is compared and not converted.
void TestHelpers::boolAttribute_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("dflt");
    QTest::addColumn<bool>("expected");
    QTest::newRow("missing, default true") << "<e/>" << true << true;
    QTest::newRow("missing, default false") << "<e/>" << false << false;
    QTest::newRow("empty gives default") << "<e a=''/>" << true << true;
    QTest::newRow("0") << "<e a='0'/>" << true << false;
    QTest::newRow("0 with blanks") << "<e a=' 0 '/>" << true << false;
    QTest::newRow("false is true") << "<e a='false'/>" << false << true;
    QTest::newRow("00 is true") << "<e a='00'/>" << false << true;
    QTest::newRow("1") << "<e a='1'/>" << false << true;
}

void TestHelpers::boolAttribute()
{
    QFETCH(QString, xml);
    QFETCH(bool, dflt);
    QFETCH(bool, expected);
    QCOMPARE(CXmlUtils::getAttributteBool(ParseElement(xml), QStringLiteral("a"), dflt), expected);
}

void TestHelpers::cursorReadersInOrder_data()
{
    // Children are read as X, Y, Z with defaults -1; the cursor's last tag follows.
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QVector<int>>("values");
    QTest::addColumn<QString>("cursorAfter");
    // After a match the cursor moves to the next sibling, so three matches leave it null, which
    // the test shows as an empty name.
    QTest::newRow("all in order") << "<r><X>1</X><Y>2</Y><Z>3</Z></r>" << QVector<int>{1, 2, 3} << "";
    // A reader that does not match leaves the cursor where it is. Y gives its default while the
    // cursor waits at <Z>, and the next reader finds it.
    QTest::newRow("Y missing") << "<r><X>1</X><Z>3</Z></r>" << QVector<int>{1, -1, 3} << "";
    // X does not match <Y> and gives -1, Y then matches, and Z finds the cursor on <X>. Elements
    // that come too early are thus never reached: readers must be called in document order.
    QTest::newRow("out of order") << "<r><Y>2</Y><X>1</X></r>" << QVector<int>{-1, 2, -1} << "X";
    // The cursor steps to the next node of whatever kind, not the next element. A comment matches
    // no tag name, so it blocks the readers that follow.
    QTest::newRow("comment stops reading") << "<r><X>1</X><!-- c --><Y>2</Y><Z>3</Z></r>" << QVector<int>{1, -1, -1} << "#comment";
    QTest::newRow("no children") << "<r/>" << QVector<int>{-1, -1, -1} << "";
    QTest::newRow("other case") << "<r><x>1</x></r>" << QVector<int>{-1, -1, -1} << "x";
    // A matching element is used up even if its text does not convert, and gives 0 instead of the
    // default. The blank in "3 " does no harm.
    QTest::newRow("unconvertible gives 0") << "<r><X>a</X><Y></Y><Z>3 </Z></r>" << QVector<int>{0, 0, 3} << "";
}

void TestHelpers::cursorReadersInOrder()
{
    QFETCH(QString, xml);
    QFETCH(QVector<int>, values);
    QFETCH(QString, cursorAfter);
    QDomElement root = ParseElement(xml);
    QDomNode node = root.firstChild();
    // The readers take the node by reference and move it on, so these three calls share one cursor
    // and their order is part of the test.
    QCOMPARE(CXmlUtils::ReadNodeFormInt(node, QStringLiteral("X"), -1), values.at(0));
    QCOMPARE(CXmlUtils::ReadNodeFormInt(node, QStringLiteral("Y"), -1), values.at(1));
    QCOMPARE(CXmlUtils::ReadNodeFormInt(node, QStringLiteral("Z"), -1), values.at(2));
    QCOMPARE(node.isNull() ? QString() : node.nodeName(), cursorAfter);
    // Past the end every further reader gives its default.
    if (node.isNull())
        QCOMPARE(CXmlUtils::ReadNodeFormQString(node, QStringLiteral("X"), QStringLiteral("d")), QStringLiteral("d"));
}

void TestHelpers::cursorConversions()
{
    QDomElement root = ParseElement(QStringLiteral(
        "<r><B>true</B><B>2</B><B></B><S>70000</S><L>-9000000000</L><F>1.25</F><D>2.5e-3</D>"
        "<T><![CDATA[<a&b>]]></T><U>中文</U><E></E></r>"));
    QDomNode node = root.firstChild();
    // Elements follow another rule than attributes: "true" gives false here, while the attribute
    // reader takes "false" for true. The default is the opposite of the expected value in all
    // three calls, so returning it would be noticed.
    QCOMPARE(CXmlUtils::ReadNodeFormBoolean(node, QStringLiteral("B"), true), false);
    QCOMPARE(CXmlUtils::ReadNodeFormBoolean(node, QStringLiteral("B"), false), true);
    QCOMPARE(CXmlUtils::ReadNodeFormBoolean(node, QStringLiteral("B"), true), false);
    // 70000 does not fit a short and gives 0, as in the attribute reader.
    QCOMPARE(CXmlUtils::ReadNodeFormShort(node, QStringLiteral("S"), 5), short(0));
    QCOMPARE(CXmlUtils::ReadNodeFormLong(node, QStringLiteral("L"), 5), -9000000000L);
    QCOMPARE(CXmlUtils::ReadNodeFormFloat(node, QStringLiteral("F"), 5.0f), 1.25f);
    QCOMPARE(CXmlUtils::ReadNodeFormDouble(node, QStringLiteral("D"), 5.0), 0.0025);
    // CDATA content arrives as it stands, with its markup characters.
    QCOMPARE(CXmlUtils::ReadNodeFormQString(node, QStringLiteral("T"), QString()), QStringLiteral("<a&b>"));
    // The std::string is compared byte by byte with a literal, so the reader has to deliver the
    // same encoding as this source text.
    QCOMPARE(CXmlUtils::ReadNodeFormString(node, QStringLiteral("U"), std::string()), std::string("中文"));
    // An element that is present but empty gives an empty text; the default is for elements that
    // are missing.
    QCOMPARE(CXmlUtils::ReadNodeFormQString(node, QStringLiteral("E"), QStringLiteral("d")), QString(""));
    // Ten children and ten matching reads: a null cursor proves that each reader moved on by
    // exactly one node.
    QVERIFY(node.isNull());
}

void TestHelpers::elementText()
{
    const QDomElement e = ParseElement(QStringLiteral("<r>a<b>b<c>c</c><!-- x --></b><d/>d<![CDATA[e]]></r>"));
    // Checked against Qt's own text() and then against a literal. The text of nested elements and
    // CDATA is joined in document order, and the comment is left out.
    QCOMPARE(CXmlUtils::ElementText(e), e.text());
    QCOMPARE(CXmlUtils::ElementText(e), QStringLiteral("abcde"));
    QCOMPARE(CXmlUtils::ElementText(e.firstChildElement(QStringLiteral("b"))), QStringLiteral("bc"));
    // A null element must give an empty text and not fail.
    QCOMPARE(CXmlUtils::ElementText(QDomElement()), QString());
}

void TestHelpers::parseDocument_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("errorStart");
    // The rows are built from the limit itself, so they stay right when it is changed.
    const int nMax = CXmlUtils::kMaxDocumentDepth;
    QTest::newRow("template") << "<Report><Sections><S/></Sections></Report>" << true << "";
    // The prefixes a and c are not declared, yet the text is accepted: names are taken as written,
    // without namespace checks.
    QTest::newRow("prefixed names") << "<a:Report xmlns:b='u'><c:x/></a:Report>" << true << "";
    // Exactly nMax nested elements are still allowed, and the next row, with one more, is refused.
    QTest::newRow("deepest allowed") << QString("<a>").repeated(nMax) + QString("</a>").repeated(nMax) << true << "";
    QTest::newRow("one level deeper")
        << QString("<a>").repeated(nMax + 1) + QString("</a>").repeated(nMax + 1) << false
        << QStringLiteral("XML nested deeper than %1 levels").arg(nMax);
    // None of the 200000 elements is closed, but the error names the depth and not the missing end
    // tags. The limit must therefore act during parsing, before the end of the text is reached.
    QTest::newRow("hostile depth")
        << QString("<a>").repeated(200000) << false << QStringLiteral("XML nested deeper than %1 levels").arg(nMax);
    // Only the start of the message is compared, which leaves out the detail that follows the
    // position.
    QTest::newRow("truncated") << "<Report><Sections>" << false << "XML not well-formed at line 1";
    QTest::newRow("empty") << "" << false << "XML not well-formed";
    QTest::newRow("not XML") << "{\"fields\": []}" << false << "XML not well-formed at line 1, column 1";
}

void TestHelpers::parseDocument()
{
    QFETCH(QString, xml);
    QFETCH(bool, ok);
    QFETCH(QString, errorStart);
    QDomDocument doc;
    QString strError;
    QCOMPARE(CXmlUtils::ParseDocument(xml, doc, strError), ok);
    if (ok)
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
    else
        QVERIFY2(strError.startsWith(errorStart), qPrintable(strError));
    // After a failure the document must be empty, so a caller cannot go on with a half-read tree.
    QCOMPARE(doc.documentElement().isNull(), !ok);
}

// Only plain numbers are converted: an optional sign, digits, and for doubles a point with digits
// behind it. So ".5" becomes 0.5, while "12.", "1e3" and " 1" stay text.
void TestHelpers::string2Variant_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("integer") << "12" << QVariant(qlonglong(12));
    QTest::newRow("plus sign") << "+7" << QVariant(qlonglong(7));
    QTest::newRow("negative double") << "-3.5" << QVariant(-3.5);
    QTest::newRow("leading point") << ".5" << QVariant(0.5);
    QTest::newRow("trailing point") << "12." << QVariant(QStringLiteral("12."));
    QTest::newRow("exponent") << "1e3" << QVariant(QStringLiteral("1e3"));
    QTest::newRow("blank in front") << " 1" << QVariant(QStringLiteral(" 1"));
    // A line break at the end must keep the text from counting as a number. A pattern ending in
    // "$" can match before a final line break, so this case needs its own row.
    QTest::newRow("line break behind") << "12\n" << QVariant(QStringLiteral("12\n"));
    // The text has the form of an integer but exceeds 64 bits. It becomes 0 and does not fall back
    // to text, so the original digits are lost.
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << QVariant(qlonglong(0));
    QTest::newRow("inf stays text") << "inf" << QVariant(QStringLiteral("inf"));
    QTest::newRow("Chinese text") << "一二" << QVariant(QStringLiteral("一二"));
}

void TestHelpers::string2Variant()
{
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    QVariant value;
    QVERIFY(QString2QVariant(text, value));
    // The types are compared first, since equal numbers of different types would pass the value
    // comparison.
    QCOMPARE(value.userType(), expected.userType());
    QCOMPARE(value, expected);

    // Empty text is the one input here that returns false, and it must leave the caller's variant
    // alone.
    QVariant untouched(5);
    QVERIFY(!QString2QVariant(QString(), untouched));
    QCOMPARE(untouched, QVariant(5));
}

// Truth values become "1" and "0", not "true" and "false". Types without a text form here, such as
// lists and byte arrays, give an empty text without any sign of failure.
void TestHelpers::variant2String_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("true") << QVariant(true) << "1";
    QTest::newRow("false") << QVariant(false) << "0";
    QTest::newRow("int") << QVariant(-12) << "-12";
    QTest::newRow("uint") << QVariant(4000000000u) << "4000000000";
    QTest::newRow("longlong") << QVariant(qlonglong(-9000000000)) << "-9000000000";
    QTest::newRow("ulonglong") << QVariant(qulonglong(18000000000000000000ull)) << "18000000000000000000";
    // Doubles get six fixed decimals, so 2.5 becomes "2.500000" and 1/3 is cut to "0.333333".
    // Turning the text back into a number can lose precision.
    QTest::newRow("double") << QVariant(2.5) << "2.500000";
    QTest::newRow("double rounded") << QVariant(1.0 / 3.0) << "0.333333";
    QTest::newRow("char") << QVariant(QChar(0x4E2D)) << "中";
    QTest::newRow("string") << QVariant(QStringLiteral("文本")) << "文本";
    // The expected text comes from Qt itself, so the row does not depend on how Qt spells the
    // date.
    QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << QDate(2024, 3, 5).toString(Qt::TextDate);
    QTest::newRow("url") << QVariant(QUrl(QStringLiteral("http://h/a?b=1"))) << "http://h/a?b=1";
    QTest::newRow("invalid") << QVariant() << "";
    QTest::newRow("byte array") << QVariant(QByteArray("x")) << "";
    QTest::newRow("list") << QVariant(QVariantList{1}) << "";
}

void TestHelpers::variant2String()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(QVariant2String(value), expected);
}

void TestHelpers::midString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    QTest::newRow("middle") << "abcdef" << 2 << 3 << "cde";
    // A negative start counts as 0 and the length is kept in full, so -5 with length 2 gives "ab".
    // QString::mid() would take the missing characters off the length and give nothing.
    QTest::newRow("negative start") << "abcdef" << -5 << 2 << "ab";
    QTest::newRow("too long") << "abcdef" << 4 << 10 << "ef";
    // Adding start and length would overflow an int here, so the end may not be worked out by a
    // plain sum.
    QTest::newRow("huge length") << "abcdef" << 4 << INT_MAX << "ef";
    // A negative length means the rest of the text.
    QTest::newRow("negative length") << "abcdef" << 2 << -1 << "cdef";
    QTest::newRow("start at end") << "abcdef" << 6 << 1 << "";
    QTest::newRow("empty text") << "" << 0 << 1 << "";
}

void TestHelpers::midString()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QCOMPARE(MidString(text, start, length), expected);
}

void TestHelpers::instr_data()
{
    QTest::addColumn<uint>("start");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("expected");
    // Positions count from 0, and -1 means not found. Ignoring case, "x" already matches the "X"
    // at 1; with case it is the one at 3.
    QTest::newRow("ignoring case") << 0u << "aXbx" << "x" << false << 1;
    QTest::newRow("with case") << 0u << "aXbx" << "x" << true << 3;
    QTest::newRow("from start") << 2u << "aXbx" << "X" << false << 3;
    QTest::newRow("past the end") << 9u << "aXbx" << "x" << false << -1;
    // As an int this start would be -1, which QString::indexOf() takes as "from the last
    // character" and would find the x at 3. The start has to be checked before it is converted.
    QTest::newRow("huge start") << 4294967295u << "aXbx" << "x" << false << -1;
    QTest::newRow("absent") << 0u << "aXbx" << "y" << false << -1;
}

void TestHelpers::instr()
{
    QFETCH(uint, start);
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(bool, caseSensitive);
    QFETCH(int, expected);
    QCOMPARE(Instr(start, text, find, caseSensitive), expected);
}

// The position given is that of an opening bracket, and the result is that of its partner. In
// "f(a(b)c)d" the bracket at 1 closes at 7, since the pair at 3 and 5 lies inside.
void TestHelpers::lookforRightBracket_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("open");
    QTest::addColumn<int>("expected");
    QTest::newRow("nested") << "f(a(b)c)d" << 1 << 7;
    QTest::newRow("inner") << "f(a(b)c)d" << 3 << 5;
    // There are two results for "not found", 0 and -1, so callers must test for a value above 0. A
    // real partner is never at 0, because it stands behind its opening bracket.
    QTest::newRow("nothing closes") << "f(a" << 1 << 0;
    QTest::newRow("only openings follow") << "f(a(b" << 1 << -1;
    // After the inner pair another opening bracket follows with no closing one behind it, which
    // gives -1 and not 0.
    QTest::newRow("open inside, no closing left") << "f(a(b)(" << 1 << -1;
    QTest::newRow("still open at the end") << "f(a(b(c)" << 1 << 0;
    QTest::newRow("position at the end") << "f(" << 1 << 0;
    QTest::newRow("position past the end") << "f(" << 50 << 0;
    // A negative position is refused, not moved to the start of the text; from 0 the result would
    // be 2.
    QTest::newRow("negative position") << "(a)" << -3 << 0;
    QTest::newRow("empty text") << "" << 0 << 0;
    // With 5000 pairs the first bracket belongs to the last one, at 9999. The row also shows that
    // depth alone does not make the search fail.
    QTest::newRow("deep nesting") << QString(5000, '(') + QString(5000, ')') << 0 << 9999;
}

void TestHelpers::lookforRightBracket()
{
    QFETCH(QString, text);
    QFETCH(int, open);
    QFETCH(int, expected);
    QCOMPARE(LookforRightBracket(open, text), expected);
}

// Despite its name the counter gives seconds since the epoch, not milliseconds. Readings of the
// clock before and after enclose it, so the test holds even if a second passes in between.
void TestHelpers::tickCount()
{
    const qint64 nBefore = QDateTime::currentSecsSinceEpoch();
    const unsigned int nTick = CTimeUtils::GetTickCount();
    const qint64 nAfter = QDateTime::currentSecsSinceEpoch();
    QVERIFY(nTick >= static_cast<unsigned int>(nBefore) && nTick <= static_cast<unsigned int>(nAfter));
    const QString strTick = CTimeUtils::GetTickCountString();
    bool bOk = false;
    // The text is fetched later, so it may be greater than nTick but not smaller. toUInt() sets
    // bOk before the right side of && reads it, so text that is no number fails.
    QVERIFY(strTick.toUInt(&bOk) >= nTick && bOk);
}

QTEST_GUILESS_MAIN(TestHelpers)
#include "tst_helpers.moc"
