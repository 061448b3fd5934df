// The text layouts of a paint run: a key's block is laid out on its first
// two drawings and kept from the second on; keys differing in any part keep
// blocks of their own; the layouts of a page learnt before it is painted are
// held until it is painted, and not after.

#include "PrintObject/Page.h"
#include "render/service/PrintRenderService.h"
#include "render/service/textlayoutcache.h"
#include "rendertestutil.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>

using namespace RenderTest;

namespace {

TextLayoutCache::Key KeyOf(const QString& strText, const QPaintDevice* pDevice)
{
    TextLayoutCache::Key key{QFont(QStringLiteral("DejaVu Sans"))};
    key.strText = strText;
    key.font.setPixelSize(13);
    key.pDevice = pDevice;
    key.dLineWidth = 100;
    key.dStopHeight = 50;
    return key;
}

}  // namespace

class TestTextLayoutCache : public QObject
{
    Q_OBJECT

private slots:
    void keptFromTheSecondDrawing();
    void keysDifferingKeepTheirOwnBlocks_data();
    void keysDifferingKeepTheirOwnBlocks();
    void clearForgetsKeys();
    void heldUntilReleased();
    void learntPageHoldsItsLayoutsUntilPainted();

private:
    // Asks for the key; the number of the fill that made the block it got.
    int Ask(TextLayoutCache& cache, const TextLayoutCache::Key& key)
    {
        const TextLayoutCache::Block& block = cache.Get(key, &m_device, [this](TextLayoutCache::Block& fresh) {
            fresh.dWidth = ++m_nFills;
        });
        return static_cast<int>(block.dWidth);
    }

    QImage m_device{10, 10, QImage::Format_RGB32};
    int m_nFills = 0;
};

void TestTextLayoutCache::keptFromTheSecondDrawing()
{
    TextLayoutCache cache;
    m_nFills = 0;
    const TextLayoutCache::Key key = KeyOf(QStringLiteral("12.50"), &m_device);
    QCOMPARE(Ask(cache, key), 1);
    QCOMPARE(Ask(cache, key), 2);
    QCOMPARE(Ask(cache, key), 2);
    QCOMPARE(m_nFills, 2);
    // A key drawn once in between leaves the kept block alone.
    QCOMPARE(Ask(cache, KeyOf(QStringLiteral("7"), &m_device)), 3);
    QCOMPARE(Ask(cache, key), 2);
}

void TestTextLayoutCache::keysDifferingKeepTheirOwnBlocks_data()
{
    QTest::addColumn<int>("part");
    QTest::newRow("text") << 0;
    QTest::newRow("font") << 1;
    QTest::newRow("line width") << 2;
    QTest::newRow("stop height") << 3;
    QTest::newRow("line spacing") << 4;
    QTest::newRow("wrap mode") << 5;
}

void TestTextLayoutCache::keysDifferingKeepTheirOwnBlocks()
{
    QFETCH(int, part);
    TextLayoutCache cache;
    m_nFills = 0;
    const TextLayoutCache::Key key = KeyOf(QStringLiteral("12.50"), &m_device);
    TextLayoutCache::Key other = key;
    switch (part) {
    case 0: other.strText = QStringLiteral("12.51"); break;
    case 1: other.font.setBold(true); break;
    case 2: other.dLineWidth = 99; break;
    case 3: other.dStopHeight = -1; break;
    case 4: other.nLineSpacing = 4; break;
    default: other.nWrapMode = 1; break;
    }
    Ask(cache, key);
    Ask(cache, key);
    Ask(cache, other);
    QCOMPARE(Ask(cache, other), 4);
    QCOMPARE(Ask(cache, key), 2);
    QCOMPARE(Ask(cache, other), 4);
}

void TestTextLayoutCache::clearForgetsKeys()
{
    TextLayoutCache cache;
    m_nFills = 0;
    const TextLayoutCache::Key key = KeyOf(QStringLiteral("12.50"), &m_device);
    Ask(cache, key);
    Ask(cache, key);
    cache.Clear();
    QCOMPARE(Ask(cache, key), 3);
    QCOMPARE(Ask(cache, key), 4);
    QCOMPARE(Ask(cache, key), 4);
}

// Blocks of keys first asked for while held are kept until released, and
// then forgotten: the key's next drawing is its second.
void TestTextLayoutCache::heldUntilReleased()
{
    TextLayoutCache cache;
    m_nFills = 0;
    const TextLayoutCache::Key key = KeyOf(QStringLiteral("12.50"), &m_device);
    cache.Hold();
    QCOMPARE(Ask(cache, key), 1);
    QCOMPARE(Ask(cache, KeyOf(QStringLiteral("7"), &m_device)), 2);
    QCOMPARE(cache.HeldBlocks(), 2);
    QCOMPARE(Ask(cache, key), 1);
    cache.ReleaseHeld();
    QCOMPARE(cache.HeldBlocks(), 0);
    QCOMPARE(Ask(cache, key), 3);
    QCOMPARE(Ask(cache, key), 3);
    QCOMPARE(cache.HeldBlocks(), 0);
}

// As an export worker paints: each page's texts are laid out before the page
// begins and held for its painting; once painted, nothing of it is held, so
// a run holds one page's layouts at most, however many pages it paints.
void TestTextLayoutCache::learntPageHoldsItsLayoutsUntilPainted()
{
    PrintRenderService renderer;
    const int nPages = 3;
    SetUpRenderer(renderer, ReportOf({}), nPages);
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QPdfWriter writer(&buffer);
    writer.setResolution(96);
    QPainter painter(&writer);
    for (int nPage = 1; nPage <= nPages; ++nPage) {
        if (nPage > 1)
            QVERIFY(writer.newPage());
        const std::shared_ptr<Page> pPage =
            PageOf({MakeText(QStringLiteral("amount %1").arg(nPage * 1234.5), QRect(40, 40, 300, 30)),
                    MakeText(QStringLiteral("name %1").arg(nPage), QRect(40, 80, 300, 30))});
        renderer.LearnPreparedPage(painter, *pPage, nPage, QPoint(10, 10));
        QCOMPARE(renderer.heldTextLayouts(), 2);
        renderer.PaintPreparedPage(painter, *pPage, nPage, QPoint(10, 10));
        QCOMPARE(renderer.heldTextLayouts(), 0);
    }
    QVERIFY(painter.end());
}

QTEST_MAIN(TestTextLayoutCache)
#include "tst_textlayoutcache.moc"
