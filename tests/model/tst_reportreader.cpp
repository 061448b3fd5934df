// The report template model and its reader, on a fixture template and small documents.

#include "model/CVXPaper.h"
#include "model/VXReport/VXRReport/CVXRReport.h"

#include "testsupport.h"

#include <QDomDocument>
#include <QFile>
#include <QtTest>

#include <memory>

namespace {

bool LoadDocument(const QString& strFixture, QDomDocument& doc)
{
    QFile file(VogTest::FixturePath(strFixture));
    // False for a file that cannot be opened as well as for XML that does not parse.
    return file.open(QIODevice::ReadOnly) && doc.setContent(&file);
}

// Returns left, top, right, bottom. Vertical positions run downwards into the negative, so an
// object 50 below the section's top and 300 high has top -50 and bottom -350.
QVector<int> Rect(const CVXObject* pObject)
{
    int l = 0, t = 0, r = 0, b = 0;
    pObject->GetRectLogic(l, t, r, b);
    return {l, t, r, b};
}

CVXObject* ObjectAt(CVXRSection* pSection, int nIndex)
{
    // value() yields a null pointer for an index outside the list where at() would assert, so a
    // missing object fails the caller's QVERIFY instead of ending the program.
    return pSection ? pSection->Objects.m_Items.value(nIndex) : nullptr;
}

}  // namespace

// Tests of the fixture share one report that was read in initTestCase, and they must leave it
// unchanged because later tests compare the same values. Tests that need other input build a
// document and a report of their own.
class TestReportReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newReportDefaults();
    void reportProperties();
    void paper();
    void sectionsByRole_data();
    void sectionsByRole();
    void sectionObjects_data();
    void sectionObjects();
    void pictures();
    void groups();
    void variables();
    void functionsAndFileProperties();
    void smallDocuments_data();
    void smallDocuments();
    void bareReport();
    void sectionDefaults();
    void repeatedElements();
    void readingAppends();
    void destroysEverythingOnce();

private:
    std::unique_ptr<CVXRReport> m_pReport;   // the fixture template, read once
};

void TestReportReader::initTestCase()
{
    QDomDocument doc;
    QVERIFY(LoadDocument(QStringLiteral("model/templates/full.vxr"), doc));
    m_pReport.reset(new CVXRReport);
    // Has to exist before readXML, since the lines checked below are logged while the template is
    // read.
    VogTest::MessageCapture capture;
    // A failure in initTestCase makes QtTest skip all the test functions, so they can use
    // m_pReport without checking it.
    QVERIFY(m_pReport->readXML(doc));
    QVERIFY(capture.Contains(QStringLiteral("\r\nstart reading child")));
    QVERIFY(capture.Contains(QStringLiteral("\r\nstart reading Section child")));
}

void TestReportReader::newReportDefaults()
{
    // The state before any template is read. Some of these values do not survive reading: a
    // template without LayoutWidth and SQLOption turns 10000 and -1 into 0, as bareReport shows.
    const CVXRReport report;
    QCOMPARE(report.getLayoutWidth(), 10000);
    QCOMPARE(report.getContainerWidth(), 32000);
    QCOMPARE(report.getPageStart(), 1);
    QVERIFY(report.getNestSQL());
    QCOMPARE(report.getSQLOption(), -1);
    QCOMPARE(report.getSQLOptionDefault(), -1);
    QVERIFY(report.getTableGridLine());
    QCOMPARE(report.getTableGridWidth(), 10);
    QCOMPARE(report.getTableHeaderHeight(), QStringLiteral("500"));
    QCOMPARE(report.getMaxRecords(), 0);
    QVERIFY(!report.getIsCell() && !report.getFixedPageFooter() && !report.getHideZero());
    QCOMPARE(report.getTableHeaderCustom(), QString());
    // The paper, Db and Crosstab exist from construction on, so they can be used on a report that
    // was never read.
    QVERIFY(report.getVXPaper());
    QVERIFY(report.Db);
    QVERIFY(report.Crosstab);
    QVERIFY(report.Sections.m_Items.isEmpty() && report.Groups.m_Items.isEmpty());
    QVERIFY(report.Variants.m_Items.isEmpty() && report.Functions.m_Items.isEmpty());
    // An unknown name gives a null pointer, not an empty variable, so callers have to check the
    // result.
    QVERIFY(!report.getVariant(QStringLiteral("x")));
}

