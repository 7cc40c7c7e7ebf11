#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QTimer;

// Answering dialogs the way a person would, for widget tests. Every answerer
// looks every few milliseconds (also while a modal dialog runs its own event
// loop), gives up after DialogAnswerer::timeoutMs and never answers in a
// later test function or data row than the one that made it, so a test that
// expects no dialog can still leave an answerer behind.
namespace DialogAnswerer {

constexpr int timeoutMs = 60000;

// The modal dialog that is shown and active, or null.
QWidget *activeModalDialog();

// Runs `answer` once with the first window that `find` returns.
void answerNext(std::function<QWidget *()> find, std::function<void(QWidget *)> answer);

} // namespace DialogAnswerer

// Runs `answer` once with the next modal dialog, once it is shown and active
// (typically pressing keys with pressKey() or typeText()).
void whenModalShown(std::function<void(QWidget *dialog)> answer);

// Runs `answer` once with the next visible top-level window of type T, modal
// or not (a file dialog, a preview, the report designer).
template <class T> void answerNextDialog(std::function<void(T *)> answer)
{
    DialogAnswerer::answerNext(
        [] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<T *>(window); dialog && dialog->isVisible())
                    return static_cast<QWidget *>(dialog);
            }
            return static_cast<QWidget *>(nullptr);
        },
        [answer](QWidget *dialog) { answer(static_cast<T *>(dialog)); });
}

// Answers every modal dialog that opens during its lifetime with `answer`.
// Counts the dialogs answered and keeps the last one's title. Nothing is
// answered after it is gone, so a test can assert that no dialog opened.
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(QWidget *dialog)> answer);
    ~ModalAnswer();

    int count = 0;
    QString title;

private:
    std::unique_ptr<QTimer> m_timer;
    QWidget *m_answering = nullptr;
};

// A key press where the keyboard focus is, as a person's key stroke.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Types `text` where the keyboard focus is; accented letters arrive as the
// key events of a keyboard that has them.
void typeText(const QString &text);

// Types `path` into a file dialog's name field and confirms, as a person does.
void typeFileNameAndAccept(QFileDialog *dialog, const QString &path);
