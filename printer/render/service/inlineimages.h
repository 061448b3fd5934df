#pragma once
// Images decoded from picture data written into page objects ("imagedata:"
// Base64 or hexadecimal text).

#include <QByteArray>

class QImage;

// Image objects borrow their image and pages are transformed again on demand,
// so a decoded image must outlive every page that shows it: the store keeps
// each one for the life of the process. Equal bytes share one image, so a
// logo repeated on every page is decoded once. Any thread: the workers of an
// export transform pages too.
class InlineImages
{
public:
    // The image the bytes hold, the format recognised from the data; an
    // empty image when the bytes are no image. Never null.
    static QImage* FromData(const QByteArray& data);
};
