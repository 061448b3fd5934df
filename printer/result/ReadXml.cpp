/*
 * Turns a finished-result document into the model below a CExcelRptMeta, from text that was
 * downloaded or from a local file. Every road ends in ReadDocument, which clears the state of one
 * read, and ReadElements, which walks the elements and hands Option, Styles and Sheets to their
 * own readers. A local UTF-8 file may be gone through twice, once to read its rows ahead and once
 * for the document itself, and falls back to a single pass in order. Errors found deep in the
 * document travel in the QXmlStreamReader, not in the return values of the section readers. The
 * root must be set before any document is read.
 */
#include "ReadXml.h"

#include "DayLog.h"
#include "GlobalData.h"
#include "LogExcerpt.h"
#include "SecretMask.h"
#include "Manager/CMetaStructResMgr.h"
#include "ResultDataChunks.h"
#include "ResultRowReader.h"
#include "Utf8TextDevice.h"
#include "VxEvents.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

namespace {

// Every value read would cost a formatted line: decide before formatting.
void LogValue(const QString& strName, const QString& strValue)
{
    if (DetailLogOn())
        qCDebug(lcDetail).noquote() << strName << ":" << strValue;
}

QString BoolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// A copy of the downloaded result for diagnosis, readable by the user alone.
void WriteDebugCopy(const QString& strText)
{
    // The folder is not made here: when it is missing the open fails, which is only logged, and
    // the read goes on. The open also empties an older copy, so if the permissions cannot be set
    // the file stays empty instead of holding the text.
    const QString strPath = QDir::homePath() + QStringLiteral("/.vogprint/metastruct.txt");
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug().noquote() << "\r\nWrite File " << strPath << " Failed: " << file.errorString();
        return;
    }
    // Set before anything is written, also on a file left by an older run.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        qDebug().noquote() << "\r\nWrite File " << strPath << " Failed: " << file.errorString();
    else
        file.write(strText.toUtf8());
}

// A local result ends at its first zero byte, as a text read whole would.
QString TextUpToZero(const QByteArray& data)
{
    // The bytes "<a/>", a zero and "xyz" give the text "<a/>"; without a zero indexOf gives -1 and
    // all of the data is decoded.
    const int nEnd = data.indexOf('\0');
    return QString::fromUtf8(nEnd < 0 ? data : data.left(nEnd));
}

const qint64 kHeadBytes = 512;
// Bytes of a data element's content one thread reads at a time: the text
// waiting for and being read on the threads is a few of these per thread, and
// must stay small next to what the read in order holds.
const int kChunkBytes = 128 * 1024;
// More threads add memory for their chunks and little speed.
const int kMostReadThreads = 7;

// Whether the stream reader, reading bytes, sees the document as a whole text
// decoded from UTF-8 would be seen: it reads UTF-8 unless a byte order mark,
// the first bytes or the declaration name another encoding, and it needs a
// few bytes to decide. Anything else is read as text.
bool ReadsAsUtf8Stream(const QByteArray& head)
{
    // The three bytes of a UTF-8 byte order mark are dropped first, so that the tests below see
    // the first character of the markup.
    const QByteArray start = head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head;
    // A zero among the first eight bytes is how UTF-16 or UTF-32 markup shows itself. Input that
    // is too short, or that starts with white space instead of a tag, also goes to the text road.
    if (start.size() < 8 || start.left(8).contains('\0') || !start.startsWith('<'))
        return false;
    if (!start.startsWith("<?xml"))
        return true;
    // The declaration has to end within the bytes that were peeked; one that runs past them cannot
    // be judged and counts as not readable.
    const int nEnd = start.indexOf("?>");
    if (nEnd < 0)
        return false;
    static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(start.left(nEnd)));
    // Without an encoding in the declaration XML means UTF-8. "utf-8" in any case passes, while
    // "GBK" sends the file to the text road.
    return !match.hasMatch() || match.captured(1).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// The current token must be the element's start tag. readElementText leaves the reader on the
// matching end tag, which lets the loops of the callers go on with the next sibling. As in the
// other node readers, the default parameter is unnamed and unused: an empty element gives an empty
// text or 0, not the default.
QString ReadXml::ReadNodeFormQString(QXmlStreamReader& reader, const QString& strName, const QString&)
{
    const QString strValue = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    LogValue(strName, strValue);
    return strValue;
}

