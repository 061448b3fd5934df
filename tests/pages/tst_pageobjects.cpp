// Page objects of all nine kinds: kinds, clones, child lists, borders, pictures.

#include "pagedescribe.h"

#include "model/VXReport/VXRReport/CVXObject.h"

#include <QImage>
#include <QtTest>
#include <functional>
#include <memory>

using namespace PageTest;

namespace {

// A remark that counts its destructions, to see which lists delete what.
class CountedRemark : public VXPRemark
{
public:
    // The counter belongs to the test and is only pointed to, so it has to outlive every object
    // that was given its address.
    explicit CountedRemark(int* pDeleted) : m_pDeleted(pDeleted) {}
    ~CountedRemark() override { ++*m_pDeleted; }

private:
    int* m_pDeleted;
};

// Hands a bare pointer to the caller, who either adds it to a container or puts it in a
// unique_ptr. The values come from FillAll, and fillersChangeEveryProperty proves that they differ
// from the defaults.
VXPObject* FilledObject()
{
    auto* pObject = new VXPObject;
    FillAll(*pObject);
    return pObject;
}

VXPCol* FilledColumn(int nCells)
{
    auto* pColumn = new VXPCol;
    FillAll(*pColumn);
    // With nCells 0 the loop adds nothing, which gives the "empty column" row of the clone test:
    // filled properties, no children.
    for (int i = 0; i < nCells; ++i)
        pColumn->Add(FilledObject());
    return pColumn;
}

VXPHeader* FilledHeader()
{
    auto* pHeader = new VXPHeader;
    FillAll(*pHeader);
    pHeader->Add(FilledObject());
    return pHeader;
}

VXPTable* FilledTable()
{
    // The functions here create nine objects for one table: the table, a header with one object, a
    // column with two cells, a column with one cell, and an object placed directly in the table.
    // The two columns differ in length so that swapped or merged columns show up in a comparison.
    auto* pTable = new VXPTable;
    FillAll(*pTable);
    pTable->Add(FilledHeader());
    pTable->Add(FilledColumn(2));
    pTable->Add(FilledColumn(1));
    pTable->Add(FilledObject());
    return pTable;
}

// A page with one object of every kind, nested as the report engine nests them.
VXPPage* FilledPage()
{
    // The page itself gets no filler, only its children do. Its one special flag is tested apart
    // in pageCloneRules.
    auto* pPage = new VXPPage;
    auto* pBk = new VXPBk;
    FillAll(*pBk);
    auto* pAdjust = new VXPAdjust;
    FillAll(*pAdjust);
    auto* pRemark = new VXPRemark;
    FillAll(*pRemark);
    auto* pPicture = new VXPPicture;
    FillAll(*pPicture);
    // A cloned picture drops these two (checked on its own below).
    pPicture->setValue(QString());
    pPicture->setPath(QString());
    auto* pObject = FilledObject();
    // This picture hangs on the object by a shared pointer and is not an entry of any child list.
    // Collect therefore never visits it, and a clone that shares it still passes the check for
    // deep copies.
    pObject->setPicture(std::make_shared<VXPPicture>());
    pPage->Add(pBk);
    pPage->Add(pAdjust);
    pPage->Add(pObject);
    pPage->Add(FilledTable());
    pPage->Add(pPicture);
    pPage->Add(pRemark);
    return pPage;
}

using Factory = std::function<VXPBase*()>;

// Every object of a tree, depth first.
void Collect(VXPBase* pObject, QVector<VXPBase*>& objects)
{
    // The parent goes in before its children, so two trees of the same shape give lists of the
    // same length and order.
    objects << pObject;
    const VXPObjectList* pChildren = nullptr;
    if (auto* p = dynamic_cast<VXPPage*>(pObject)) pChildren = p->getObjects();
    else if (auto* p = dynamic_cast<VXPTable*>(pObject)) pChildren = p->getObjects();
    else if (auto* p = dynamic_cast<VXPHeader*>(pObject)) pChildren = p->getObjects();
    else if (auto* p = dynamic_cast<VXPCol*>(pObject)) pChildren = p->getObjects();
    // An object that matches none of the casts has no list to follow here and counts as a leaf.
    // VXPObject is treated that way too, although it has a child list: its clone starts with an
    // empty one.
    if (pChildren) {
        for (VXPBase* pChild : pChildren->m_Items)
            Collect(pChild, objects);
    }
}

}  // namespace

