/*
 * Words the progress line, logs the target printer and fits the paper's margins to the device. The
 * functions keep no state between calls, and only the margin step changes an argument.
 */
#include "PrintSteps.h"

#include "PrintObject/Paper.h"
#include "render/service/PrintRenderService.h"

#include <QPrinter>
#include <QtDebug>

namespace PrintSteps {

QString ProgressText(const QPrinter& printer, const PrintRenderService& render)
{
    const QString strText = QStringLiteral("正在打印第%1页，总共%2页。");
    switch (printer.printRange()) {
    case QPrinter::AllPages:
        return strText.arg(1).arg(render.getPageCount());
    case QPrinter::PageRange:
        // Both ends count: pages 3 to 5 read as page 3 of a total of 3.
        return strText.arg(printer.fromPage()).arg(printer.toPage() - printer.fromPage() + 1);
    case QPrinter::CurrentPage:
        return strText.arg(render.getPageCurrent()).arg(1);
    case QPrinter::Selection:
        break;
    }
    return QString();
}

void LogPrinter(const QPrinter& printer)
{
    if (printer.isValid())
        qInfo().noquote() << "开始打印，打印机：" + printer.printerName();
    else
        qCritical().noquote() << "打印机不可用" + printer.printerName();
}

void RaiseMargins(Paper& paper, const QPrinter& printer)
{
    // The printer's margins are read in millimetres but the paper holds centimetres, hence the
    // division by 10: a printer margin of 5 mm raises 0.3 cm to 0.5 and leaves 1.0 as it is.
    const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
    paper.setMarginLeft(qMax(paper.getMarginLeft(), float(margins.left() / 10)));
    paper.setMarginTop(qMax(paper.getMarginTop(), float(margins.top() / 10)));
    paper.setMarginRight(qMax(paper.getMarginRight(), float(margins.right() / 10)));
    paper.setMarginBottom(qMax(paper.getMarginBottom(), float(margins.bottom() / 10)));
}

}  // namespace PrintSteps
