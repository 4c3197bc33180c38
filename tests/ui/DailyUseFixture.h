#pragma once

// A shown, maximised main window on a book with a member, two accounts and two income
// categories, driven by real key and mouse events through the event loop.
#include "account/AccountApp.h"
#include "account/TfrmMain.h"
#include "core/TfrmDM.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace orvalo::test {

class DailyUse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.addBook("家");
        app = std::make_unique<AccountApp>(folder.path());
        app->values().TodayText = "2024-02-10";
        ASSERT_TRUE(app->start()); // the open-book dialog is dismissed by the harness
        main = app->mainWindow();
        app->values().CurrentBook = "家";
        TfrmDM &dm = app->dm();
        dm.NewFamily("爸爸");
        dm.NewAccount("现金", "爸爸");
        dm.NewAccount("招行信用卡", "爸爸");
        dm.mySaveNew("InD", "IName", "工资");
        dm.mySaveNew("InD", "IName", "利息收入");
        app->values().DefaultItems.FName = "爸爸";
        dm.myShow(true);
        main->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        QApplication::setActiveWindow(main);
        caption = main->windowTitle();
        ui.modalTitles.clear();
    }

    template <typename Window>
    Window *open(const char *command)
    {
        main->command(QString::fromUtf8(command))->trigger();
        QTest::qWait(20);
        const QList<QMdiSubWindow *> open = main->mdiArea()->subWindowList();
        return open.size() == 1 ? qobject_cast<Window *>(open.first()->widget()) : nullptr;
    }

    static void click(QWidget *widget)
    {
        ASSERT_TRUE(widget->isVisible() && widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton);
    }

    // The working window that is open now.
    static QWidget *child(TfrmMain *main)
    {
        const QList<QMdiSubWindow *> open = main->mdiArea()->subWindowList();
        return open.size() == 1 ? open.first()->widget() : nullptr;
    }

    // Where a key pressed now goes: an open popup has the keyboard, else the focused widget.
    static QWidget *keyboard()
    {
        QWidget *popup = QApplication::activePopupWidget();
        return popup ? popup : QApplication::focusWidget();
    }
    static void typeKeys(const QString &text)
    {
        for (const QChar ch : text)
            QTest::keyClick(keyboard(), ch.toLatin1());
    }
    // The list of names offered under a box, when one is open.
    static QAbstractItemView *offers() { return qobject_cast<QAbstractItemView *>(QApplication::activePopupWidget()); }
    static QStringList offered()
    {
        QStringList names;
        if (QAbstractItemView *list = offers())
            for (int r = 0; r < list->model()->rowCount(); ++r)
                names << list->model()->index(r, 0).data().toString();
        return names;
    }

    Database &db() { return app->dm().db(); }

    TestFolder folder;
    UiHarness ui;
    std::unique_ptr<AccountApp> app;
    TfrmMain *main = nullptr;
    QString caption;
};

} // namespace orvalo::test
