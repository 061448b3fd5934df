#include "GlobalData.h"

#include "Service/remotereqconf.h"

#include <limits>

GlobalData::GlobalData()
    : minLogLevel(0), resultMaxRows(1000000), resultMaxCols(16384)
{
}

const int PRINT_DPI = 96;
const int TWIP = 1440 / PRINT_DPI;
int StartPageNo = 1;
QString keyTempleta;
QString rawXml;
GlobalData globalData;

QColor UIntToQColor(const long& nColor, int nAlpha)
{
    return QColor(nColor & 0xFF, (nColor >> 8) & 0xFF, (nColor >> 16) & 0xFF, nAlpha);
}

qint64 TemplateFillColor(qint64 nColor, long nBackStyle)
{
    const qint64 nRgb = nColor & 0xFFFFFF;
    return nBackStyle != 0 ? nRgb | 0xFF000000LL : nRgb;
}

QColor IntToQColor(int nColor)
{
    return UIntToQColor(nColor, 255);
}

int QColorToInt(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

int ReadStartPageNo(const CRemoteReqConf& conf)
{
    int nStartPageNo = 1;
    for (const auto& param : conf.params) {
        if (param.first != QLatin1String("StartPageNo"))
            continue;
        // Text that is no number reads as 0 and so gives 1, as does NaN (every
        // comparison with it is false); huge values stop at the largest int
        // instead of overflowing the conversion.
        const double dValue = param.second.toDouble();
        if (!(dValue >= 1.0))
            nStartPageNo = 1;
        else if (dValue >= static_cast<double>(std::numeric_limits<int>::max()))
            nStartPageNo = std::numeric_limits<int>::max();
        else
            nStartPageNo = static_cast<int>(dValue);
    }
    return nStartPageNo;
}

QString MakeTemplateKey(const CRemoteReqConf& conf)
{
    if (conf.IsVOGReportFileType())
        return conf.reportRequest.fileName;
    if (!conf.templateUrl.key.isEmpty())
        return conf.templateUrl.key;
    return QString::fromLatin1(conf.templateUrl.url.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
}

namespace {

// Bytes of the code point at i in UTF-8, and the UTF-16 units it takes; a
// lone surrogate is written as U+FFFD, three bytes.
int Utf8Bytes(const QString& strText, int i, int& nUnits)
{
    const QChar ch = strText.at(i);
    nUnits = 1;
    if (ch.isHighSurrogate() && i + 1 < strText.size() && strText.at(i + 1).isLowSurrogate()) {
        nUnits = 2;
        return 4;
    }
    if (ch.unicode() < 0x80)
        return 1;
    return ch.unicode() < 0x800 ? 2 : 3;
}

}  // namespace

QString JobName(const QString& strTitle)
{
    int nBytes = 0;
    int i = 0;
    while (i < strTitle.size()) {
        int nUnits = 1;
        const int nCharBytes = Utf8Bytes(strTitle, i, nUnits);
        if (nBytes + nCharBytes > kJobNameMaxBytes)
            break;
        nBytes += nCharBytes;
        i += nUnits;
    }
    return strTitle.left(i);
}
