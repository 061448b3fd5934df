/*
 * Holds the style model as plain accessors over a tree of parts. CBStyle gives every style its id
 * and class; CStyle adds six heap-allocated parts, made by its constructor, replaced through its
 * setters and freed by its destructor. Parts made of plain values clone through their copy
 * constructor, whereas types that own pointers forbid copying and clone by hand in the source
 * file. Part getters return the live object, so a change made through one alters the style at
 * once, and the pointer dies when that part is replaced.
 */
#pragma once
// Named styles of a result: cell and sheet styles (CStyle) and row styles.
// Texts are UTF-8; colours are 0x00BBGGRR with an alpha or presence byte in
// bits 24 to 31.

#include "model/pages/VXPPicture.h"

#include <QString>

#include <string>
#include <vector>

class QXmlStreamReader;

enum QjStyleClass : int { QjStyleClassNone = 0, QjStyleClassRow = 1 };
// The enums without enumerators have a fixed int type, so a number can be cast to them and kept
// unchanged, even one that no code here handles.
enum QjStyleType : int {};
enum QjUnderline : int {};
enum QjFontZoomMethodType : int {};
enum QjBackStyle : int {};
enum QjStylePictureShowType : int {};   // 0 centred, 1 tiled, 2 top left, 3 stretched, 4 scaled
enum QjStylePictureType : int {};
// Stored and copied with the picture, but GetCssStyle does not consult it and goes by the path
// alone.
enum QjPicDataSourceType : int { QjPicDataInline = 0, QjPicDataAddress = 1, QjPicDataImageId = 2 };
enum QjBorderPos : int {};              // 1 and 16 left, 2 and 32 right, 4 top, 8 bottom
enum QjLineStyle : int {};
enum QjFormatType : int {};
enum QjStyleAttachObjectType : int {};

// Has no virtual destructor, so a style must be deleted through CStyle or RowStyle, not through a
// CBStyle pointer.
class CBStyle
{
public:
    std::string getID() const { return m_strId; }
    void setID(const std::string& strId) { m_strId = strId; }
    QjStyleClass getStyleClass() const { return m_eStyleClass; }
    void setStyleClass(const QjStyleClass& eClass) { m_eStyleClass = eClass; }

private:
    std::string m_strId;
    // Derived classes do not set this themselves; a fresh RowStyle also reports QjStyleClassNone
    // until setStyleClass is called.
    QjStyleClass m_eStyleClass = QjStyleClassNone;
};

class StyleFont
{
public:
    // The members are plain values, so the copy constructor makes an independent copy and a new
    // value field is covered without further work. The caller owns the result.
    StyleFont* clone() const { return new StyleFont(*this); }

    bool getBold() const { return m_bBold; }
    void setBold(bool b) { m_bBold = b; }
    bool getItalic() const { return m_bItalic; }
    void setItalic(bool b) { m_bItalic = b; }
    std::string getName() const { return m_strName; }
    void setName(const std::string& strName) { m_strName = strName; }
    long long getSize() const { return m_nSize; }   // points
    void setSize(long long nSize) { m_nSize = nSize; }
    bool getStrikethrough() const { return m_bStrikethrough; }
    void setStrikethrough(bool b) { m_bStrikethrough = b; }
    QjUnderline getQjUnderline() const { return m_eUnderline; }
    void setQjUnderline(const QjUnderline& e) { m_eUnderline = e; }
    long long getDwColor() const { return m_nColor; }
    void setDwColor(long long nColor) { m_nColor = nColor; }
    QjFontZoomMethodType getQjZoomMethod() const { return m_eZoomMethod; }
    void setQjZoomMethod(const QjFontZoomMethodType& e) { m_eZoomMethod = e; }

private:
    bool m_bBold = false;
    bool m_bItalic = false;
    // These defaults describe the font of a style for which nothing was set: 9 points, upright,
    // not bold, colour 0.
    std::string m_strName{"宋体"};
    long long m_nSize = 9;
    bool m_bStrikethrough = false;
    QjUnderline m_eUnderline = static_cast<QjUnderline>(0);
    long long m_nColor = 0;
    QjFontZoomMethodType m_eZoomMethod = static_cast<QjFontZoomMethodType>(0);
};

class StylePicture
{
public:
    // Copies the data string along with the rest, so cloning a style with a large inline picture
    // duplicates that text.
    StylePicture* clone() const { return new StylePicture(*this); }

