/*
 * Sets the link type and compares link blocks, both on the lazily made block that copies share.
 */
#include "model/pages/VXPLinkFields.h"

#include <tuple>

void VXPLinkFields::setLinkType(short nLinkType)
{
    // Without a block the type reads as 0, so setting 0 returns here before one is allocated.
    if (getLinkType() == nLinkType)
        return;
    if (!m_pTexts)
        m_pTexts = new Texts;
    m_pTexts->nLinkType = nLinkType;   // a shared block is copied first
}

bool VXPLinkFields::Texts::operator==(const Texts& other) const
{
    auto tie = [](const Texts& t) {
        return std::tie(t.strLink, t.strLinkAlias, t.strLinkSchemeId, t.strLinkSchemeName, t.strLinkVariants,
                        t.strLinkCommand, t.strLinkDisabledParams, t.strSwfResURL, t.strSwfXML, t.nLinkType);
    };
    return tie(*this) == tie(other);
}
