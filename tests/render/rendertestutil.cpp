/*
 * Builds small reports for the render tests, sets up the printer and renderer that paint them, and
 * reads the PDFs back with outside tools. Objects go into PageOf, pages into ReportOf, and the
 * report into SetUpRenderer. The readers run pdfinfo, pdftotext, pdftoppm, qpdf or Ghostscript
 * through RunTool, which turns a failed run into empty output, and cut the answer out of what the
 * tool printed. Further helpers judge the colours and ink of rendered pages. InitStore and AddTask
 * prepare the task database.
 */
#include "rendertestutil.h"

#include "GlobalData.h"
#include "PrintObject/Page.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "VogDB.h"
#include "measuredrun.h"
#include "render/service/PrintRenderService.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace RenderTest {

namespace {

// Output of a poppler tool; empty with a failed check when it does not run.
// pErrors, when given, receives what the tool wrote to its error output.
// A tool still running after HungProgramMs has hung and is killed.
QByteArray RunTool(const QString& strProgram, const QStringList& arguments, QByteArray* pErrors = nullptr)
{
    QProcess process;
    process.start(strProgram, arguments);
    // Also false when the program could not be started, so a missing tool takes the failure path
    // below like one that hung.
    const bool bEnded = process.waitForFinished(VogTest::HungProgramMs());
    if (!bEnded) {
        process.kill();
        process.waitForFinished();
    }
    if (!bEnded || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s %s: %s", qPrintable(strProgram), bEnded ? "failed" : "did not end and was killed",
                 process.readAllStandardError().constData());
        // The word "failed" is the mark callers compare with to tell a failed run from a good one;
        // the tool's own words go to the warning above.
        if (pErrors != nullptr)
            *pErrors = "failed";
        return QByteArray();
    }
    // A tool can succeed and still complain, so this may hold text after a good run.
    if (pErrors != nullptr)
        *pErrors = process.readAllStandardError();
    return process.readAllStandardOutput();
}

QString PdfInfoText(const QString& strPath)
{
    return QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {strPath}));
}

// One field of what pdfinfo printed ("Pages:          12").
QString InfoField(const QString& strInfo, const QString& strField)
{
    // Multiline mode lets ^ match at each line's start, so the name is not found in the middle of
    // another line. From "Pages:          12" the capture is "12"; a field that is not there gives
    // an empty string.
    const QRegularExpression field(QStringLiteral("^%1:\\s*(.*)$").arg(strField),
                                   QRegularExpression::MultilineOption);
    return field.match(strInfo).captured(1).trimmed();
}

}  // namespace

TextObject* MakeText(const QString& strText, const QRect& rect)
{
    auto* pText = new TextObject;
    pText->setText(strText);
    pText->setLeft(rect.left());
    pText->setTop(rect.top());
    pText->setWidth(rect.width());
    pText->setHeight(rect.height());
    // Font, size and alignment are defaults that a caller may change afterwards, as the export
    // reports do through Styled.
    pText->setFontName(QStringLiteral("DejaVu Sans"));
    pText->setFontSize(10);
    pText->setAlign(0x11);
    return pText;
}

PolygonObject* MakeArea(const QRect& rect, quint64 nBackColor, int nStyle, int nShape)
{
    auto* pArea = new PolygonObject;
    pArea->setLeft(rect.left());
    pArea->setTop(rect.top());
    pArea->setWidth(rect.width());
    pArea->setHeight(rect.height());
    pArea->setBackColor(nBackColor);
    pArea->setStyle(nStyle);
    // The cast takes the number unchecked, so nShape must be a value of VXShapeEnum.
    pArea->setShape(static_cast<VXShapeEnum>(nShape));
    return pArea;
}

std::shared_ptr<Page> PageOf(const QVector<VXPrintObject*>& objects)
{
    auto pPage = std::make_shared<Page>();
    for (VXPrintObject* pObject : objects)
        pPage->AddObject(pObject);
    // At 96 units an inch, 21.0 cm is 793.7 and 29.7 cm is 1122.5, rounded up here, so the page
    // has the proportions of A4Paper.
    pPage->setWidth(794);
    pPage->setHeight(1123);
    return pPage;
}

