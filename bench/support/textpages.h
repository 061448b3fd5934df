#pragma once
// Text-heavy pages for the renderer benchmarks, built as the render tests build
// theirs: one text object per line, a rule under each line and a filled band
// above them, on an A4 page at 96 pixels per inch.

#include <QString>
#include <QStringList>
#include <memory>

class Page;

namespace BenchPages {

// Each line in its own text object, 10 pt in the given font family, one line
// every nLinePitch pixels; with bEveryOtherLineBold the second, fourth ...
// line bold.
std::shared_ptr<Page> TextPage(const QStringList& lines, const QString& strFontFamily, int nLinePitch,
                               bool bEveryOtherLineBold = false);

}  // namespace BenchPages