// Lets Qt Test keep a Factory in a data table, which stores its cells by meta type. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace and before the first
// addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Factory)

class TestPageObjects : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots through the meta object and runs them in the order declared. A
    // slot ending in _data is not a test: it fills the table for the slot of the same name, which
    // then runs once per row.
    void kindIsTheExactClass_data();
    void kindIsTheExactClass();
    void fillersChangeEveryProperty_data();
    void fillersChangeEveryProperty();
    void cloneIsEqualAndDeep_data();
    void cloneIsEqualAndDeep();
    void pageCloneRules();
    void objectCloneSharesPictureNotChildren();
    void pictureCloneKeepsImageDropsValueAndPath();
    void appendObjects_data();
    void appendObjects();
    void appendListToItself();
    void cloneObjectsReplacesTarget_data();
    void cloneObjectsReplacesTarget();
    void borderSettersWriteAllSides_data();
    void borderSettersWriteAllSides();
    void setPictureFromTemplate();
    void newObjectDefaults();
    void linkTextsAreCopiedOnWrite();
    void wideIntegersSaturate_data();
    void wideIntegersSaturate();
    void coloursKeepTheirBits_data();
    void coloursKeepTheirBits();
};

void TestPageObjects::kindIsTheExactClass_data()
{
    // The rows carry factories instead of objects, so each object is made inside the test that
    // uses it and a unique_ptr there can own it. Each lambda returns its own class and
    // std::function converts the result to VXPBase*.
    QTest::addColumn<Factory>("make");
    QTest::addColumn<QString>("kind");
    QTest::newRow("page") << Factory([] { return new VXPPage; }) << "VXPPage";
    QTest::newRow("object") << Factory([] { return new VXPObject; }) << "VXPObject";
    QTest::newRow("table") << Factory([] { return new VXPTable; }) << "VXPTable";
    QTest::newRow("header") << Factory([] { return new VXPHeader; }) << "VXPHeader";
    QTest::newRow("column") << Factory([] { return new VXPCol; }) << "VXPCol";
    QTest::newRow("picture") << Factory([] { return new VXPPicture; }) << "VXPPicture";
    QTest::newRow("band") << Factory([] { return new VXPBk; }) << "VXPBk";
    QTest::newRow("adjust") << Factory([] { return new VXPAdjust; }) << "VXPAdjust";
    QTest::newRow("remark") << Factory([] { return new VXPRemark; }) << "VXPRemark";
}

void TestPageObjects::kindIsTheExactClass()
{
    QFETCH(Factory, make);
    QFETCH(QString, kind);
    std::unique_ptr<VXPBase> pObject(make());
    // GetClassType has to hand back the object itself. Casting both sides to void* gives QCOMPARE
    // two arguments of one type and compares plain addresses.
    QCOMPARE(static_cast<void*>(pObject->GetClassType()), static_cast<void*>(pObject.get()));
    QCOMPARE(KindName(pObject.get()), kind);
    // The clone is made through the base pointer, so a class that failed to override clone() would
    // show up here with the kind of its parent.
    std::unique_ptr<VXPBase> pClone(pObject->clone());
    QCOMPARE(KindName(pClone.get()), kind);
}

void TestPageObjects::fillersChangeEveryProperty_data()
{
    // Both columns hold finished descriptions, not objects, since the objects filled below are
    // gone when the test reads the rows. There is a row for each kind except the page, which has
    // no filler call.
    QTest::addColumn<PropertyMap>("filled");
    QTest::addColumn<PropertyMap>("defaults");
    VXPObject object;
    FillAll(object);
    QTest::newRow("object") << Describe(object) << Describe(VXPObject());
    VXPCol column;
    FillAll(column);
    QTest::newRow("column") << Describe(column) << Describe(VXPCol());
    VXPPicture picture;
    FillAll(picture);
    QTest::newRow("picture") << Describe(picture) << Describe(VXPPicture());
    VXPTable table;
    FillAll(table);
    QTest::newRow("table") << Describe(table) << Describe(VXPTable());
    VXPHeader header;
    FillAll(header);
    QTest::newRow("header") << Describe(header) << Describe(VXPHeader());
    VXPBk band;
    FillAll(band);
    QTest::newRow("band") << Describe(band) << Describe(VXPBk());
    VXPAdjust adjust;
    FillAll(adjust);
    QTest::newRow("adjust") << Describe(adjust) << Describe(VXPAdjust());
    VXPRemark remark;
    FillAll(remark);
    QTest::newRow("remark") << Describe(remark) << Describe(VXPRemark());
}