std::shared_ptr<PrintReport> ReportOf(const QVector<std::shared_ptr<Page>>& pages)
{
    auto pReport = std::make_shared<PrintReport>();
    // Page numbers start at 1 and vector indexes at 0.
    for (int i = 0; i < pages.size(); ++i)
        pReport->setPage(i + 1, pages.at(i));
    return pReport;
}

std::shared_ptr<Paper> A4Paper()
{
    auto pPaper = std::make_shared<Paper>();
    pPaper->setPaperSize(QPageSize::A4);
    pPaper->setOrientation(1);
    // A4's 210 by 297 mm, given in centimetres.
    pPaper->setPaperWidth(21.0f);
    pPaper->setPaperHeight(29.7f);
    return pPaper;
}

void SetUpPdfPrinter(QPrinter& printer, const QString& strPath)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(strPath);
    printer.setResolution(PRINT_DPI);
    // With the full page and no margins the origin is the sheet's corner, so an object's place in
    // the PDF follows from its own coordinates. A test that wants margins must set them after this
    // call.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void SetUpRenderer(PrintRenderService& renderer, const std::shared_ptr<PrintReport>& pReport, int nPages)
{
    renderer.setPaper(A4Paper());
    renderer.setPrintReport(pReport);
    // The page count is passed on apart from the report and not compared with it, so the caller
    // must keep the two in step.
    renderer.setPageCount(nPages);
    renderer.setPageCurrent(1);
    renderer.setPrintMode(true);
}

PdfInfo PdfInfoOf(const QString& strPath)
{
    const QString strInfo = PdfInfoText(strPath);
    // Takes the two numbers from a value such as "595.276 x 841.89 pts (A4)". Without a page range
    // pdfinfo prints the size of the first page, so later pages of another size do not show.
    static const QRegularExpression kSize(QStringLiteral("([\\d.]+) x ([\\d.]+) pts"));
    const QRegularExpressionMatch size = kSize.match(InfoField(strInfo, QStringLiteral("Page size")));
    PdfInfo info;
    // Empty text converts to 0, so a file pdfinfo cannot read shows as one with no pages.
    info.nPages = InfoField(strInfo, QStringLiteral("Pages")).toInt();
    if (size.hasMatch())
        info.pageSizePoints = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    info.strTitle = InfoField(strInfo, QStringLiteral("Title"));
    return info;
}

int PdfPageCount(const QString& strPath)
{
    // Runs pdfinfo anew, as the other readers of a single field do; a test that needs several
    // fields saves time by calling PdfInfoOf once.
    return PdfInfoOf(strPath).nPages;
}

QString PdfTitle(const QString& strPath)
{
    return PdfInfoOf(strPath).strTitle;
}

namespace {

// A PDF text string: UTF-16 after its byte order mark, else one byte a
// character (the titles the tests write are Latin-1 where they are not UTF-16).
QString TextString(const QByteArray& bytes)
{
    if (!bytes.startsWith("\xFE\xFF"))
        return QString::fromLatin1(bytes);
    QString strText;
    // Bytes 53 D1 give U+53D1. The casts keep a byte above 7F from turning negative and spoiling
    // the high half. A character outside the basic plane comes as two units, which QString stores
    // the same way, and an odd last byte is left out.
    for (int i = 2; i + 1 < bytes.size(); i += 2)
        strText += QChar(static_cast<ushort>((static_cast<uchar>(bytes[i]) << 8) | static_cast<uchar>(bytes[i + 1])));
    return strText;
}

}  // namespace

