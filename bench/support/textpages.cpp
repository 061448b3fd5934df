/*
 * Lays out a page from top to bottom, first the band, then a text and its rule for each line, and
 * passes the objects to RenderTest::PageOf in that order.
 */
#include "textpages.h"

#include "PrintObject/Page.h"
#include "rendertestutil.h"

namespace BenchPages {

namespace {

const int kFirstLineTop = 50;   // below the band
const int kLineLeft = 10;
const int kLineWidth = 680;

}  // namespace

std::shared_ptr<Page> TextPage(const QStringList& lines, const QString& strFontFamily, int nLinePitch,
                               bool bEveryOtherLineBold)
{
    QVector<VXPrintObject*> objects;
    auto* pBand = new PolygonObject;
    pBand->setWidth(700);
    pBand->setHeight(40);
    pBand->setBackColor(0xFFEEDDCC);
    pBand->setStyle(0);
    objects << pBand;
    for (int nLine = 0; nLine < lines.size(); ++nLine) {
        // With a pitch of 20 the third line starts at 50 + 2 * 20 = 90; its text is 19 high and
        // its rule lies at 109, just above the next line at 110.
        const int nTop = kFirstLineTop + nLine * nLinePitch;
        TextObject* pText = RenderTest::MakeText(lines.at(nLine), QRect(kLineLeft, nTop, kLineWidth, nLinePitch - 1));
        pText->setFontName(strFontFamily);
        pText->setFontBold(bEveryOtherLineBold && nLine % 2 == 1);
        objects << pText;
        auto* pRule = new LineObject;
        pRule->setX1(kLineLeft);
        pRule->setX2(kLineLeft + kLineWidth);
        pRule->setY1(nTop + nLinePitch - 1);
        pRule->setY2(nTop + nLinePitch - 1);
        pRule->setTableLine(true);
        objects << pRule;
    }
    return RenderTest::PageOf(objects);
}

}  // namespace BenchPages
