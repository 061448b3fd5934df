#pragma once
// A picture on a page: an object's picture, a sheet background or a floating
// picture.

#include "model/pages/VXPBase.h"

#include <QString>

#include <cstddef>

class QImage;

// Alignment bits of pictures and of object text.
enum _QjAlign {
    QjAlignLeft = 0x01,
    QjAlignHCenter = 0x02,
    QjAlignRight = 0x04,
    QjAlignTop = 0x10,
    QjAlignVCenter = 0x20,
    QjAlignBottom = 0x40
};

// How the image fills the picture's rectangle.
enum _QjPicLayoutType {
    QjPicLayoutActualSize = 0,   // actual size, aligned and clipped
    QjPicLayoutTile = 1,
    QjPicLayoutStretch = 2,      // stretched to the rectangle
    QjPicLayoutZoom = 3,         // scaled, keeping the aspect ratio
    QjPicLayoutActualSizeAlt = 99   // as QjPicLayoutActualSize
};

class VXPPicture : public VXPBase
{
public:
    VXPPicture() = default;
    ~VXPPicture() override = default;   // the image is not ours to delete

    // From a huge-page pool like the cells: a result with a progress bar in
    // every row holds one of these per row.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    VXPPicture* GetClassType() override { return this; }
    // Rectangle, data, image pointer (shared), layout, alignment and flags;
    // Value and Path stay empty in the clone.
    VXPPicture* clone() const override;

    QString getData() const { return m_strData; }
    void setData(const QString& strData) { m_strData = strData; }
    const QString& getValue() const { return m_strValue; }
    void setValue(const QString& strValue) { m_strValue = strValue; }
    const QString& getPath() const { return m_strPath; }
    void setPath(const QString& strPath) { m_strPath = strPath; }
    long getTop() const { return m_lTop; }
    void setTop(long lTop) { m_lTop = lTop; }
    long getLeft() const { return m_lLeft; }
    void setLeft(long lLeft) { m_lLeft = lLeft; }
    long getWidth() const { return m_lWidth; }
    void setWidth(long lWidth) { m_lWidth = lWidth; }
    long getHeight() const { return m_lHeight; }
    void setHeight(long lHeight) { m_lHeight = lHeight; }
    QImage* getImage() const { return m_pImage; }
    void setImage(QImage* pImage) { m_pImage = pImage; }
    _QjPicLayoutType getPicLayout() const { return m_ePicLayout; }
    void setPicLayout(const _QjPicLayoutType& eLayout) { m_ePicLayout = eLayout; }
    _QjAlign getHAlign() const { return m_eHAlign; }
    void setHAlign(const _QjAlign& eAlign) { m_eHAlign = eAlign; }
    _QjAlign getVAlign() const { return m_eVAlign; }
    void setVAlign(const _QjAlign& eAlign) { m_eVAlign = eAlign; }
    bool getSheetBackImage() const { return m_bSheetBackImage; }
    void setSheetBackImage(bool bSheetBackImage) { m_bSheetBackImage = bSheetBackImage; }
    bool getFloatElement() const { return m_bFloatElement; }
    void setFloatElement(bool bFloatElement) { m_bFloatElement = bFloatElement; }
    bool getCalculated() const { return m_bCalculated; }
    void setCalculated(bool bCalculated) { m_bCalculated = bCalculated; }

private:
    QString m_strData;    // the picture as text, as the template gives it
    QString m_strValue;
    QString m_strPath;    // source path of a result picture
    long m_lTop = 0;      // twips
    long m_lLeft = 0;
    long m_lWidth = 0;
    long m_lHeight = 0;
    QImage* m_pImage = nullptr;   // not owned: its maker decides its lifetime
    _QjPicLayoutType m_ePicLayout = QjPicLayoutActualSize;
    _QjAlign m_eHAlign = QjAlignLeft;
    _QjAlign m_eVAlign = QjAlignVCenter;
    bool m_bSheetBackImage = false;
    bool m_bFloatElement = false;
    bool m_bCalculated = false;
};
