#include "PrintObject/Page.h"

#include "PrintObject/ImageObject.h"
#include "PrintObject/TextObject.h"
#include "xmlUtils.h"

#include <QDomDocument>
#include <QDomElement>
#include <QXmlStreamWriter>

#include <cmath>
#include <typeinfo>

namespace {

// Rectangles go to the layout as whole pixels, truncated toward zero.
QString TruncatedPixels(double dPixels)
{
    return QString::number(static_cast<qint64>(std::trunc(dPixels)));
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
    const qint64 nValue = element.attribute(strName).toLongLong(&bOk, 10);
    return bOk ? nValue : 0;
}

struct LayoutEntry {
    QString strName;
    qint64 nTop = 0;
    qint64 nLeft = 0;
    qint64 nWidth = 0;
    qint64 nHeight = 0;
};

}  // namespace

Page::~Page()
{
    qDeleteAll(m_printObjects);
}

void Page::AddObject(VXPrintObject* pObject)
{
    m_printObjects.append(pObject);
}

QString Page::GetObjectXml(bool bAll) const
{
    QString strXml;
    QXmlStreamWriter writer(&strXml);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writer.writeProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\""));
    writer.writeStartElement(QStringLiteral("objects"));
    writer.writeAttribute(QStringLiteral("fileversion"), QStringLiteral("1.0.0"));
    for (VXPrintObject* pObject : m_printObjects) {
        if (!pObject)
            continue;
        VXPrintObject* pKind = pObject->GetClassType();
        // Exact classes only: floating and background images never take part.
        if (typeid(*pKind) == typeid(TextObject)) {
            const auto* pText = static_cast<const TextObject*>(pKind);
            if (pText->getName().isEmpty() || !(bAll || pText->getEdit()))
                continue;
            writer.writeEmptyElement(QStringLiteral("object"));
            writer.writeAttribute(QStringLiteral("name"), pText->getName());
            writer.writeAttribute(QStringLiteral("detailColName"), pText->getDetailColName());
            WriteRectangle(writer, *pText);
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

    QVector<LayoutEntry> entries;
    for (QDomNode node = doc.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull())
            continue;
        LayoutEntry entry;
        entry.strName = element.attribute(QStringLiteral("name"));
        entry.nTop = CoordinateAttribute(element, QStringLiteral("top"));
        entry.nLeft = CoordinateAttribute(element, QStringLiteral("left"));
        entry.nWidth = CoordinateAttribute(element, QStringLiteral("width"));
        entry.nHeight = CoordinateAttribute(element, QStringLiteral("height"));
        entries.append(entry);
    }

    // Elements apply in document order, so a later one for a name wins; every
    // object of that name follows, not only the first.
    for (const LayoutEntry& entry : entries) {
        for (VXPrintObject* pObject : m_printObjects) {
            if (!pObject)
                continue;
            VXPrintObject* pKind = pObject->GetClassType();
            if (typeid(*pKind) == typeid(TextObject)) {
                auto* pText = static_cast<TextObject*>(pKind);
                if (pText->getName() != entry.strName)
                    continue;
                // A header text keeps its row: only its column follows the layout.
                if (!pText->getHeaderObj()) {
                    pText->setTop(entry.nTop);
                    pText->setHeight(entry.nHeight);
                }
                pText->setLeft(entry.nLeft);
                pText->setWidth(entry.nWidth);
                pText->setEdit(bEdit);
            } else if (typeid(*pKind) == typeid(ImageObject)) {
                auto* pImage = static_cast<ImageObject*>(pKind);
                if (pImage->getName() != entry.strName)
                    continue;
                pImage->setTop(entry.nTop);
                pImage->setLeft(entry.nLeft);
                pImage->setWidth(entry.nWidth);
                pImage->setHeight(entry.nHeight);
                pImage->setEdit(bEdit);
            }
        }
    }
}