std::string ReadXml::ReadNodeFormString(QXmlStreamReader& reader, const QString& strName, const std::string&)
{
    const QString strValue = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    LogValue(strName, strValue);
    return strValue.toStdString();
}

bool ReadXml::ReadNodeFormBoolean(QXmlStreamReader& reader, const QString& strName, bool)
{
    // The text is taken as a number: "1" and "-1" give true, but the word "true" does not convert
    // and gives false.
    const bool bValue = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).toLongLong() != 0;
    LogValue(strName, BoolText(bValue));
    return bValue;
}

int ReadXml::ReadNodeFormInt(QXmlStreamReader& reader, const QString& strName, int)
{
    // A number outside the 32-bit range does not convert and gives 0: "3000000000" is 0 here but
    // is kept by ReadNodeFormLong.
    const int nValue = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).toInt();
    LogValue(strName, QString::number(nValue));
    return nValue;
}

long long ReadXml::ReadNodeFormLong(QXmlStreamReader& reader, const QString& strName, long long)
{
    const long long nValue = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).toLongLong();
    LogValue(strName, QString::number(nValue));
    return nValue;
}

float ReadXml::ReadNodeFormFloat(QXmlStreamReader& reader, const QString& strName, float)
{
    const float fValue = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).toFloat();
    LogValue(strName, QString::number(fValue));
    return fValue;
}

double ReadXml::ReadNodeFormDouble(QXmlStreamReader& reader, const QString& strName, double)
{
    const double dValue = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).toDouble();
    LogValue(strName, QString::number(dValue));
    return dValue;
}

// Must be called while the reader still stands on the start tag, because the attributes are gone
// once it moves on. Only an absent attribute gives the default; one that is present but empty
// gives an empty text, and 0 or false in the numeric and boolean versions below.
QString ReadXml::ReadAttributteFormString(QXmlStreamReader& reader, const QString& strName, const QString& strDefault)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    if (!attributes.hasAttribute(strName))
        return strDefault;
    const QString strValue = attributes.value(strName).toString();
    LogValue(strName, strValue);
    return strValue;
}

int ReadXml::ReadAttributteFormInt(QXmlStreamReader& reader, const QString& strName, int nDefault)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    if (!attributes.hasAttribute(strName))
        return nDefault;
    const int nValue = attributes.value(strName).toInt();
    LogValue(strName, QString::number(nValue));
    return nValue;
}

long long ReadXml::ReadAttributteFormLong(QXmlStreamReader& reader, const QString& strName, long long nDefault)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    if (!attributes.hasAttribute(strName))
        return nDefault;
    const long long nValue = attributes.value(strName).toLongLong();
    LogValue(strName, QString::number(nValue));
    return nValue;
}

bool ReadXml::ReadAttributteFormBool(QXmlStreamReader& reader, const QString& strName, bool bDefault)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    if (!attributes.hasAttribute(strName))
        return bDefault;
    const bool bValue = attributes.value(strName).toLongLong() != 0;
    LogValue(strName, BoolText(bValue));
    return bValue;
}

long long ReadXml::WebColorToModel(long long nColor)
{
    // 0xFF112233 becomes 0xFF332211: 0x33 moves up by 16 bits, 0x22 stays, 0x11 moves down, and
    // the mask keeps 0xFF on top. Applying it twice gives the first value again.
    return (nColor & ~0xFFFFFFLL) | ((nColor & 0xFF) << 16) | (nColor & 0xFF00) | ((nColor >> 16) & 0xFF);
}

long long ReadXml::CutToLong(double dValue)
{
    // Casting a value outside the target's range is undefined behaviour.
    if (!std::isfinite(dValue) || dValue >= 9.2e18 || dValue <= -9.2e18)
        return 0;
    // The cut goes towards zero: 2.9 gives 2 and -2.9 gives -2. The bounds of 9.2e18 lie just
    // inside the 64-bit range, which ends near 9.22e18.
    return static_cast<long long>(dValue);
}

// One core is left for the thread that runs the reader: 4 cores give 3 threads, 16 give 7, and a
// single core still gives 1. Reading in order by choice therefore needs setReadThreads(0).
ReadXml::ReadXml()
    : m_nReadThreads(qBound(1, QThread::idealThreadCount() - 1, kMostReadThreads)), m_nChunkBytes(kChunkBytes)
{
}

