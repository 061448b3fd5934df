/*
 * Turns attributes and child elements of a DOM tree into typed values, and parses text into such a
 * tree. Attribute readers look their value up through NonEmptyAttribute (text attributes
 * directly), cursor readers through TakeElementText; the numeric ones then share small converters
 * that turn bad text into 0. The cursor readers move the caller's node, so children must be asked
 * for in document order. ParseDocument walks the text twice, first with the stream reader to bound
 * the depth, then with the DOM parser.
 */
#include "xmlUtils.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// Value of a present, non-empty attribute; false when the default applies.
bool NonEmptyAttribute(const QDomElement& element, const QString& strName, QString& strValue)
{
    if (!element.hasAttribute(strName))
        return false;
    strValue = element.attribute(strName);
    // strValue is already overwritten when an empty attribute gives false, so callers use it only
    // after true.
    return !strValue.isEmpty();
}

// QString's conversions read the C locale; a failure (letters, a unit,
// a fraction for integers, out of range) leaves 0.
short ToShort(const QString& strText)
{
    bool bOk = false;
    // The text is converted as a whole: "12px" and "40000" both fail and give 0, not the caller's
    // default.
    const short nValue = strText.toShort(&bOk, 10);
    return bOk ? nValue : 0;
}

int ToInt(const QString& strText)
{
    bool bOk = false;
    const int nValue = strText.toInt(&bOk, 10);
    return bOk ? nValue : 0;
}

long ToLong(const QString& strText)
{
    bool bOk = false;
    const long nValue = strText.toLong(&bOk, 10);
    return bOk ? nValue : 0;
}

// "inf" and "nan" are no decimal numbers; they would reach layout arithmetic.
float ToFloat(const QString& strText)
{
    bool bOk = false;
    // An exponent is accepted, so "1e3" gives 1000, while "1e39" exceeds float and gives 0.
    const float fValue = strText.toFloat(&bOk);
    return (bOk && std::isfinite(fValue)) ? fValue : 0.0f;
}

double ToDouble(const QString& strText)
{
    bool bOk = false;
    const double dValue = strText.toDouble(&bOk);
    return (bOk && std::isfinite(dValue)) ? dValue : 0.0;
}

// The element's text when node is the expected element; steps node past it.
bool TakeElementText(QDomNode& node, const QString& strTag, QString& strText)
{
    const QDomElement element = node.toElement();
    // toElement gives a null element for text, comments and the end of the siblings, so node stays
    // put and the caller takes its default. With children a and c, asking for a, b, c reads a,
    // keeps node on c for b, then reads c.
    if (element.isNull() || element.tagName() != strTag)
        return false;
    strText = CXmlUtils::ElementText(element);
    // node becomes null after the last sibling; later readers then return their defaults.
    node = node.nextSibling();
    return true;
}

// A present, non-empty attribute converted, else the default.
template <typename T>
T AttributeOr(const QDomElement& element, const QString& strName, T defaultValue, T (*convert)(const QString&))
{
    // T is deduced from both the default and the converter, so the two must name the same type.
    QString strValue;
    return NonEmptyAttribute(element, strName, strValue) ? convert(strValue) : defaultValue;
}

// The expected element's text converted (stepping node past it), else the default.
template <typename T>
T ElementOr(QDomNode& node, const QString& strTag, T defaultValue, T (*convert)(const QString&))
{
    QString strText;
    return TakeElementText(node, strTag, strText) ? convert(strText) : defaultValue;
}

}  // namespace