QString PdfTitleByQpdf(const QString& strPath)
{
    // Takes two steps: the trailer names the information object, as in "/Info 5 0 R", and a second
    // run shows object 5.
    const QString strTrailer = QString::fromLatin1(RunTool(QStringLiteral("qpdf"), {"--show-object=trailer", strPath}));
    const QString strInfo = QRegularExpression(QStringLiteral("/Info (\\d+) 0 R")).match(strTrailer).captured(1);
    const QString strObject =
        QString::fromLatin1(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-object=") + strInfo, strPath}));
    // qpdf writes a string of UTF-16 as a hex string.
    const QRegularExpressionMatch title = QRegularExpression(QStringLiteral("/Title <([0-9a-fA-F]*)>")).match(strObject);
    // The message is returned in the title's place, so a comparison with the expected title fails
    // and prints what qpdf showed. A title written as a plain string in parentheses ends up here
    // too.
    if (!title.hasMatch())
        return QStringLiteral("no hex Title in the information (%1) qpdf shows: %2").arg(strInfo, strObject);
    return TextString(QByteArray::fromHex(title.captured(1).toLatin1()));
}

QString PdfTitleByGhostscript(const QString& strPath)
{
    // The string's bytes as numbers, whatever they are.
    QString strName = strPath;
    // Backslashes are doubled first; done last, this would also double those just put before the
    // parentheses. "a(b).pdf" becomes "a\(b\).pdf", which PostScript reads as the original name.
    strName.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('('), QStringLiteral("\\("))
        .replace(QLatin1Char(')'), QStringLiteral("\\)"));
    // -dSAFER bars reading files, so the PDF is permitted by name, with the path unescaped because
    // it is an argument and not PostScript. forall hands over the title's bytes one at a time,
    // printed as numbers with a space after each, such as "254 255 83 209 ".
    const QByteArray numbers = RunTool(
        QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNODISPLAY"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
         QStringLiteral("-dSAFER"), QStringLiteral("--permit-file-read=") + strPath, QStringLiteral("-c"),
         QStringLiteral("(%1) (r) file runpdfbegin PDFInfo /Title get { =only ( ) print } forall").arg(strName)});
    QByteArray bytes;
    for (const QByteArray& number : numbers.simplified().split(' ')) {
        bool bNumber = false;
        const int nByte = number.toInt(&bNumber);
        // When the tool failed, its empty output splits into one empty item, which is no number,
        // so that case is reported here as well.
        if (!bNumber || nByte < 0 || nByte > 255)
            return QStringLiteral("Ghostscript gave no Title: %1").arg(QString::fromLatin1(numbers));
        bytes += static_cast<char>(nByte);
    }
    return TextString(bytes);
}

QString PdfVersion(const QString& strPath)
{
    return InfoField(PdfInfoText(strPath), QStringLiteral("PDF version"));
}

PdfMetadata PdfXmp(const QString& strPath)
{
    PdfMetadata metadata;
    // Empty or broken XML puts the reader in an error state, which counts as its end: the loop
    // stops and what was read so far is returned.
    QXmlStreamReader xml(RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), strPath}));
    bool bInTitle = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringRef part = xml.attributes().value(QStringLiteral("pdfaid:part"));
            if (!part.isEmpty())
                metadata.strPdfaPart = part.toString();
            // rdf:li also holds the items of other properties, such as the authors, so its text is
            // taken for the title inside dc:title alone. readElementText reads past the item's end
            // tag; with several items the last one stays.
            if (xml.qualifiedName() == QLatin1String("dc:title"))
                bInTitle = true;
            else if (bInTitle && xml.qualifiedName() == QLatin1String("rdf:li"))
                metadata.strTitle = xml.readElementText();
        } else if (xml.isEndElement() && xml.qualifiedName() == QLatin1String("dc:title")) {
            bInTitle = false;
        }
    }
    return metadata;
}

QSizeF PdfPageSizePoints(const QString& strPath)
{
    return PdfInfoOf(strPath).pageSizePoints;
}

QString PdfErrors(const QString& strPath)
{
    QByteArray errors;
    // The information itself is dropped, as the complaints are what is wanted. An empty result
    // means pdfinfo ran and had none.
    RunTool(QStringLiteral("pdfinfo"), {strPath}, &errors);
    return QString::fromUtf8(errors);
}

QString PdfDamage(const QString& strPath)
{
    QByteArray errors;
    RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), strPath}, &errors);
    // qpdf ends with a code other than 0 for warnings as well as for errors, so a file it could
    // repair while reading also counts as damaged.
    return errors == "failed" ? QStringLiteral("qpdf --check finds %1 damaged").arg(strPath) : QString();
}

QStringList PdfLinks(const QString& strPath)
{
    const QString strUrls = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-url"), strPath}));
    // A line must start with a page number to match, which leaves out the heading. Each result is
    // the page number, a space and the address.
    static const QRegularExpression kLink(QStringLiteral("^\\s*(\\d+)\\s+Annotation\\s+(\\S+)\\s*$"),
                                          QRegularExpression::MultilineOption);
    QStringList links;
    for (auto it = kLink.globalMatch(strUrls); it.hasNext();) {
        const QRegularExpressionMatch link = it.next();
        links << link.captured(1) + QLatin1Char(' ') + link.captured(2);
    }
    return links;
}

