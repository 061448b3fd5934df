#pragma once
// Turns one cached page of page objects (twips) into a page of print objects
// (pixels at PRINT_DPI), applying the page's adjustments, the detail columns'
// attributes, the user's stored layout and the tables' grid lines.

#include "picturesbyaddress.h"
#include "storedlayout.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class CVXRCache;
class Page;
class QDomElement;
class VXPBase;
class VXPObject;
class VXPPage;
class VXPrintObject;

// One transformer serves one page: create it, optionally lend it the page
// cache or give it the page's pictures and the run's layout, call TransformVXP
// once and drop it. The passes change the cached page objects in place
// (positions, cell attributes, stored layout), so a page transformed again
// starts from the changed objects. A transformer lent the cache, or left to
// read the stored layout, runs on the GUI thread only; one given both runs on
// any thread, as long as no other transforms the same page meanwhile.
class PrintDataTransService
{
public:
    PrintDataTransService() = default;

    // Pictures given by address are fetched through the cache's resource
    // manager when the page is transformed; without a cache, or pictures
    // fetched before, they get no image.
    void setVXRCache(CVXRCache* pCache) { m_pCache = pCache; }
    void setPictures(PicturesByAddress pictures) { m_pictures = std::move(pictures); }
    // The layout applied to the page objects (borrowed); without one, the
    // stored layout of the current template.
    void setStoredLayout(const ParsedLayout& layout) { m_pLayout = &layout; }

    // Fills the empty target page from the source page; nothing when either is null.
    void TransformVXP(Page* pPage, VXPPage* pSource);

    // The bytes a hexadecimal picture text encodes, the first digit of each
    // pair being the low half of the byte ("4F" gives 0xF4).
    static QByteArray Str2ImageData(const QString& strHex);

    // The passes, in the order TransformVXP runs them.
    void CalcPostion(VXPBase* pNode);
    void CalcPageInfo(VXPBase* pNode);
    void CalcCellInfo(VXPBase* pNode);
    void TransformVXPBk(Page* pPage, VXPBase* pNode);
    void UsingLocalProperty(VXPBase* pNode, const QDomElement& element);
    void TransformVXPBase(Page* pPage, VXPBase* pNode);
    void TransformVXPObject(Page* pPage, VXPBase* pNode);
    void TransformTableLine(Page* pPage, VXPBase* pNode);

    struct PixelRect;   // an object's rectangle in pixels, shared by its print objects

private:
    // bMove clear: only the tables' hide-zero settings are taken, for a page
    // whose positions were shifted by an earlier transformation.
    void CalcPostion(VXPBase* pNode, bool bMove);
    void ApplyStoredLayout(VXPPage* pSource);
    void TransformPicture(Page* pPage, VXPBase* pNode);
    void AddObjectText(Page* pPage, const VXPObject& o, const PixelRect& r);
    void AddObjectBackground(Page* pPage, const VXPObject& o, const PixelRect& r);
    void AddObjectOutline(Page* pPage, const VXPObject& o, const PixelRect& r);
    void AddObjectPicture(Page* pPage, const VXPObject& o);

    CVXRCache* m_pCache = nullptr;   // borrowed
    PicturesByAddress m_pictures;
    const ParsedLayout* m_pLayout = nullptr;   // borrowed, or m_currentLayout
    ParsedLayout m_currentLayout;
    qint64 m_lXOffset = 0;           // twips, of the latest adjustment
    qint64 m_lYOffset = 0;
    VXPrintObject* m_pLastBand = nullptr;   // borrowed from the page: its height waits for the next band
    qint64 m_lMinLeft = 0;           // twips: extent of the page's content
    qint64 m_lMaxRight = 0;
    qint64 m_lMaxBottom = 0;
    bool m_bHideZero = false;        // texts whose value is the number zero are left out
    bool m_bInTable = false;
    bool m_bInHeader = false;
    bool m_bInColumn = false;
};