QString CXmlUtils::ElementText(const QDomElement& element)
{
    QString strText;
    if (element.isNull())
        return strText;
    QDomNode node = element.firstChild();
    while (!node.isNull()) {
        if (node.isText() || node.isCDATASection())   // CDATA is a kind of text node
            strText += node.nodeValue();
        // An element without children is not entered; the climb below handles it as a leaf.
        if (node.isElement() && node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        // Climb until a next sibling exists, stopping at the start element.
        while (!node.isNull() && node != element && node.nextSibling().isNull())
            node = node.parentNode();
        // Reaching element again means its subtree is done; going on to its sibling would collect
        // text from outside.
        if (node.isNull() || node == element)
            break;
        node = node.nextSibling();
    }
    return strText;
}

QString CXmlUtils::getAttributteString(const QDomElement& element, const QString& strName, const QString& strDefault)
{
    // Present but empty is a value here, unlike for the typed readers.
    if (!element.hasAttribute(strName))
        return strDefault;
    return element.attribute(strName);
}

short CXmlUtils::getAttributteShort(const QDomElement& element, const QString& strName, short nDefault)
{
    return AttributeOr(element, strName, nDefault, ToShort);
}

int CXmlUtils::getAttributteInt(const QDomElement& element, const QString& strName, int nDefault)
{
    return AttributeOr(element, strName, nDefault, ToInt);
}

long CXmlUtils::getAttributteLong(const QDomElement& element, const QString& strName, long nDefault)
{
    return AttributeOr(element, strName, nDefault, ToLong);
}

float CXmlUtils::getAttributteFloat(const QDomElement& element, const QString& strName, float fDefault)
{
    return AttributeOr(element, strName, fDefault, ToFloat);
}

bool CXmlUtils::getAttributteBool(const QDomElement& element, const QString& strName, bool bDefault)
{
    QString strValue;
    if (!NonEmptyAttribute(element, strName, strValue))
        return bDefault;
    // Blanks alone, "00" and "0.0" differ from "0" and so read true.
    return strValue.trimmed() != QLatin1String("0");
}

QString CXmlUtils::ReadNodeFormQString(QDomNode& node, const QString& strTag, const QString& strDefault)
{
    QString strText;
    return TakeElementText(node, strTag, strText) ? strText : strDefault;
}

std::string CXmlUtils::ReadNodeFormString(QDomNode& node, const QString& strTag, const std::string& strDefault)
{
    QString strText;
    return TakeElementText(node, strTag, strText) ? strText.toStdString() : strDefault;
}

bool CXmlUtils::ReadNodeFormBoolean(QDomNode& node, const QString& strTag, bool bDefault)
{
    QString strText;
    if (!TakeElementText(node, strTag, strText))
        return bDefault;
    bool bOk = false;
    const qlonglong nValue = strText.toLongLong(&bOk, 10);
    // The default is out of play once the element was found: "2" and "-1" are true, "1.5" fails
    // the integer conversion and is false.
    return bOk && nValue != 0;
}

short CXmlUtils::ReadNodeFormShort(QDomNode& node, const QString& strTag, short nDefault)
{
    return ElementOr(node, strTag, nDefault, ToShort);
}

int CXmlUtils::ReadNodeFormInt(QDomNode& node, const QString& strTag, int nDefault)
{
    return ElementOr(node, strTag, nDefault, ToInt);
}

long CXmlUtils::ReadNodeFormLong(QDomNode& node, const QString& strTag, long nDefault)
{
    return ElementOr(node, strTag, nDefault, ToLong);
}

float CXmlUtils::ReadNodeFormFloat(QDomNode& node, const QString& strTag, float fDefault)
{
    return ElementOr(node, strTag, fDefault, ToFloat);
}

double CXmlUtils::ReadNodeFormDouble(QDomNode& node, const QString& strTag, double dDefault)
{
    return ElementOr(node, strTag, dDefault, ToDouble);
}

bool CXmlUtils::CheckNesting(QXmlStreamReader& reader, QString& strError)
{
    int nDepth = 0;
    while (!reader.atEnd()) {
        // On a syntax error readNext gives an Invalid token and atEnd becomes true, which ends the
        // loop and returns true.
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The root counts as level 1, so 256 nested elements pass and the start tag of the
            // 257th is refused.
            if (++nDepth > kMaxDocumentDepth) {
                strError = QStringLiteral("XML nested deeper than %1 levels at line %2")
                               .arg(kMaxDocumentDepth)
                               .arg(reader.lineNumber());
                return false;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --nDepth;
        }
    }
    return true;
}

bool CXmlUtils::ParseDocument(const QString& strText, QDomDocument& doc, QString& strError)
{
    QXmlStreamReader reader(strText);
    // Prefixes are plain name parts here, as for the DOM parser below.
    reader.setNamespaceProcessing(false);
    // Depth is handled before hasError because the reader has no error of its own then, only the
    // strError filled by CheckNesting.
    if (!CheckNesting(reader, strError))
        return false;
    if (reader.hasError()) {
        strError = QStringLiteral("XML not well-formed at line %1, column %2: %3")
                       .arg(reader.lineNumber())
                       .arg(reader.columnNumber())
                       .arg(reader.errorString());
        return false;
    }

    QString strParseError;
    int nLine = 0;
    int nColumn = 0;
    // doc is first touched here, so a refusal above leaves it as the caller passed it.
    if (!doc.setContent(strText, &strParseError, &nLine, &nColumn)) {
        strError = QStringLiteral("XML not well-formed at line %1, column %2: %3").arg(nLine).arg(nColumn).arg(strParseError);
        return false;
    }
    return true;
}