    std::string getData() const { return m_strData; }
    void setData(const std::string& str) { m_strData = str; }
    QjStylePictureType getType() const { return m_eType; }
    void setType(const QjStylePictureType& e) { m_eType = e; }
    std::string getPath() const { return m_strPath; }
    void setPath(const std::string& str) { m_strPath = str; }
    QjPicDataSourceType getQjDataSourceType() const { return m_eSource; }
    void setQjDataSourceType(const QjPicDataSourceType& e) { m_eSource = e; }
    bool getAllowBigView() const { return m_bAllowBigView; }
    void setAllowBigView(bool b) { m_bAllowBigView = b; }
    std::string getImageId() const { return m_strImageId; }
    void setImageId(const std::string& str) { m_strImageId = str; }

private:
    std::string m_strData;
    QjStylePictureType m_eType = static_cast<QjStylePictureType>(0);
    // Written into the CSS as it stands; empty means that GetCssStyle shows no picture.
    std::string m_strPath;   // absolute address
    QjPicDataSourceType m_eSource = QjPicDataInline;
    bool m_bAllowBigView = false;
    std::string m_strImageId;
};

// Owns its picture, hence the deleted copy operations: a member-wise copy would have two
// backgrounds delete the same object.
class StyleBg
{
public:
    StyleBg() = default;
    ~StyleBg() { delete m_pPicture; }
    StyleBg(const StyleBg&) = delete;
    StyleBg& operator=(const StyleBg&) = delete;
    StyleBg* clone() const;

    QjBackStyle getQjStyle() const { return m_eStyle; }
    void setQjStyle(const QjBackStyle& e) { m_eStyle = e; }
    long long getDwColor() const { return m_nColor; }
    void setDwColor(long long n) { m_nColor = n; }
    long long getTransparency() const { return m_nTransparency; }
    void setTransparency(long long n) { m_nTransparency = n; }
    // Null when the background has no picture, so test it before use. The background keeps
    // ownership.
    StylePicture* getPicture() const { return m_pPicture; }
    void setPicture(StylePicture* p);   // takes ownership, deletes the one held
    QjStylePictureShowType getQjPictureShowType() const { return m_eShowType; }
    void setQjPictureShowType(const QjStylePictureShowType& e) { m_eShowType = e; }
    long long getColor1() const { return m_nColor1; }
    void setColor1(long long n) { m_nColor1 = n; }
    long long getColor2() const { return m_nColor2; }
    void setColor2(long long n) { m_nColor2 = n; }
    int getDirection() const { return m_nDirection; }
    void setDirection(int n) { m_nDirection = n; }
    int getBgColorStyle() const { return m_nColorStyle; }   // 0 none, 1 solid, 2 gradient
    void setBgColorStyle(int n) { m_nColorStyle = n; }

private:
    QjBackStyle m_eStyle = static_cast<QjBackStyle>(0);
    // Zero, the default, has an empty top byte and therefore counts as no background colour in
    // GetCssStyle.
    long long m_nColor = 0;
    // Kept apart from the top byte of m_nColor; GetCssStyle does not read it.
    long long m_nTransparency = 0;
    StylePicture* m_pPicture = nullptr;   // owned
    QjStylePictureShowType m_eShowType = static_cast<QjStylePictureShowType>(0);
    // The two colours, the direction and the colour style travel with clone, but GetCssStyle uses
    // none of them.
    long long m_nColor1 = 0;
    long long m_nColor2 = 0;
    int m_nDirection = 0;
    int m_nColorStyle = 0;
};

class StyleLine
{
public:
    StyleLine* clone() const { return new StyleLine(*this); }

    short getSize() const { return m_nSize; }
    void setSize(short n) { m_nSize = n; }
    QjLineStyle getStyle() const { return m_eStyle; }
    void setStyle(const QjLineStyle& e) { m_eStyle = e; }
    unsigned long long getColor() const { return m_nColor; }
    void setColor(unsigned long long n) { m_nColor = n; }

private:
    // A new line has size 1, style 1 and colour 0; a border without any line is expressed by a
    // null StyleLine instead.
    short m_nSize = 1;
    QjLineStyle m_eStyle = static_cast<QjLineStyle>(1);
    unsigned long long m_nColor = 0;
};

// Pairs a position with an owned line. Copying is deleted because two borders would otherwise free
// the same line.
class StyleBorder
{
public:
    StyleBorder() = default;
    ~StyleBorder() { delete m_pLine; }
    StyleBorder(const StyleBorder&) = delete;
    StyleBorder& operator=(const StyleBorder&) = delete;
    StyleBorder* clone() const;

