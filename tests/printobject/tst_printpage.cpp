// Print objects, pages with their layout XML, and the page map.

#include "PrintObject/Page.h"
#include "PrintObject/PrintObjects.h"
#include "PrintObject/PrintReport.h"

#include <QtTest>

#include <memory>
#include <typeinfo>

namespace {

// Builds a text on the heap and returns a raw pointer. Nothing frees it until AddObject hands it
// to a page, which deletes it with the rest of its objects. The arguments run left, top, width,
// height, while the layout XML writes top before left, so take care when comparing the two. The
// edit flag is left at its default, false.
TextObject* MakeText(const QString& strName, double dLeft, double dTop, double dWidth, double dHeight)
{
    auto* pText = new TextObject;
    pText->setName(strName);
    pText->setLeft(dLeft);
    pText->setTop(dTop);
    pText->setWidth(dWidth);
    pText->setHeight(dHeight);
    return pText;
}

// Fills an object the caller has created, so the same code serves ImageObject and its subclass
// FloatElementImageObject. The size is fixed at 40 x 30, and the same pointer comes back so that
// the call can sit directly inside AddObject.
ImageObject* MakeImage(ImageObject* pImage, const QString& strName, double dLeft, double dTop)
{
    pImage->setName(strName);
    pImage->setLeft(dLeft);
    pImage->setTop(dTop);
    pImage->setWidth(40);
    pImage->setHeight(30);
    return pImage;
}

// A page as the transformer makes it: named texts, a header text, a named
// picture, a floating picture of the same name, and unnamed marks.
std::unique_ptr<Page> MakePage()
{
    // The order of the AddObject calls matters, because the tests reach objects by index: 0 title,
    // 1 colAmount, 2 logo, 3 floating logo, 4 line, 5 unnamed text. An object added later by a
    // test lands at index 6. Inserting one in the middle would make their static_casts hit the
    // wrong class.
    auto pPage = std::make_unique<Page>();
    pPage->AddObject(MakeText(QStringLiteral("title"), 10, 20, 200, 30));
    TextObject* pHeader = MakeText(QStringLiteral("colAmount"), 300, 60, 80, 20);
    // The header flag adds header="1" to the text's layout element, and it makes SetObjectXml
    // leave the top and height alone.
    pHeader->setHeaderObj(true);
    pHeader->setDetailColName(QStringLiteral("amount"));
    pPage->AddObject(pHeader);
    pPage->AddObject(MakeImage(new ImageObject, QStringLiteral("logo"), 500, 5));
    pPage->AddObject(MakeImage(new FloatElementImageObject, QStringLiteral("logo"), 7, 8));
    pPage->AddObject(new LineObject);
    pPage->AddObject(MakeText(QString(), 1, 2, 3, 4));
    return pPage;
}

struct Rect {
    double dLeft, dTop, dWidth, dHeight;
};

// Copies the four numbers out of an object, so that one object's place can serve as the expected
// value for another.
Rect RectOf(const VXPrintObject* pObject)
{
    return {pObject->getLeft(), pObject->getTop(), pObject->getWidth(), pObject->getHeight()};
}

// A failing QCOMPARE returns from this helper only, not from the test that called it, so the test
// goes on to its next line although it is already marked as failed. Doubles are compared with Qt's
// fuzzy rule, not bit by bit.
void CompareRect(const VXPrintObject* pObject, Rect expected)
{
    QCOMPARE(pObject->getLeft(), expected.dLeft);
    QCOMPARE(pObject->getTop(), expected.dTop);
    QCOMPARE(pObject->getWidth(), expected.dWidth);
    QCOMPARE(pObject->getHeight(), expected.dHeight);
}

// Counts deletions, to see that a page frees what it owns.
class CountedText : public TextObject
{
public:
    // Keeps a reference to the caller's counter, so the counter must outlive the object.
    explicit CountedText(int& nDeleted) : m_nDeleted(nDeleted) {}
    // Runs when the page deletes the object through a base pointer, which works because the
    // destructor is virtual.
    ~CountedText() override { ++m_nDeleted; }

private:
    int& m_nDeleted;
};

// The line break at the end belongs to the expected output: the layout tests compare the whole
// text, including the break between declaration and root element.
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot whose name ends in _data
// supplies the rows for its namesake. The class has no fields: a test builds the pages it needs,
// mostly through MakePage, changes them and compares rectangles, edit flags or the exact XML.
// GetObjectXml and SetObjectXml are tested apart first and then together in the round trip.
class TestPrintPage : public QObject
{
    Q_OBJECT

private slots:
    void objectDefaults();
    void kindsAreExactClasses();
    void pageOwnsObjects();
    void emptyLayout();
    void layoutOfEditedOrAll();
    void layoutTruncatesPixels();
    void applyLayout();
    void applyLayoutEdgeCases_data();
    void applyLayoutEdgeCases();
    void layoutRoundTripToFreshPage();
    void pageMap();
};

void TestPrintPage::objectDefaults()
{
    const TextObject text;
    QCOMPARE(text.getLeft(), 0.0);
    // Being allowed to edit and having been edited are two flags: a new text may be edited but
    // does not count as edited, so it stays out of a layout of edited objects.
    QVERIFY(text.getEnableEdit());
    QVERIFY(!text.getEdit());
    // QCOMPARE wants both sides of the same type, hence the qint64 and quint64 around plain
    // numbers here and below.
    QCOMPARE(text.getBackStyle(), qint64(1));
    QCOMPARE(text.getFontSize(), qint64(0));
    QVERIFY(text.getFontName().isEmpty());
    QVERIFY(!text.getPrintHide());

    const ImageObject image;
    QCOMPARE(image.getHAlign(), QjAlignLeft);
    QCOMPARE(int(image.getVAlign()), 32);
    QCOMPARE(image.getImage(), nullptr);
    QCOMPARE(image.getPicLayout(), QjPicLayoutActualSize);
    const SheetBackImageObject background;
    QCOMPARE(int(background.getVAlign()), 32);

    const LineObject line;
    QCOMPARE(line.getBorderWidth(), 0.8);
    QVERIFY(!line.getTableLine());

    const PolygonObject area;
    QCOMPARE(area.getStyle(), 1);
    QCOMPARE(area.getShape(), VXShapeRectangle);

    QCOMPARE(Ellipse().getBorderWidth(), qint64(12));
    QCOMPARE(RoundedRect().getBorderWidth(), qint64(12));
    QCOMPARE(RoundedRect().getBorderColor(), quint64(0));
}

// typeid applied to a dereferenced pointer gives the class of the actual object, so these checks
// look at what GetClassType returns at run time and not at its declared return type.
void TestPrintPage::kindsAreExactClasses()
{
    FloatElementImageObject floating;
    SheetBackImageObject background;
    Ellipse ellipse;
    RoundedRect rounded;
    ImageObject image;
    QVERIFY(typeid(*floating.GetClassType()) == typeid(FloatElementImageObject));
    // A floating picture is also an ImageObject by inheritance. It must still report a different
    // kind, because the page layout tells the two apart.
    QVERIFY(typeid(*floating.GetClassType()) != typeid(ImageObject));
    QVERIFY(typeid(*background.GetClassType()) == typeid(SheetBackImageObject));
    QVERIFY(typeid(*image.GetClassType()) == typeid(ImageObject));
    // The outlines keep the root's GetClassType, yet each is its own kind.
    VXPrintObject* pEllipse = &ellipse;
    QVERIFY(typeid(*pEllipse->GetClassType()) == typeid(Ellipse));
    VXPrintObject* pRounded = &rounded;
    QVERIFY(typeid(*pRounded->GetClassType()) == typeid(RoundedRect));
}

void TestPrintPage::pageOwnsObjects()
{
    // Declared outside the inner block so that it is still alive when the page's destructor
    // deletes the counted texts.
    int nDeleted = 0;
    {
        Page page;
        page.AddObject(new CountedText(nDeleted));
        // A null pointer is accepted and takes a place in the list: the size is 3, but only two
        // deletions follow.
        page.AddObject(nullptr);
        page.AddObject(new CountedText(nDeleted));
        QCOMPARE(page.getPrintObjects().size(), 3);
        QCOMPARE(page.getWidth(), 0.0f);
        QCOMPARE(page.getHeight(), 0.0f);
    }
    // The page was destroyed at the end of the block above, so both counts are in by now.
    QCOMPARE(nDeleted, 2);
}

// An unnamed text and a polygon both stay out of the layout even when all objects are asked for.
// What remains is a root element without children, written in its short closed form.
void TestPrintPage::emptyLayout()
{
    Page page;
    page.AddObject(MakeText(QString(), 1, 2, 3, 4));
    page.AddObject(new PolygonObject);
    QCOMPARE(page.GetObjectXml(true), kDeclaration + QStringLiteral("<objects fileversion=\"1.0.0\"/>\n"));
}

void TestPrintPage::layoutOfEditedOrAll()
{
    std::unique_ptr<Page> pPage = MakePage();
    // With false only edited objects are written, and MakePage sets no edit flag, so the result is
    // the bare root element.
    QCOMPARE(pPage->GetObjectXml(false), kDeclaration + QStringLiteral("<objects fileversion=\"1.0.0\"/>\n"));

    // Only the exact text and image kinds take part, never the floating picture.
    QCOMPARE(pPage->GetObjectXml(true), kDeclaration + QStringLiteral(
        "<objects fileversion=\"1.0.0\">\n"
        "    <object name=\"title\" detailColName=\"\" top=\"20\" left=\"10\" width=\"200\" height=\"30\"/>\n"
        "    <object name=\"colAmount\" detailColName=\"amount\" top=\"60\" left=\"300\" width=\"80\" height=\"20\" header=\"1\"/>\n"
        "    <object name=\"logo\" top=\"5\" left=\"500\" width=\"40\" height=\"30\"/>\n"
        "</objects>\n"));

    // Index 2 is the plain logo, so the cast is right. Once flagged, it is the only object in the
    // layout of edited objects.
    static_cast<ImageObject*>(pPage->getPrintObjects().at(2))->setEdit(true);
    QCOMPARE(pPage->GetObjectXml(false), kDeclaration + QStringLiteral(
        "<objects fileversion=\"1.0.0\">\n"
        "    <object name=\"logo\" top=\"5\" left=\"500\" width=\"40\" height=\"30\"/>\n"
        "</objects>\n"));
}

void TestPrintPage::layoutTruncatesPixels()
{
    Page page;
    // Fractions are cut off towards zero, not rounded: left 12.9 becomes 12, top -3.7 becomes -3,
    // width 99.99 becomes 99 and height 0.5 becomes 0. The name holds characters that XML must
    // escape.
    TextObject* pText = MakeText(QStringLiteral("a&\"b"), 12.9, -3.7, 99.99, 0.5);
    pText->setDetailColName(QStringLiteral("<col>"));
    page.AddObject(pText);
    // None of these values fits a 64-bit integer: infinity, 1e300, not-a-number, and -1e19, which
    // lies below the minimum of about -9.22e18. Each is written as 0.
    page.AddObject(MakeText(QStringLiteral("far"), qInf(), 1e300, qQNaN(), -1e19));
    const QString strXml = page.GetObjectXml(true);
    QVERIFY2(strXml.contains(QStringLiteral(
        "<object name=\"a&amp;&quot;b\" detailColName=\"&lt;col&gt;\" top=\"-3\" left=\"12\" width=\"99\" height=\"0\"/>")),
        qPrintable(strXml));
    QVERIFY2(strXml.contains(QStringLiteral("<object name=\"far\" detailColName=\"\" top=\"0\" left=\"0\" width=\"0\" height=\"0\"/>")),
        qPrintable(strXml));
}

void TestPrintPage::applyLayout()
{
    std::unique_ptr<Page> pPage = MakePage();
    const QString strXml = QStringLiteral(
        "<objects fileversion=\"1.0.0\">"
        "<object name=\"title\" detailColName=\"\" top=\"120\" left=\"110\" width=\"210\" height=\"31\"/>"
        "<object name=\"colAmount\" top=\"160\" left=\"310\" width=\"81\" height=\"21\" header=\"1\"/>"
        "<object name=\"logo\" top=\"15\" left=\"510\" width=\"41\" height=\"32\"/>"
        "</objects>");
    // The second argument becomes the edit flag of the objects the layout reaches. Objects are
    // matched by name, so the missing detailColName of colAmount does no harm.
    pPage->SetObjectXml(strXml, true);
    // A reference to the page's own list, so the checks below see later changes as well, such as
    // the second SetObjectXml call.
    const QVector<VXPrintObject*>& objects = pPage->getPrintObjects();
    CompareRect(objects.at(0), {110, 120, 210, 31});
    QVERIFY(static_cast<TextObject*>(objects.at(0))->getEdit());
    // A header text keeps its row; only its column follows.
    CompareRect(objects.at(1), {310, 60, 81, 20});
    QVERIFY(static_cast<TextObject*>(objects.at(1))->getEdit());
    CompareRect(objects.at(2), {510, 15, 41, 32});
    QVERIFY(static_cast<ImageObject*>(objects.at(2))->getEdit());
    // Floating pictures and unnamed texts are not the layout's.
    CompareRect(objects.at(3), {7, 8, 40, 30});
    QVERIFY(!static_cast<ImageObject*>(objects.at(3))->getEdit());
    CompareRect(objects.at(5), {1, 2, 3, 4});

    // Applying the same layout with false clears the flag that the first call had set on the
    // title.
    pPage->SetObjectXml(strXml, false);
    QVERIFY(!static_cast<TextObject*>(objects.at(0))->getEdit());
}

// The starting values from MakePage are title left 10, title top 20 and unnamed left 1. A row that
// expects these numbers says that the object was not touched.
void TestPrintPage::applyLayoutEdgeCases_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<double>("titleLeft");
    QTest::addColumn<double>("titleTop");
    QTest::addColumn<double>("unnamedLeft");
    QTest::addColumn<bool>("titleEdited");

