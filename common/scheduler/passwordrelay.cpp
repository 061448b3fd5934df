/*
 * Carries a password question from a libcups thread to another thread and the answer back. Ask
 * stores the question and sleeps on m_answered; AnswerWaiting returns at once when nothing waits,
 * so it helps only if called while a question is pending. m_mutex guards the state both threads
 * share.
 */
#include "scheduler/passwordrelay.h"

#include <cups/cups.h>

const char* PasswordRelay::Ask(const char* szPrompt, http_t* pHttp, const char* szMethod, const char* szResource,
                               void* pRelay)
{
    PasswordRelay& relay = *static_cast<PasswordRelay*>(pRelay);
    std::unique_lock<std::mutex> lock(relay.m_mutex);
    if (relay.m_bClosed)
        return nullptr;
    // A second question on a link the password was offered on: it was refused there.
    if (relay.m_given.isNull() || !relay.m_offered.insert(pHttp).second) {
        relay.m_question = {szPrompt, pHttp, szMethod, szResource};
        relay.m_bWaiting = true;
        relay.m_answered.wait(lock, [&relay] { return relay.m_bAnswered || relay.m_bClosed; });
        relay.m_bWaiting = false;
        // A decline leaves m_bAnswered set, so a later question that gets this far returns null
        // without a new prompt.
        if (!relay.m_bAnswered || relay.m_password.isNull())
            return nullptr;
        relay.m_bAnswered = false;
        relay.m_given = relay.m_password;
        // The condition above skips its insert while m_given is null, so the link is recorded
        // here.
        relay.m_offered.insert(pHttp);
    }
    // libcups sends this thread's user with the password.
    if (relay.m_user != cupsUser())
        cupsSetUser(relay.m_user.constData());
    return relay.m_given.constData();
}

bool PasswordRelay::AnswerWaiting(const std::function<void()>& declined)
{
    Question question;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bWaiting || m_bAnswered || m_bClosed)
            return true;
        // Copied so that the callback runs unlocked and Close can still take the mutex.
        question = m_question;
    }
    // The asking thread waits meanwhile: its link is used by this call alone.
    const char* szPassword = cupsGetPassword2(question.prompt.constData(), question.pHttp, question.method.constData(),
                                              question.resource.constData());
    if (!szPassword)
        declined();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // An empty password is not null here and counts as given.
        m_password = szPassword ? QByteArray(szPassword) : QByteArray();
        m_user = cupsUser();
        m_bAnswered = true;
    }
    m_answered.notify_all();
    return szPassword != nullptr;
}

void PasswordRelay::Close()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bClosed = true;
    }
    m_answered.notify_all();
}
