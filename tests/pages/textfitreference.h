#pragma once
// The line-breaking rule taken literally: every character measured with the
// whole line so far. The fast fitter must give the same results; this one is
// quadratic and serves only as the yardstick of tests and the benchmark.

#include "model/pages/CVXTextFit.h"

#include <QRect>

namespace PageTest {

struct ReferenceFit
{
    long lUsed = 0;
    long lConsumed = 0;
    bool bEnded = true;   // false: the rule went on past the line limit
};

ReferenceFit ReferenceJustify(const CVXTextFit& fit, const wchar_t* pText, const QRect& rect, int nSpacing,
                              bool bMultiRow, long lLineLimit = 1000000);

}  // namespace PageTest