void TestReportReader::reportProperties()
{
    const CVXRReport& r = *m_pReport;
    QVERIFY(r.getIsCell());
    QCOMPARE(r.getScriptLanguage(), 2);
    QCOMPARE(r.getContainerWidth(), 32000);
    QCOMPARE(r.getLayoutWidth(), 11000);
    QCOMPARE(r.getMaxRecords(), 100);
    QCOMPARE(r.getMinRecords(), 3);
    QCOMPARE(r.getPageMaxRecords(), 20);
    QCOMPARE(r.getPageMinRecords(), 5);
    QCOMPARE(r.getGroupMaxRecords(), 7);
    QCOMPARE(r.getGroupMinRecords(), 1);
    QCOMPARE(r.getMinDetailHeight(), 300);
    QCOMPARE(r.getSQLOption(), 4);
    // Keeps its initial -1 although SQLOption was read as 4: the two are separate values.
    QCOMPARE(r.getSQLOptionDefault(), -1);
    QVERIFY(!r.getNestSQL());
    QCOMPARE(r.getFormulaPagesSubtract(), 1);
    QCOMPARE(r.getPageStart(), 3);
    QVERIFY(r.getFixedPageFooter());
    QCOMPARE(int(r.getDisplayPageHeader()), 1);
    QCOMPARE(int(r.getDisplayPageFooter()), 3);
    QVERIFY(r.getHideZero());
    QVERIFY(r.getTable3D());   // "false" is not "0"
    QVERIFY(!r.getTableGridLine());
    QCOMPARE(r.getTableGridWidth(), 15);
    // QCOMPARE wants the same type on both sides, hence the UL here and the short() and L
    // elsewhere.
    QCOMPARE(r.getTableGridColor(), 12632256UL);
    QCOMPARE(int(r.getTablePagination()), 2);
    QCOMPARE(r.getTableFixedCols(), 1);
    QCOMPARE(r.getTableHeaderCustom(), QStringLiteral("自定义表头"));
    // The header height is kept as text, unlike the footer heights below, which are numbers.
    QCOMPARE(r.getTableHeaderHeight(), QStringLiteral("600"));
    QCOMPARE(r.getTableFooterHeight(), 400);
    QCOMPARE(r.getTableReportFooterHeight(), 450);
    QCOMPARE(r.getReportGridExtent(), 2);
    QCOMPARE(r.getOnBeforeInit(), QStringLiteral("x = 1"));
    QCOMPARE(r.getOnInit(), QStringLiteral("total = 0"));
    // Not read from the template.
    QCOMPARE(r.getComment(), QString());
    QCOMPARE(r.getColumns(), short(0));
    QCOMPARE(r.getColumnsDirection(), short(0));
    QCOMPARE(r.getNodeBDS(), QString());
    // From here on the values come from child elements again: the DateFormat attribute of
    // Variants, the text of Papers and the text of CellCols.
    QCOMPARE(r.getVariantDateFormat(), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(r.getWrapBok(), QStringLiteral("wrapped.bok"));
    QCOMPARE(r.CellCols.getDefaultWidth(), 1200L);   // "CellRows" leaves it alone
}

void TestReportReader::paper()
{
    // The paper belongs to the report and is filled from the attributes of the template's VXPaper
    // element.
    const CVXPaper* pPaper = m_pReport->getVXPaper();
    QCOMPARE(pPaper->getPaperSize(), short(9));
    QCOMPARE(pPaper->getOrientation(), short(2));
    // The getters return float, so the literals need the f; QCOMPARE then compares with a
    // tolerance instead of bit by bit.
    QCOMPARE(pPaper->getPaperWidth(), 21.0f);
    QCOMPARE(pPaper->getPaperHeight(), 29.7f);
    QCOMPARE(pPaper->getMarginLeft(), 1.5f);
    QCOMPARE(pPaper->getMarginRight(), 1.5f);
    QCOMPARE(pPaper->getMarginTop(), 2.0f);
    QCOMPARE(pPaper->getMarginBottom(), 2.0f);
    QVERIFY(pPaper->getArbitrary());
    QVERIFY(pPaper->getHCenter());
    QVERIFY(!pPaper->getVCenter());
    QCOMPARE(pPaper->getDriverName(), QStringLiteral("默认打印机"));
    QCOMPARE(pPaper->getPrinterName(), QStringLiteral("P1"));
}

void TestReportReader::sectionsByRole_data()
{
    // A role is the section's index in Sections.m_Items: the reader gives it by position, from 0
    // for the detail to 4 for the page footer, whatever the elements are called.
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<long>("height");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("pageBreak");
    QTest::addColumn<int>("objects");
    QTest::newRow("detail") << int(CVXRReport::SectionDetail) << "明细" << 0 << 400L << true << true << 0 << 3;
    QTest::newRow("report header") << int(CVXRReport::SectionReportHeader) << "报表头" << 9 << 1000L << true << true << 0 << 2;
    // The one section that is switched off, and it is still visible: the two flags are
    // independent.
    QTest::newRow("report footer") << int(CVXRReport::SectionReportFooter) << "报表尾" << 9 << 500L << true << false << 0 << 1;
    QTest::newRow("page header") << int(CVXRReport::SectionPageHeader) << "页眉" << 9 << 600L << true << true << 0 << 2;
    QTest::newRow("page footer") << int(CVXRReport::SectionPageFooter) << "页脚" << 9 << 300L << true << true << 1 << 1;
}

void TestReportReader::sectionsByRole()
{
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(long, height);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    QFETCH(int, pageBreak);
    QFETCH(int, objects);
    // Checked before at(role), which asserts on an index outside the list.
    QCOMPARE(m_pReport->Sections.m_Items.size(), 5);
    const CVXRSection* pSection = m_pReport->Sections.m_Items.at(role);
    QVERIFY(pSection);
    QCOMPARE(pSection->getName(), name);
    QCOMPARE(pSection->getType(), type);
    QCOMPARE(pSection->getHeight(), height);
    QCOMPARE(pSection->getVisible(), visible);   // "false" is not "0": visible
    QCOMPARE(pSection->getEnabled(), enabled);
    QCOMPARE(int(pSection->getPageBreak()), pageBreak);
    QCOMPARE(pSection->Objects.m_Items.size(), objects);
}

void TestReportReader::sectionObjects_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("index");
    // Left, top, right, bottom as returned by Rect, not the position and size that the template's
    // attributes give.
    QTest::addColumn<QVector<int>>("rect");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("calculated");
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<long>("fontSize");
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("shape");
    // Spans 2000 across, from 100 to 2100, and 300 down, from -50 to -350.
    QTest::newRow("detail name") << 0 << 0 << QVector<int>{100, -50, 2100, -350} << "名称" << "[名称]" << true << "黑体" << 11L << 33 << 0;
    QTest::newRow("detail amount") << 0 << 1 << QVector<int>{2100, -50, 3600, -350} << "金额" << "[金额]" << true << "宋体" << 9L << 36 << 0;
    QTest::newRow("detail photo") << 0 << 2 << QVector<int>{3700, 0, 4500, -400} << "照片" << "" << false << "宋体" << 9L << 0 << 0;
    QTest::newRow("title") << 1 << 0 << QVector<int>{0, -100, 11000, -700} << "" << "销售报表" << false << "黑体" << 18L << 34 << 0;
    // A line has no height: top and bottom are both -800, and such a flat rectangle must be kept
    // as it is.
    QTest::newRow("line") << 1 << 1 << QVector<int>{0, -800, 11000, -800} << "" << "" << false << "宋体" << 9L << 0 << 3;
    QTest::newRow("total") << 2 << 0 << QVector<int>{0, 0, 3000, -300} << "合计" << "Sum([金额])" << true << "宋体" << 9L << 0 << 0;
    // The page header has a font of its own, 仿宋 in size 12 (see pictures), yet its objects report
    // 宋体 in size 9: objects do not inherit the font of their section.
    QTest::newRow("first Os") << 3 << 0 << QVector<int>{0, 0, 2000, -300} << "" << "名称" << false << "宋体" << 9L << 0 << 0;
    // Objects of a second Os element are appended behind those of the first, so this one has index
    // 1 instead of replacing index 0.
    QTest::newRow("second Os adds") << 3 << 1 << QVector<int>{2100, 0, 3600, -300} << "" << "金额" << false << "宋体" << 9L << 0 << 0;
    QTest::newRow("page number") << 4 << 0 << QVector<int>{0, 0, 3000, -300} << "" << "'第' .. Page .. '页'" << true << "宋体" << 9L << 0 << 0;
}