ReadXml::~ReadXml() = default;

bool ReadXml::ReadXmlFromHttp(CExcelRptMeta* pMeta, CRemoteReqConf::CReportRequest* pRequest)
{
    if (!pMeta)
        return false;
    m_pMeta = pMeta;
    // Otherwise getMetaStruct could answer with the file of an earlier local read when the text
    // held here is empty.
    m_strLocalPath.clear();
    VxEvents* pEvents = VxEvents::get();
    emit pEvents->CompletePace(QStringLiteral("下载数据中，请稍候..."), 10, 0);
    CMetaStructResMgr* pResMgr = pMeta->GetMetaStructSrcMgr();
    // With a null request the download is skipped and m_strMetaStruct is read as it stands.
    if (pRequest && !pResMgr->GetMetaStruct(*pRequest, QString(), m_strMetaStruct)) {
        emit pEvents->FirstPageComplete(nullptr, 8, pResMgr->GetLastError());
        return false;
    }
    qDebug().noquote() << "\r\nRead Xml Content: " + LogExcerpt::Of(m_strMetaStruct) + "\r\n";
    pMeta->setMetaSturct(m_strMetaStruct);
    // Written before the text is parsed, so that a result which fails to parse can still be looked
    // at.
    WriteDebugCopy(m_strMetaStruct);
    emit pEvents->CompletePace(QStringLiteral("读取数据中，请稍候..."), 20, 0);
    if (!ReadXmlContent(m_strMetaStruct)) {
        // Both values go into one arg call, which fills the places in a single pass. With chained
        // calls, a "%2" inside the error text would be taken for the place of the address.
        emit pEvents->FirstPageComplete(nullptr, 8,
                                        QStringLiteral("加载中间结果失败! 错误信息：%1， 请求地址：%2")
                                            .arg(m_strLastError, SecretMask::Address(pResMgr->getUrl())));
        return false;
    }
    return true;
}

bool ReadXml::ReadXmlFromLocal(CExcelRptMeta* pMeta, const QString& strPath)
{
    if (!pMeta)
        return false;
    m_pMeta = pMeta;
    // Set ahead of the early returns, so that rowRoad does not report the road of the previous
    // read after a failure here.
    m_eRowRoad = RowRoad::InOrder;
    if (strPath.isEmpty()) {
        qDebug().noquote() << "\r\nEmpty File Path.\r\n";
        return false;
    }
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "\r\nOpen File " << strPath << " Failed: " << file.errorString();
        return false;
    }
    m_strLocalPath = strPath;
    m_strMetaStruct.clear();
    // peek leaves the file position at the start, so both roads below still get the first bytes.
    if (!ReadsAsUtf8Stream(file.peek(kHeadBytes))) {
        const QString strText = TextUpToZero(file.readAll());
        file.close();
        return ReadXmlContent(strText);
    }
    // Read straight from the file: a large result is never held as text
    // next to the model made from it. The rows are read on several threads
    // first where the text allows; a value log keeps the order of the text.
    if (!DetailLogOn() && m_nReadThreads > 0) {
        // Two answers are kept apart: the return value says whether the file has been dealt with,
        // and bRead whether that reading succeeded. Only a false return leads on to the read in
        // order.
        bool bRead = false;
        if (ReadWithChunks(file, bRead))
            return bRead;
        // The scan may have moved the file position, and the read in order has to start at the
        // first byte again.
        if (!file.seek(0))
            return false;
    }
    Utf8TextDevice device(file);
    if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    QXmlStreamReader reader(&device);
    return ReadDocument(reader);
}

