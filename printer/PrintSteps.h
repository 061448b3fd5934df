#pragma once
// Steps that a direct print and a print from the preview share.

#include <QString>

class Paper;
class PrintRenderService;
class QPrinter;

namespace PrintSteps {

// "正在打印第%1页，总共%2页。" by the printer's print range; empty for a selection.
QString ProgressText(const QPrinter& printer, const PrintRenderService& render);

// Logs the printer a print goes to, or that it is not usable (printing goes on).
void LogPrinter(const QPrinter& printer);

// The paper keeps a margin wider than the printer's; a narrower one grows to
// what the printer can print.
void RaiseMargins(Paper& paper, const QPrinter& printer);

}  // namespace PrintSteps
