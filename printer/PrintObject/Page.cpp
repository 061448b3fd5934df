/*
 * Owns the objects of one page and exchanges their positions as a layout in XML. GetObjectXml
 * writes the names and rectangles of texts and pictures, and SetObjectXml finds objects by those
 * names and moves them. The edit flag links the two: applying a layout sets it, and an export that
 * does not ask for all objects writes just those that carry it. Both directions consider exact
 * TextObject and ImageObject instances only.
 */
#include "PrintObject/Page.h"

#include "PrintObject/ImageObject.h"
#include "PrintObject/TextObject.h"
#include "PrintObject/XmlText.h"
#include "xmlUtils.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QXmlStreamWriter>

#include <cmath>
#include <typeinfo>

namespace {

// Rectangles go to the layout as whole pixels, truncated toward zero. A value
// no 64-bit integer holds would make the conversion undefined; it writes 0.
QString TruncatedPixels(double dPixels)
{
    // 12.9 becomes 12 and -3.7 becomes -3.
    const double dWhole = std::trunc(dPixels);
    // The limit lies just under 2^63, about 9.223e18. The test is negated on purpose: a NaN
    // compares false with everything, so it also ends up here, while a plain "greater or equal"
    // would let it through.
    if (!(std::fabs(dWhole) < 9.2e18))
        return QStringLiteral("0");
    return QString::number(static_cast<qint64>(dWhole));
}

void WriteRectangle(QXmlStreamWriter& writer, const VXPrintObject& object)
{
    writer.writeAttribute(QStringLiteral("top"), TruncatedPixels(object.getTop()));
    writer.writeAttribute(QStringLiteral("left"), TruncatedPixels(object.getLeft()));
    writer.writeAttribute(QStringLiteral("width"), TruncatedPixels(object.getWidth()));
    writer.writeAttribute(QStringLiteral("height"), TruncatedPixels(object.getHeight()));
}

// A coordinate that is missing or no whole number (12.5) applies as 0.
qint64 CoordinateAttribute(const QDomElement& element, const QString& strName)
{
    bool bOk = false;
    // TruncatedPixels writes whole numbers only, so rectangles written by GetObjectXml read back
    // unchanged.
    const qint64 nValue = element.attribute(strName).toLongLong(&bOk, 10);
    return bOk ? nValue : 0;
}

}  // namespace

Page::~Page()
{
    // Deletes through the base class pointer; null entries do no harm.
    qDeleteAll(m_printObjects);
}

void Page::AddObject(VXPrintObject* pObject)
{
    // The page owns the object from now on, so the same pointer must not be added twice or to two
    // pages, or it would be deleted twice. The order of adding is also the order in the exported
    // layout.
    m_printObjects.append(pObject);
}

QString Page::GetObjectXml(bool bAll) const
{
    QString strXml;
    QXmlStreamWriter writer(&strXml);
    StartIndentedDocument(writer);
    writer.writeStartElement(QStringLiteral("objects"));
    writer.writeAttribute(QStringLiteral("fileversion"), QStringLiteral("1.0.0"));
    for (VXPrintObject* pObject : m_printObjects) {
        if (!pObject)
            continue;
        VXPrintObject* pKind = pObject->GetClassType();
        // Exact classes only: floating and background images never take part.
        if (typeid(*pKind) == typeid(TextObject)) {
            const auto* pText = static_cast<const TextObject*>(pKind);
            // An object without a name is left out even when all are asked for, since the name is
            // what ties an element to its object.
            if (pText->getName().isEmpty() || !(bAll || pText->getEdit()))
                continue;
            writer.writeEmptyElement(QStringLiteral("object"));
            writer.writeAttribute(QStringLiteral("name"), pText->getName());
            // Written for the reader of the XML; SetObjectXml does not use it.
            writer.writeAttribute(QStringLiteral("detailColName"), pText->getDetailColName());
            WriteRectangle(writer, *pText);
            // Present only on header texts. When a layout is applied, the object's own flag
            // decides, not this attribute.
            if (pText->getHeaderObj())
                writer.writeAttribute(QStringLiteral("header"), QStringLiteral("1"));
        } else if (typeid(*pKind) == typeid(ImageObject)) {
            const auto* pImage = static_cast<const ImageObject*>(pKind);
            if (pImage->getName().isEmpty() || !(bAll || pImage->getEdit()))
                continue;
            writer.writeEmptyElement(QStringLiteral("object"));
            writer.writeAttribute(QStringLiteral("name"), pImage->getName());
            WriteRectangle(writer, *pImage);
        }
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return strXml;
}

void Page::SetObjectXml(const QString& strXml, bool bEdit)
{
    QDomDocument doc;
    QString strError;
    if (!CXmlUtils::ParseDocument(strXml, doc, strError))
        return;   // no layout to apply: the page keeps its positions
    SetObjectXml(doc, bEdit);
}

void Page::SetObjectXml(const QDomDocument& layout, bool bEdit)
{
    // The layout's objects by name: every object of a name follows, not only the first.
    QHash<QString, QVector<VXPrintObject*>> byName;
    // Indexed once up front, so each layout element needs a single lookup instead of a pass over
    // all objects.
    for (VXPrintObject* pObject : m_printObjects) {
        if (!pObject)
            continue;
        VXPrintObject* pKind = pObject->GetClassType();
        // Nothing but these two exact classes enters the index, which is why the loop below may
        // treat whatever is not a text as an ImageObject.
        if (typeid(*pKind) == typeid(TextObject))
            byName[static_cast<TextObject*>(pKind)->getName()].append(pKind);
        else if (typeid(*pKind) == typeid(ImageObject))
            byName[static_cast<ImageObject*>(pKind)->getName()].append(pKind);
    }

    // Elements apply in document order, so a later one for a name wins.
    for (QDomNode node = layout.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        // Comments and text between the elements convert to a null element and are skipped.
        const QDomElement element = node.toElement();
        if (element.isNull())
            continue;
        // constFind does not insert an entry for an unknown name; such an element is simply passed
        // over.
        const auto it = byName.constFind(element.attribute(QStringLiteral("name")));
        if (it == byName.constEnd())
            continue;
        const qint64 nTop = CoordinateAttribute(element, QStringLiteral("top"));
        const qint64 nLeft = CoordinateAttribute(element, QStringLiteral("left"));
        const qint64 nWidth = CoordinateAttribute(element, QStringLiteral("width"));
        const qint64 nHeight = CoordinateAttribute(element, QStringLiteral("height"));
        for (VXPrintObject* pObject : it.value()) {
            if (typeid(*pObject) == typeid(TextObject)) {
                auto* pText = static_cast<TextObject*>(pObject);
                // A header text keeps its row: only its column follows the layout.
                if (!pText->getHeaderObj()) {
                    // A header text at top 40 given an element with top 70 and left 15 stays at
                    // top 40 and moves to left 15.
                    pText->setTop(nTop);
                    pText->setHeight(nHeight);
                }
                pText->setLeft(nLeft);
                pText->setWidth(nWidth);
                // Set on every matched object, even if its rectangle did not change, so with bEdit
                // true a named one appears in the next export of edited objects.
                pText->setEdit(bEdit);
            } else {
                auto* pImage = static_cast<ImageObject*>(pObject);
                pImage->setTop(nTop);
                pImage->setLeft(nLeft);
                pImage->setWidth(nWidth);
                pImage->setHeight(nHeight);
                pImage->setEdit(bEdit);
            }
        }
    }
}
