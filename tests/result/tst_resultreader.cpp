// Reading result documents into the model: options, styles, sheets, server and
// combined pages, a realistic workbook, and the failures of bad documents.

#include "GlobalData.h"
#include "VxEvents.h"
#include "result/ReadXml.h"
#include "resulttestutil.h"

#include "testsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using ResultTest::CellColumns;
using ResultTest::ReadFixture;
using ResultTest::ReadText;
using ResultTest::SheetAt;

// Feeds result documents to the reader and compares the filled CExcelRptMeta, or the error text,
// with fixed expectations. A test makes an empty model, fills it through ReadFixture(), ReadText()
// or ReadXml::ReadXmlFromLocal(), then walks down from options and styles to sheets, sections,
// rows and cells. Many expectations depend on the order of elements in the document, because the
// reader uses what it has read so far. The tests share only the limits and the log level in
// globalData, which init() sets again before each of them, so they can run in any order.
class TestResultReader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void options();
    void optionDefaults();
    void webLayoutOtherThanOne();
    void styles();
    void secondStylesReplaces();
    void sheetSettingsAndColumns();
    void sectionsAndRowCompletion();
    void columnCountCarriesToLaterSheets();
    void floatElements();
    void serverPages();
    void combinedPages();
    void workbook();
    // Qt Test pairs a slot with the one of the same name plus "_data" and calls the plain slot
    // once for each row that the other adds. Renaming one of the pair without the other breaks
    // this link.
    void badDocuments_data();
    void badDocuments();
    void zeroByteEndsFile();
    void localFileReadsAsItsText_data();
    void localFileReadsAsItsText();
    void localFileFailures();
    void rowProgress();
    void valueLogLinesFollowLevel();
};

// Qt Test calls this before every test function and again before every data row. The row limit
// that badDocuments() lowers to 10 and the debug level that two other tests set therefore never
// reach the next test. Anything else a test changes globally it has to put back itself, as
// valueLogLinesFollowLevel() does with the logging filter.
void TestResultReader::init()
{
    globalData.minLogLevel = QtWarningMsg;   // value lines of every element would flood the output
    globalData.resultMaxRows = 1000000;
    globalData.resultMaxCols = 16384;
}

// Flags are read as whole numbers here: any value but 0 is true, so 2 and -1 count as true, while
// a word or an empty element becomes 0 and so false. An element that is present but unreadable
// thus overwrites the default, which is why several values below differ from those in
// optionDefaults().
void TestResultReader::options()
{
    CExcelRptMeta meta;
    QString strError;
    QVERIFY2(ReadFixture("options.xml", &meta, strError), qPrintable(strError));
    const CExcelReportOption* pOption = meta.GetExcelReportOption();
    QCOMPARE(static_cast<int>(pOption->GetMode()), 40);
    QCOMPARE(pOption->GetHideZero(), false);         // the word true reads false
    QCOMPARE(pOption->GetFixedPageFooter(), true);   // 2
    QCOMPARE(pOption->GetHideInfinity(), false);     // empty, although the default is true
    QCOMPARE(pOption->GetPrintBg(), true);           // -1
    QCOMPARE(pOption->GetTabSpace(), 0LL);           // empty element: 0, not the default 5
    QCOMPARE(pOption->GetDefaultRowHeight(), 12.5);
    // A long takes whole numbers only. The text 12.5 is not cut to 12, the conversion fails as a
    // whole and leaves 0, while the default row height above is a double and keeps its 12.5.
    QCOMPARE(pOption->GetTabHeight(), 0LL);          // 12.5 as a long
    QCOMPARE(pOption->GetRemark(), QStringLiteral("备注"));
    QCOMPARE(meta.GetCurReportResult()->GetPagingType(), QjPagingByServer);   // "PageRows" 0 present
    QCOMPARE(meta.GetContentRangeType(), QjContentActiveAndMaster);           // "WebLayout" 1
}

// The counterpart of options(): a bare root is a valid document, and a setting whose element is
// absent keeps the model's default. Tab spacing is 5 here but 0 there, so an absent element and an
// empty one must stay distinguishable in the reader.
void TestResultReader::optionDefaults()
{
    CExcelRptMeta meta;
    QString strError;
    QVERIFY2(ReadText(QStringLiteral("<MetaStruct/>"), &meta, strError), qPrintable(strError));
    const CExcelReportOption* pOption = meta.GetExcelReportOption();
    QCOMPARE(pOption->GetTabSpace(), 5LL);
    QCOMPARE(pOption->GetDefaultRowHeight(), 19.0);
    QCOMPARE(pOption->GetHideInfinity(), true);
    QCOMPARE(pOption->GetPrintBg(), true);
    QCOMPARE(meta.GetCurReportResult()->GetPagingType(), QjPagingByHeight);
    QCOMPARE(meta.GetContentRangeType(), QjContentActiveSheet);
}

// The option value and the content range derived from it are checked apart. The value 2 is stored
// as it stands, yet the range stays at its default, since of the values tried here only 1 switches
// it.
void TestResultReader::webLayoutOtherThanOne()
{
    CExcelRptMeta meta;
    QString strError;
    QVERIFY2(ReadText(QStringLiteral("<MetaStruct><Wrap><Option><WebLayout>2</WebLayout></Option></Wrap></MetaStruct>"),
                      &meta, strError),
             qPrintable(strError));
    QCOMPARE(static_cast<int>(meta.GetExcelReportOption()->GetWebLayout()), 2);   // read inside an unknown element
    QCOMPARE(meta.GetContentRangeType(), QjContentActiveSheet);
}