bool ReadXml::ReadWithChunks(QFile& file, bool& bRead)
{
    // Lives on this stack frame for the whole second pass, in which the reader takes the rows from
    // it through m_pChunks. It gets the row limit too, as it meets rows before CheckRowBudget
    // does.
    ResultDataChunks chunks(m_pMeta->GetHostPath(), m_nReadThreads, m_nChunkBytes, globalData.resultMaxRows);
    {
        // The inner block ends this device before the file is rewound and a second device is put
        // on it.
        Utf8TextDevice scanned(file);
        if (!scanned.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        if (!chunks.Prepare(scanned)) {
            // A thread that failed (memory ran out) is no fault of the text: reading it whole would not help.
            if (chunks.ThreadError().isEmpty())
                return false;
            m_strLastError = chunks.ThreadError();
            qCritical().noquote() << m_strLastError;
            bRead = false;
            // True with bRead false: the caller reports the failure instead of trying the file
            // again in order.
            return true;
        }
    }
    if (!file.seek(0))
        return false;
    Utf8TextDevice device(file);
    // This device draws on the one before it, so the two are opened in that order and both must
    // stay alive until ReadDocument returns.
    ResultDataChunks::BlankedText blanked(device, chunks);
    if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered)
        || !blanked.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    // Set only after the last exit that asks for a read in order, so a fallback keeps the value
    // InOrder from the caller.
    m_eRowRoad = RowRoad::ReadAhead;
    QXmlStreamReader reader(&blanked);
    m_pChunks = &chunks;
    bRead = ReadDocument(reader);
    // chunks is destroyed on return, so the pointer must not outlive this function.
    m_pChunks = nullptr;
    // Rows the reader did not look for where the scan found them would be lost.
    if (!chunks.AllTakenBefore(bRead ? std::numeric_limits<qint64>::max() : reader.characterOffset())) {
        m_strLastError = QStringLiteral("提前读取的行数据不在其节中，读到字符 %1").arg(reader.characterOffset());
        qCritical().noquote() << m_strLastError;
        bRead = false;
    }
    return true;
}

// After a local read the file is opened again on each call: the answer is what the file holds now,
// and empty if it can no longer be opened. Each call costs a full read, so keep the result if it
// is needed twice.
QString ReadXml::getMetaStruct() const
{
    if (!m_strMetaStruct.isEmpty() || m_strLocalPath.isEmpty())
        return m_strMetaStruct;
    QFile file(m_strLocalPath);
    return file.open(QIODevice::ReadOnly) ? TextUpToZero(file.readAll()) : QString();
}

// Does not store strText, so getMetaStruct keeps answering with the text or file of the earlier
// read.
bool ReadXml::ReadXmlContent(const QString& strText)
{
    m_eRowRoad = RowRoad::InOrder;
    QXmlStreamReader reader(strText);
    return ReadDocument(reader);
}

bool ReadXml::ReadDocument(QXmlStreamReader& reader)
{
    qInfo().noquote() << "\r\n开始读取xml";
    // Without this, rows of an earlier read by the same object would count against the limit of
    // this one.
    m_nRowsMade = 0;
    // No progress value equals -1, so the first one of this read is always sent.
    m_nLastPace = -1;
    // The row reader is made for the host path of one root, so none may be carried over from
    // another read. It is dropped again after the read.
    m_pRowReader.reset();
    const bool bRead = ReadElements(reader);
    m_pRowReader.reset();
    return bRead;
}

bool ReadXml::ReadElements(QXmlStreamReader& reader)
{
    // Input that is empty or breaks before its first tag ends here as well, with this message
    // rather than the parser's own.
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("MetaStruct")) {
        m_strLastError = QStringLiteral("不是中间结果文件");
        return false;
    }
    CExcelRptSheets* pSheets = m_pMeta->GetCurReportResult()->GetSheets();
    // Elements other than the known ones are entered, not skipped, so that
    // the known ones nested in them are read; the loop tracks the depth.
    int nDepth = 1;
    // In MetaStruct > X > Option, X raises the depth to 2, Option is consumed with its end tag by
    // its reader, the end of X brings 1 and the end of MetaStruct 0. This works only if each
    // branch that does not raise the depth leaves the reader on the end tag of its element.
    // Whatever follows the root's end tag is not looked at.
    while (nDepth > 0 && !reader.atEnd() && !reader.hasError()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --nDepth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // Refers to the reader's own storage and holds only until the reader moves, so it must not
        // be used after a branch has read its element.
        const QStringRef name = reader.name();
        if (name == QLatin1String("DesignerVersion") || name == QLatin1String("FileVersion")) {
            reader.skipCurrentElement();
        } else if (name == QLatin1String("Option")) {
            qInfo().noquote() << "读取 Option";
            // The return values of the section readers are not needed here: a fault in the
            // document sets the reader's error, which ends the loop and is reported below.
            ReadOption(reader);
        } else if (name == QLatin1String("Styles")) {
            qInfo().noquote() << "读取 Styles";
            ReadStyles(reader);
        } else if (name == QLatin1String("Sheets")) {
            qInfo().noquote() << "读取 Sheets";
            ReadSheets(reader, pSheets);
        } else {
            ++nDepth;
        }
    }
    // Input given whole, or read to the end of its file: a document cut short
    // ends in the reader's own error.
    if (reader.hasError()) {
        m_strLastError = QStringLiteral("Error:%1  Line:%2  Column:%3")
                             .arg(reader.errorString())
                             .arg(reader.lineNumber())
                             .arg(reader.columnNumber());
        qCritical().noquote() << m_strLastError;
        return false;
    }
    qInfo().noquote() << "\r\n结束读取xml";
    return true;
}

