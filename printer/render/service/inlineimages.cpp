#include "inlineimages.h"

#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <memory>

namespace {

// Keyed by a digest, so large pictures are not held twice.
QHash<QByteArray, std::shared_ptr<QImage>>& Store()
{
    static QHash<QByteArray, std::shared_ptr<QImage>> store;
    return store;
}

}  // namespace

QImage* InlineImages::FromData(const QByteArray& data)
{
    std::shared_ptr<QImage>& pImage = Store()[QCryptographicHash::hash(data, QCryptographicHash::Sha1)];
    if (!pImage)
        pImage = std::make_shared<QImage>(QImage::fromData(data));
    return pImage.get();
}