void TestResultReader::styles()
{
    CExcelRptMeta meta;
    QString strError;
    QVERIFY2(ReadFixture("styles.xml", &meta, strError), qPrintable(strError));

    QCOMPARE(meta.getRowStyles()->size(), 2);   // the one without an ID is skipped
    const RowStyle* pRow0 = meta.getRowStyle("r0");
    QVERIFY(pRow0);
    QCOMPARE(pRow0->getStyleClass(), QjStyleClassRow);
    // A row style without a height of its own takes the default row height known at that moment,
    // so the option must come before "Styles" in the document. The maximum follows the same 25,
    // while the minimum stays 0.
    QCOMPARE(pRow0->getHeight(), 25.0);   // the default row height read before "Styles"
    QCOMPARE(pRow0->getMaxHeight(), 25.0);
    QCOMPARE(pRow0->getMinHeight(), 0.0);
    const RowStyle* pRow1 = meta.getRowStyle("r1");
    QCOMPARE(pRow1->getHeight(), 30.5);
    QCOMPARE(pRow1->getMinHeight(), 10.0);
    QCOMPARE(pRow1->getMaxHeight(), 60.0);

    QCOMPARE(meta.getCellStyles()->size(), 6);   // empty ID skipped
    const CStyle* pPlain = meta.getCellStyle("plain");
    // With a repeated ID the first style is kept and the later one dropped. This is the reverse of
    // the sheet's style ID, where the later element wins.
    QCOMPARE(pPlain->getFont()->getSize(), 9LL);   // the first of two with that ID
    // The whole string is compared, so the order of the properties and the uneven blanks after the
    // colons are part of the expectation. A change to how the CSS is put together has to be
    // repeated here.
    QCOMPARE(pPlain->GetCssStyle(),
             QStringLiteral("text-align:left;vertical-align:middle;white-space: nowrap;word-break: keep-all;"
                            "text-overflow:ellipsis;overflow: hidden;padding:1px 1px 1px 1px;"));

    const CStyle* pRich = meta.getCellStyle("rich");
    QCOMPARE(pRich->getName(), std::string("富"));
    const StyleFont* pFont = pRich->getFont();
    QCOMPARE(pFont->getName(), std::string("黑体"));
    QCOMPARE(pFont->getBold(), false);
    QCOMPARE(pFont->getItalic(), true);
    QCOMPARE(pFont->getSize(), 14LL);
    // 0x1000000 is 16777216, that is 1 in the byte above the three colour bytes and 0 in red,
    // green and blue. The same number is kept in a font but turned into 0 in a background, so the
    // two must not share one conversion.
    QCOMPARE(pFont->getDwColor(), 0x1000000LL);   // font colours keep alpha 1 over black
    QCOMPARE(pFont->getStrikethrough(), true);
    QCOMPARE(static_cast<int>(pFont->getQjUnderline()), 1);
    const StyleBg* pBg = pRich->getBg();
    QCOMPARE(pBg->getDwColor(), 0LL);    // 16777216 in a background is no colour
    // Web order puts red in the high byte, 0xFF0000, and the stored number has it in the low byte,
    // 0x0000FF, which is 255. The border line further down is expected as 0xFF0000.
    QCOMPARE(pBg->getColor1(), 255LL);   // red in web order becomes the low byte
    QCOMPARE(pBg->getColor2(), -1LL);
    QCOMPARE(pBg->getDirection(), 3);
    // The style number tells which of the two elements came last: 2 when "FillBackGround" follows
    // "Color", 1 when "Color" follows, as the style "bg" shows below. Both orders are tested
    // because the reader overwrites the number each time.
    QCOMPARE(pBg->getBgColorStyle(), 2);   // "FillBackGround" after "Color"
    QCOMPARE(static_cast<int>(pBg->getQjPictureShowType()), 3);
    QVERIFY(pBg->getPicture());
    QCOMPARE(pBg->getPicture()->getImageId(), std::string("i9"));   // the second picture replaced the first
    // An empty path next to the image ID proves that the second picture replaced the first as a
    // whole and that nothing of the earlier one was merged into it.
    QCOMPARE(pBg->getPicture()->getPath(), std::string());
    QCOMPARE(pBg->getPicture()->getQjDataSourceType(), QjPicDataImageId);
    const StyleBorders* pBorders = pRich->getBorders();
    QCOMPARE(pBorders->size(), size_t(2));
    QCOMPARE(static_cast<int>(pBorders->at(0)->getBorderPos()), 1);   // no position: left
    QCOMPARE(pBorders->at(0)->getLine()->getSize(), short(2));
    QCOMPARE(pBorders->at(0)->getLine()->getColor(), 0xFF0000ULL);
    QCOMPARE(static_cast<int>(pBorders->at(0)->getLine()->getStyle()), 1);
    QCOMPARE(static_cast<int>(pBorders->at(1)->getBorderPos()), 8);
    QCOMPARE(static_cast<int>(pBorders->at(1)->getLine()->getStyle()), 3);
    QCOMPARE(static_cast<int>(pRich->getAlign()->getHAlign()), 4);
    QCOMPARE(static_cast<int>(pRich->getAlign()->getVAlign()), 16);
    QCOMPARE(pRich->getAlign()->getAutoWrap(), true);
    QCOMPARE(pRich->getAlign()->getTextAngle(), 45.5f);
    QCOMPARE(static_cast<int>(pRich->getAlign()->getPicLayout()), 2);
    QCOMPARE(static_cast<int>(pRich->getNumberFormat()->getType()), 2);
    QCOMPARE(pRich->getNumberFormat()->getPattern(), std::string("yyyy-MM-dd"));
    const StyleMargin* pMargin = pRich->getMargin();
    QCOMPARE(pMargin->getLeft(), 3LL);
    QCOMPARE(pMargin->getRight(), 4LL);
    QCOMPARE(pMargin->getTop(), 5LL);
    QCOMPARE(pMargin->getBottom(), 6LL);
    QCOMPARE(pMargin->getTextSpacing(), 7LL);
    QCOMPARE(pMargin->getLineSpacing(), 8LL);
    QCOMPARE(pRich->getDescription(), std::string("说明"));
    QCOMPARE(pRich->getCSSClassName(), std::string("c1"));

    const CStyle* pBgStyle = meta.getCellStyle("bg");
    QCOMPARE(pBgStyle->getBg()->getBgColorStyle(), 1);   // "Color" after "FillBackGround"
    // An address with its own scheme is kept as it is, capitals included, and counts as inline
    // data. The relative path of the sheet style further down gets the host path in front and
    // counts as an address instead.
    QCOMPARE(pBgStyle->getBg()->getPicture()->getPath(), std::string("HTTPS://x/y.png"));
    QCOMPARE(pBgStyle->getBg()->getPicture()->getQjDataSourceType(), QjPicDataInline);
    // Only the end of the string is compared, as the front holds the alignment and padding parts
    // already checked on "plain". Alpha is written as 255, on the same 0 to 255 scale as the
    // colours.
    QVERIFY(pBgStyle->GetCssStyle().endsWith(
        QStringLiteral("background-color:rgba(255,255,255,255);background-image:url(HTTPS://x/y.png);"
                       "background-repeat:no-repeat;background-position:center;")));

    // Style IDs are case-sensitive: "default" and "Default" are two entries. The margins of the
    // first fall back to 1 while the second keeps its 9, so the reset must not compare names
    // without regard to case.
    QCOMPARE(meta.getCellStyle("default")->getMargin()->getLeft(), 1LL);   // reset by "Type" 2
    QCOMPARE(meta.getCellStyle("default")->getMargin()->getTop(), 1LL);
    QCOMPARE(meta.getCellStyle("Default")->getMargin()->getLeft(), 9LL);

    QCOMPARE(meta.getSheetStyles()->size(), 1);
    const StylePicture* pSheetPicture = meta.getSheetStyle("s1")->getBg()->getPicture();
    QCOMPARE(pSheetPicture->getPath(), ResultTest::HostPath() + "bg/p.png");
    QCOMPARE(pSheetPicture->getQjDataSourceType(), QjPicDataAddress);
    // Sheet styles and cell styles live in separate collections. An ID known as a sheet style must
    // not be found among the cell styles, and a null pointer is the answer for an unknown ID.
    QCOMPARE(meta.getCellStyle("s1"), static_cast<CStyle*>(nullptr));
}

