// A month of daily use by keyboard: names typed by quick code, the grids' current row, the keys
// of dialogs and entry panels.
#include "core/ui/ListFrame.h"
#include "core/ui/Navigator.h"
#include "entries/TfrmInTable.h"
#include "entries/TfrmOutTable.h"
#include "tests/ui/DailyUseFixture.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

using namespace orvalo;
using orvalo::test::DailyUse;

namespace {

// Expense rows straight into the table: the grid reads them, no balance or log is needed.
void fillExpenses(Database &db, int rows)
{
    Transaction tx(db);
    db.run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
           "INSERT INTO OutTable (BName, ODate, OName, OMoney, AName, FName, Remark) "
           "SELECT '家', printf('2023-%02d-%02d', 1 + i % 12, 1 + i % 28), '饮食', i * 10000, '现金', '爸爸', "
           "'第' || i || '条' FROM n",
           rows);
    tx.commit();
}

// The grid shows the current row whole and marks it.
void expectShownAndMarked(QTableView *view)
{
    const QModelIndex current = view->currentIndex();
    ASSERT_TRUE(current.isValid());
    const int top = view->rowViewportPosition(current.row());
    EXPECT_TRUE(top >= 0 && top + view->rowHeight(current.row()) <= view->viewport()->height())
        << "row " << current.row() << " at y " << top;
    EXPECT_TRUE(view->selectionModel()->isRowSelected(current.row(), {})) << "row " << current.row();
}

} // namespace

TEST_F(DailyUse, TheGridFollowsTheNavigatorToTheLastRowOfABigBook)
{
    for (const int rows : {5, 30046}) {
        db().run("DELETE FROM OutTable");
        fillExpenses(db(), rows);
        auto *w = open<TfrmOutTable>("支出 &O");
        ASSERT_NE(w, nullptr);
        w->setFilter({}); // every posting, not this month's only
        QTableView *view = w->frame()->view();
        QTest::qWait(20);
        QTest::mouseClick(w->frame()->navigator()->button(Navigator::Last), Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_EQ(view->currentIndex().row(), rows - 1) << rows;
        expectShownAndMarked(view);
        EXPECT_EQ(w->panel()->edit("remark")->text(), w->frame()->text("Remark"));
        w->close();
        QTest::qWait(20);
    }
}
