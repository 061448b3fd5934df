// The "Styles" element: row, cell and sheet styles.

#include "ReadXml.h"
#include "XmlElementName.h"

#include <QXmlStreamReader>

namespace {

// The background's colours: alpha 1 over black is how the server writes "none".
long long BackgroundColor(long long nValue)
{
    // The comparison is made after the conversion and matches this one value: 0x1000000 becomes 0,
    // while 0x1000001 stays as it is.
    const long long nColor = ReadXml::WebColorToModel(nValue);
    return nColor == 0x1000000 ? 0 : nColor;
}

// For font and border colours, which do not get the "none" rule of BackgroundColor. The element's
// name is copied before the value is read and the reader moves on.
long long ReadColor(QXmlStreamReader& reader)
{
    return ReadXml::WebColorToModel(ReadXml::ReadNodeFormLong(reader, reader.name().toString(), 0));
}

// Changes the font in place, so a property without an element keeps the value it had. The other
// readers that are given an object, such as ReadAlign and ReadMargin, work the same way.
void ReadFont(QXmlStreamReader& reader, StyleFont* pFont)
{
    while (reader.readNextStartElement()) {
        const QString strName = reader.name().toString();
        if (IsElement(reader, "Name"))
            pFont->setName(ReadXml::ReadNodeFormString(reader, strName, std::string()));
        else if (IsElement(reader, "Bold"))
            pFont->setBold(ReadXml::ReadNodeFormBoolean(reader, strName, false));
        else if (IsElement(reader, "Italic"))
            pFont->setItalic(ReadXml::ReadNodeFormBoolean(reader, strName, false));
        else if (IsElement(reader, "Size"))
            pFont->setSize(ReadXml::ReadNodeFormLong(reader, strName, 9));
        else if (IsElement(reader, "Color"))
            pFont->setDwColor(ReadColor(reader));
        else if (IsElement(reader, "StrikeThrough"))
            pFont->setStrikethrough(ReadXml::ReadNodeFormBoolean(reader, strName, false));
        else if (IsElement(reader, "Underline"))
            pFont->setQjUnderline(static_cast<QjUnderline>(ReadXml::ReadNodeFormInt(reader, strName, 0)));
        else if (IsElement(reader, "SizeZoomMethod"))
            pFont->setQjZoomMethod(static_cast<QjFontZoomMethodType>(ReadXml::ReadNodeFormInt(reader, strName, 0)));
        else
            reader.skipCurrentElement();
    }
}

// Looks for the scheme anywhere in the path and not only at its start, so a path that carries a
// full web address further on also counts as absolute.
bool ContainsWebScheme(const QString& strPath, Qt::CaseSensitivity eCase)
{
    return strPath.contains(QLatin1String("http://"), eCase) || strPath.contains(QLatin1String("https://"), eCase);
}

// Returns a new picture, which ReadBg passes on to the background. The three texts are kept
// outside the loop so that the kind of source can be chosen after the last child, whatever their
// order in the element.
StylePicture* ReadPicture(QXmlStreamReader& reader, const QString& strHostPath)
{
    auto* pPicture = new StylePicture;
    QString strData;
    QString strPath;
    QString strImageId;
    while (reader.readNextStartElement()) {
        const QString strName = reader.name().toString();
        if (IsElement(reader, "CDATA")) {
            strData = ReadXml::ReadNodeFormQString(reader, strName, QString());
            pPicture->setData(strData.toStdString());
        } else if (IsElement(reader, "Type")) {
            pPicture->setType(static_cast<QjStylePictureType>(ReadXml::ReadNodeFormInt(reader, strName, 0)));
        } else if (IsElement(reader, "Path")) {
            strPath = ReadXml::ReadNodeFormQString(reader, strName, QString());
            // An empty path is left out, as joining it would make the bare host path look like a
            // picture's address.
            if (!strPath.isEmpty()) {
                const bool bAbsolute = ContainsWebScheme(strPath, Qt::CaseInsensitive);
                // The two parts are joined without a separator, so the host path has to end with a
                // slash: "img/a.png" is simply put behind it.
                pPicture->setPath((bAbsolute ? strPath : strHostPath + strPath).toStdString());
            }
        } else if (IsElement(reader, "ImageId")) {
            strImageId = ReadXml::ReadNodeFormQString(reader, strName, QString());
            pPicture->setImageId(strImageId.toStdString());
        } else if (IsElement(reader, "AllowBigView")) {
            pPicture->setAllowBigView(ReadXml::ReadNodeFormBoolean(reader, strName, false));
        } else {
            reader.skipCurrentElement();
        }
    }
    // Inline data comes before a path, and a path before an image id. A picture with both "CDATA"
    // and "Path" is marked as inline, though its path is still set. With none of the three, the
    // source type keeps its initial value.
    if (!strData.isEmpty())
        pPicture->setQjDataSourceType(QjPicDataInline);
    else if (!strPath.isEmpty())
        pPicture->setQjDataSourceType(QjPicDataAddress);
    else if (!strImageId.isEmpty())
        pPicture->setQjDataSourceType(QjPicDataImageId);
    return pPicture;
}

void ReadBg(QXmlStreamReader& reader, StyleBg* pBg, const QString& strHostPath)
{
    // Becomes 1 for a plain colour and 2 for a two-colour fill, and stays 0 when neither is given.
    // If both elements are present, the later one decides, while the colours of both are stored.
    int nColorStyle = 0;
    while (reader.readNextStartElement()) {
        const QString strName = reader.name().toString();
        if (IsElement(reader, "Color")) {
            pBg->setDwColor(BackgroundColor(ReadXml::ReadNodeFormLong(reader, strName, 0)));
            nColorStyle = 1;
        } else if (IsElement(reader, "Style")) {
            pBg->setQjStyle(static_cast<QjBackStyle>(ReadXml::ReadNodeFormInt(reader, strName, 0)));
        } else if (IsElement(reader, "Picture")) {
            pBg->setPicture(ReadPicture(reader, strHostPath));
        } else if (IsElement(reader, "PictureShowType")) {
            pBg->setQjPictureShowType(
                static_cast<QjStylePictureShowType>(ReadXml::ReadNodeFormLong(reader, strName, 0)));
        } else if (IsElement(reader, "FillBackGround")) {
            while (reader.readNextStartElement()) {
                const QString strChild = reader.name().toString();
                if (IsElement(reader, "Color1"))
                    pBg->setColor1(BackgroundColor(ReadXml::ReadNodeFormLong(reader, strChild, 0)));
                else if (IsElement(reader, "Color2"))
                    pBg->setColor2(BackgroundColor(ReadXml::ReadNodeFormLong(reader, strChild, 0)));
                else if (IsElement(reader, "Direction"))
                    pBg->setDirection(ReadXml::ReadNodeFormInt(reader, strChild, 0));
                else
                    reader.skipCurrentElement();
            }
            // Set even when "FillBackGround" has no colours inside: the element alone selects this
            // style.
            nColorStyle = 2;
        } else {
            reader.skipCurrentElement();
        }
    }
    // Written once at the end and without a condition, so a "Bg" element without colours resets
    // the style to 0.
    pBg->setBgColorStyle(nColorStyle);
}

// Returns a new border that has a line object even if the element is empty. CStyle::ReadXml adds
// it to the style's list.
StyleBorder* ReadBorder(QXmlStreamReader& reader)
{
    auto* pBorder = new StyleBorder;
    // Stands when there is no "Position" element; the same value is the fallback when that element
    // is read below.
    pBorder->setBorderPos(static_cast<QjBorderPos>(1));
    auto* pLine = new StyleLine;
    while (reader.readNextStartElement()) {
        const QString strName = reader.name().toString();
        if (IsElement(reader, "Size"))
            pLine->setSize(static_cast<short>(ReadXml::ReadNodeFormInt(reader, strName, 1)));
        else if (IsElement(reader, "Style"))
            pLine->setStyle(static_cast<QjLineStyle>(ReadXml::ReadNodeFormInt(reader, strName, 1)));
        else if (IsElement(reader, "Color"))
            pLine->setColor(static_cast<unsigned long long>(ReadColor(reader)));
        else if (IsElement(reader, "Position"))
            pBorder->setBorderPos(static_cast<QjBorderPos>(ReadXml::ReadNodeFormInt(reader, strName, 1)));
        else
            reader.skipCurrentElement();
    }
    // The line is handed over only after the loop, so the border receives it with its size, style
    // and colour already filled in.
    pBorder->setLine(pLine);
    return pBorder;
}

void ReadAlign(QXmlStreamReader& reader, StyleAlign* pAlign)
{
    while (reader.readNextStartElement()) {
        const QString strName = reader.name().toString();
        if (IsElement(reader, "HAlign"))
            pAlign->setHAlign(static_cast<_QjAlign>(ReadXml::ReadNodeFormInt(reader, strName, 1)));
        else if (IsElement(reader, "VAlign"))
            pAlign->setVAlign(static_cast<_QjAlign>(ReadXml::ReadNodeFormInt(reader, strName, 32)));
        else if (IsElement(reader, "AutoWrap"))
            pAlign->setAutoWrap(ReadXml::ReadNodeFormBoolean(reader, strName, false));
        else if (IsElement(reader, "TextAngle"))
            pAlign->setTextAngle(ReadXml::ReadNodeFormFloat(reader, strName, 0.0f));
        else if (IsElement(reader, "PicLayout"))
            pAlign->setPicLayout(static_cast<_QjPicLayoutType>(ReadXml::ReadNodeFormInt(reader, strName, 0)));
        else
            reader.skipCurrentElement();
    }
}

// The four sides fall back to 1, but the text and line spacing to 0. Fallbacks concern only
// elements that are present; a margin without an element is not touched.
void ReadMargin(QXmlStreamReader& reader, StyleMargin* pMargin)
{
    while (reader.readNextStartElement()) {
        const QString strName = reader.name().toString();
        if (IsElement(reader, "Left"))
            pMargin->setLeft(ReadXml::ReadNodeFormLong(reader, strName, 1));
        else if (IsElement(reader, "Right"))
            pMargin->setRight(ReadXml::ReadNodeFormLong(reader, strName, 1));
        else if (IsElement(reader, "Top"))
            pMargin->setTop(ReadXml::ReadNodeFormLong(reader, strName, 1));
        else if (IsElement(reader, "Bottom"))
            pMargin->setBottom(ReadXml::ReadNodeFormLong(reader, strName, 1));
        else if (IsElement(reader, "TextSpacing"))
            pMargin->setTextSpacing(ReadXml::ReadNodeFormLong(reader, strName, 0));
        else if (IsElement(reader, "LineSpacing"))
            pMargin->setLineSpacing(ReadXml::ReadNodeFormLong(reader, strName, 0));
        else
            reader.skipCurrentElement();
    }
}

void ReadNumberFormat(QXmlStreamReader& reader, StyleNumberFormat* pFormat)
{
    while (reader.readNextStartElement()) {
        const QString strName = reader.name().toString();
        if (IsElement(reader, "Type"))
            pFormat->setType(static_cast<QjFormatType>(ReadXml::ReadNodeFormInt(reader, strName, 0)));
        else if (IsElement(reader, "Pattern"))
            pFormat->setPattern(ReadXml::ReadNodeFormString(reader, strName, std::string()));
        else
            reader.skipCurrentElement();
    }
}

// Reads the children only. The ID and the starting heights are set by ReadStyles beforehand, so a
// height without an element keeps that default.
void ReadRowStyle(QXmlStreamReader& reader, RowStyle* pStyle)
{
    while (reader.readNextStartElement()) {
        const QString strName = reader.name().toString();
        if (IsElement(reader, "Height"))
            pStyle->setHeight(ReadXml::ReadNodeFormDouble(reader, strName, 0.0));
        else if (IsElement(reader, "MinHeight"))
            pStyle->setMinHeight(ReadXml::ReadNodeFormDouble(reader, strName, 0.0));
        else if (IsElement(reader, "MaxHeight"))
            pStyle->setMaxHeight(ReadXml::ReadNodeFormDouble(reader, strName, 0.0));
        else
            reader.skipCurrentElement();
    }
}

}  // namespace

