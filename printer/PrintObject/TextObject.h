/*
 * Holds one text ready for drawing with its font, colours, alignment and edit state; position and
 * size come from the base class. It only stores: setters check nothing and touch one field each,
 * so text and value, or rectangle and edit flag, stay in step only if the caller sets both. The
 * name and the edit flag tie it to Page, whose layout XML finds texts by name and can be limited
 * to edited ones.
 */
#pragma once
// A text mark on a printed page, already formatted.

#include "PrintObject/VXPrintObject.h"

#include <QString>

// Can be copied as a TextObject with all its fields, name and uuid included; the base's protected
// copy operations only stop copies made as a plain VXPrintObject.
class TextObject : public VXPrintObject
{
public:
    TextObject() = default;
    ~TextObject() override = default;

    // The narrower return type spares callers that already hold a TextObject a cast.
    TextObject* GetClassType() override { return this; }

    QString getName() const { return m_strName; }
    void setName(const QString& strName) { m_strName = strName; }
    // Returns a reference, valid only as long as the object and showing later changes; the other
    // string getters return a copy.
    const QString& getDetailColName() const { return m_strDetailColName; }
    void setDetailColName(const QString& strName) { m_strDetailColName = strName; }
    QString getUuid() const { return m_strUuid; }
    void setUuid(const QString& strUuid) { m_strUuid = strUuid; }
    QString getText() const { return m_strText; }
    void setText(const QString& strText) { m_strText = strText; }
    QString getValue() const { return m_strValue; }
    void setValue(const QString& strValue) { m_strValue = strValue; }
    QString getFontName() const { return m_strFontName; }
    void setFontName(const QString& strFontName) { m_strFontName = strFontName; }
    qint64 getFontSize() const { return m_nFontSize; }
    void setFontSize(const qint64& nFontSize) { m_nFontSize = nFontSize; }
    bool getFontBold() const { return m_bFontBold; }
    void setFontBold(bool bFontBold) { m_bFontBold = bFontBold; }
    bool getFontItalic() const { return m_bFontItalic; }
    void setFontItalic(bool bFontItalic) { m_bFontItalic = bFontItalic; }
    bool getFontUnderline() const { return m_bFontUnderline; }
    void setFontUnderline(bool bFontUnderline) { m_bFontUnderline = bFontUnderline; }
    bool getFontStrikethrough() const { return m_bFontStrikethrough; }
    void setFontStrikethrough(bool bFontStrikethrough) { m_bFontStrikethrough = bFontStrikethrough; }
    qint64 getForeColor() const { return m_nForeColor; }
    void setForeColor(const qint64& nForeColor) { m_nForeColor = nForeColor; }
    qint64 getBackColor() const { return m_nBackColor; }
    void setBackColor(const qint64& nBackColor) { m_nBackColor = nBackColor; }
    qint64 getBackStyle() const { return m_nBackStyle; }
    void setBackStyle(qint64 nBackStyle) { m_nBackStyle = nBackStyle; }
    quint32 getAlign() const { return m_nAlign; }
    void setAlign(quint32 nAlign) { m_nAlign = nAlign; }
    bool getMultiRow() const { return m_bMultiRow; }
    void setMultiRow(bool bMultiRow) { m_bMultiRow = bMultiRow; }
    float getTextAngle() const { return m_fTextAngle; }
    void setTextAngle(float fTextAngle) { m_fTextAngle = fTextAngle; }
    bool getPageReplace() const { return m_bPageReplace; }
    void setPageReplace(bool bPageReplace) { m_bPageReplace = bPageReplace; }
    bool getEdit() const { return m_bEdit; }
    void setEdit(bool bEdit) { m_bEdit = bEdit; }
    bool getEnableEdit() const { return m_bEnableEdit; }
    void setEnableEdit(bool bEnableEdit) { m_bEnableEdit = bEnableEdit; }
    bool getHeaderObj() const { return m_bHeaderObj; }
    void setHeaderObj(bool bHeaderObj) { m_bHeaderObj = bHeaderObj; }
    qint32 getTextSpacing() const { return m_nTextSpacing; }
    void setTextSpacing(qint32 nTextSpacing) { m_nTextSpacing = nTextSpacing; }
    qint32 getLineSpacing() const { return m_nLineSpacing; }
    void setLineSpacing(qint32 nLineSpacing) { m_nLineSpacing = nLineSpacing; }

private:
    QString m_strName;            // page object's name; key of the layout XML
    QString m_strDetailColName;   // detail column the text belongs to
    QString m_strUuid;            // given by the preview's edit mode
    QString m_strText;            // what is drawn
    QString m_strValue;
    QString m_strFontName;
    // Starts at 0, so a usable size has to come from setFontSize.
    qint64 m_nFontSize = 0;       // points
    bool m_bFontBold = false;
    bool m_bFontItalic = false;
    bool m_bFontUnderline = false;
    bool m_bFontStrikethrough = false;
    // Red sits in the low byte: RGB(255, 128, 0) is 0x000080FF, or 33023. Qt's QRgb has red and
    // blue the other way round, so the value cannot serve as one directly.
    qint64 m_nForeColor = 0;      // 0x00BBGGRR
    qint64 m_nBackColor = 0;      // 0x00BBGGRR; backgrounds are separate areas
    qint64 m_nBackStyle = 1;
    // Several bits may be set at once, so test with a mask rather than with ==.
    quint32 m_nAlign = 0;         // _QjAlign bits
    bool m_bMultiRow = false;
    float m_fTextAngle = 0;       // degrees
    bool m_bPageReplace = false;
    // Page::GetObjectXml(false) selects by this flag and SetObjectXml sets it; setLeft, setTop and
    // the size setters leave it alone.
    bool m_bEdit = false;         // moved or resized by the user
    // Not enforced here: the position setters work whatever its value.
    bool m_bEnableEdit = true;    // the edit mode may move it
    bool m_bHeaderObj = false;    // a table header text naming a detail column
    qint32 m_nTextSpacing = 0;    // letter spacing
    qint32 m_nLineSpacing = 0;
};
