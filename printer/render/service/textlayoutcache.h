#pragma once
// Laid-out text blocks of one paint run, so that a text drawn again with the
// same font in the same box (a column's few values, a group's name on every
// page) is shaped and broken into lines once after its first drawing.

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QPaintDevice;

class TextLayoutCache
{
public:
    // Everything a block's lines depend on.
    struct Key
    {
        // Made with its font: a default QFont would copy the application's
        // font under its lock, for every text on every painting thread.
        explicit Key(const QFont& keyFont) : font(keyFont) {}

        QString strText;
        QFont font;
        const QPaintDevice* pDevice = nullptr;
        int nAlignment = 0;   // of the layout's own option
        int nWrapMode = 0;
        int nOptionFlags = 0;
        qreal dTabStopDistance = 0;
        QList<qreal> tabArray;
        int nTextDirection = 0;
        bool bDesignMetrics = false;
        qreal dLineWidth = 0;
        qreal dStopHeight = 0;   // lines end once the block reaches it; negative: no end
        int nLineSpacing = 0;

        bool operator==(const Key& other) const;
    };

    // The layout with its lines placed, and the size of the block they make.
    struct Block
    {
        Block(const QString& strText, const QFont& font, QPaintDevice* pDevice) : layout(strText, font, pDevice) {}
        QTextLayout layout;
        qreal dWidth = 0;
        qreal dHeight = 0;
    };

    // The block of the key; on a miss a new block of the key's text, font and
    // device is handed to fill, which sets its option and places its lines.
    // The block stays valid until the next call. Kept for later calls are
    // the blocks of keys asked for more than once.
    const Block& Get(const Key& key, QPaintDevice* pDevice, const std::function<void(Block&)>& fill);
    // While held, a block laid out for a key asked for the first time is kept
    // too, until ReleaseHeld: a page's texts laid out before the page is
    // drawn are then drawn without a second layout.
    void Hold() { m_bHolding = true; }
    void ReleaseHeld();
    // The blocks kept since Hold.
    int HeldBlocks() const { return static_cast<int>(m_held.size()); }
    // The font's leading on the device, measured once per font.
    qreal Leading(const QFont& font, QPaintDevice* pDevice);
    void Clear();

private:
    struct KeyHash
    {
        std::size_t operator()(const Key& key) const;
    };

    std::unordered_map<Key, std::unique_ptr<Block>, KeyHash> m_blocks;
    int m_nCharacters = 0;   // of the texts of m_blocks
    // Marks the hash seen; true when it was not yet.
    bool FirstSight(std::size_t uHash);

    std::vector<quint64> m_seen;   // one bit per hash value of the keys asked for so far
    int m_nSeen = 0;               // bits set
    std::unique_ptr<Block> m_pSpare;          // the block of a key asked for the first time
    bool m_bHolding = false;
    std::unordered_map<Key, std::unique_ptr<Block>, KeyHash> m_held;   // first sights while held
    QHash<QFont, qreal> m_leadings;
    const QPaintDevice* m_pLeadingDevice = nullptr;
};
