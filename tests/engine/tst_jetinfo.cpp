// The run state and the band layout records.

#include "db/CVXDb.h"
#include "jet/VXR/VXRJetInfo.h"
#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/VXReport/VXRReport/CVXRSection.h"

#include <QtTest>

// Drives the layout records directly, without running a report. A JETSectionLayout works on a
// CVXRSection that the test owns and hands over with SetSectionPtr; its height, page breaks and
// saved properties depend on that section, and without one it answers zero or false. Object lists
// take a second link, m_pTemplateObjects, from which copies are made. CVXRJetInfo holds the state
// of a run: Init clears what a run built up, and NoteFailure keeps the first error.
class TestJetInfo : public QObject
{
    Q_OBJECT

private slots:
    void unboundLayoutAnswersNothing();
    void pageBreakCount_data();
    void pageBreakCount();
    void pageBreakTopOutsideTheList();
    void resetRestoresSavedProperties();
    void copyObjectsNeedsEqualLists();
    void duplicateObjectsAfterNoCreate();
    void initKeepsPlacesAndEmptiesLayouts();
    void firstFailureIsKept();
};

void TestJetInfo::unboundLayoutAnswersNothing()
{
    JETSectionLayout layout;
    QVERIFY(!layout.GetVisible());
    QVERIFY(!layout.GetEnabled());
    QCOMPARE(layout.GetBackStyle(), short(0));
    QCOMPARE(layout.GetBackColor(), 0L);
    QCOMPARE(layout.GetHeight(), 0L);
    QCOMPARE(layout.GetPageBreak(), short(0));
    QCOMPARE(layout.GetPageBreakCount(), 0);
    layout.SetHeight(500);          // nothing to set
    layout.SetPageBreakCount(4);    // ignored without a section
    // The stored count keeps its 1, although GetPageBreakCount above answers 0 because there is no
    // section.
    QCOMPARE(layout.m_nPageBreakCount, 1);
    QVERIFY(layout.IsDifferenctBackSet());   // no stamp made
}

void TestJetInfo::pageBreakCount_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<long>("height");
    QTest::addColumn<int>("slices");
    QTest::addColumn<int>("count");
    QTest::addColumn<long>("reportedHeight");

    QTest::newRow("enabled with slices") << true << false << 800L << 3 << 3 << 800L;
    // A band of no height still takes one slice: 3 was set, 1 is reported.
    QTest::newRow("height 0 has one slice") << true << false << 0L << 3 << 1 << 0L;
    // A disabled band, like the finished one below, takes no room: the 800 set on the section is
    // reported as 0, and so are the 3 slices.
    QTest::newRow("disabled") << false << false << 800L << 3 << 0 << 0L;
    QTest::newRow("finished band") << true << true << 800L << 3 << 0 << 0L;
}

void TestJetInfo::pageBreakCount()
{
    QFETCH(bool, enabled);
    QFETCH(bool, finished);
    QFETCH(long, height);
    QFETCH(int, slices);
    QFETCH(int, count);
    QFETCH(long, reportedHeight);

    CVXRSection section;
    section.setEnabled(enabled);
    section.setVisible(true);
    section.setHeight(height);
    JETSectionLayout layout;
    layout.SetSectionPtr(&section);
    // The section has to be set first, since the count is ignored while there is none.
    layout.SetPageBreakCount(slices);
    if (finished)
        layout.SetFinished();
    QCOMPARE(layout.GetPageBreakCount(), count);
    QCOMPARE(layout.GetHeight(), reportedHeight);
}

void TestJetInfo::pageBreakTopOutsideTheList()
{
    JETSectionLayout layout;
    auto* pFirst = new JETPageBreak;
    auto* pSecond = new JETPageBreak;
    pSecond->m_lBreakTop = -600;
    // Valid indexes are 0 to 2. Index 1 holds a null entry and answers 0 just as -1 and 3 do, so a
    // break top of 0 cannot be told from a missing break.
    layout.m_PageBreaks.m_Items << pFirst << nullptr << pSecond;
    QCOMPARE(layout.GetPageBreakTop(-1), 0L);
    QCOMPARE(layout.GetPageBreakTop(1), 0L);
    QCOMPARE(layout.GetPageBreakTop(2), -600L);
    QCOMPARE(layout.GetPageBreakTop(3), 0L);
}

void TestJetInfo::resetRestoresSavedProperties()
{
    CVXRSection section;
    section.setVisible(true);
    section.setEnabled(true);
    section.setBackStyle(1);
    section.setBackColor(0x123456);
    section.setHeight(700);
    section.setPageBreak(VXRPageBreakAfter);
    JETSectionLayout layout;
    layout.SetSectionPtr(&section);
    // Takes the snapshot that ResetMainProperties writes back into the section, so it must come
    // after the section is set and before its properties are changed.
    layout.SaveMainProperties();

    // What a band's script may change.
    section.setVisible(false);
    section.setEnabled(false);
    section.setBackStyle(0);
    section.setBackColor(0);
    section.setHeight(10);
    section.setPageBreak(VXRPageBreakNone);
    layout.ResetMainProperties();

    QCOMPARE(section.getVisible(), true);
    QCOMPARE(section.getEnabled(), true);
    QCOMPARE(section.getBackStyle(), short(1));
    QCOMPARE(section.getBackColor(), 0x123456UL);
    QCOMPARE(section.getHeight(), 700L);
    QCOMPARE(section.getPageBreak(), VXRPageBreakAfter);
    QVERIFY(layout.NeedBreakPageAfterSection());
    QVERIFY(!layout.NeedBreakPageBeforeSection());
}

