// The group steps of the layout, for reports without groups: no group layout
// is made and no group band is ever placed. The detail band and the page
// making call them at their fixed places.

#include "jet/VXR/VXRJet.h"

short CVXRJet::FillInfo_Groups(CVXRJetInfo*, long&)
{
    return 0;
}

short CVXRJet::JET_Making_CheckGroup(CVXRJetInfo*, long&, long&, long&, bool& bBandPlaced, bool)
{
    bBandPlaced = false;
    return 0;
}

short CVXRJet::JET_Making_CheckGroup_Repeat(CVXRJetInfo*, long&, long&, long&, bool)
{
    return 0;
}