// The clone tests compare property maps; they prove a property copied only
// when the filler gave it a value other than its default.
void TestPageObjects::fillersChangeEveryProperty()
{
    QFETCH(PropertyMap, filled);
    QFETCH(PropertyMap, defaults);
    // Both maps must have the same keys before values are compared. value() returns an empty text
    // for a missing key, so a property absent from one side would otherwise pass as changed.
    QCOMPARE(filled.keys(), defaults.keys());
    for (const QString& strKey : filled.keys()) {
        // The child list and the picture are exempt because the tests set them themselves, through
        // Add and setPicture, and compare them in their own ways.
        if (strKey.startsWith(QLatin1String("Objects.")) || strKey == QLatin1String("Picture"))
            continue;
        QVERIFY2(filled.value(strKey) != defaults.value(strKey), qPrintable(strKey));
    }
}

void TestPageObjects::cloneIsEqualAndDeep_data()
{
    // A picture has no row of its own, because its clone loses value and path and could never be
    // equal. It takes part only inside the page, where FilledPage has emptied both.
    QTest::addColumn<Factory>("make");
    QTest::newRow("table with bands, columns and cells") << Factory([] { return FilledTable(); });
    QTest::newRow("header band with an object") << Factory([] { return FilledHeader(); });
    QTest::newRow("column with cells") << Factory([] { return FilledColumn(3); });
    QTest::newRow("empty column") << Factory([] { return FilledColumn(0); });
    QTest::newRow("page of every kind") << Factory([] { return FilledPage(); });
    QTest::newRow("object") << Factory([] { return FilledObject(); });
    QTest::newRow("band") << Factory([] { auto* p = new VXPBk; FillAll(*p); return p; });
    QTest::newRow("adjustment") << Factory([] { auto* p = new VXPAdjust; FillAll(*p); return p; });
    QTest::newRow("remark") << Factory([] { auto* p = new VXPRemark; FillAll(*p); return p; });
}

void TestPageObjects::cloneIsEqualAndDeep()
{
    QFETCH(Factory, make);
    std::unique_ptr<VXPBase> pSource(make());
    // The description is taken as text before cloning, so it can serve twice: as the expected
    // state of the clone, and at the end as proof that the source did not change.
    const QStringList before = DescribeTree(pSource.get());

    std::unique_ptr<VXPBase> pClone(pSource->clone());
    QCOMPARE(DescribeTree(pClone.get()), before);

    // Deep: no object of the clone's tree is an object of the source's.
    QVector<VXPBase*> sourceObjects;
    QVector<VXPBase*> cloneObjects;
    Collect(pSource.get(), sourceObjects);
    Collect(pClone.get(), cloneObjects);
    // The loop below would pass without checking anything if the clone's list were empty, so the
    // sizes are compared first.
    QCOMPARE(cloneObjects.size(), sourceObjects.size());
    for (VXPBase* pObject : cloneObjects)
        QVERIFY(!sourceObjects.contains(pObject));

    // Destroying the clone while the source lives brings out shared ownership: a child held by
    // both trees would be freed here, and describing the source again would go wrong.
    pClone.reset();
    QCOMPARE(DescribeTree(pSource.get()), before);
}

void TestPageObjects::pageCloneRules()
{
    VXPPage empty;
    std::unique_ptr<VXPPage> pEmptyClone(empty.clone());
    QVERIFY(pEmptyClone->getObjects()->m_Items.isEmpty());
    // A cloned page must own its list even when there was nothing to copy, since objects added
    // later rely on the list to delete them.
    QVERIFY(pEmptyClone->getObjects()->getAutoDelete());

    std::unique_ptr<VXPPage> pShifted(FilledPage());
    // FilledPage leaves this flag alone, so the equality test cannot show what a clone does with
    // it. Here the source has true and the clone must come out with false, while its list is as
    // long as the source's.
    pShifted->setCalcPostion(true);
    std::unique_ptr<VXPPage> pClone(pShifted->clone());
    QCOMPARE(pClone->getCalcPostion(), false);
    QCOMPARE(pClone->getObjects()->m_Items.size(), pShifted->getObjects()->m_Items.size());
}