bool CStyle::ReadXml(QXmlStreamReader& reader, const QString& strHostPath)
{
    // Copied while the reader is still on the style's start tag, since moving to the children
    // discards the attributes.
    const QXmlStreamAttributes attributes = reader.attributes();
    // The test keeps the present ID when the attribute is missing, instead of replacing it with an
    // empty one.
    if (attributes.hasAttribute(QLatin1String("ID")))
        setID(attributes.value(QLatin1String("ID")).toString().toStdString());
    if (attributes.hasAttribute(QLatin1String("Name")))
        setName(attributes.value(QLatin1String("Name")).toString().toStdString());
    while (reader.readNextStartElement()) {
        const QString strName = reader.name().toString();
        if (IsElement(reader, "Font")) {
            ReadFont(reader, m_pFont);
        } else if (IsElement(reader, "Bg")) {
            ReadBg(reader, m_pBg, strHostPath);
        } else if (IsElement(reader, "Borders")) {
            // Each "Border" adds one entry to the list and replaces none, so reading a second
            // element into the same style would add to the borders already there.
            while (reader.readNextStartElement()) {
                if (IsElement(reader, "Border"))
                    m_pBorders->push_back(ReadBorder(reader));
                else
                    reader.skipCurrentElement();
            }
        } else if (IsElement(reader, "Align")) {
            ReadAlign(reader, m_pAlign);
        } else if (IsElement(reader, "NumberFormat")) {
            ReadNumberFormat(reader, m_pNumberFormat);
        } else if (IsElement(reader, "Margin")) {
            ReadMargin(reader, m_pMargin);
        } else if (IsElement(reader, "Type")) {
            // The leading :: is needed because inside CStyle the name ReadXml means this method
            // and hides the class of the same name. The helper functions above are outside the
            // class and do without it.
            m_eType = static_cast<QjStyleType>(static_cast<int>(::ReadXml::ReadNodeFormLong(reader, strName, 0)));
            // The server's default style of this type keeps the narrow margins.
            if (m_eType == 2 && getID() == "default") {
                // Applied at the moment "Type" is read, with the ID already known from the
                // attributes. A "Margin" element before "Type" is therefore overwritten on these
                // four sides, while one after it replaces these values. The text and line spacing
                // are left alone.
                m_pMargin->setLeft(1);
                m_pMargin->setRight(1);
                m_pMargin->setTop(1);
                m_pMargin->setBottom(1);
            }
        } else if (IsElement(reader, "Description")) {
            m_strDescription = ::ReadXml::ReadNodeFormString(reader, strName, std::string());
        } else if (IsElement(reader, "CSSClassName")) {
            m_strCssClass = ::ReadXml::ReadNodeFormString(reader, strName, std::string());
        } else {
            reader.skipCurrentElement();
        }
    }
    return true;
}

