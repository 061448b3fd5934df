#pragma once
// Texts the masking of secrets is timed on, and the timing itself, for the
// linear time test and the masking benchmark: ordinary log text, a large
// request, and the ratio of two maskings' processor times.

#include "SecretMask.h"

#include <QString>

#include <algorithm>
#include <ctime>

namespace MaskingTexts {

// The head, the unit repeated, and the tail: nLength characters.
inline QString Filled(const QString& strHead, const QString& strUnit, const QString& strTail, int nLength)
{
    const int nBody = nLength - strHead.size() - strTail.size();
    QString strBody;
    strBody.reserve(nBody + strUnit.size());
    while (strBody.size() < nBody)
        strBody += strUnit;
    strBody.truncate(nBody);
    return strHead + strBody + strTail;
}

// Log lines as the print client writes them: error texts with addresses,
// masked and kept clear, Chinese reasons, times, paths and mail addresses.
inline QString OrdinaryText(int nLength)
{
    return Filled(QString(),
                  QStringLiteral("20240305 14:07:09:123 | VXRJetLoad.cpp:140, LoadUrlData | 加载模板文件失败。错误信息："
                                 "Error transferring http://reports.example.test:8080/vog/t.vxr?authId=a1&type=2 - "
                                 "server replied: Not Found，请联系管理员 /home/u/a.b/c.log 12:30 admin@example.test "
                                 "{\"code\":404,\"msg\":\"模板不存在\",\"sessionKey\":\"k1\"}\n"),
                  QString(), nLength);
}

// A request as the print service receives one, nLength characters or a few
// more, most of them report parameters: credentials, addresses with and
// without secrets, header values, Chinese texts and numbers.
inline QString LargeRequest(int nLength)
{
    QString strParams;
    for (int i = 0; strParams.size() < nLength; ++i) {
        strParams += QStringLiteral("{\"name\":\"region%1\",\"value\":\"华东 %1\"},{\"name\":\"token\",\"value\":\"S%1\"},"
                                    "{\"name\":\"from%1\",\"value\":\"2024-03-%1\",\"type\":2},"
                                    "{\"name\":\"help%1\",\"value\":\"see http://reports.example.test/help?id=%1\"},")
                         .arg(i);
    }
    strParams.chop(1);
    return QStringLiteral("{\"title\":\"季度报表\",\"fileTypeName\":\"vxr\",\"mode\":1,\"async\":false,\"taskId\":\"t-1\","
                          "\"reportRequest\":{\"server\":{\"scheme\":\"http\",\"ip\":\"reports.example.test\","
                          "\"port\":8080,\"webContextRoot\":\"vog\"},\"authId\":\"a1\",\"sessionKey\":\"s1\","
                          "\"fileName\":\"q.vxr\",\"curPageNo\":1},\"templateUrl\":{\"url\":"
                          "\"http://u:pw@reports.example.test:8080/vog/t.vxr?authId=a1\",\"urlType\":0},"
                          "\"requestHeaders\":[{\"name\":\"Authorization\",\"value\":\"Bearer t1\"},"
                          "{\"name\":\"X-Client-Key\",\"value\":\"k1\"}],\"params\":[")
           + strParams + QStringLiteral("]}");
}

// The processor time of this thread: what the masking itself took, not the
// time other work on the machine held the processor.
inline double ThreadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

using Masking = QString (*)(const QString&);

inline double MaskingMs(Masking mask, const QString& strText)
{
    const double dStart = ThreadMs();
    const QString strMasked = mask(strText);
    return strMasked.isEmpty() ? 0 : ThreadMs() - dStart;
}

// The fastest of nRuns runs of each, taken in turn, so that what slows the
// processor (its clock, its caches shared with other work) slows both alike:
// the ratio of the first masking's time to the second's.
inline double TimeRatio(Masking first, const QString& strFirst, Masking second, const QString& strSecond, int nRuns,
                        double& dFirstMs, double& dSecondMs)
{
    for (int i = 0; i < nRuns; ++i) {
        const double dSecond = MaskingMs(second, strSecond);
        const double dFirst = MaskingMs(first, strFirst);
        dSecondMs = i == 0 ? dSecond : std::min(dSecondMs, dSecond);
        dFirstMs = i == 0 ? dFirst : std::min(dFirstMs, dFirst);
    }
    return dFirstMs / dSecondMs;
}

}  // namespace MaskingTexts