void TestPageObjects::objectCloneSharesPictureNotChildren()
{
    auto pObject = std::make_unique<VXPObject>();
    FillAll(*pObject);
    // The source needs a child, or the empty list of the clone checked below would prove nothing.
    pObject->Add(new VXPRemark);
    auto pPicture = std::make_shared<VXPPicture>();
    pPicture->setValue(QStringLiteral("shared"));
    pObject->setPicture(pPicture);
    // A weak pointer sees when the picture dies without keeping it alive. The owners count as
    // follows: the local pointer and the object make 2, the reset below leaves 1, the clone makes
    // 2 again, destroying the source leaves 1 and destroying the clone leaves 0.
    std::weak_ptr<VXPPicture> watch = pPicture;
    pPicture.reset();

    std::unique_ptr<VXPObject> pClone(pObject->clone());
    QCOMPARE(pClone->getPicture().get(), pObject->getPicture().get());
    QVERIFY(pClone->getObjects()->m_Items.isEmpty());

    PropertyMap expected = Describe(*pObject);
    // The source has one child, so its own description says 1. Replacing just this entry states
    // that everything else, the picture included, must be the same in the clone.
    expected[QStringLiteral("Objects.size")] = QStringLiteral("0");
    QCOMPARE(Differences(Describe(*pClone), expected), QStringList());

    // The source goes first on purpose. If the clone held a plain pointer instead of a share, the
    // picture would be gone here and the reads below would touch freed memory.
    pObject.reset();
    QVERIFY(!watch.expired());
    QCOMPARE(pClone->getPicture()->getValue(), QStringLiteral("shared"));
    pClone.reset();
    QVERIFY(watch.expired());
}

void TestPageObjects::pictureCloneKeepsImageDropsValueAndPath()
{
    VXPPicture picture;
    FillAll(picture);
    std::unique_ptr<VXPPicture> pClone(picture.clone());
    // QImage compares size and pixels, so this holds whether the two pictures share the pixel data
    // or each have their own.
    QCOMPARE(pClone->getImage(), picture.getImage());
    PropertyMap expected = Describe(picture);
    // Starting from the full description and blanking two entries means that any further property
    // lost by clone() is reported as a difference.
    expected[QStringLiteral("Value")] = QString();
    expected[QStringLiteral("Path")] = QString();
    QCOMPARE(Differences(Describe(*pClone), expected), QStringList());
}

void TestPageObjects::appendObjects_data()
{
    QTest::addColumn<QStringList>("source");   // remark texts; "-" is an empty entry
    QTest::addColumn<QStringList>("appended");
    QTest::newRow("empty source") << QStringList() << QStringList();
    QTest::newRow("only empty entries") << QStringList{"-", "-"} << QStringList();
    // Four entries, of which the second and fourth are null pointers: the result has two objects,
    // and no gaps are left where the null entries stood.
    QTest::newRow("empty entries skipped") << QStringList{"a", "-", "b", "-"} << QStringList{"a", "b"};
    QTest::newRow("order kept") << QStringList{"c", "b", "a"} << QStringList{"c", "b", "a"};
}

void TestPageObjects::appendObjects()
{
    QFETCH(QStringList, source);
    QFETCH(QStringList, appended);
    VXPObjectList sourceList;
    for (const QString& strText : source) {
        // Stays null for "-" and is appended all the same, because null entries in the source are
        // what the test wants to see skipped.
        VXPRemark* pRemark = nullptr;
        if (strText != QLatin1String("-")) {
            pRemark = new VXPRemark;
            pRemark->setData(strText);
        }
        sourceList.m_Items.append(pRemark);
    }

    // The free function and each container's member give the same result.
    VXPObjectList target;
    // One object is already in the target, which shows that appendObjects adds behind existing
    // entries instead of replacing them as cloneObjects does.
    target.m_Items.append(new VXPAdjust);
    ::appendObjects(sourceList, target);
    VXPTable table;
    table.appendObjects(sourceList);

    const VXPObjectList* pTableList = table.getObjects();
    // The cast gives both list elements the same type, without which the braced list has no
    // deducible type.
    for (const VXPObjectList* pList : {static_cast<const VXPObjectList*>(&target), pTableList}) {
        // Skips the adjustment put in first. For the source a, -, b, - the free function's target
        // then holds 3 entries with "a" at index 1, and the table holds 2 with "a" at index 0.
        const int nOffset = pList == &target ? 1 : 0;
        QCOMPARE(pList->m_Items.size(), nOffset + appended.size());
        for (int i = 0; i < appended.size(); ++i) {
            auto* pRemark = dynamic_cast<VXPRemark*>(pList->m_Items.at(nOffset + i));
            QVERIFY(pRemark);
            QCOMPARE(pRemark->getData(), appended.at(i));
            // The appended remarks must be clones. The same pointer in two owning lists would be
            // deleted twice.
            QVERIFY(!sourceList.m_Items.contains(pRemark));
        }
    }
}

