#include "textlayoutcache.h"

#include <QFontMetricsF>

namespace {

// A report of unique values (ids, amounts) would otherwise keep every text of
// the run; the blocks that repeat come back soon after a clear. Long texts
// count by their characters: a laid-out character holds some tens of bytes.
const std::size_t kMaxBlocks = 4096;
const int kMaxCharacters = 256 * 1024;
// Keys drawn once are remembered by one bit per hash value; the bits are
// cleared when so many are set that most new keys would look seen.
const std::size_t kSeenBits = std::size_t(1) << 20;
const int kMaxSeen = 128 * 1024;

}  // namespace

bool TextLayoutCache::Key::operator==(const Key& other) const
{
    return pDevice == other.pDevice && nAlignment == other.nAlignment && nWrapMode == other.nWrapMode
           && nOptionFlags == other.nOptionFlags && dTabStopDistance == other.dTabStopDistance
           && nTextDirection == other.nTextDirection && bDesignMetrics == other.bDesignMetrics
           && dLineWidth == other.dLineWidth
           && dStopHeight == other.dStopHeight && nLineSpacing == other.nLineSpacing && strText == other.strText
           && tabArray == other.tabArray && font == other.font;
}

std::size_t TextLayoutCache::KeyHash::operator()(const Key& key) const
{
    uint uHash = qHash(key.strText);
    uHash = uHash * 31 + qHash(key.font);
    uHash = uHash * 31 + qHash(key.dLineWidth);
    uHash = uHash * 31 + qHash(key.dStopHeight);
    uHash = uHash * 31 + static_cast<uint>(key.nAlignment ^ (key.nWrapMode << 16) ^ (key.nLineSpacing << 8));
    return uHash;
}

const TextLayoutCache::Block& TextLayoutCache::Get(const Key& key, QPaintDevice* pDevice,
                                                   const std::function<void(Block&)>& fill)
{
    const auto it = m_blocks.find(key);
    if (it != m_blocks.end())
        return *it->second;
    const auto held = m_held.find(key);
    if (held != m_held.end())
        return *held->second;
    // Most texts of a report are values drawn once (numbers, names, ids):
    // a block is kept from the second drawing of its key on, the first is
    // laid out in the spare block. A hash shared by two keys only keeps a
    // block early.
    if (FirstSight(KeyHash()(key))) {
        auto pBlock = std::make_unique<Block>(key.strText, key.font, pDevice);
        fill(*pBlock);
        if (m_bHolding)
            return *m_held.emplace(key, std::move(pBlock)).first->second;
        m_pSpare = std::move(pBlock);
        return *m_pSpare;
    }
    if (m_blocks.size() >= kMaxBlocks || m_nCharacters + key.strText.size() > kMaxCharacters) {
        m_blocks.clear();
        m_nCharacters = 0;
    }
    m_nCharacters += key.strText.size();
    auto pBlock = std::make_unique<Block>(key.strText, key.font, pDevice);
    fill(*pBlock);
    return *m_blocks.emplace(key, std::move(pBlock)).first->second;
}

bool TextLayoutCache::FirstSight(std::size_t uHash)
{
    if (m_seen.empty() || m_nSeen >= kMaxSeen) {
        m_seen.assign(kSeenBits / 64, 0);
        m_nSeen = 0;
    }
    const std::size_t uBit = uHash & (kSeenBits - 1);
    quint64& uWord = m_seen[uBit / 64];
    const quint64 uMask = quint64(1) << (uBit % 64);
    if (uWord & uMask)
        return false;
    uWord |= uMask;
    ++m_nSeen;
    return true;
}

qreal TextLayoutCache::Leading(const QFont& font, QPaintDevice* pDevice)
{
    if (pDevice != m_pLeadingDevice) {
        m_leadings.clear();
        m_pLeadingDevice = pDevice;
    }
    auto it = m_leadings.find(font);
    if (it == m_leadings.end())
        it = m_leadings.insert(font, QFontMetricsF(font, pDevice).leading());
    return *it;
}

void TextLayoutCache::ReleaseHeld()
{
    m_held.clear();
    m_bHolding = false;
}

void TextLayoutCache::Clear()
{
    ReleaseHeld();
    m_blocks.clear();
    m_nCharacters = 0;
    m_seen.clear();
    m_nSeen = 0;
    m_pSpare.reset();
    m_leadings.clear();
    m_pLeadingDevice = nullptr;
}