    QjBorderPos getBorderPos() const { return m_ePos; }
    void setBorderPos(const QjBorderPos& e) { m_ePos = e; }
    // Null until setLine is called, and null again after setLine(nullptr); clone keeps that state.
    StyleLine* getLine() const { return m_pLine; }
    void setLine(StyleLine* p);   // takes ownership, deletes the one held
    bool getThreeD() const { return m_bThreeD; }
    void setThreeD(bool b) { m_bThreeD = b; }
    bool getShadow() const { return m_bShadow; }
    void setShadow(bool b) { m_bShadow = b; }

private:
    QjBorderPos m_ePos = static_cast<QjBorderPos>(0);
    StyleLine* m_pLine = nullptr;   // owned
    bool m_bThreeD = false;
    bool m_bShadow = false;
};

// The borders of a style in document order; owned.
class StyleBorders : public std::vector<StyleBorder*>
{
public:
    StyleBorders() = default;
    // Deletes the entries still in the vector. The inherited erase, clear and pop_back drop only
    // the pointer, so code that removes a border must delete it first.
    ~StyleBorders();
    StyleBorders(const StyleBorders&) = delete;
    StyleBorders& operator=(const StyleBorders&) = delete;
    // The copy holds new borders in the same order, and the caller owns both the list and its
    // entries.
    StyleBorders* clone() const;
};

class StyleAlign
{
public:
    // Value members only, so the copy constructor suffices.
    StyleAlign* clone() const { return new StyleAlign(*this); }

    _QjAlign getVAlign() const { return m_eVAlign; }
    void setVAlign(const _QjAlign& e) { m_eVAlign = e; }
    _QjAlign getHAlign() const { return m_eHAlign; }
    void setHAlign(const _QjAlign& e) { m_eHAlign = e; }
    bool getAutoWrap() const { return m_bAutoWrap; }
    void setAutoWrap(bool b) { m_bAutoWrap = b; }
    float getTextAngle() const { return m_fTextAngle; }   // degrees
    void setTextAngle(float f) { m_fTextAngle = f; }
    _QjPicLayoutType getPicLayout() const { return m_ePicLayout; }
    void setPicLayout(const _QjPicLayoutType& e) { m_ePicLayout = e; }

private:
    // GetCssStyle knows 16 as top and 64 as bottom, and treats other values, this default
    // included, as middle.
    _QjAlign m_eVAlign = static_cast<_QjAlign>(32);
    // GetCssStyle knows 2 as centre and 4 as right, and treats other values, this default
    // included, as left.
    _QjAlign m_eHAlign = static_cast<_QjAlign>(1);
    // Off means that GetCssStyle keeps the text on one line and cuts the overflow with an
    // ellipsis; on lets it wrap, even inside words.
    bool m_bAutoWrap = false;
    float m_fTextAngle = 0.0f;
    _QjPicLayoutType m_ePicLayout = static_cast<_QjPicLayoutType>(0);
};

class StyleNumberFormat
{
public:
    StyleNumberFormat* clone() const { return new StyleNumberFormat(*this); }

    QjFormatType getType() const { return m_eType; }   // 2 date, 3 time; 1 and 4 numbers
    void setType(const QjFormatType& e) { m_eType = e; }
    std::string getPattern() const { return m_strPattern; }
    void setPattern(const std::string& str) { m_strPattern = str; }

private:
    QjFormatType m_eType = static_cast<QjFormatType>(0);
    // Empty until set. Type and pattern are independent fields, so changing one leaves the other
    // as it was.
    std::string m_strPattern;
};

// Inner margins of a box, in pixels, and the text and line spacing.
class StyleMargin
{
public:
    StyleMargin* clone() const { return new StyleMargin(*this); }

    long long getBottom() const { return m_nBottom; }
    void setBottom(long long n) { m_nBottom = n; }
    long long getLeft() const { return m_nLeft; }
    void setLeft(long long n) { m_nLeft = n; }
    long long getRight() const { return m_nRight; }
    void setRight(long long n) { m_nRight = n; }
    long long getTop() const { return m_nTop; }
    void setTop(long long n) { m_nTop = n; }
    long long getTextSpacing() const { return m_nTextSpacing; }
    void setTextSpacing(long long n) { m_nTextSpacing = n; }
    long long getLineSpacing() const { return m_nLineSpacing; }
    void setLineSpacing(long long n) { m_nLineSpacing = n; }

private:
    // The four margins start at 1, so an untouched style yields "padding:1px 1px 1px 1px;". The
    // two spacings are not part of that output.
    long long m_nBottom = 1;
    long long m_nLeft = 1;
    long long m_nRight = 1;
    long long m_nTop = 1;
    long long m_nTextSpacing = 0;
    long long m_nLineSpacing = 0;
};