void TestPageObjects::appendListToItself()
{
    // Source and target are one list here. The length has to be fixed before the first append: a
    // loop that ran up to the current size would find a new entry after every step and never end.
    VXPObjectList list;
    for (const char* pszText : {"x", "y"}) {
        auto* pRemark = new VXPRemark;
        pRemark->setData(QString::fromLatin1(pszText));
        list.m_Items.append(pRemark);
    }
    ::appendObjects(list, list);
    QStringList texts;
    for (VXPBase* pObject : list.m_Items)
        texts << static_cast<VXPRemark*>(pObject)->getData();
    QCOMPARE(texts, (QStringList{"x", "y", "x", "y"}));
}

void TestPageObjects::cloneObjectsReplacesTarget_data()
{
    QTest::addColumn<bool>("owning");
    // The number of the target's two old objects that cloneObjects itself has to destroy.
    QTest::addColumn<int>("deleted");
    QTest::newRow("owning target deletes its objects") << true << 2;
    QTest::newRow("borrowing target forgets them") << false << 0;
}

void TestPageObjects::cloneObjectsReplacesTarget()
{
    QFETCH(bool, owning);
    QFETCH(int, deleted);
    // Declared before the lists and the remarks, so it is still there whenever a remark is
    // destroyed.
    int nDeleted = 0;
    auto* pFirst = new CountedRemark(&nDeleted);
    auto* pSecond = new CountedRemark(&nDeleted);
    VXPObjectList target;
    target.setAutoDelete(owning);
    target.m_Items << pFirst << pSecond;

    VXPObjectList source;
    auto* pBand = new VXPBk;
    FillAll(*pBand);
    source.m_Items << pBand;
    cloneObjects(source, target);

    // Read right after the call and before the deletes at the end of this test, which would raise
    // the counter as well.
    QCOMPARE(nDeleted, deleted);
    // Two old entries went and one new one came, so the target was replaced and not extended.
    QCOMPARE(target.m_Items.size(), 1);
    QCOMPARE(DescribeTree(target.m_Items.at(0)), DescribeTree(pBand));
    // The target keeps its own ownership flag; cloning into it does not take over the flag of the
    // source.
    QCOMPARE(target.getAutoDelete(), owning);
    // A borrowing list deletes nothing, neither the two remarks it dropped nor the clone it
    // received, so the test frees all three. An owning list has dealt with the remarks already and
    // deletes the clone itself.
    if (!owning) {
        delete pFirst;
        delete pSecond;
        delete target.m_Items.at(0);
    }
}

void TestPageObjects::borderSettersWriteAllSides_data()
{
    // The text doubles as the end of the property keys: "Style" leads to BorderStyle,
    // TopBorderStyle and so on in the checks below.
    QTest::addColumn<QString>("property");   // Style, Width or Color
    QTest::newRow("style") << "Style";
    QTest::newRow("width") << "Width";
    QTest::newRow("color") << "Color";
}

void TestPageObjects::borderSettersWriteAllSides()
{
    QFETCH(QString, property);
    VXPObject object;
    if (property == QLatin1String("Style")) {
        // The order matters: the general setter writes all four sides, so calling it second would
        // overwrite the 5 of the top side with 20.
        object.setBorderStyle(20);
        object.setTopBorderStyle(5);
    } else if (property == QLatin1String("Width")) {
        object.setBorderWidth(20);
        object.setTopBorderWidth(5);
    } else {
        object.setBorderColor(20);
        object.setTopBorderColor(5);
    }
    const PropertyMap m = Describe(object);
    // The general value stays at 20 although one side now differs: a side setter does not write
    // back into it.
    QCOMPARE(m.value("Border" + property), QStringLiteral("20"));
    QCOMPARE(m.value("TopBorder" + property), QStringLiteral("5"));
    QCOMPARE(m.value("BottomBorder" + property), QStringLiteral("20"));
    QCOMPARE(m.value("LeftBorder" + property), QStringLiteral("20"));
    QCOMPARE(m.value("RightBorder" + property), QStringLiteral("20"));
}

