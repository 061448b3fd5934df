#pragma once
// One laid-out page: the page's objects in its owning child list.

#include "model/pages/VXPBase.h"

#include <QImage>

#include <memory>
#include <vector>

class VXPPage : public VXPBase
{
public:
    VXPPage() = default;
    ~VXPPage() override = default;

    VXPPage* GetClassType() override { return this; }
    // Clones of the children, in order; CalcPostion stays false in the clone,
    // since the clone's positions have not been shifted yet.
    VXPPage* clone() const override;

    VXPObjectList* getObjects() { return &m_Objects; }
    const VXPObjectList* getObjects() const { return &m_Objects; }
    // List assignment: the previous children are not deleted.
    void setObjects(const VXPObjectList& objects) { static_cast<VXPObjectList&>(m_Objects) = objects; }
    // Appends the pointer; the page takes ownership.
    void Add(VXPBase* pObject) { m_Objects.m_Items.append(pObject); }
    void appendObjects(const VXPObjectList& objects) { ::appendObjects(objects, m_Objects); }

    // Keeps an image drawn for one of this page's pictures (a diagonal header,
    // a progress bar, a colour background), which only point at it: the image
    // lives as long as the page or any clone of it. Returns the image.
    QImage* keepImage(std::shared_ptr<QImage> pImage)
    {
        m_keptImages.emplace_back(std::move(pImage));
        return m_keptImages.back().get();
    }

    // Set once the adjustment offsets have been applied, so that a page is
    // shifted only once however often it is transformed.
    bool getCalcPostion() const { return m_bCalcPostion; }
    void setCalcPostion(bool bCalcPostion) { m_bCalcPostion = bCalcPostion; }

private:
    VXPChildList m_Objects;
    bool m_bCalcPostion = false;
    std::vector<std::shared_ptr<QImage>> m_keptImages;   // shared with clones
};