// Must be entered on the Option start tag; on another element it returns false and consumes
// nothing. Each child is consumed whole, so the loop ends at the end tag of Option. It also ends
// on a reader error, and true is returned then too.
bool ReadXml::ReadOption(QXmlStreamReader& reader)
{
    if (reader.name() != QLatin1String("Option"))
        return false;
    CExcelReportOption* pOption = m_pMeta->GetExcelReportOption();
    while (reader.readNextStartElement())
        ReadOptionValue(reader, pOption);
    return true;
}

void ReadXml::ReadOptionValue(QXmlStreamReader& reader, CExcelReportOption* pOption)
{
    // Copied, not referenced, because the value readers still need the name for the log after the
    // reader has moved past the start tag.
    const QString strName = reader.name().toString();
    if (strName == QLatin1String("Mode")) {
        pOption->SetMode(static_cast<QjReportMode>(ReadNodeFormInt(reader, strName, 0)));
    } else if (strName == QLatin1String("StyleTemplate")) {
        pOption->SetStyleTemplate(ReadNodeFormQString(reader, strName, QString()));
    } else if (strName == QLatin1String("HideZero")) {
        pOption->SetHideZero(ReadNodeFormBoolean(reader, strName, false));
    } else if (strName == QLatin1String("FixedPageFooter")) {
        pOption->SetFixedPageFooter(ReadNodeFormBoolean(reader, strName, false));
    } else if (strName == QLatin1String("TablePagination")) {
        pOption->SetTablePagination(ReadNodeFormLong(reader, strName, 0));
    } else if (strName == QLatin1String("Remark")) {
        pOption->SetRemark(ReadNodeFormQString(reader, strName, QString()));
    } else if (strName == QLatin1String("HideInfinity")) {
        pOption->SetHideInfinity(ReadNodeFormBoolean(reader, strName, true));
    } else if (strName == QLatin1String("PageRows")) {
        pOption->SetPageRows(ReadNodeFormLong(reader, strName, 0));
        // The presence of PageRows, whatever its value, switches the first report to paging by the
        // server. The list may be empty or start with a null entry, so both are tested.
        CExcelRptResults* pResults = m_pMeta->GetReports();
        if (!pResults->isEmpty() && pResults->first())
            pResults->first()->SetPagingType(QjPagingByServer);
    } else if (strName == QLatin1String("PageCount")) {
        pOption->SetPageCount(ReadNodeFormLong(reader, strName, 0));
    } else if (strName == QLatin1String("WebLayout")) {
        pOption->SetWebLayout(static_cast<QjWebLayout>(ReadNodeFormInt(reader, strName, 0)));
        // Layout 1 widens what is printed to the active sheet and the master; other values leave
        // the range as it was.
        if (pOption->GetWebLayout() == 1)
            m_pMeta->SetContentRangeType(QjContentActiveAndMaster);
    } else if (strName == QLatin1String("TabHeaderPosition")) {
        pOption->SetTabHeaderPosition(static_cast<QjTabHeaderPosition>(ReadNodeFormInt(reader, strName, 0)));
    } else if (strName == QLatin1String("PrimaryTableHeight")) {
        pOption->SetPrimaryTableHeight(ReadNodeFormLong(reader, strName, 0));
    } else if (strName == QLatin1String("TabHeight")) {
        pOption->SetTabHeight(ReadNodeFormLong(reader, strName, 0));
    } else if (strName == QLatin1String("TabSpace")) {
        // The 5 does not take effect for an empty element, as ReadNodeFormLong ignores it. An
        // option that is absent from the document is not set at all and keeps the value pOption
        // already had.
        pOption->SetTabSpace(ReadNodeFormLong(reader, strName, 5));
    } else if (strName == QLatin1String("DefaultColumnWidth")) {
        pOption->SetDefaultColumnWidth(ReadNodeFormDouble(reader, strName, 65.0));
    } else if (strName == QLatin1String("DefaultRowHeight")) {
        pOption->SetDefaultRowHeight(ReadNodeFormDouble(reader, strName, 19.0));
    } else if (strName == QLatin1String("BatchPrint")) {
        pOption->SetBatchPrint(ReadNodeFormBoolean(reader, strName, false));
    } else if (strName == QLatin1String("ServerURL")) {
        pOption->SetServerURL(ReadNodeFormQString(reader, strName, QString()));
    } else if (strName == QLatin1String("ExcelFormula")) {
        pOption->SetExcelFormula(ReadNodeFormBoolean(reader, strName, false));
    } else if (strName == QLatin1String("RptParams")) {
        pOption->SetRptParams(ReadNodeFormQString(reader, strName, QString()));
    } else if (strName == QLatin1String("PrintBg")) {
        pOption->SetPrintBg(ReadNodeFormBoolean(reader, strName, true));
    } else if (strName == QLatin1String("ColRptEnabled")) {
        pOption->SetColRptEnabled(ReadNodeFormBoolean(reader, strName, false));
    } else if (strName == QLatin1String("PageFooterAfterReportFooter")) {
        pOption->SetPageFooterAfterReportFooter(ReadNodeFormBoolean(reader, strName, false));
    } else {
        // Unknown options are passed over together with their children, unlike unknown elements in
        // ReadElements, which are entered.
        reader.skipCurrentElement();
    }
}