void TestReportReader::sectionObjects()
{
    QFETCH(int, role);
    QFETCH(int, index);
    QFETCH(QVector<int>, rect);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, calculated);
    QFETCH(QString, fontName);
    QFETCH(long, fontSize);
    QFETCH(int, align);
    QFETCH(int, shape);
    // A missing section or object arrives here as null and is caught by the next line.
    const CVXObject* pObject = ObjectAt(m_pReport->Sections.m_Items.value(role), index);
    QVERIFY(pObject);
    QCOMPARE(Rect(pObject), rect);
    QCOMPARE(pObject->getName(), name);
    QCOMPARE(pObject->getText(), text);
    QCOMPARE(pObject->getCalculated(), calculated);
    QCOMPARE(pObject->getFontName(), fontName);
    QCOMPARE(pObject->getFontSize(), fontSize);
    QCOMPARE(int(pObject->getVXAlign()), align);
    QCOMPARE(int(pObject->getShape()), shape);
}

void TestReportReader::pictures()
{
    const CVXObject* pPhoto = ObjectAt(m_pReport->Sections.m_Items.at(0), 2);
    // Checks the object before its picture; both can be null.
    QVERIFY(pPhoto && pPhoto->getPicture());
    QVERIFY(pPhoto->getPicture()->getCalculated());
    QCOMPARE(pPhoto->getPicture()->getData(), QStringLiteral("[照片]"));
    // An object can carry text and a picture together: this one also holds the page number
    // expression checked in sectionObjects.
    const CVXObject* pPageNo = ObjectAt(m_pReport->Sections.m_Items.at(4), 0);
    QVERIFY(pPageNo && pPageNo->getPicture());
    // Calculated belongs to each part separately. The text of this object is calculated, but its
    // picture data is the plain name logo.png.
    QVERIFY(!pPageNo->getPicture()->getCalculated());
    QCOMPARE(pPageNo->getPicture()->getData(), QStringLiteral("logo.png"));
    // An object without a picture has a null pointer here, not an empty picture.
    QVERIFY(!ObjectAt(m_pReport->Sections.m_Items.at(0), 0)->getPicture());

    const CVXObject* pAmount = ObjectAt(m_pReport->Sections.m_Items.at(0), 1);
    QCOMPARE(pAmount->getNumberFormat(), QStringLiteral("#,##0.00"));
    QCOMPARE(pAmount->getNumberFormatType(), 1);
    QCOMPARE(pAmount->getBorderStyle(), 1);
    const CVXObject* pName = ObjectAt(m_pReport->Sections.m_Items.at(0), 0);
    QVERIFY(pName->getFontBold());
    QVERIFY(pName->getHeightGrow());
    QCOMPARE(pName->getColName(), QStringLiteral("名称"));

    // Sections have font settings of their own, read separately from those of their objects.
    const CVXRSection* pPageHeader = m_pReport->Sections.m_Items.at(3);
    QCOMPARE(pPageHeader->getFontName(), QStringLiteral("仿宋"));
    QCOMPARE(pPageHeader->getFontSize(), 12L);
    QVERIFY(pPageHeader->getFontBold() && pPageHeader->getFontItalic());
    QVERIFY(pPageHeader->getFontUnderline() && pPageHeader->getFontStrikethrough());
    const CVXRSection* pDetail = m_pReport->Sections.m_Items.at(0);
    QCOMPARE(pDetail->getBackStyle(), short(1));
    QCOMPARE(pDetail->getBackColor(), 15790320UL);
    QCOMPARE(pDetail->getOnFormat(), QStringLiteral("n = n + 1"));
    // 1 is also what a section without the attribute gets when it is read; a newly constructed one
    // has 0.
    QCOMPARE(pDetail->getDesignAlign(), 1);
}

