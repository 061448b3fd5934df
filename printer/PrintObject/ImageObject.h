#pragma once
// A picture on a printed page, and the two picture kinds painted in passes of
// their own.

#include "PrintObject/VXPrintObject.h"
#include "model/pages/VXPPicture.h"

#include <QByteArray>
#include <QString>

class QImage;

class ImageObject : public VXPrintObject
{
public:
    ImageObject() = default;
    ~ImageObject() override = default;   // the image is borrowed, never deleted here

    ImageObject* GetClassType() override { return this; }

    const QString& getName() const { return m_strName; }
    void setName(const QString& strName) { m_strName = strName; }
    const QString& getUuid() const { return m_strUuid; }
    void setUuid(const QString& strUuid) { m_strUuid = strUuid; }
    QByteArray getData() const { return m_data; }
    void setData(const QByteArray& data) { m_data = data; }
    QImage* getImage() const { return m_pImage; }
    void setImage(QImage* pImage) { m_pImage = pImage; }
    _QjPicLayoutType getPicLayout() const { return m_ePicLayout; }
    void setPicLayout(const _QjPicLayoutType& eLayout) { m_ePicLayout = eLayout; }
    _QjAlign getHAlign() const { return m_eHAlign; }
    void setHAlign(const _QjAlign& eAlign) { m_eHAlign = eAlign; }
    _QjAlign getVAlign() const { return m_eVAlign; }
    void setVAlign(const _QjAlign& eAlign) { m_eVAlign = eAlign; }
    bool getEdit() const { return m_bEdit; }
    void setEdit(bool bEdit) { m_bEdit = bEdit; }

private:
    QString m_strName;    // page object's name; key of the layout XML
    QString m_strUuid;    // given by the preview's edit mode
    QByteArray m_data;    // decoded bytes of the picture page object
    // Not owned: cached images belong to the resource cache, decoded ones to
    // whoever decoded them.
    QImage* m_pImage = nullptr;
    _QjPicLayoutType m_ePicLayout = QjPicLayoutActualSize;
    _QjAlign m_eHAlign = QjAlignLeft;      // for actual-size pictures
    _QjAlign m_eVAlign = QjAlignVCenter;
    bool m_bEdit = false;                  // moved or resized by the user
};

// The image of a floating element of a finished result, painted above
// everything else.
class FloatElementImageObject : public ImageObject
{
public:
    FloatElementImageObject() = default;
    ~FloatElementImageObject() override = default;

    FloatElementImageObject* GetClassType() override { return this; }
};

// A sheet background image, painted first at the page origin.
class SheetBackImageObject : public ImageObject
{
public:
    SheetBackImageObject() = default;
    ~SheetBackImageObject() override = default;

    SheetBackImageObject* GetClassType() override { return this; }
};