// Replaces the styles held by m_pMeta with those of the element. On another element it returns
// true as well, with the old styles kept and the reader not moved, so the result does not tell
// whether styles were read.
bool ReadXml::ReadStyles(QXmlStreamReader& reader)
{
    m_pMeta->GetCurReportResult();
    if (reader.name() != QLatin1String("Styles"))
        return true;
    RowStyles* pRowStyles = m_pMeta->getRowStyles();
    CellStyles* pCellStyles = m_pMeta->getCellStyles();
    SheetStyles* pSheetStyles = m_pMeta->getSheetStyles();
    // The three lists are emptied first, so a second "Styles" element replaces the earlier styles
    // instead of adding to them. Code must not keep style pointers taken from these lists across
    // this call.
    pRowStyles->DeleteAll();
    pCellStyles->DeleteAll();
    pSheetStyles->DeleteAll();
    const QString strHostPath = QString::fromStdString(m_pMeta->GetHostPath());
    while (reader.readNextStartElement()) {
        const QString strId = ReadAttributteFormString(reader, QStringLiteral("ID"), QString());
        const bool bKnown =
            IsElement(reader, "RowStyle") || IsElement(reader, "CellStyle") || IsElement(reader, "SheetStyle");
        // A style without an ID is skipped, because cells refer to their style by its ID, as
        // BarcodeAddress does when it calls getCellStyle.
        if (!bKnown || strId.isEmpty()) {
            reader.skipCurrentElement();
        } else if (IsElement(reader, "RowStyle")) {
            auto* pStyle = new RowStyle;
            pStyle->setStyleClass(QjStyleClassRow);
            // Defaults first, then the element's values over them: a row style with only a
            // "MinHeight" keeps the default row height as both its height and its maximum.
            pStyle->setHeight(m_pMeta->GetDefaultRowHeight());
            pStyle->setMinHeight(0.0);
            pStyle->setMaxHeight(m_pMeta->GetDefaultRowHeight());
            // Set by hand, as ReadRowStyle looks at the children only.
            pStyle->setID(strId.toStdString());
            ReadRowStyle(reader, pStyle);
            pRowStyles->append(pStyle);
        } else {
            // Cell and sheet styles share the class and the reading; only the list they end up in
            // differs.
            const bool bCellStyle = IsElement(reader, "CellStyle");
            auto* pStyle = new CStyle;
            // The reader is still on the start tag, so the method reads the same ID again from the
            // attributes and stores it itself.
            pStyle->ReadXml(reader, strHostPath);
            if (bCellStyle)
                pCellStyles->append(pStyle);
            else
                pSheetStyles->append(pStyle);
        }
    }
    return true;
}