// A cell or sheet style; owns all six of its parts.
class CStyle : public CBStyle
{
public:
    // Creates all six parts with their defaults, so the getters return non-null until a setter is
    // given null.
    CStyle();
    virtual ~CStyle();
    // Copying is deleted since the parts are raw owning pointers; use clone instead.
    CStyle(const CStyle&) = delete;
    CStyle& operator=(const CStyle&) = delete;

    CStyle* clone() const;   // a deep copy, owned by the caller
    // Builds the string anew on each call and caches nothing, so later changes to the parts show
    // up in the next call. Alignment, margin and background must not be null.
    QString GetCssStyle() const;
    // Reads the "CellStyle" or "SheetStyle" element at the reader; relative
    // picture paths get strHostPath in front.
    bool ReadXml(QXmlStreamReader& reader, const QString& strHostPath);

    std::string getName() const { return m_strName; }
    void setName(const std::string& str) { m_strName = str; }
    std::string getDescription() const { return m_strDescription; }
    void setDescription(const std::string& str) { m_strDescription = str; }
    QjStyleType getType() const { return m_eType; }
    void setType(const QjStyleType& e) { m_eType = e; }
    // The part setters take ownership and delete the part held before.
    StyleFont* getFont() const { return m_pFont; }
    // The part must come from new and belong to no other style, as this one will delete it.
    // Pointers fetched earlier with getFont dangle afterwards, unless the same part is set again.
    // The other part setters behave alike.
    void setFont(StyleFont* p);
    StyleBg* getBg() const { return m_pBg; }
    void setBg(StyleBg* p);
    StyleBorders* getBorders() const { return m_pBorders; }
    void setBorders(StyleBorders* p);
    StyleAlign* getAlign() const { return m_pAlign; }
    void setAlign(StyleAlign* p);
    StyleNumberFormat* getNumberFormat() const { return m_pNumberFormat; }
    void setNumberFormat(StyleNumberFormat* p);
    StyleMargin* getMargin() const { return m_pMargin; }
    void setMargin(StyleMargin* p);
    bool getModify() const { return m_bModify; }
    // A plain flag: the setters of this class do not raise it, and clone copies it.
    void setModify(bool b) { m_bModify = b; }
    QjStyleAttachObjectType getAttachObjectType() const { return m_eAttach; }
    void setAttachObjectType(const QjStyleAttachObjectType& e) { m_eAttach = e; }
    std::string getCSSClassName() const { return m_strCssClass; }
    void setCSSClassName(const std::string& str) { m_strCssClass = str; }
    long long getFileVersion() const { return m_nFileVersion; }
    void setFileVersion(long long n) { m_nFileVersion = n; }
    long long getServerVersion() const { return m_nServerVersion; }
    void setServerVersion(long long n) { m_nServerVersion = n; }

private:
    std::string m_strName;
    std::string m_strDescription;
    QjStyleType m_eType = static_cast<QjStyleType>(0);
    // These pointers have no initialisers here, so a further part needs a line in the constructor,
    // the destructor and clone alike.
    StyleFont* m_pFont;
    StyleBg* m_pBg;
    StyleBorders* m_pBorders;
    StyleAlign* m_pAlign;
    StyleNumberFormat* m_pNumberFormat;
    StyleMargin* m_pMargin;
    bool m_bModify = false;
    QjStyleAttachObjectType m_eAttach = static_cast<QjStyleAttachObjectType>(0);
    std::string m_strCssClass;
    long long m_nFileVersion = 0;
    long long m_nServerVersion = 0;
};

// Holds plain values only, so unlike CStyle it can be copied directly and needs no clone.
class RowStyle : public CBStyle
{
public:
    virtual ~RowStyle() = default;

    double getHeight() const { return m_dHeight; }
    void setHeight(double d) { m_dHeight = d; }
    double getMinHeight() const { return m_dMinHeight; }
    void setMinHeight(double d) { m_dMinHeight = d; }
    double getMaxHeight() const { return m_dMaxHeight; }
    void setMaxHeight(double d) { m_dMaxHeight = d; }

private:
    // The three heights are independent: no setter clamps the height to the minimum or maximum, or
    // checks that the minimum lies below the maximum.
    double m_dHeight = 0.0;
    double m_dMinHeight = 0.0;
    double m_dMaxHeight = 0.0;
};
