#pragma once
// Images floating over a result sheet, and the HTML text list of a result.

#include "OwnedList.h"

#include <QString>

#include <string>

class CImageObject
{
public:
    CImageObject() = default;
    virtual ~CImageObject() = default;

    void setPath(const QString& strPath) { m_strPath = strPath; }
    QString getPath() const { return m_strPath; }
    void setAllowBigView(bool bAllow) { m_bAllowBigView = bAllow; }
    bool getAllowBigView() const { return m_bAllowBigView; }

private:
    QString m_strPath;   // address of the image
    bool m_bAllowBigView = true;
};

// One image placed over the sheet; offsets and sizes in pixels.
class CFloatElement
{
public:
    CFloatElement() : m_pImage(new CImageObject) {}
    virtual ~CFloatElement() { delete m_pImage; }
    CFloatElement(const CFloatElement&) = delete;
    CFloatElement& operator=(const CFloatElement&) = delete;

    // Empty: the element is placed on the first page only, at its offsets.
    void SetRelativeCell(const std::string& strCell) { m_strRelativeCell = strCell; }
    std::string GetRelativeCell() const { return m_strRelativeCell; }
    void SetLeft(long long nLeft) { m_nLeft = nLeft; }
    long long GetLeft() const { return m_nLeft; }
    void SetTop(long long nTop) { m_nTop = nTop; }
    long long GetTop() const { return m_nTop; }
    void SetWidth(long long nWidth) { m_nWidth = nWidth; }
    long long GetWidth() const { return m_nWidth; }
    void SetHeight(long long nHeight) { m_nHeight = nHeight; }
    long long GetHeight() const { return m_nHeight; }
    CImageObject* GetImageObject() const { return m_pImage; }

private:
    std::string m_strRelativeCell;
    long long m_nLeft = 0;
    long long m_nTop = 0;
    long long m_nWidth = 100;
    long long m_nHeight = 100;
    CImageObject* m_pImage;   // owned
};

class CFloatElements : public OwnedList<CFloatElement>
{
};

class CExcleRptHtml
{
public:
    virtual ~CExcleRptHtml() = default;
    std::string m_strHtml;
};

// Made with every result; nothing puts a text into it.
class CExcleRptHtmls : public OwnedList<CExcleRptHtml>
{
};
