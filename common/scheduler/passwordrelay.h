#pragma once
// A password libcups asks for on a thread that talks to the scheduler for
// another (a print's upload): asked of the user on the thread that started
// that work, with that thread's own password callback (the print support's
// window, as a print on that thread would show it), while the asking thread
// waits for the answer. The password given is offered once more on each
// other link of the same work (the cancel of the job the upload created):
// libcups asks anew on every connection, the user would be asked twice.

#include <QByteArray>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

typedef struct _http_s http_t;

class PasswordRelay
{
public:
    // libcups's password callback (cupsSetPasswordCB2) for the asking thread,
    // pRelay the relay: hands the question over and waits until it is
    // answered or the relay is closed. Null: no password.
    static const char* Ask(const char* szPrompt, http_t* pHttp, const char* szMethod, const char* szResource,
                           void* pRelay);

    // On the answering thread: asks the question that waits, if any, with
    // this thread's callback, and hands the answer over. When the user
    // declined to give a password, calls declined before the asking thread
    // hears of it (what the decline means is then settled first) and returns
    // false.
    bool AnswerWaiting(const std::function<void()>& declined);
    // Answers nothing from now on: a question that waits, and every later
    // one, gets no password.
    void Close();

private:
    // The question as libcups asked it; pHttp is the asking thread's link,
    // idle while it waits.
    struct Question
    {
        QByteArray prompt;
        http_t* pHttp = nullptr;
        QByteArray method;
        QByteArray resource;
    };

    std::mutex m_mutex;
    std::condition_variable m_answered;
    bool m_bWaiting = false;    // a question waits to be asked
    bool m_bAnswered = false;   // its answer waits to be taken
    bool m_bClosed = false;
    Question m_question;
    QByteArray m_password;      // the answer; null when the user declined
    QByteArray m_user;          // who asks after the answer: the user may name another
    QByteArray m_given;         // what libcups got, on the asking thread: kept until its next question
    std::set<const http_t*> m_offered;   // links the password given was offered on
};