// Call before the rows are made: the count comes from the document, and the budget is shared by
// all sections of one read.
bool ReadXml::CheckRowBudget(QXmlStreamReader& reader, long long nRows)
{
    // A negative count must not reach the sum below, where it would give budget back.
    if (nRows <= 0)
        return true;
    // Compared by subtraction, because adding a huge count to m_nRowsMade could overflow and slip
    // under the limit. With a limit of 1000 and 900 rows made, 100 more pass and 101 fail.
    if (nRows > globalData.resultMaxRows - m_nRowsMade) {
        // Puts the reader into its error state, so the loops above stop and ReadElements returns
        // this text with line and column.
        reader.raiseError(QStringLiteral("结果的行数超过上限 %1").arg(globalData.resultMaxRows));
        return false;
    }
    m_nRowsMade += nRows;
    return true;
}

bool ReadXml::CheckColumnLimit(QXmlStreamReader& reader, long long nCols) const
{
    return ResultRowReader::CheckColumnLimit(reader, nCols);
}

// Maps a row's place in its section to a part of the progress scale; sections other than the three
// named here send nothing. nRowCount must be above zero, as it ends up as a divisor.
void ReadXml::SendRowPace(QjSectionType eType, long long nRowCount, long long nIndex)
{
    double dBase = 0.0;
    double dSpan = 0.0;
    switch (eType) {
    case QjSectionReportHeader:
        dBase = 20.0;
        dSpan = 10.0;
        break;
    case QjSectionBody:
        dBase = 30.0;
        dSpan = 40.0;
        break;
    case QjSectionReportFooter:
        dBase = 50.0;
        dSpan = 10.0;
        break;
    default:
        return;
    }
    // For 200 body rows, 200 / 40 gives 5 rows per step, so index 50 gives 10 + 30 = 40 and index
    // 51 is rounded up to 41. dSpan is a double, so sections with fewer rows than steps work too:
    // index 4 of 10 gives 4 / 0.25 + 30 = 46.
    const int nPace = static_cast<int>(std::ceil(nIndex / (nRowCount / dSpan)) + dBase);
    // One event per change of the value, not one per row.
    if (nPace == m_nLastPace)
        return;
    m_nLastPace = nPace;
    emit VxEvents::get()->CompletePace(QString(), nPace, 0);
}