void TestReportReader::groups()
{
    QCOMPARE(m_pReport->Groups.m_Items.size(), 2);   // the comment between them is skipped
    // Groups keep the order of the template, with the outer group first.
    const CVXRGroup* pOuter = m_pReport->Groups.m_Items.at(0);
    QCOMPARE(pOuter->getGroupBy(), QStringLiteral("[地区]"));
    QCOMPARE(pOuter->getOrderBy(), QStringLiteral("[地区]"));
    QCOMPARE(pOuter->getSort(), 2);
    QVERIFY(pOuter->getEnabled());
    QVERIFY(pOuter->getRepeat());
    // Must hold before the lines below go through both pointers.
    QVERIFY(pOuter->getSectionHeader() && pOuter->getSectionFooter());
    QCOMPARE(pOuter->getSectionHeader()->getName(), QStringLiteral("地区头"));
    QCOMPARE(pOuter->getSectionHeader()->getHeight(), 350L);
    QCOMPARE(pOuter->getSectionHeader()->Objects.m_Items.size(), 1);
    QCOMPARE(pOuter->getSectionHeader()->Objects.m_Items.at(0)->getText(), QStringLiteral("[地区]"));
    QCOMPARE(pOuter->getSectionFooter()->getName(), QStringLiteral("地区尾"));
    QCOMPARE(pOuter->getSectionFooter()->Objects.m_Items.at(0)->getText(), QStringLiteral("Sum([金额])"));

    const CVXRGroup* pInner = m_pReport->Groups.m_Items.at(1);
    QCOMPARE(pInner->getGroupBy(), QStringLiteral("[城市]"));
    // Passes for a null string and for an empty one alike, since QString treats the two as equal.
    QCOMPARE(pInner->getOrderBy(), QString());
    QCOMPARE(pInner->getSort(), 1);
    QVERIFY(!pInner->getEnabled());
    QVERIFY(!pInner->getRepeat());
    QVERIFY(pInner->getSectionHeader());
    // A header without objects still exists as a section, whereas a footer that is not there is a
    // null pointer. Code that walks the groups has to allow for both.
    QVERIFY(pInner->getSectionHeader()->Objects.m_Items.isEmpty());
    QVERIFY(!pInner->getSectionFooter());
}