// A second "Styles" element starts over and does not add to the first. The row style "r" is gone
// as well, although the second element holds no row style at all, so all kinds are cleared
// together.
void TestResultReader::secondStylesReplaces()
{
    CExcelRptMeta meta;
    QString strError;
    QVERIFY2(ReadText(QStringLiteral("<MetaStruct><Styles><CellStyle ID=\"a\"/><RowStyle ID=\"r\"/></Styles>"
                                     "<Styles><CellStyle ID=\"b\"/></Styles></MetaStruct>"),
                      &meta, strError),
             qPrintable(strError));
    QCOMPARE(meta.getCellStyle("a"), static_cast<CStyle*>(nullptr));
    QVERIFY(meta.getCellStyle("b"));
    QCOMPARE(meta.getRowStyles()->size(), 0);
}

void TestResultReader::sheetSettingsAndColumns()
{
    CExcelRptMeta meta;
    QString strError;
    QVERIFY2(ReadFixture("sheet.xml", &meta, strError), qPrintable(strError));
    QCOMPARE(meta.GetCurReportResult()->GetSheets()->size(), 3);   // the element between sheets made none
    CExcelRptSheet* pSheet = SheetAt(meta, 0);
    QCOMPARE(pSheet->GetName(), std::string("S1"));
    QCOMPARE(static_cast<int>(pSheet->GetType()), 2);
    QCOMPARE(pSheet->GetMaxCols(), 5LL);
    QCOMPARE(pSheet->GetLockCol(), 1LL);
    QCOMPARE(pSheet->GetLockRow(), 2LL);
    QCOMPARE(pSheet->GetRuned(), false);
    QCOMPARE(pSheet->GetPrintBg(), false);
    QCOMPARE(pSheet->GetStyleId(), std::string("sheet"));   // the later of the two
    QCOMPARE(static_cast<int>(pSheet->GetVXPaper()->getOrientation()), 2);
    QCOMPARE(pSheet->GetVXPaper()->getMarginLeft(), 1.5f);
    // Only the left margin comes from the document; the right one shows what a paper setting holds
    // when its element is absent.
    QCOMPARE(pSheet->GetVXPaper()->getMarginRight(), 1.8f);   // result defaults

    QCOMPARE(pSheet->GetCols()->size(), 5);   // "Column" 9 names no column
    // The width is read as a whole number although the getter returns a double, so 12.5 fails to
    // convert and gives 0. Column 3 with a plain 12 is the case that works.
    QCOMPARE(pSheet->GetCol(2)->GetWidth(), 0.0);   // 12.5 as an integer
    QCOMPARE(pSheet->GetCol(2)->GetHide(), true);
    QCOMPARE(pSheet->GetCol(3)->GetWidth(), 12.0);
    QCOMPARE(pSheet->GetCol(3)->GetMaxWidth(), 80LL);
    QCOMPARE(pSheet->GetCol(3)->GetPrintHide(), true);
    QCOMPARE(pSheet->GetCol(5)->GetWidth(), 65.0);
    // The sum is 207: columns 1, 4 and 5 at 65 each and column 3 at 12. Column 2 is left out
    // because it is hidden. Hiding a column in print only does not take its width away.
    QCOMPARE(pSheet->GetCellWidth(1, 5), 65.0 + 12.0 + 65.0 + 65.0);   // hidden skipped, print-hidden counted
    QCOMPARE(pSheet->GetCellWidth(2, 5), 0.0);
}

void TestResultReader::sectionsAndRowCompletion()
{
    CExcelRptMeta meta;
    QString strError;
    QVERIFY2(ReadFixture("sheet.xml", &meta, strError), qPrintable(strError));
    const CExcelRptSections* pSections = SheetAt(meta, 0)->GetSections();
    // The "DetailHeader" element leaves no section in the list but does set the flag checked next,
    // so the two results must be tested together. The order of the list is that of the document,
    // and "Body" may give several entries of the body type.
    QCOMPARE(pSections->size(), 4);   // "DetailHeader" makes none
    QVERIFY(meta.GetCurReportResult()->GetHaveDetailHeaderFooter());
    QCOMPARE(pSections->at(0)->GetSectionType(), QjSectionReportHeader);
    QCOMPARE(pSections->at(1)->GetSectionType(), QjSectionPageHeader);
    QCOMPARE(pSections->at(2)->GetSectionType(), QjSectionBody);
    QCOMPARE(pSections->at(3)->GetSectionType(), QjSectionBody);

    const CExcelRptSection* pHeader = pSections->at(0);
    QCOMPARE(pHeader->GetVisible(), false);   // -1 as an unsigned number does not convert
    // "RowCount" creates the row objects up front, so rows 1 and 3 exist here without any cells.
    // Code that walks rows has to cope with an empty cell list.
    QCOMPARE(pHeader->GetRows()->size(), 3);
    QCOMPARE(pHeader->GetRow(1)->GetCells()->size(), 0);
    QCOMPARE(pHeader->GetRow(3)->GetCells()->size(), 0);
    QCOMPARE(CellColumns(pHeader->GetRow(2)), (std::vector<long long>{1, 2, 3, 4, 5}));
    QCOMPARE(pHeader->GetRow(2)->GetCell(3)->GetText(), std::string("t"));
    // A filler closes a gap so that the columns run without a hole. It can be told from a real
    // cell by its row span of 0, while a real cell without a stated span has 1.
    QCOMPARE(pHeader->GetRow(2)->GetCell(1)->GetSpanRows(), 0LL);   // a gap filler
    QCOMPARE(pHeader->GetRow(2)->GetCell(3)->GetSpanRows(), 1LL);
    QCOMPARE(pHeader->GetRow(2)->GetHeight(), 19.0);
    QCOMPARE(pHeader->GetRow(2)->GetRow(), 2LL);
    // Order matters inside a section: "Data" uses the row count read before it. When "RowCount"
    // follows, there are no rows yet to fill, and the section ends up with none.
    QCOMPARE(pSections->at(1)->GetRows()->size(), 0);   // "RowCount" after "Data"
    QCOMPARE(pSections->at(3)->GetRows()->size(), 0);   // no "Data"

    const CExcelRptSection* pBody = pSections->at(2);
    const CExcelRptRow* pRow1 = pBody->GetRow(1);
    // Cells are appended as they come, neither sorted nor merged. Column 2 stands twice and column
    // 1 appears again after it, yet the row is still completed up to column 5. The position in
    // this list is therefore not the column number.
    QCOMPARE(CellColumns(pRow1), (std::vector<long long>{1, 2, 2, 1, 2, 3, 4, 5}));
    QCOMPARE(pRow1->GetHide(), true);
    QCOMPARE(pRow1->GetMaxHeight(), 90LL);
    QCOMPARE(pRow1->GetPageBreak(), QjPageBreakAfter);
    QCOMPARE(pRow1->GetStyleId(), std::string("r1"));
    const CExcelRptRow* pRow2 = pBody->GetRow(2);
    QCOMPARE(CellColumns(pRow2), (std::vector<long long>{1, 2, 3, 4, 5}));
    QCOMPARE(pRow2->GetCell(4)->GetCellType(), QjCellPicture);
    // A cell that states no picture is a normal one even when it follows a picture cell in the
    // same row, so the type must not carry over from cell to cell.
    QCOMPARE(pRow2->GetCell(5)->GetCellType(), QjCellNormal);
    QCOMPARE(pRow2->GetCell(5)->getRow(), 2LL);
}

