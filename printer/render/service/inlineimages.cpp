#include "inlineimages.h"

#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <memory>
#include <mutex>

namespace {

// Keyed by a digest, so large pictures are not held twice.
struct Store
{
    std::mutex mutex;
    QHash<QByteArray, std::shared_ptr<QImage>> images;
};

Store& TheStore()
{
    static Store store;
    return store;
}

}  // namespace

QImage* InlineImages::FromData(const QByteArray& data)
{
    const QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Sha1);
    Store& store = TheStore();
    {
        const std::lock_guard<std::mutex> lock(store.mutex);
        if (const std::shared_ptr<QImage> pKnown = store.images.value(digest))
            return pKnown.get();
    }
    // Decoded outside the lock, so other threads' pictures wait for no decoding.
    auto pDecoded = std::make_shared<QImage>(QImage::fromData(data));
    const std::lock_guard<std::mutex> lock(store.mutex);
    std::shared_ptr<QImage>& pImage = store.images[digest];
    // Another thread may have decoded the same bytes meanwhile: every caller gets the first kept.
    if (!pImage)
        pImage = std::move(pDecoded);
    return pImage.get();
}
