/*
 * Waits on the event loop for the next modal window and hands it to a test callback. The
 * constructor records whatever modal window is already active and schedules Poll with a zero-delay
 * timer. Poll then re-arms itself every 10 ms until a different modal appears, the timeout passes,
 * or the destructor sets cancelled. The object and every pending timer share State through a
 * shared pointer, so a timer that fires after the answer is destroyed still reads valid state.
 */
#include "ModalAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

struct TModalAnswer::State {
    std::function<void(QWidget*)> act;
    QWidget* before = nullptr;
    QElapsedTimer clock;
    int timeoutMs = 5000;
    bool answered = false;
    bool cancelled = false;
    QString title;
    QString text;
};

namespace {
void Poll(std::shared_ptr<TModalAnswer::State> s);
}

TModalAnswer::TModalAnswer(std::function<void(QWidget*)> act, int timeoutMs) : FState(std::make_shared<State>())
{
    FState->act = std::move(act);
    // A dialog that is already open when the answer is made is never taken as the one to answer.
    FState->before = QApplication::activeModalWidget();
    FState->timeoutMs = timeoutMs;
    FState->clock.start();
    auto s = FState;
    QTimer::singleShot(0, [s] { Poll(s); });
}

TModalAnswer::~TModalAnswer() { FState->cancelled = true; }

bool TModalAnswer::WasAnswered() const { return FState->answered; }
QString TModalAnswer::SeenTitle() const { return FState->title; }
QString TModalAnswer::SeenText() const { return FState->text; }

QString LabelTexts(QWidget* window)
{
    QStringList texts;
    for (QLabel* l : window->findChildren<QLabel*>())
        if (!l->text().isEmpty()) texts << l->text();
    if (auto* box = qobject_cast<QMessageBox*>(window)) texts << box->text();
    return texts.join(QLatin1Char('\n'));
}

bool ClickButton(QWidget* window, const QString& caption)
{
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        QString t = b->text();
        t.remove(QLatin1Char('&'));
        if (t == caption) {
            b->click();
            return true;
        }
    }
    return false;
}

namespace {
void Poll(std::shared_ptr<TModalAnswer::State> s)
{
    if (s->cancelled) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != s->before) {
        // Title and text are captured before act runs, because act usually closes the window.
        s->answered = true;
        s->title = modal->windowTitle();
        s->text = LabelTexts(modal);
        s->act(modal);
        return;
    }
    // Timing out only stops polling, and answered stays false.
    if (s->clock.elapsed() > s->timeoutMs) return;
    QTimer::singleShot(10, [s] { Poll(s); });
}
}