void TestResultReader::columnCountCarriesToLaterSheets()
{
    CExcelRptMeta meta;
    QString strError;
    QVERIFY2(ReadFixture("sheet.xml", &meta, strError), qPrintable(strError));
    const CExcelRptSheet* pSecond = SheetAt(meta, 1);
    // The number of column objects and the column count are two things: this sheet has 2 columns
    // but a count of 3, and its rows are completed to 3. Code must not use one as the bound of the
    // other.
    QCOMPARE(pSecond->GetCols()->size(), 2);   // the second "Option" makes no columns
    QCOMPARE(pSecond->GetMaxCols(), 3LL);
    QCOMPARE(CellColumns(pSecond->GetSection(QjSectionReportFooter)->GetRow(1)), (std::vector<long long>{1, 2, 3}));

    CExcelRptSheet* pThird = SheetAt(meta, 2);
    QCOMPARE(pThird->GetName(), std::string());
    // A sheet without a name is stored under the empty name and can be looked up by it. Column
    // lookups on it return null and widths are 0, since it never got any column objects.
    QCOMPARE(meta.GetCurReportResult()->GetSheet(""), pThird);
    QCOMPARE(pThird->GetCols()->size(), 0);
    QCOMPARE(pThird->GetCol(1), static_cast<CExcelRptCol*>(nullptr));
    QCOMPARE(pThird->GetCellWidth(1, 1), 0.0);
    // Without options of its own the sheet completes rows with the last count read.
    QCOMPARE(CellColumns(pThird->GetSection(QjSectionPageFooter)->GetRow(1)), (std::vector<long long>{1, 2, 3}));
}

void TestResultReader::floatElements()
{
    CExcelRptMeta meta;
    QString strError;
    QVERIFY2(ReadFixture("sheet.xml", &meta, strError), qPrintable(strError));
    const CFloatElements* pElements = SheetAt(meta, 0)->GetFloatElements();
    QCOMPARE(pElements->size(), 2);
    const CFloatElement* pFirst = pElements->at(0);
    QCOMPARE(pFirst->GetRelativeCell(), std::string("A1"));
    QCOMPARE(pFirst->GetLeft(), 5LL);
    QCOMPARE(pFirst->GetTop(), 6LL);
    QCOMPARE(pFirst->GetWidth(), 50LL);
    QCOMPARE(pFirst->GetHeight(), 100LL);
    // The host path goes in front even of a full address.
    QCOMPARE(pFirst->GetImageObject()->getPath(), QString::fromStdString(ResultTest::HostPath()) + "http://h/f.png");
    QCOMPARE(pFirst->GetImageObject()->getAllowBigView(), false);
    QCOMPARE(pElements->at(1)->GetWidth(), 100LL);
    QCOMPARE(pElements->at(1)->GetImageObject()->getPath(), QString());
}

