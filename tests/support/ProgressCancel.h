#pragma once

#include "core/ui/RowProgress.h"
#include "tests/support/UiHarness.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace orvalo::test {

// What a progress dialog showed when its 取消 button was pressed.
struct ProgressSeen
{
    QString label;
    int maximum = -1, value = -1;
    bool visible = false;
    bool cancellable = false; // it had the button
    // Gone, it presses nothing more and the dialog waits its half second again.
    ~ProgressSeen() { setRowProgressDelay(500); }
};

// Presses 取消 (when it has one) on the next progress dialog, from the events the running work lets through; the
// dialog appears at once while the result is kept. Call it just before starting the work.
inline std::shared_ptr<ProgressSeen> cancelNextProgress(UiHarness &ui)
{
    setRowProgressDelay(0);
    ui.onModal([](QWidget *) {}); // the progress dialog: left to the press below
    auto seen = std::make_shared<ProgressSeen>();
    auto press = std::make_shared<std::function<void()>>();
    *press = [watch = std::weak_ptr<ProgressSeen>(seen), weak = std::weak_ptr<std::function<void()>>(press)] {
        const auto shown = watch.lock();
        if (!shown)
            return;
        auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (auto again = weak.lock())
                QTimer::singleShot(0, [again] { (*again)(); });
            return;
        }
        *shown = {dialog->labelText(), dialog->maximum(), dialog->value(), true};
        for (auto *button : dialog->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("取消")) {
                shown->cancellable = true;
                QTest::mouseClick(button, Qt::LeftButton);
            }
    };
    QTimer::singleShot(0, [press] { (*press)(); });
    return seen;
}

} // namespace orvalo::test