void TestJetInfo::copyObjectsNeedsEqualLists()
{
    CVXRSection section;
    section.setEnabled(true);
    auto* pTemplate = new CVXObject;
    pTemplate->setName(QStringLiteral("a"));
    pTemplate->SetRectLogic(10, -20, 110, -220);
    section.Objects.m_Items << pTemplate << nullptr;

    JETSectionLayout layout;
    layout.SetSectionPtr(&section);
    layout.m_pTemplateObjects = &section.Objects;
    layout.DuplicateObjects();
    // The null template object gets no copy: the lists differ and nothing is copied.
    QCOMPARE(layout.m_pObjects->m_Items.size(), 1);
    layout.CopyObjects();
    int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
    layout.m_pObjects->m_Items.at(0)->GetRectLogic(nLeft, nTop, nRight, nBottom);
    // Right is 110 in the template, so 0 shows that CopyObjects left the copy alone, and also that
    // DuplicateObjects does not carry the rectangle over.
    QCOMPARE(nRight, 0);

    // Without the trailing null both lists have one entry, so the same call now copies the
    // rectangle.
    section.Objects.m_Items.removeLast();
    layout.CopyObjects();
    layout.m_pObjects->m_Items.at(0)->GetRectLogic(nLeft, nTop, nRight, nBottom);
    QCOMPARE(QVector<int>({nLeft, nTop, nRight, nBottom}), QVector<int>({10, -20, 110, -220}));
}

void TestJetInfo::duplicateObjectsAfterNoCreate()
{
    CVXRSection section;
    section.Objects.m_Items << new CVXObject;
    JETSectionLayout layout;
    layout.SetSectionPtr(&section);
    layout.m_pTemplateObjects = &section.Objects;
    // This variant borrows the template's own list instead of copying it, and the ownership flag
    // has to say so.
    layout.DuplicateObjects_NoCreate();
    QCOMPARE(layout.m_pObjects, &section.Objects);
    QVERIFY(!layout.m_bOwnObjects);

    // Copies go into a list of their own, never into the template's list.
    layout.DuplicateObjects();
    QVERIFY(layout.m_pObjects != &section.Objects);
    QVERIFY(layout.m_bOwnObjects);
    // Still one item: appending the copy to the borrowed list would have made it two.
    QCOMPARE(section.Objects.m_Items.size(), 1);
    QCOMPARE(layout.m_pObjects->m_Items.size(), 1);
}

void TestJetInfo::initKeepsPlacesAndEmptiesLayouts()
{
    CVXRSection section;
    CVXRJetInfo info;
    info.m_strTemplateFile = QStringLiteral("t.vxr");
    info.m_eDataSource = FileSourceLocal;
    info.m_lPageWidth = 9000;
    info.m_pAggregateDb = new CVXDb;
    // Remembered so that the check after Init can tell the same object from a new one.
    CVXDb* pAggregate = info.m_pAggregateDb;
    info.m_Groups.m_Items << new JETGroupLayout;
    info.m_Blocks.m_Items << new JETBlock;
    info.m_bFirstRecord = false;
    info.m_pPageLayout->m_Detail.SetSectionPtr(&section);
    // A flag left over from an earlier run would make the band report height 0 and no slices, so
    // Init has to clear it.
    info.m_pPageLayout->m_Detail.SetFinished();
    info.NoteFailure(9, QStringLiteral("x"));

    info.Init();

    QVERIFY(info.m_Groups.m_Items.isEmpty());
    QVERIFY(info.m_Blocks.m_Items.isEmpty());
    QVERIFY(info.m_bFirstRecord);
    QVERIFY(!info.m_pPageLayout->m_Detail.m_pSection);
    QVERIFY(!info.m_pPageLayout->m_Detail.m_bFinished);
    QVERIFY(!info.HasFailure());
    QCOMPARE(info.m_strTemplateFile, QStringLiteral("t.vxr"));
    QCOMPARE(info.m_eDataSource, FileSourceLocal);
    QCOMPARE(info.m_lPageWidth, 9000);
    QCOMPARE(info.m_pAggregateDb, pAggregate);
}

void TestJetInfo::firstFailureIsKept()
{
    CVXRJetInfo info;
    // Code 0 does not count as a failure, so it must not take the place of the first real one
    // noted below.
    info.NoteFailure(0, QStringLiteral("not a failure"));
    QVERIFY(!info.HasFailure());
    info.NoteFailure(8, QStringLiteral("first"));
    info.NoteFailure(9, QStringLiteral("second"));
    QCOMPARE(info.FailureCode(), 8);
    QCOMPARE(info.FailureText(), QStringLiteral("first"));
}

QTEST_GUILESS_MAIN(TestJetInfo)
#include "tst_jetinfo.moc"
