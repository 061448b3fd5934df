#pragma once
// Hand-built pages, PDF output read back with the poppler tools, and task rows
// for the renderer tests and benchmark.

#include "CRequestInfo.h"
#include "storedtask.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

#include "PrintObject/PrintObjects.h"

class Page;
class Paper;
class PrintReport;
class PrintRenderService;
class QPrinter;

namespace RenderTest {

// A text object in a rectangle, 10 pt, left and top aligned, black.
TextObject* MakeText(const QString& strText, const QRect& rect);
// An image object of the given class in a rectangle, showing the image (not owned).
template <typename T = ImageObject>
T* MakeImage(QImage* pImage, const QRect& rect, int nLayout = 0, int nHAlign = 1, int nVAlign = 0x20)
{
    auto* pObject = new T;
    pObject->setImage(pImage);
    pObject->setLeft(rect.left());
    pObject->setTop(rect.top());
    pObject->setWidth(rect.width());
    pObject->setHeight(rect.height());
    pObject->setPicLayout(static_cast<_QjPicLayoutType>(nLayout));
    pObject->setHAlign(static_cast<_QjAlign>(nHAlign));
    pObject->setVAlign(static_cast<_QjAlign>(nVAlign));
    return pObject;
}

// A filled area of the given colour, fill style and shape.
PolygonObject* MakeArea(const QRect& rect, quint64 nBackColor, int nStyle = 0, int nShape = 0);
// A page of the size of an A4 sheet at 96 pixels per inch, owning the objects.
std::shared_ptr<Page> PageOf(const QVector<VXPrintObject*>& objects);
// Pages 1..n of a page map.
std::shared_ptr<PrintReport> ReportOf(const QVector<std::shared_ptr<Page>>& pages);
// A portrait A4 paper without margins.
std::shared_ptr<Paper> A4Paper();

// A printer writing a PDF file at 96 pixels per inch whose page origin is the
// sheet's corner, so print-object pixels are raster pixels at 96 dpi.
void SetUpPdfPrinter(QPrinter& printer, const QString& strPath);
// The renderer given paper, page map and page count, in print mode.
void SetUpRenderer(PrintRenderService& renderer, const std::shared_ptr<PrintReport>& pReport, int nPages);

// What one run of pdfinfo reads of a file: its page count, the first page's
// size and the document's Title (empty when it has none). Each function
// below that reads one of them runs pdfinfo anew.
struct PdfInfo
{
    int nPages = 0;
    QSizeF pageSizePoints;
    QString strTitle;
};
PdfInfo PdfInfoOf(const QString& strPath);
int PdfPageCount(const QString& strPath);
QString PdfTitle(const QString& strPath);
// The Title as qpdf reads it (--show-object of the trailer's /Info), and as
// Ghostscript's PDF interpreter does, each decoded as a PDF text string;
// what went wrong instead when a reader fails.
QString PdfTitleByQpdf(const QString& strPath);
QString PdfTitleByGhostscript(const QString& strPath);
// The PDF version pdfinfo reads ("1.4").
QString PdfVersion(const QString& strPath);
// What the XMP metadata (pdfinfo -meta) says: the title (dc:title) and the
// PDF/A part (pdfaid:part); empty where it says nothing.
struct PdfMetadata
{
    QString strTitle;
    QString strPdfaPart;
};
PdfMetadata PdfXmp(const QString& strPath);
QSizeF PdfPageSizePoints(const QString& strPath);
// What pdfinfo complains of when reading the file; empty when nothing.
QString PdfErrors(const QString& strPath);
// Whether qpdf finds the file damaged (its structure, or a stream that does
// not decode), which readers such as pdfinfo repair unseen; empty when not.
QString PdfDamage(const QString& strPath);
// The link annotations as "page URL", pages counted from 1.
QStringList PdfLinks(const QString& strPath);
QString PdfText(const QString& strPath, int nPage);
// The text of every page as PdfText reads each, from one run of pdftotext:
// each run reads the whole file and its fonts.
QStringList PdfPageTexts(const QString& strPath);
// The text of every page, without white space.
QString PdfTextWithoutSpaces(const QString& strPath);
// How many glyphs the PDF draws, on its pages or outside them: Ghostscript's
// text device writes an element for every glyph drawn; -1 when it fails.
int PdfGlyphsDrawn(const QString& strPath);
// The embedded fonts as pdffonts lists them, each "name type", sorted.
QStringList PdfFonts(const QString& strPath);
// One word of a page as pdftotext -bbox reads it, its box in points from the
// sheet's top-left corner.
struct PdfWord
{
    QString strText;
    QRectF box;
};
// The words of page nPage in reading order.
QVector<PdfWord> PdfWords(const QString& strPath, int nPage);
// The PDF as a print queue hands it on: to PostScript (pdftocairo, as the
// queue's filter) and back to PDF (Ghostscript, as cups-pdf), which embeds its
// fonts anew. False with the reason when a tool fails.
bool PdfThroughPostScript(const QString& strPdf, const QString& strOut, QString& strError);
// The smallest rectangle, in points from the sheet's top-left corner, holding
// every word of page nPage; empty when the page has no text.
QRectF PdfTextBounds(const QString& strPath, int nPage);
// Page nPage rendered at 96 dpi.
QImage PdfRaster(const QString& strPath, int nPage);
// Every page rendered at 96 dpi, from one run of pdftoppm.
QVector<QImage> PdfRasters(const QString& strPath);

// True when the two colours differ by at most nTolerance in every channel.
bool NearColor(const QColor& actual, const QColor& expected, int nTolerance = 40);
// The smallest rectangle holding every pixel that is not near white.
QRect InkBounds(const QImage& image);
// Whether a pixel shows colour, not grey: its channels differ by more than
// rasterising and colour management make them differ on a grey page.
bool HasColour(const QImage& image);

// The store of the test's HOME with its tables.
void InitStore();
// A task row in that store.
void AddTask(const QString& strTaskId);
using VogTest::ReadTask;

}  // namespace RenderTest