    // The text breaks off inside an element, so the left="5" it had already given is not applied.
    QTest::newRow("not XML") << "<objects><object name=\"title\" left=\"5\"" << 10.0 << 20.0 << 1.0 << false;
    // Both elements match the title and are applied in document order: 5 and 6 first, then 7 and 8
    // over them.
    QTest::newRow("later element wins")
        << "<objects><object name=\"title\" left=\"5\" top=\"6\"/><object name=\"title\" left=\"7\" top=\"8\"/></objects>"
        << 7.0 << 8.0 << 1.0 << true;
    // The numbers are read as integers. "12.5" does not count as 12 but as 0, just like "x", and
    // the title is still marked as edited.
    QTest::newRow("fraction applies as 0")
        << "<objects><object name=\"title\" left=\"12.5\" top=\"x\"/></objects>" << 0.0 << 0.0 << 1.0 << true;
    // A missing name is treated as an empty one, which equals the name of the unnamed text at
    // index 5.
    QTest::newRow("no name applies to unnamed objects")
        << "<objects><object left=\"50\" top=\"1\"/></objects>" << 10.0 << 20.0 << 50.0 << false;
    // Root and child may have other names, and loose text and comments are passed over; only the
    // attributes count.
    QTest::newRow("element names play no part")
        << "<layout>text<item name=\"title\" left=\"9\" top=\"3\"/><!-- note --></layout>" << 9.0 << 3.0 << 1.0 << true;
    QTest::newRow("names are case-sensitive")
        << "<objects><object name=\"Title\" left=\"9\" top=\"3\"/></objects>" << 10.0 << 20.0 << 1.0 << false;
}