void TestResultReader::serverPages()
{
    CExcelRptMeta meta;
    QString strError;
    QVERIFY2(ReadFixture("pages.xml", &meta, strError), qPrintable(strError));
    CExcelRptSheet* pSheet = SheetAt(meta, 0);
    CExcelRptSheetPages* pPages = pSheet->GetSheetPages();
    QCOMPARE(pPages->size(), 3);   // the element that is no "Page" still leaves its empty page
    QCOMPARE(pPages->at(2)->GetSheetPageSections()->size(), 0);

    const CExcelRptSheetPageSections* pFirst = pPages->at(0)->GetSheetPageSections();
    QCOMPARE(pFirst->size(), 1);
    const CExcelRptSheetPageSection* pBody = pFirst->at(0);
    QCOMPARE(pBody->GetSectionType(), QjSectionBody);
    QCOMPARE(pBody->GetStartRow(), 5LL);
    QCOMPARE(pBody->GetEndRow(), 40LL);
    QCOMPARE(pBody->GetStartCol(), 1LL);
    QCOMPARE(pBody->GetEndCol(), 6LL);
    // The page section carries the name of its sheet, so a page can be traced back to its rows
    // after the pages of several sheets have been gathered into one list.
    QCOMPARE(pBody->GetSheetName(), std::string("P"));

    CExcelRptSheetPage* pSecond = pPages->at(1);
    const CExcelRptSheetPageSections* pSections = pSecond->GetSheetPageSections();
    QCOMPARE(pSections->size(), 4);
    QCOMPARE(pSections->at(0)->GetSectionType(), QjSectionReportHeader);
    QCOMPARE(pSections->at(0)->GetSpanCellArray().at(0)->row, 2LL);   // "Row" before "StartIndex"
    const CExcelRptSheetPageSection* pSpans = pSecond->GetSheetPageSection(QjSectionBody);
    // Only one span row is expected for the body, with two pieces in it. Pieces of the same row
    // are collected under one entry and are not given an entry each.
    QCOMPARE(pSpans->GetSpanCellArray().size(), size_t(1));
    const _SpanCellsRow* pSpanRow = pSpans->GetSpanCellArray().at(0);
    QCOMPARE(pSpanRow->row, 12LL);
    QCOMPARE(pSpanRow->cells.size(), size_t(2));
    const _SpanCell* pPiece = pSpanRow->cells.at(0);
    QCOMPARE(pPiece->col, 4LL);
    QCOMPARE(pPiece->sourceCol, 4LL);
    QCOMPARE(pPiece->sourceRow, 0LL);   // the later cell of the same place overwrote the earlier
    QCOMPARE(pPiece->rowSpan, 9LL);
    QCOMPARE(pPiece->colSpan, 1LL);
    QCOMPARE(pPiece->isOrigin, true);
    QCOMPARE(pPiece->fromServer, 1);
    QCOMPARE(pSpanRow->cells.at(1)->col, 5LL);   // found inside another element of the row

    const CExcelRptSheetPageSection* pMarker = pSections->at(2);
    QCOMPARE(pMarker->GetSectionType(), QjSectionDetailHeader);
    QCOMPARE(pMarker->GetStartRow(), 0LL);
    QCOMPARE(pMarker->GetEndCol(), 6LL);
    // The page part is only a marker with a start row of 0. The rows themselves sit in a section
    // of the sheet, which has to be looked up by its type.
    const CExcelRptSection* pDetail = pSheet->GetSection(QjSectionDetailHeader);
    QVERIFY(pDetail);
    QCOMPARE(pDetail->GetRow(1)->GetCell(1)->GetText(), std::string("dh"));
    QCOMPARE(pSections->at(3)->GetSectionType(), QjSectionReportFooter);

    CExcelRptSheetPages* pResultPages = meta.GetCurReportResult()->GetSheetPages(QjPagingByServer);
    QCOMPARE(pResultPages->size(), 3);
    // The result hands out page objects of its own, not the sheet's. The checks that follow make
    // sure that these hold the same four sections and that the span cells came along with them.
    QVERIFY(pResultPages->at(1) != pSecond);
    QCOMPARE(pResultPages->at(1)->GetSheetPageSections()->size(), 4);
    QCOMPARE(pResultPages->at(1)->GetSheetPageSection(QjSectionBody)->GetSpanCellArray().at(0)->cells.at(0)->rowSpan,
             9LL);
}

void TestResultReader::combinedPages()
{
    CExcelRptMeta meta;
    QString strError;
    QVERIFY2(ReadFixture("pages.xml", &meta, strError), qPrintable(strError));
    CExcelRptSheet* pSheet = SheetAt(meta, 0);
    QCOMPARE(pSheet->GetExcelRptCombinedRegions()->size(), 3);
    QCOMPARE(pSheet->GetExcelRptCombinedRegions()->GetRegion(QjRegionDetail)->GetSheetName(), std::string("D"));
    const CExcelRptCombinedPages* pPages = pSheet->GetExcelRptCombinedPages();
    QCOMPARE(pPages->size(), 4);

    // Read before the regions: every slot stays empty.
    const CExcelRptCombinedPage* pEarly = pPages->at(0);
    // A page section is filled through the region of the matching type, so the regions have to be
    // read first. Here even the page number stays 0, because nothing is stored when no region
    // matches.
    QVERIFY(pEarly->GetDetail());
    QCOMPARE(pEarly->GetDetail()->GetSheetPageNO(), 0LL);
    QCOMPARE(pEarly->GetDetail()->GetSheetName(), std::string());

    const CExcelRptCombinedPage* pPage = pPages->at(1);
    QCOMPARE(pPage->GetLastPageWithDetailArea(), true);
    QCOMPARE(pPage->GetReportHeader()->GetSectionType(), QjSectionReportHeader);
    QCOMPARE(pPage->GetReportHeader()->GetSheetPageNO(), 4LL);
    QCOMPARE(pPage->GetReportHeader()->GetSheetName(), std::string("RH"));
    QVERIFY(pPage->GetPageHeader());   // no region of its type: an empty slot
    QCOMPARE(pPage->GetPageHeader()->GetSheetName(), std::string());
    // The region type for details becomes the body section type on the page. The sheet name "D" is
    // the one the region holds, as checked above.
    QCOMPARE(pPage->GetDetail()->GetSectionType(), QjSectionBody);
    QCOMPARE(pPage->GetDetail()->GetSheetPageNO(), 3LL);
    QCOMPARE(pPage->GetDetail()->GetSheetName(), std::string("D"));
    QVERIFY(pPage->GetPageFooter());
    // An empty slot and a null pointer mean different things. The page header above exists without
    // a sheet name, while this slot was never made, so callers have to test the pointer first and
    // the content afterwards.
    QCOMPARE(pPage->GetReportFooter(), static_cast<CExcelRptCombinedPageSection*>(nullptr));

    // Neither "1" nor "true" sets this flag, so it is not read like the flags in options(), where
    // any number but 0 is enough.
    QCOMPARE(pPages->at(2)->GetLastPageWithDetailArea(), false);   // "1"
    QCOMPARE(pPages->at(2)->GetDetail(), static_cast<CExcelRptCombinedPageSection*>(nullptr));
    QCOMPARE(pPages->at(3)->GetLastPageWithDetailArea(), false);   // "true"
    QVERIFY(pPages->at(3)->GetReportFooter());
    QCOMPARE(pPages->at(3)->GetReportFooter()->GetSheetPageNO(), 0LL);
}

