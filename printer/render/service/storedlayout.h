#pragma once
// The edited-object layout of the current template, as the transformer
// applies it to page objects before they become print objects.

#include <QString>

// Keeps globalData's position XML loaded from the task store. A template
// without a stored layout would otherwise cost one store read per page and
// per paint; the answer is remembered for the template key until Forget.
class StoredLayout
{
public:
    // The layout text of the current template (keyTempleta), read from the
    // default store into globalData.positionXml while that is empty; empty
    // when there is none or the store cannot be read.
    static QString Current();

    // Called after the layout of a template was saved to the store, so that
    // the next Current reads it again.
    static void Forget();
};