void TestPageObjects::setPictureFromTemplate()
{
    VXPObject object;
    // An empty template picture must not make the object create a page picture of its own.
    object.setPicture(std::shared_ptr<VXPicture>());
    QVERIFY(!object.getPicture());

    auto pTemplatePicture = std::make_shared<VXPicture>();
    pTemplatePicture->setCalculated(true);
    pTemplatePicture->setData(QStringLiteral("[图片]"));
    // The template holds a QVariant and the page picture a text, so the number 42 has to arrive as
    // "42".
    pTemplatePicture->setValue(QVariant(42));
    object.setPicture(pTemplatePicture);
    // Kept as a plain pointer to recognise the same picture again after the later calls; the
    // object still owns it.
    VXPPicture* pPicture = object.getPicture().get();
    QVERIFY(pPicture);
    QCOMPARE(pPicture->getCalculated(), true);
    QCOMPARE(pPicture->getData(), QStringLiteral("[图片]"));
    QCOMPARE(pPicture->getValue(), QStringLiteral("42"));

    // A second template picture is written into the same page picture; an
    // empty one changes nothing.
    auto pOther = std::make_shared<VXPicture>();
    // Only the text is set. The calculated flag checked below therefore has to fall from true back
    // to false, which shows that a second template overwrites the flag too and does not merge with
    // the first.
    pOther->setData(QStringLiteral("other"));
    object.setPicture(pOther);
    QCOMPARE(object.getPicture().get(), pPicture);
    QCOMPARE(pPicture->getData(), QStringLiteral("other"));
    QCOMPARE(pPicture->getCalculated(), false);
    object.setPicture(std::shared_ptr<VXPicture>());
    QCOMPARE(object.getPicture().get(), pPicture);
    QCOMPARE(pPicture->getData(), QStringLiteral("other"));
}

void TestPageObjects::newObjectDefaults()
{
    const PropertyMap object = Describe(VXPObject());
    QCOMPARE(object.value("FontName"), QStringLiteral("宋体"));
    QCOMPARE(object.value("FontSize"), QStringLiteral("9"));
    QCOMPARE(object.value("Visible"), QStringLiteral("true"));
    QCOMPARE(object.value("BackColor"), QStringLiteral("0"));
    QCOMPARE(object.value("BackStyle"), QStringLiteral("1"));
    // Descriptions hold numbers in decimal, so this compares with "16777215" and not with a hex
    // text.
    QCOMPARE(object.value("BgColor1"), QString::number(0xFFFFFF));
    QCOMPARE(object.value("BorderWidth"), QStringLiteral("12"));
    QCOMPARE(object.value("LeftBorderWidth"), QStringLiteral("12"));
    QCOMPARE(object.value("Objects.owning"), QStringLiteral("true"));

    const PropertyMap column = Describe(VXPCol());
    // A column starts with other background values than an object: colour 0xFFFFFF with style 0
    // here, against 0 with style 1 above.
    QCOMPARE(column.value("BackColor"), QString::number(0xFFFFFF));
    QCOMPARE(column.value("BackStyle"), QStringLiteral("0"));
    QCOMPARE(column.value("FontName"), QStringLiteral("宋体"));

    const PropertyMap picture = Describe(VXPPicture());
    QCOMPARE(picture.value("HAlign"), QStringLiteral("1"));
    QCOMPARE(picture.value("VAlign"), QStringLiteral("32"));
    QCOMPARE(Describe(VXPTable()).value("IsCell"), QStringLiteral("true"));
    QCOMPARE(Describe(VXPHeader()).value("FontSize"), QStringLiteral("9"));
}

