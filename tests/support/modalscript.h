#pragma once
// ModalScript: acts on the modal windows that the code under test opens (a
// message box, a file dialog, a dialog run by exec()), one queued step per new
// modal window in the order they appear, and keeps the "title|text" of each
// message box it saw.
//
//   VogTest::ModalScript script;
//   script.Add(script.Press("确定"));
//   codeThatShowsABox();
//   QVERIFY(script.Done());
//   QCOMPARE(script.Seen(), QStringList{"提示|连接成功！"});

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

namespace VogTest {

class ModalScript : public QObject
{
public:
    using Step = std::function<void(QWidget*)>;

    ModalScript();

    void Add(const Step& step) { m_steps.enqueue(step); }
    bool Done() const { return m_steps.isEmpty(); }
    QStringList Seen() const { return m_seen; }
    void Note(const QString& strText) { m_seen << strText; }

    // Presses the push button labelled strText (a message box's title and text
    // are noted first); without such a button the window is closed and
    // "no button <text>" noted.
    Step Press(const QString& strText);
    // Chooses strPath in a file dialog, as typed into its file name box.
    Step ChooseFile(const QString& strPath);

private:
    void Poll();

    QTimer m_timer;
    QQueue<Step> m_steps;
    QStringList m_seen;
    QList<QPointer<QWidget>> m_handled;
};

}  // namespace VogTest