void TestReportReader::variables()
{
    QCOMPARE(m_pReport->Variants.m_Items.size(), 3);
    // The lookup ignores case: the template's name is StartDate, and getName returns it in that
    // spelling.
    GlobalVariant* pStart = m_pReport->getVariant(QStringLiteral("startdate"));
    QVERIFY(pStart);
    // The pointer is the list's own element, so the report goes on owning it and the caller must
    // not delete it.
    QCOMPARE(pStart, m_pReport->Variants.m_Items.at(0));
    QCOMPARE(pStart->getName(), QStringLiteral("StartDate"));
    QCOMPARE(pStart->getTitle(), QStringLiteral("开始日期"));
    QCOMPARE(pStart->getType(), short(7));
    // The value stays the text from the template; type 7 does not turn it into a date.
    QCOMPARE(pStart->getValue(), QVariant(QStringLiteral("2024-01-01")));
    QCOMPARE(m_pReport->getVariant(QStringLiteral("公司"))->getValue(), QVariant(QStringLiteral("甲公司")));
    GlobalVariant* pEmpty = m_pReport->getVariant(QStringLiteral("EMPTY"));
    QVERIFY(pEmpty);
    QCOMPARE(pEmpty->getType(), short(1));   // low 16 bits of 65537
    // An empty value is a valid QVariant that holds an empty string, which differs from having no
    // value at all.
    QVERIFY(pEmpty->getValue().isValid());
    QCOMPARE(pEmpty->getValue(), QVariant(QString("")));
    QVERIFY(!m_pReport->getVariant(QStringLiteral("missing")));
}

void TestReportReader::functionsAndFileProperties()
{
    QCOMPARE(m_pReport->Functions.m_Items.size(), 2);
    QCOMPARE(m_pReport->Functions.m_Items.at(0)->getName(), QStringLiteral("Twice"));
    QCOMPARE(m_pReport->Functions.m_Items.at(0)->getContent(), QStringLiteral("function Twice(x) return 2 * x end"));
    // A function without content is still listed, so the count above is 2.
    QCOMPARE(m_pReport->Functions.m_Items.at(1)->getContent(), QString());
    QCOMPARE(m_pReport->getGuid(), QStringLiteral("6f1c2a9e0b7d4e21a3c5f8d9e0a1b2c3"));
    QCOMPARE(m_pReport->getCreateDate(), QStringLiteral("2024-03-05 10:20:30"));
}