QStringList PdfFonts(const QString& strPath)
{
    const QStringList lines =
        QString::fromUtf8(RunTool(QStringLiteral("pdffonts"), {strPath})).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two heading lines; the columns name, type and encoding are split by spaces.
    QStringList fonts;
    // The name ends at the first space, but a type such as "CID TrueType" has a space within, so
    // it is cut out by position: 17 characters from column 37, after a name column of 36 and a
    // space.
    for (int i = 2; i < lines.size(); ++i)
        fonts << lines.at(i).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty) + QLatin1Char(' ')
                     + lines.at(i).mid(37, 17).trimmed();
    // Sorted, so that a test need not depend on the order in which the file lists its fonts.
    fonts.sort();
    return fonts;
}

QString PdfText(const QString& strPath, int nPage)
{
    const QString strPage = QString::number(nPage);
    // The same number as first and last page limits the output to that page.
    return QString::fromUtf8(RunTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-f"), strPage, QStringLiteral("-l"), strPage,
                                      QStringLiteral("-layout"), strPath, QStringLiteral("-")}));
}

QStringList PdfPageTexts(const QString& strPath)
{
    QStringList pages = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"),
                                                  {QStringLiteral("-layout"), strPath, QStringLiteral("-")}))
                            .split(QLatin1Char('\f'));
    // Each page's text ends in a form feed, so two pages "a\fb\f" split into "a", "b" and an empty
    // string. After a failed run the split gives one empty string, and removing it leaves an empty
    // list.
    pages.removeLast();   // what follows the last page's break
    // Puts back the form feed the split took away, so that each string equals what PdfText gives
    // for that page.
    for (QString& strPage : pages)
        strPage += QLatin1Char('\f');
    return pages;
}

namespace {

QString WithoutSpaces(const QString& strText)
{
    QString strResult;
    strResult.reserve(strText.size());
    for (const QChar ch : strText) {
        // isSpace is also true for line breaks and form feeds, so the breaks between lines and
        // pages go too.
        if (!ch.isSpace())
            strResult += ch;
    }
    return strResult;
}

}  // namespace

QString PdfTextWithoutSpaces(const QString& strPath)
{
    // Runs without -layout, as the spaces that option adds to keep the columns would be thrown
    // away again.
    return WithoutSpaces(QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {strPath, QStringLiteral("-")})));
}

int PdfGlyphsDrawn(const QString& strPath)
{
    // Ghostscript's text device looks each glyph up in its font's character
    // map by walking the whole map: a file of every ideograph cost it 15 s of
    // processor time. Counting glyphs needs no characters (pdftotext reads
    // those), so it reads a copy whose maps are under a key no reader knows,
    // as long as the old one so that every offset in the file stays right.
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("%s cannot be read: %s", qPrintable(strPath), qPrintable(file.errorString()));
        return -1;
    }
    // Both keys are 10 bytes long, so nothing behind them moves and the cross-reference table
    // still points to the right places.
    const QByteArray withoutMaps = file.readAll().replace("/ToUnicode", "/NoUnicode");
    QTemporaryDir dir;
    QFile copy(dir.filePath(QStringLiteral("without-maps.pdf")));
    // The flush matters because Ghostscript opens the file by name while this QFile is still open,
    // and bytes left in its buffer would be missing.
    if (!copy.open(QIODevice::WriteOnly) || copy.write(withoutMaps) != withoutMaps.size() || !copy.flush()) {
        qWarning("%s cannot be written: %s", qPrintable(copy.fileName()), qPrintable(copy.errorString()));
        return -1;
    }
    // The format of one element per glyph: the device writes the codes of
    // fonts it cannot read as characters, white space among them.
    QByteArray errors;
    const QByteArray text = RunTool(QStringLiteral("gs"),
                                    {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                                     QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=txtwrite"),
                                     QStringLiteral("-dTextFormat=0"), QStringLiteral("-sOutputFile=-"),
                                     copy.fileName()},
                                    &errors);
    // The space after "char" ties the count to the start tag of that one element. A page that
    // draws nothing gives 0, which -1 keeps apart from a failed run.
    return errors == "failed" ? -1 : text.count("<char ");
}

