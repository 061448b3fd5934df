#pragma once
// Cells made from one template object share their property blocks.

#include <QExplicitlySharedDataPointer>
#include <QSharedDataPointer>

#include <memory>

#include "model/pages/VXPObject.h"

// The conversion of a template object writes every cell's properties into a
// scratch cell whose blocks it owns alone, so the writing copies nothing; the
// finished cell then takes the default blocks, or the blocks of the cell made
// before it, wherever these hold the same properties. Only a block that
// differs from both is copied, and it becomes the one the next cell may share.
//
// One per template object and thread: a copy starts with nothing kept.
class VXPStyleShare
{
public:
    VXPStyleShare() = default;
    ~VXPStyleShare();
    VXPStyleShare(const VXPStyleShare&) {}
    VXPStyleShare& operator=(const VXPStyleShare&) { return *this; }

    // The scratch cell, holding target's properties; write into it, then Finish.
    VXPObject& Begin(const VXPObject& target);
    // Gives target the scratch cell's properties.
    void Finish(VXPObject& target);

private:
    std::unique_ptr<VXPObject> m_pScratch;
    QExplicitlySharedDataPointer<VXPCellFields::Data> m_pLastFields;
    QSharedDataPointer<VXPLinkFields::Texts> m_pLastTexts;
    QExplicitlySharedDataPointer<VXPObject::Style> m_pLastStyle;
};