void TestReportReader::smallDocuments_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("layoutWidth");
    QTest::addColumn<bool>("fixedPageFooter");
    // Without a root named exactly Report, readXML returns false and touches nothing: the width
    // stays at the constructor's 10000, although this document says 5. Once the root matches, a
    // missing width becomes 0, as in the rows below.
    QTest::newRow("lower-case root") << "<report LayoutWidth='5'/>" << false << 10000 << false;
    QTest::newRow("no root") << "" << false << 10000 << false;
    QTest::newRow("other root") << "<Papers/>" << false << 10000 << false;
    // Read as a number: 2 is nonzero and counts as on, "yes" is no number and counts as off.
    // Table3D in the fixture goes the other way, where any text but "0" seems to matter less than
    // the checked case: "false" is on.
    QTest::newRow("fixed footer 2") << "<Report FixedPageFooter='2'/>" << true << 0 << true;
    QTest::newRow("fixed footer not a number") << "<Report FixedPageFooter='yes'/>" << true << 0 << false;
    QTest::newRow("layout width not a number") << "<Report LayoutWidth='wide'/>" << true << 0 << false;
}

void TestReportReader::smallDocuments()
{
    QFETCH(QString, xml);
    QFETCH(bool, ok);
    QFETCH(int, layoutWidth);
    QFETCH(bool, fixedPageFooter);
    QDomDocument doc;
    doc.setContent(xml);   // an empty text leaves a document without root
    CVXRReport report;
    QCOMPARE(report.readXML(doc), ok);
    QCOMPARE(report.getLayoutWidth(), layoutWidth);
    QCOMPARE(report.getFixedPageFooter(), fixedPageFooter);
}

void TestReportReader::bareReport()
{
    QDomDocument doc;
    // The comment is a child node but not an element, so the reader has to pass over it and still
    // succeed.
    QVERIFY(doc.setContent(QStringLiteral("<Report><!-- a comment --></Report>")));
    CVXRReport report;
    QVERIFY(report.readXML(doc));
    // These two are overwritten with 0 when their attribute is missing. The values from the
    // container width to the header height keep what the constructor gave them, so a missing
    // attribute does not mean the same for every property.
    QCOMPARE(report.getLayoutWidth(), 0);
    QCOMPARE(report.getSQLOption(), 0);
    QCOMPARE(report.getContainerWidth(), 32000);
    QCOMPARE(report.getPageStart(), 1);
    QVERIFY(report.getNestSQL());
    QVERIFY(report.getTableGridLine());
    QCOMPARE(report.getTableGridWidth(), 10);
    QCOMPARE(report.getTableHeaderHeight(), QStringLiteral("500"));
    QCOMPARE(report.getComment(), QString());
    QVERIFY(report.Sections.m_Items.isEmpty());
    QVERIFY(report.Groups.m_Items.isEmpty());
    QVERIFY(report.Variants.m_Items.isEmpty());
    QVERIFY(report.Functions.m_Items.isEmpty());
}

void TestReportReader::sectionDefaults()
{
    // A section made in code differs from one read without attributes. Reading turns the name from
    // "Section" to empty, DesignAlign from 0 to 1 and Enabled from false to true, while type 9 and
    // Visible stay.
    const CVXRSection fresh;
    QCOMPARE(fresh.getName(), QStringLiteral("Section"));
    QCOMPARE(fresh.getType(), 9);
    QCOMPARE(fresh.getDesignAlign(), 0);
    QVERIFY(!fresh.getEnabled());
    QVERIFY(fresh.getVisible());

    QDomDocument doc;
    // The element names carry no meaning; the position alone decides which role a section takes.
    QVERIFY(doc.setContent(QStringLiteral(
        "<Report><Sections><A/><B/><C/><D/><E/><F Name='sixth'/></Sections></Report>")));
    CVXRReport report;
    QVERIFY(report.readXML(doc));
    QCOMPARE(report.Sections.m_Items.size(), 6);   // the sixth has no role but stays
    const CVXRSection* pSection = report.Sections.m_Items.at(0);
    QCOMPARE(pSection->getName(), QString());
    QCOMPARE(pSection->getType(), 9);
    QCOMPARE(pSection->getFontSize(), 9L);
    QCOMPARE(pSection->getDesignAlign(), 1);
    QVERIFY(pSection->getVisible());
    QVERIFY(pSection->getEnabled());
    QCOMPARE(report.Sections.m_Items.at(5)->getName(), QStringLiteral("sixth"));
}