// Runs the parts together on one document: styles found through the IDs of cells, rows and sheets,
// cell classes chosen by type, and pages gathered across two sheets. A failure here with the
// narrower tests passing points to how the parts are joined.
void TestResultReader::workbook()
{
    CExcelRptMeta meta;
    QString strError;
    QVERIFY2(ReadFixture("workbook.xml", &meta, strError), qPrintable(strError));
    CExcelRptResult* pResult = meta.GetCurReportResult();
    QCOMPARE(pResult->GetSheets()->size(), 2);
    QCOMPARE(pResult->GetPagingType(), QjPagingByServer);
    QCOMPARE(meta.GetExcelReportOption()->GetHideZero(), true);
    QCOMPARE(meta.GetDefaultRowHeight(), 22.0);

    CExcelRptSheet* pSummary = pResult->GetSheet("销售汇总");
    QVERIFY(pSummary);
    QCOMPARE(pSummary->GetSections()->size(), 5);
    QCOMPARE(pSummary->GetCellWidth(1, 4), 120.0 + 65.0 + 65.0 + 90.0);
    const CExcelRptCellBase1* pTitle = pSummary->GetSection(QjSectionReportHeader)->GetRow(1)->GetCell(1);
    QCOMPARE(pTitle->GetName(), std::string("A1"));
    QCOMPARE(pTitle->GetRealValue(), std::string("销售汇总表"));
    QCOMPARE(pTitle->GetSpanCols(), 4LL);
    QCOMPARE(meta.getCellStyle(pTitle->GetStyleId())->getFont()->getName(), std::string("黑体"));
    QCOMPARE(meta.getRowStyle(pSummary->GetSection(QjSectionReportHeader)->GetRow(1)->GetStyleId())->getHeight(), 30.0);
    // The colour is stored as a negative number: 0x80FFFFFF read as a signed 32-bit value is
    // -2130706433, and widening it to 64 bits fills the upper half with ones. Comparing with plain
    // 0x80FFFFFF would fail.
    QCOMPARE(meta.getSheetStyle(pSummary->GetStyleId())->getBg()->getDwColor(), static_cast<long long>(0xFFFFFFFF80FFFFFFULL));

    const CExcelRptSection* pBody = pSummary->GetSection(QjSectionBody);
    QCOMPARE(pBody->GetRow(1)->GetCell(1)->GetSpanRows(), 2LL);
    QCOMPARE(pBody->GetRow(2)->GetCell(1)->GetSpanRows(), 0LL);   // covered by the merged cell above
    // Two rows at the default height of 22 give 44. The merged cell spans both, so this is also
    // the height it is drawn with.
    QCOMPARE(pBody->GetRows()->GetCellHeight(1, 2), 44.0);
    QCOMPARE(pBody->GetRow(3)->GetAdaptiveHeight(), true);
    // The cast tests which cell class the reader created. A null pointer means that the cell type
    // was mapped to another class, and the check on it comes before the bar data is used.
    const auto* pBias = dynamic_cast<const CExcelRptCellBias*>(pSummary->GetSection(QjSectionPageHeader)->GetRow(1)->GetCell(3));
    QVERIFY(pBias);
    QCOMPARE(pBias->GetBarData(), std::string("季度|金额"));
    const auto* pBarcode = dynamic_cast<const CExcelRptCellBarcode*>(pSummary->GetSection(QjSectionReportFooter)->GetRow(1)->GetCell(1));
    QVERIFY(pBarcode);
    // The font name is percent-encoded twice: the first byte of its UTF-8 form, E9, becomes %E9
    // and then %25E9. The servlet parameters have to appear in exactly this order and form.
    QCOMPARE(QString::fromStdString(pBarcode->GetPicPath()),
             QStringLiteral("http://h:80/ctx/CreateBarcodeServlet?type=code128&orientation=0&showText=true&msg=NO-001"
                            "&height=15&moduleWidth=0.21&fontName=%25E9%25BB%2591%25E4%25BD%2593&fontSize=16pt"));
    QCOMPARE(pSummary->GetFloatElements()->at(0)->GetImageObject()->getPath(), QStringLiteral("http://h:80/ctx/img/logo.png"));
    QCOMPARE(pSummary->GetSheetPages()->size(), 2);

    CExcelRptSheet* pDetail = pResult->GetSheet("明细");
    QCOMPARE(static_cast<int>(pDetail->GetVXPaper()->getOrientation()), 2);
    const CExcelRptRows* pRows = pDetail->GetSection(QjSectionBody)->GetRows();
    QCOMPARE(pRows->GetCellHeight(1, 2), 44.0);   // server pages count print-hidden rows
    // The height is worked out on each call from the current paging type and is not stored. With
    // paging by height the print-hidden row drops out, so the same two rows give 22 where they
    // gave 44.
    pResult->SetPagingType(QjPagingByHeight);
    QCOMPARE(pRows->GetCellHeight(1, 2), 22.0);
    QCOMPARE(dynamic_cast<const CExcelRptCellPic*>(pRows->at(0)->GetCell(2))->GetPicPath(),
             std::string("http://h:80/ctx/upload/p.png"));

    // The server pages of both sheets, in document order.
    const CExcelRptSheetPages* pAll = pResult->GetSheetPages(QjPagingByServer);
    QCOMPARE(pAll->size(), 3);
    QCOMPARE(pAll->at(2)->GetSheetPageSections()->at(0)->GetSheetName(), std::string("明细"));
    QCOMPARE(pAll->at(1)->GetSheetPageSection(QjSectionReportFooter)->GetEndRow(), 1LL);
}

// Each row gives a document, the row limit and the exact error. The column in a message is the
// number of characters of the line already read when the reader stopped: the "cut off" text is 34
// characters long and fails at column 34.
void TestResultReader::badDocuments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<QString>("error");

    // The root element decides: a "MetaStruct" further inside does not make a result. This failure
    // and the one for empty text carry no prefix and no position, unlike those raised while
    // parsing.
    QTest::newRow("template, not a result") << QStringLiteral("<VXReport><MetaStruct/></VXReport>") << 1000000
                                            << QStringLiteral("不是中间结果文件");
    QTest::newRow("empty text") << QString() << 1000000 << QStringLiteral("不是中间结果文件");
    QTest::newRow("cut off") << QStringLiteral("<MetaStruct><Option><Mode>1</Mode>") << 1000000
                             << QStringLiteral("Error:Premature end of document.  Line:1  Column:34");
    QTest::newRow("element inside a value")
        << QStringLiteral("<MetaStruct>\n<Option><Mode><x/></Mode></Option></MetaStruct>") << 1000000
        << QStringLiteral("Error:Expected character data.  Line:2  Column:18");
    // The limit applies to the sum over sections: 6 and 5 rows are each below 10, but together
    // they make 11. Column 101 is the end of the second "Data", where the rows would be created.
    QTest::newRow("rows over the limit")
        << QStringLiteral("<MetaStruct><Sheets><Sheet><Body><B><RowCount>6</RowCount><Data/></B><B><RowCount>5</RowCount>"
                          "<Data/></B></Body></Sheet></Sheets></MetaStruct>")
        << 10 << QStringLiteral("Error:结果的行数超过上限 10  Line:1  Column:101");
    // The count is one above the limit of 16384. The position, column 92, lies after the closing
    // tag of "Option", so the check runs once the options have been read.
    QTest::newRow("columns over the limit")
        << QStringLiteral("<MetaStruct><Sheets><Sheet><Option><ExpandedColumnCount>16385</ExpandedColumnCount></Option>"
                          "</Sheet></Sheets></MetaStruct>")
        << 1000000 << QStringLiteral("Error:结果的列数超过上限 16384  Line:1  Column:92");
    // The document states no column count, so only the cell's own index can trip the limit.
    // Without that check the reader would have to put nearly two billion fillers in front of this
    // one cell. Column 105 is the end of the cell element itself.
    QTest::newRow("cell beyond the column limit")
        << QStringLiteral("<MetaStruct><Sheets><Sheet><Body><B><RowCount>1</RowCount><Data><Row Index=\"1\">"
                          "<Cell Index=\"2000000000\"/></Row></Data></B></Body></Sheet></Sheets></MetaStruct>")
        << 1000000 << QStringLiteral("Error:结果的列数超过上限 16384  Line:1  Column:105");
}

