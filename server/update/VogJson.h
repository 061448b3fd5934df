#pragma once
// Reads the update server's answer into an update record.

#include <QString>
#include <memory>

class LastestFileInfo;

class VogJson
{
public:
    VogJson() = default;

    // Fills pInfo in place from the answer's "code", "msg", "success" and the
    // members of "content"; a member is taken only with its exact JSON type.
    // False, with pInfo untouched, when strText is no JSON at all.
    bool ParseLastestFileInfo(const QString& strText, std::shared_ptr<LastestFileInfo> pInfo);
};