void TestPageObjects::linkTextsAreCopiedOnWrite()
{
    // Clones share one block of link texts until one of them writes.
    std::unique_ptr<VXPObject> pSource(FilledObject());
    const PropertyMap before = Describe(*pSource);
    std::unique_ptr<VXPObject> pClone(pSource->clone());
    // The first write has to detach the clone from the shared block. Without that, "changed" would
    // appear in the source and the comparison of its description would fail.
    pClone->setLink(QStringLiteral("changed"));
    pClone->setSwfXML(QString());
    QCOMPARE(Describe(*pSource), before);
    QCOMPARE(pClone->getLink(), QStringLiteral("changed"));
    QVERIFY(pClone->getSwfXML().isEmpty());
    // Detaching must copy the whole block: a text that the clone never wrote still reads the same
    // as in the source.
    QCOMPARE(pClone->getLinkAlias(), pSource->getLinkAlias());

    // An empty text on an object without links reads back empty; a later
    // text is kept.
    VXPCol column;
    column.setLinkCommand(QString());
    QVERIFY(column.getLinkCommand().isEmpty());
    column.setLinkCommand(QStringLiteral("open"));
    QCOMPARE(column.getLinkCommand(), QStringLiteral("open"));
    // Writing one link text creates room for all of them, and those not written must read back
    // empty.
    QVERIFY(column.getLink().isEmpty());
}

void TestPageObjects::wideIntegersSaturate_data()
{
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<qlonglong>("stored");
    QTest::newRow("ordinary") << qlonglong(15000) << qlonglong(15000);
    QTest::newRow("negative") << qlonglong(-300) << qlonglong(-300);
    // Cutting 5000000000 down to its low 32 bits would give 705032704, a believable but wrong
    // position. Stopping at the largest value keeps it recognisably out of range.
    QTest::newRow("above 32 bits") << qlonglong(5000000000LL) << qlonglong(INT32_MAX);
    QTest::newRow("below 32 bits") << qlonglong(-5000000000LL) << qlonglong(INT32_MIN);
}

void TestPageObjects::wideIntegersSaturate()
{
    QFETCH(qlonglong, value);
    QFETCH(qlonglong, stored);
    VXPCol column;
    // The setter can only see a value above 32 bits where long has 64. With a 32 bit long the cast
    // would cut it before the call.
    column.setLeft(static_cast<long>(value));
    QCOMPARE(qlonglong(column.getLeft()), stored);
    VXPObject object;
    object.setBorderWidth(static_cast<long>(value));
    QCOMPARE(qlonglong(object.getBorderWidth()), stored);
    // The general setter also writes the sides, so the limit has to hold for the value stored
    // there.
    QCOMPARE(qlonglong(object.getRightBorderWidth()), stored);
}

// A colour's top byte says whether a background is filled (or how opaque a
// result style is); the painter reads the low 32 bits, so those are kept.
void TestPageObjects::coloursKeepTheirBits_data()
{
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<quint32>("bits");
    QTest::newRow("plain colour") << qlonglong(0xFFC090) << quint32(0xFFC090);
    // As a number this is 4294951056, too large for a signed 32 bit integer. Limiting it the way
    // positions are limited would turn it into 0x7FFFFFFF, another colour altogether.
    QTest::newRow("filled template background") << qlonglong(0xFFFFC090LL) << quint32(0xFFFFC090);
    // The same 32 bits read as a signed integer are -16240. Both forms have to end up as the same
    // colour.
    QTest::newRow("the same bits negative") << qlonglong(qint32(0xFFFFC090)) << quint32(0xFFFFC090);
    // Only bit 32 is dropped; the low eight hex digits stay as they are.
    QTest::newRow("above 32 bits") << qlonglong(0x1FF00FF00LL) << quint32(0xFF00FF00);
}

void TestPageObjects::coloursKeepTheirBits()
{
    QFETCH(qlonglong, value);
    QFETCH(quint32, bits);
    VXPObject object;
    object.setBackColor(static_cast<long>(value));
    // Converting to quint32 works modulo 2^32, so the check does not depend on whether the getter
    // returns the colour as a signed or an unsigned number.
    QCOMPARE(quint32(object.getBackColor()), bits);
    object.setForeColor(static_cast<long>(value));
    QCOMPARE(quint32(object.getForeColor()), bits);
    object.setBorderColor(static_cast<unsigned long>(value));
    QCOMPARE(quint32(object.getTopBorderColor()), bits);
    VXPCol column;
    column.setBackColor(static_cast<unsigned long>(value));
    QCOMPARE(quint32(column.getBackColor()), bits);
}

// These tests need no window system, so a core application is enough. The moc output is included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPageObjects)
#include "tst_pageobjects.moc"