QVector<PdfWord> PdfWords(const QString& strPath, int nPage)
{
    const QString strPage = QString::number(nPage);
    const QString strHtml = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"),
                                                      {QStringLiteral("-f"), strPage, QStringLiteral("-l"), strPage,
                                                       QStringLiteral("-bbox"), strPath, QStringLiteral("-")}));
    // Reads one word element of the -bbox output. A "<" in the text is written as an entity, so
    // [^<]* runs up to the closing tag.
    static const QRegularExpression kWord(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QVector<PdfWord> words;
    for (auto it = kWord.globalMatch(strHtml); it.hasNext();) {
        const QRegularExpressionMatch word = it.next();
        QString strText = word.captured(5);
        // "&amp;" must come last: the text "&lt;" is written as "&amp;lt;", and changing the
        // ampersand first would turn it into "<".
        strText.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.append({strText, QRectF(QPointF(word.captured(1).toDouble(), word.captured(2).toDouble()),
                                      QPointF(word.captured(3).toDouble(), word.captured(4).toDouble()))});
    }
    return words;
}

bool PdfThroughPostScript(const QString& strPdf, const QString& strOut, QString& strError)
{
    // The file between the two tools lies beside the output, so the output's folder must be
    // writable.
    const QString strPostScript = strOut + QStringLiteral(".ps");
    QByteArray errors;
    RunTool(QStringLiteral("pdftocairo"), {QStringLiteral("-ps"), strPdf, strPostScript}, &errors);
    // Ghostscript runs only when the first tool gave it a file. It then overwrites errors, so the
    // check below covers whichever tool ran last.
    if (errors != "failed")
        RunTool(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                       QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=pdfwrite"),
                                       QStringLiteral("-sOutputFile=") + strOut, strPostScript},
                &errors);
    // Removed on success and on failure, so that the folder is not left with a file the test did
    // not ask for.
    QFile::remove(strPostScript);
    if (errors == "failed" || !QFile::exists(strOut)) {
        strError = QStringLiteral("%1 could not be passed through PostScript (pdftocairo, gs)").arg(strPdf);
        return false;
    }
    return true;
}

QRectF PdfTextBounds(const QString& strPath, int nPage)
{
    // Uniting a null rectangle with a box gives that box, so the first word sets the bounds. A
    // page without words returns a null rectangle.
    QRectF bounds;
    for (const PdfWord& word : PdfWords(strPath, nPage))
        bounds |= word.box;
    return bounds;
}

namespace {

// A page as pdftoppm writes it by default, a portable pixmap: "P6", width,
// height and largest value (255), then three bytes a pixel. Not PNG, whose
// compression costs pdftoppm more than rendering the page; not Qt's reader,
// which reads a pixel at a time. The image's pixels are the file's bytes,
// mapped: copied into new memory, their page faults cost more than the
// rest of a comparison. A null image when it is none.
QImage ReadPixmap(const QString& strPath)
{
    auto pFile = std::make_unique<QFile>(strPath);
    // An empty file cannot be mapped and ends in the warning below, as one that cannot be opened
    // does.
    const uchar* pBytes = pFile->open(QIODevice::ReadOnly) ? pFile->map(0, pFile->size()) : nullptr;
    if (!pBytes) {
        qWarning("%s cannot be read: %s", qPrintable(strPath), qPrintable(pFile->errorString()));
        return QImage();
    }
    // One white space character ends the header.
    static const QRegularExpression kHeader(QStringLiteral("^P6\\s+(\\d+)\\s+(\\d+)\\s+255\\s"));
    // 64 bytes are ample for a header such as "P6\n794 1123\n255\n", which has 16. Latin-1 gives
    // one character for each byte, so the match's end is also the offset of the first pixel.
    const QRegularExpressionMatch header = kHeader.match(
        QString::fromLatin1(reinterpret_cast<const char*>(pBytes), static_cast<int>(qMin<qint64>(64, pFile->size()))));
    const int nWidth = header.captured(1).toInt();
    const int nHeight = header.captured(2).toInt();
    // The size must fit exactly, which catches a file cut short before the image reads past the
    // mapping: 794 by 1123 needs 16 + 3 * 794 * 1123 = 2675002 bytes. The LL keeps the product
    // from overflowing an int.
    if (!header.hasMatch() || pFile->size() != header.capturedEnd(0) + 3LL * nWidth * nHeight) {
        qWarning("%s is no pixmap of pdftoppm's", qPrintable(strPath));
        return QImage();
    }
    // The line length is given because QImage otherwise expects lines padded to 4 bytes, and 3 *
    // 794 = 2382 is not a multiple of 4. The image does not copy the pixels, so the QFile must
    // outlive it: release() hands the file over, and the cleanup function deletes it, and the
    // mapping with it, when the last copy sharing the pixels goes.
    return QImage(
        pBytes + header.capturedEnd(0), nWidth, nHeight, 3 * nWidth, QImage::Format_RGB888,
        [](void* pInfo) { delete static_cast<QFile*>(pInfo); }, pFile.release());
}

}  // namespace