void TestPrintPage::applyLayoutEdgeCases()
{
    QFETCH(QString, xml);
    QFETCH(double, titleLeft);
    QFETCH(double, titleTop);
    QFETCH(double, unnamedLeft);
    QFETCH(bool, titleEdited);

    // A new page for each row, so that no row sees the positions left by the one before.
    std::unique_ptr<Page> pPage = MakePage();
    pPage->SetObjectXml(xml, true);
    const auto* pTitle = static_cast<const TextObject*>(pPage->getPrintObjects().at(0));
    QCOMPARE(pTitle->getLeft(), titleLeft);
    QCOMPARE(pTitle->getTop(), titleTop);
    QCOMPARE(pTitle->getEdit(), titleEdited);
    QCOMPARE(pPage->getPrintObjects().at(5)->getLeft(), unnamedLeft);
}

void TestPrintPage::layoutRoundTripToFreshPage()
{
    // The user moves objects on page 1; the saved layout, applied to a freshly
    // transformed page, puts every object of those names where the user left it.
    std::unique_ptr<Page> pEdited = MakePage();
    // This becomes index 6. It is not flagged as edited, so the saved layout holds one title
    // element, not two.
    pEdited->AddObject(MakeText(QStringLiteral("title"), 10, 400, 200, 30));   // a second title lower down
    auto* pTitle = static_cast<TextObject*>(pEdited->getPrintObjects().at(0));
    pTitle->setLeft(44);
    pTitle->setTop(55);
    pTitle->setWidth(150);
    // Moving an object through its setters does not mark it as edited. Without this call the title
    // would be missing from the saved layout.
    pTitle->setEdit(true);
    auto* pHeader = static_cast<TextObject*>(pEdited->getPrintObjects().at(1));
    // Only left and width change, because a header text does not take its top and height from a
    // layout.
    pHeader->setLeft(333);
    pHeader->setWidth(90);
    pHeader->setEdit(true);
    const QString strSaved = pEdited->GetObjectXml(false);

    std::unique_ptr<Page> pFresh = MakePage();
    pFresh->AddObject(MakeText(QStringLiteral("title"), 10, 400, 200, 30));
    pFresh->SetObjectXml(strSaved, true);
    const QVector<VXPrintObject*>& fresh = pFresh->getPrintObjects();
    // pTitle still belongs to pEdited, which therefore has to live until the end of the test.
    CompareRect(fresh.at(0), RectOf(pTitle));
    // One saved element moves both titles, as they are matched by name alone: the second goes from
    // top 400 to 55 and from width 200 to 150.
    CompareRect(fresh.at(6), RectOf(pTitle));
    CompareRect(fresh.at(1), {333, 60, 90, 20});
    CompareRect(fresh.at(2), {500, 5, 40, 30});   // not edited, not in the saved layout
    QVERIFY(!static_cast<ImageObject*>(fresh.at(2))->getEdit());

    // The layout of the fresh page is the saved one, now for both titles.
    const QString strFresh = pFresh->GetObjectXml(false);
    // Applying with true flagged both titles as edited, so both are written now, although the
    // saved text held one.
    QCOMPARE(strFresh.count(QStringLiteral("name=\"title\"")), 2);
    QVERIFY(strFresh.contains(QStringLiteral(
        "<object name=\"colAmount\" detailColName=\"amount\" top=\"60\" left=\"333\" width=\"90\" height=\"20\" header=\"1\"/>")));
}

