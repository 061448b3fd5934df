#include "model/pages/VXPStyleShare.h"

namespace {

// Makes block hold source's properties, overwriting it in place when nothing
// else holds it.
template <typename Block, typename Fields>
void Overwrite(QExplicitlySharedDataPointer<Block>& block, const Block& source)
{
    if (block && block->ref.loadRelaxed() == 1)
        static_cast<Fields&>(*block) = source;
    else
        block = new Block(source);
}

// The block the finished cell takes: the defaults or the last cell's when
// they agree with the scratch block, else a copy that becomes the last.
template <typename Block, typename Fields>
QExplicitlySharedDataPointer<Block> Shared(const QExplicitlySharedDataPointer<Block>& scratch,
                                           const QExplicitlySharedDataPointer<Block>& defaults,
                                           QExplicitlySharedDataPointer<Block>& last)
{
    if (static_cast<const Fields&>(*scratch) == static_cast<const Fields&>(*defaults))
        return defaults;
    if (!last || !(static_cast<const Fields&>(*scratch) == static_cast<const Fields&>(*last)))
        last = new Block(*scratch);
    return last;
}

}  // namespace

VXPStyleShare::~VXPStyleShare() = default;

VXPObject& VXPStyleShare::Begin(const VXPObject& target)
{
    if (!m_pScratch)
        m_pScratch.reset(new VXPObject);
    VXPObject& scratch = *m_pScratch;
    scratch.m_dLeft = target.m_dLeft;
    scratch.m_dTop = target.m_dTop;
    scratch.m_dWidth = target.m_dWidth;
    scratch.m_dHeight = target.m_dHeight;
    scratch.m_strValue = target.m_strValue;
    Overwrite<VXPCellFields::Data, VXPCellFields::Fields>(scratch.d, *target.d);
    Overwrite<VXPObject::Style, VXPObject::StyleFields>(scratch.m_pStyle, *target.m_pStyle);
    // Few cells have links: their block is shared and copied on a change.
    scratch.m_pTexts = target.m_pTexts;
    return scratch;
}

void VXPStyleShare::Finish(VXPObject& target)
{
    const VXPObject& scratch = *m_pScratch;
    target.m_dLeft = scratch.m_dLeft;
    target.m_dTop = scratch.m_dTop;
    target.m_dWidth = scratch.m_dWidth;
    target.m_dHeight = scratch.m_dHeight;
    target.m_strValue = scratch.m_strValue;
    target.d = Shared<VXPCellFields::Data, VXPCellFields::Fields>(scratch.d, VXPCellFields::Defaults(), m_pLastFields);
    target.m_pStyle = Shared<VXPObject::Style, VXPObject::StyleFields>(scratch.m_pStyle, VXPObject::Defaults(),
                                                                         m_pLastStyle);
    if (scratch.m_pTexts && m_pLastTexts && *scratch.m_pTexts == *m_pLastTexts)
        target.m_pTexts = m_pLastTexts;
    else
        target.m_pTexts = m_pLastTexts = scratch.m_pTexts;
}
