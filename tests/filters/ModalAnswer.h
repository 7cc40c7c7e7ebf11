#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Answers every modal dialog that opens during its lifetime the way a person
// would: once the dialog is shown and active, `answer` runs with it (pressing
// keys there). Counts the dialogs answered and keeps the last one's title.
// Nothing is answered after it is gone, so a test can assert that no dialog
// opened.
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(QWidget *dialog)> answer)
        : m_timer(std::make_unique<QTimer>())
    {
        QObject::connect(m_timer.get(), &QTimer::timeout, [this, answer] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible() || QApplication::activeWindow() != dialog
                || dialog == m_answering)
                return;
            m_answering = dialog;
            ++count;
            title = dialog->windowTitle();
            answer(dialog);
            m_answering = nullptr;
        });
        m_timer->start(10);
    }

    int count = 0;
    QString title;

private:
    std::unique_ptr<QTimer> m_timer;
    QWidget *m_answering = nullptr;
};