void TestPrintPage::pageMap()
{
    PrintReport report;
    QCOMPARE(report.getPageCount(), 0);
    // Asking for a page number that is not stored gives an empty pointer.
    QVERIFY(!report.getPage(1));

    auto pFirst = std::make_shared<Page>();
    // The weak pointer watches the page without keeping it alive. As pFirst is moved into the
    // report, the report holds the only owning reference.
    std::weak_ptr<Page> first = pFirst;
    report.setPage(1, std::move(pFirst));
    report.setPage(3, std::make_shared<Page>());
    // Pages 1 and 3 make a count of 2: entries are counted, not the highest page number.
    QCOMPARE(report.getPageCount(), 2);
    QVERIFY(!report.getPage(2));
    QCOMPARE(report.getPageCount(), 2);   // looking a page up stores nothing

    report.setPage(1, std::make_shared<Page>());
    // Storing another page under number 1 releases the first one at once, and the count stays at 2
    // because the number was already there.
    QVERIFY(first.expired());
    QCOMPARE(report.getPageCount(), 2);

    std::shared_ptr<Page> pKept = report.getPage(3);
    QVERIFY(pKept);
    report.clear();
    QVERIFY(!report.getPage(3));
    QCOMPARE(pKept.use_count(), 1L);   // released by the map, still held here
    QCOMPARE(report.getPageCount(), 2);   // only setPage counts
    report.setPage(5, std::make_shared<Page>());
    // The count is taken again from the map, which holds only page 5 after clear. It is 1, not the
    // old 2 plus 1.
    QCOMPARE(report.getPageCount(), 1);
}

// Starts the tests without a GUI application, so no display is needed. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPrintPage)
#include "tst_printpage.moc"
