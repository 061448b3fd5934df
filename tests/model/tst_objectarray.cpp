// Ownership of the owning list: who deletes the elements, and when.

#include "model/CObjectArray.h"
#include "model/VXReport/VXRReport/CVXObject.h"

#include <QtTest>

namespace {

// Counts live instances, so a test sees exactly which elements were deleted.
struct Tracked
{
    // Shared with TrackedObject below, so a test that fills both kinds of list still checks one
    // total.
    static int s_nAlive;
    Tracked() { ++s_nAlive; }
    ~Tracked() { --s_nAlive; }
};
int Tracked::s_nAlive = 0;

// A template object of its own kind, to see that the list deletes through the
// virtual destructor.
struct TrackedObject : public CVXObject
{
    TrackedObject() { ++Tracked::s_nAlive; }
    ~TrackedObject() override { --Tracked::s_nAlive; }
};

}  // namespace

// QtTest calls init before and cleanup after every test function, so each starts from a count of 0
// and an element left alive fails the test that leaked it.
class TestObjectArray : public QObject
{
    Q_OBJECT

private slots:
    void init() { Tracked::s_nAlive = 0; }
    // Runs once the test's locals are gone, so list destructors and stack elements have already
    // counted down.
    void cleanup() { QCOMPARE(Tracked::s_nAlive, 0); }

    void removeAllOnEmpty();
    void removeAllDeletesOwned();
    void borrowingListOnlyForgets();
    void nullEntriesAreSkipped();
    void acceptsElementsAfterRemoveAll();
    void copyBorrows();
    void assignmentBorrows();
    void objectListDeletesThroughVirtualDestructor();
    void destructionDeletes();
};

void TestObjectArray::removeAllOnEmpty()
{
    CObjectArray<Tracked*> list;
    list.removeAll();
    QVERIFY(list.m_Items.isEmpty());
    QVERIFY(list.getAutoDelete());
}

void TestObjectArray::removeAllDeletesOwned()
{
    CObjectArray<Tracked*> list;
    list.m_Items.append(new Tracked);
    list.m_Items.append(new Tracked);
    // Room for more than the two elements, so the capacity check can tell emptying the list from
    // giving up its storage.
    list.m_Items.reserve(10);
    QCOMPARE(Tracked::s_nAlive, 2);
    list.removeAll();
    QCOMPARE(Tracked::s_nAlive, 0);
    QCOMPARE(list.m_Items.size(), 0);
    QVERIFY(list.m_Items.capacity() >= 10);   // storage is kept for reuse
}

void TestObjectArray::borrowingListOnlyForgets()
{
    Tracked a;
    Tracked b;
    CObjectArray<Tracked*> list;
    // Has to come before removeAll: a and b live on the stack and must not reach delete.
    list.setAutoDelete(false);
    list.m_Items << &a << &b;
    list.removeAll();
    QCOMPARE(Tracked::s_nAlive, 2);
    QVERIFY(list.m_Items.isEmpty());
    QVERIFY(!list.getAutoDelete());
}

void TestObjectArray::nullEntriesAreSkipped()
{
    CObjectArray<Tracked*> list;
    list.m_Items << nullptr << new Tracked << nullptr << new Tracked;
    list.removeAll();
    QCOMPARE(Tracked::s_nAlive, 0);
    QVERIFY(list.m_Items.isEmpty());
}

void TestObjectArray::acceptsElementsAfterRemoveAll()
{
    CObjectArray<Tracked*> list;
    list.m_Items.append(new Tracked);
    list.removeAll();
    list.m_Items.append(new Tracked);
    QCOMPARE(Tracked::s_nAlive, 1);
    list.removeAll();
    QCOMPARE(Tracked::s_nAlive, 0);
}

void TestObjectArray::copyBorrows()
{
    CObjectArray<Tracked*> owner;
    owner.m_Items << new Tracked << new Tracked;
    {
        // Both lists now hold the same two pointers, but auto-delete is off in the copy, so its
        // removeAll and its destructor leave the elements to owner.
        CObjectArray<Tracked*> copy(owner);
        QVERIFY(!copy.getAutoDelete());
        QCOMPARE(copy.m_Items, owner.m_Items);
        copy.removeAll();
    }
    // Destroying the copy deleted nothing: the owner still holds live elements.
    QCOMPARE(Tracked::s_nAlive, 2);
    QVERIFY(owner.getAutoDelete());
    owner.removeAll();
}

void TestObjectArray::assignmentBorrows()
{
    CObjectArray<Tracked*> owner;
    owner.m_Items << new Tracked;
    Tracked kept;
    {
        CObjectArray<Tracked*> other;
        // kept is a stack variable, so the list must be borrowing while it holds that address.
        other.setAutoDelete(false);
        other.m_Items << &kept;
        other = owner;   // the borrowed element it held before stays alive
        QVERIFY(!other.getAutoDelete());
        // Assignment replaces the contents instead of appending: &kept is out, the one pointer
        // from owner is in.
        QCOMPARE(other.m_Items.size(), 1);
    }
    // One element of owner plus kept; the end of other deleted neither.
    QCOMPARE(Tracked::s_nAlive, 2);
    owner.removeAll();
}

void TestObjectArray::objectListDeletesThroughVirtualDestructor()
{
    CVXObjects objects;
    objects.m_Items << new TrackedObject << nullptr << new TrackedObject;
    QCOMPARE(Tracked::s_nAlive, 2);
    objects.removeAll();
    // For these objects the count drops in ~TrackedObject, so 0 proves that delete through a
    // CVXObject pointer reached the derived class.
    QCOMPARE(Tracked::s_nAlive, 0);
    QVERIFY(objects.getAutoDelete());
}

void TestObjectArray::destructionDeletes()
{
    {
        // No removeAll here: leaving the block must be enough for both lists to delete what they
        // own.
        CVXObjects objects;
        objects.m_Items << new TrackedObject;
        CObjectArray<Tracked*> list;
        list.m_Items << new Tracked;
        QCOMPARE(Tracked::s_nAlive, 2);
    }
    QCOMPARE(Tracked::s_nAlive, 0);
}

QTEST_GUILESS_MAIN(TestObjectArray)
#include "tst_objectarray.moc"