void TestResultReader::badDocuments()
{
    QFETCH(QString, text);
    QFETCH(int, maxRows);
    QFETCH(QString, error);
    globalData.resultMaxRows = maxRows;
    CExcelRptMeta meta;
    QString strError;
    QVERIFY(!ReadText(text, &meta, strError));
    QCOMPARE(strError, error);
}

void TestResultReader::zeroByteEndsFile()
{
    QTemporaryDir dir;
    // The length is passed explicitly because a QByteArray built from a bare pointer would stop at
    // the zero byte, and the file would then lack the bytes that the reader is meant to ignore.
    const QString strPath = ResultTest::WriteFile(dir, QStringLiteral("zero.xml"), QByteArray("<MetaStruct><Option>\0<Mode>1</Mode></Option></MetaStruct>", 56));
    QVERIFY(!strPath.isEmpty());
    CExcelRptMeta meta;
    ReadXml reader;
    QVERIFY(!reader.ReadXmlFromLocal(&meta, strPath));
    QVERIFY2(reader.GetLastError().startsWith(QStringLiteral("Error:Premature end of document.")),
             qPrintable(reader.GetLastError()));
    QCOMPARE(reader.getMetaStruct(), QStringLiteral("<MetaStruct><Option>"));
    QCOMPARE(meta.getMetaSturct(), QString());   // a local read does not store the text in the result
}

// A local file is read from the file itself, not held as text; whatever its
// bytes, the model, the failure and the text the reader reports are those of
// the file's text up to its first zero byte read whole.
void TestResultReader::localFileReadsAsItsText_data()
{
    const QByteArray body = QStringLiteral("<MetaStruct><Sheets><Sheet Name=\"表\"><Option><ExpandedColumnCount>2"
                                           "</ExpandedColumnCount></Option><Body><Detail><RowCount>1</RowCount><Data>"
                                           "<Row Index=\"1\"><Cell Index=\"2\"><Value>数 1</Value><StyleId>s</StyleId>"
                                           "</Cell></Row></Data></Detail></Body></Sheet></Sheets></MetaStruct>")
                                .toUtf8();
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no declaration") << body;
    QTest::newRow("UTF-8 declared") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + body;
    QTest::newRow("lower-case utf-8 declared") << QByteArray("<?xml version='1.0' encoding='utf-8'?>") + body;
    // The expected text is decoded as UTF-8 whatever the declaration says. A file reader that
    // obeyed the named encoding would get other characters in the sheet name and the value, and
    // the comparison would fail.
    QTest::newRow("another encoding declared") << QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?>") + body;
    QTest::newRow("unknown encoding declared") << QByteArray("<?xml version=\"1.0\" encoding=\"x-none\"?>") + body;
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF") + body;
    QTest::newRow("space before the root") << QByteArray("\n  ") + body;
    // The text ends inside the value, just before its "1", and a complete document follows the
    // zero byte. Should the reader go on past the zero, it would report a different error or more
    // text.
    QTest::newRow("zero byte in a cell") << body.left(body.indexOf("1</Value>")) + QByteArray(1, '\0') + body;
    QTest::newRow("zero bytes after the end") << body + QByteArray(4, '\0');
    // The last 22 bytes are the end tags of "Sheets" and "MetaStruct". Cutting 20 leaves just
    // "</", so the sheet is complete while the document is not, and both readers must keep the
    // same partial model.
    QTest::newRow("cut short") << body.left(body.size() - 20);
    // The character has three bytes in UTF-8, E6 95 B0, and the last one is taken away. Both ways
    // of reading must replace the broken sequence in the same manner.
    QTest::newRow("invalid UTF-8 in a value") << QByteArray(body).replace("数", "\xE6\x95");
    // Longer than the chunks the file is read in; faulty sequences among them.
    const QByteArray remark = QByteArray("数据a\xE6\x95\x80\xF0").repeated(400000);
    QTest::newRow("text over chunk boundaries")
        << QByteArray("<MetaStruct><Option><Remark>") + remark + "</Remark></Option>" + body.mid(12);
    QTest::newRow("tiny") << QByteArray("<Me");
    QTest::newRow("empty") << QByteArray();
}