QImage PdfRaster(const QString& strPath, int nPage)
{
    // The folder is deleted on return while the image still uses the mapped file. That works on
    // Linux, where a removed file's contents last as long as a mapping of them.
    QTemporaryDir dir;
    const QString strPage = QString::number(nPage);
    const QString strBase = dir.filePath(QStringLiteral("page"));
    // -singlefile leaves the page number out of the name, so the result is "page.ppm" however many
    // pages the PDF has. Drawing at PRINT_DPI makes the pixels match the printer's units.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(PRINT_DPI), QStringLiteral("-f"),
                                         strPage, QStringLiteral("-l"), strPage, QStringLiteral("-singlefile"),
                                         strPath, strBase});
    return ReadPixmap(strBase + QStringLiteral(".ppm"));
}

QVector<QImage> PdfRasters(const QString& strPath)
{
    QTemporaryDir dir;
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(PRINT_DPI), strPath, dir.filePath(QStringLiteral("page"))});
    // The page numbers in the names are padded to one width: sorted by name is sorted by page.
    QVector<QImage> pages;
    // A page that cannot be read adds a null image and keeps its place, so later pages stay at
    // their index. When pdftoppm wrote nothing the result is empty.
    for (const QString& strName : QDir(dir.path()).entryList(QDir::Files, QDir::Name))
        pages << ReadPixmap(dir.filePath(strName));
    return pages;
}

bool NearColor(const QColor& actual, const QColor& expected, int nTolerance)
{
    // Each channel is judged by itself, so a colour may be off by the full tolerance in all three
    // and still pass.
    return qAbs(actual.red() - expected.red()) <= nTolerance && qAbs(actual.green() - expected.green()) <= nTolerance
           && qAbs(actual.blue() - expected.blue()) <= nTolerance;
}

QRect InkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A pixel is ink when a channel falls below 195: 255 - 195 = 60 still passes as white,
            // 194 does not. This keeps the faint edges of smoothed glyphs from widening the
            // bounds. An all-white image gives a null rectangle.
            if (!NearColor(image.pixelColor(x, y), Qt::white, 60))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

bool HasColour(const QImage& page)
{
    // The lines below are read as 4-byte QRgb values, while ReadPixmap's images have 3 bytes a
    // pixel.
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* pLine = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int nRed = qRed(pLine[x]);
            const int nGreen = qGreen(pLine[x]);
            const int nBlue = qBlue(pLine[x]);
            // The largest gap between two channels is 0 for any grey, so smoothed black text does
            // not count. (200, 140, 140) has a gap of 60 and is still taken as grey; (201, 140,
            // 140) is colour.
            if (qMax(qAbs(nRed - nGreen), qMax(qAbs(nGreen - nBlue), qAbs(nRed - nBlue))) > 60)
                return true;
        }
    }
    return false;
}

void InitStore()
{
    VogDB db;
    // A failed check marks the test as failed and leaves this function alone, so the caller still
    // runs on.
    QVERIFY(db.Open());
    QVERIFY(db.InitRequestInfoTable());
    QVERIFY(db.InitLocalDataTable());
    db.Close();
}

void AddTask(const QString& strTaskId)
{
    // Makes sure the tables are there before the write, and closes its own connection before this
    // function opens another.
    InitStore();
    VogDB db;
    QVERIFY(db.Open());
    CRequestInfo info;
    info.setTaskUUID(strTaskId);
    info.setServiceUUID(QStringLiteral("service"));
    // An empty JSON object, so the task carries no parameters of its own.
    info.SetReqParams(QStringLiteral("{}"));
    QVERIFY(db.WriteRequestInfo(info));
    db.Close();
}

}  // namespace RenderTest