void TestReportReader::repeatedElements()
{
    // Repeated elements follow two rules. Lists grow with each one, while single values are taken
    // from the last one, even if it lacks the value and so resets it.
    QDomDocument doc;
    QVERIFY(doc.setContent(QStringLiteral(
        "<Report>"
        "<Variants DateFormat='d1'><V Name='a'/><V Name='A' Value='second'/></Variants>"
        "<Variants><V Name='b'/></Variants>"
        "<Papers>first</Papers><Papers>second</Papers>"
        "<CellCols>5</CellCols><CellCols>x</CellCols>"
        "<Groups><G><SectionHeader Name='h1'/><SectionHeader Name='h2'/></G></Groups>"
        "<Groups><G GroupBy='g2'/></Groups>"
        "<VXPaper PaperSize='8'/><VXPaper/>"
        "</Report>")));
    CVXRReport report;
    QVERIFY(report.readXML(doc));
    // Two from the first Variants element and one from the second. The names a and A do not
    // replace each other although the lookup treats them as equal.
    QCOMPARE(report.Variants.m_Items.size(), 3);
    QCOMPARE(report.getVariantDateFormat(), QString());   // the second has none
    // The search stops at the first match, so it returns the empty value of a and not "second"
    // from A.
    QCOMPARE(report.getVariant(QStringLiteral("a"))->getValue(), QVariant(QString("")));   // the first of two
    QCOMPARE(report.getWrapBok(), QStringLiteral("second"));
    // The second text is not a number and gives 0, which replaces the 5 read before.
    QCOMPARE(report.CellCols.getDefaultWidth(), 0L);
    QCOMPARE(report.Groups.m_Items.size(), 2);
    // The second header takes the place of the first within the group, so h1 can no longer be
    // reached.
    QCOMPARE(report.Groups.m_Items.at(0)->getSectionHeader()->getName(), QStringLiteral("h2"));
    // The second VXPaper has no PaperSize, so the 8 from the first goes back to the default 9.
    QCOMPARE(report.getVXPaper()->getPaperSize(), short(9));
}

void TestReportReader::readingAppends()
{
    QDomDocument doc;
    QVERIFY(doc.setContent(QStringLiteral("<Report><Sections><S/></Sections><Functions><F/></Functions></Report>")));
    CVXRReport report;
    QVERIFY(report.readXML(doc));
    // readXML does not empty the lists first: one section and one function per run make two of
    // each. To read another template without the old content, use a new report.
    QVERIFY(report.readXML(doc));
    QCOMPARE(report.Sections.m_Items.size(), 2);
    QCOMPARE(report.Functions.m_Items.size(), 2);
}

void TestReportReader::destroysEverythingOnce()
{
    // Under AddressSanitizer a double delete or a leak fails this test.
    QDomDocument doc;
    QVERIFY(LoadDocument(QStringLiteral("model/templates/full.vxr"), doc));
    // Held by pointer so that the test decides when the report is destroyed, which happens in its
    // last line.
    std::unique_ptr<CVXRReport> pReport(new CVXRReport);
    QVERIFY(pReport->readXML(doc));
    // The engine appends its own variables; the report deletes them too.
    GlobalVariant* pExtra = new GlobalVariant;
    pExtra->setName(QStringLiteral("extra"));
    // From here the list owns pExtra, so the test must not delete it itself.
    pReport->Variants.m_Items.append(pExtra);
    // A borrowed view of a list must not delete anything.
    {
        // Copying turns auto-delete off in the view. Otherwise the end of this block would delete
        // the five sections and the report would delete them again.
        CObjectArray<CVXRSection*> view(pReport->Sections);
        QVERIFY(!view.getAutoDelete());
    }
    QCOMPARE(pReport->Sections.m_Items.size(), 5);
    // The added variable is found like one from the template, again without regard to case.
    QCOMPARE(pReport->getVariant(QStringLiteral("EXTRA")), pExtra);
    // Deletes the sections and variables along with the report, so pExtra must not be used after
    // this.
    pReport.reset();
}

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestReportReader)
#include "tst_reportreader.moc"