void TestResultReader::localFileReadsAsItsText()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString strPath = ResultTest::WriteFile(dir, QStringLiteral("result.xml"), bytes);
    QVERIFY(!strPath.isEmpty());
    const int nZero = bytes.indexOf('\0');
    // This is the reference: the bytes up to the first zero, decoded in one go. The file reader
    // works in chunks and has to arrive at the same characters, errors and model.
    const QString strText = QString::fromUtf8(nZero < 0 ? bytes : bytes.left(nZero));

    CExcelRptMeta fromFile;
    ReadXml fileReader;
    const bool bFileRead = fileReader.ReadXmlFromLocal(&fromFile, strPath);
    CExcelRptMeta fromText;
    QString strTextError;
    const bool bTextRead = ReadText(strText, &fromText, strTextError);
    // Failure is an allowed outcome and only has to be the same on both sides. The comparisons
    // therefore go on after a failed read, over whatever part of the model was filled.
    QCOMPARE(bFileRead, bTextRead);
    QCOMPARE(fileReader.GetLastError(), strTextError);
    QCOMPARE(fileReader.getMetaStruct(), strText);
    QCOMPARE(fromFile.GetExcelReportOption()->GetRemark(), fromText.GetExcelReportOption()->GetRemark());
    const CExcelRptSheet* pFileSheet = SheetAt(fromFile, 0);
    const CExcelRptSheet* pTextSheet = SheetAt(fromText, 0);
    // Both pointers are first compared for being null, so that a missing part is reported as a
    // difference. After that, testing the pointer from the text is enough before either one is
    // used.
    QCOMPARE(pFileSheet != nullptr, pTextSheet != nullptr);
    if (!pTextSheet)
        return;
    QCOMPARE(pFileSheet->GetName(), pTextSheet->GetName());
    const CExcelRptSection* pFileBody = pFileSheet->GetSection(QjSectionBody);
    const CExcelRptSection* pTextBody = pTextSheet->GetSection(QjSectionBody);
    QCOMPARE(pFileBody != nullptr, pTextBody != nullptr);
    if (!pTextBody || !pTextBody->GetRow(1))
        return;
    QCOMPARE(CellColumns(pFileBody->GetRow(1)), CellColumns(pTextBody->GetRow(1)));
    const CExcelRptCellBase1* pTextCell = pTextBody->GetRow(1)->GetCell(2);
    const CExcelRptCellBase1* pFileCell = pFileBody->GetRow(1)->GetCell(2);
    QCOMPARE(pFileCell != nullptr, pTextCell != nullptr);
    if (pTextCell) {
        QCOMPARE(pFileCell->GetValue(), pTextCell->GetValue());
        QCOMPARE(pFileCell->GetStyleId(), pTextCell->GetStyleId());
    }
}

// Each call must return false without touching a document: no model, an empty path, a file that is
// not there. The capture is set up before the calls it has to observe, and the debug level lets
// their messages through whatever their severity.
void TestResultReader::localFileFailures()
{
    CExcelRptMeta meta;
    ReadXml reader;
    QVERIFY(!reader.ReadXmlFromLocal(nullptr, VogTest::FixturePath(QStringLiteral("result/options.xml"))));
    VogTest::MessageCapture capture;
    globalData.minLogLevel = QtDebugMsg;
    QVERIFY(!reader.ReadXmlFromLocal(&meta, QString()));
    QVERIFY(capture.Contains(QStringLiteral("Empty File Path.")));
    QVERIFY(!reader.ReadXmlFromLocal(&meta, QStringLiteral("/nonexistent/r.xml")));
    // The doubled blanks around the path belong to the logged text, so a tidier message would need
    // a change here too.
    QVERIFY(capture.Contains(QStringLiteral("Open File  /nonexistent/r.xml  Failed:")));
}

// Progress moves from 20 to 30 over the report header and from 30 to 70 over the body. Five header
// rows give steps of 2, so 22 to 30. In the body 100 rows share 40 steps: row 1 comes to 30.4,
// still 30, and row 3 to 31.2, the first new value.
void TestResultReader::rowProgress()
{
    QString strRows;
    for (int i = 1; i <= 100; ++i)
        strRows += QStringLiteral("<Row Index=\"%1\"/>").arg(i);
    const QString strText = QStringLiteral(
                                "<MetaStruct><Sheets><Sheet>"
                                "<ReportHeader><RowCount>5</RowCount><Data>%1</Data></ReportHeader>"
                                "<PageHeader><RowCount>2</RowCount><Data><Row Index=\"1\"/><Row Index=\"2\"/></Data></PageHeader>"
                                "<Body><B><RowCount>100</RowCount><Data>%2</Data></B></Body>"
                                "</Sheet></Sheets></MetaStruct>")
                                .arg(QStringLiteral("<Row Index=\"1\"/><Row Index=\"2\"/><Row Index=\"3\"/>"
                                                    "<Row Index=\"4\"/><Row Index=\"5\"/><Row Index=\"9\"/>"),
                                     strRows);
    // The spy records only what is emitted after it was created, so it has to stand before the
    // read.
    QSignalSpy spy(VxEvents::get(), &VxEvents::CompletePace);
    CExcelRptMeta meta;
    QString strError;
    QVERIFY2(ReadText(strText, &meta, strError), qPrintable(strError));
    QList<int> values;
    for (const QList<QVariant>& args : spy) {
        QCOMPARE(args.at(0).toString(), QString());
        QCOMPARE(args.at(2).toInt(), 0);
        values << args.at(1).toInt();
    }
    // The body's first rows still round down to 30, which the header has already reported, so 30
    // appears once. Sending an event for each row would give 100 body values where 40 are
    // expected.
    QList<int> expected{22, 24, 26, 28, 30};
    for (int v = 31; v <= 70; ++v)
        expected << v;   // 100 body rows, one event per new value
    QCOMPARE(values, expected);
}

// Two switches act on value lines: the minimum level in globalData and the logging category
// vog.detail. The three reads try neither switch, the level alone, and then both. Each read has a
// capture of its own, so a line from an earlier stage cannot satisfy a later check.
void TestResultReader::valueLogLinesFollowLevel()
{
    const QString strText = QStringLiteral("<MetaStruct><Option><Mode>40</Mode></Option></MetaStruct>");
    CExcelRptMeta meta;
    QString strError;
    {
        VogTest::MessageCapture capture;
        globalData.minLogLevel = QtWarningMsg;
        QVERIFY(ReadText(strText, &meta, strError));
        QVERIFY(!capture.Contains(QStringLiteral("Mode : 40")));
    }
    globalData.minLogLevel = QtDebugMsg;
    {
        // A line per value is a detail line: off until the settings ask for it.
        VogTest::MessageCapture capture;
        QVERIFY(ReadText(strText, &meta, strError));
        QVERIFY(!capture.Contains(QStringLiteral("Mode : 40")));
        // The line for the element shows that debug output is on at this point, so the missing
        // value line above is due to the category and not to the level.
        QVERIFY(capture.Contains(QStringLiteral("读取 Option")));
    }
    QLoggingCategory::setFilterRules(QStringLiteral("vog.detail.debug=true"));
    VogTest::MessageCapture capture;
    QVERIFY(ReadText(strText, &meta, strError));
    // The filter is cleared before the last two checks, because a failing QVERIFY leaves the
    // function at once. init() does not reset filter rules, and later tests would otherwise log a
    // line per value.
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(capture.Contains(QStringLiteral("Mode : 40")));
    QVERIFY(capture.Contains(QStringLiteral("读取 Option")));
}

// Gives the program a main() with a QCoreApplication, so the tests run without a display. The moc
// file has to be included below because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestResultReader)
#include "tst_resultreader.moc"
