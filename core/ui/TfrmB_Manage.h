/*
 * A window over the list of books, whose actions work on the row selected in the grid.
 */
#pragma once

#include "core/ui/WindowContext.h"

#include <QWidget>

class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace orvalo {
class Navigator;
}

namespace orvalo {

// Book management: the list of books, delete and rename.
class TfrmB_Manage : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmB_Manage(WindowContext &ctx, QWidget *parent = nullptr);

    // Also puts the selection back on the first row.
    void Ref();
    QString selectedBook() const;
    // Does nothing when no book has that name.
    void selectBook(const QString &name);

    QTableView *grid = nullptr;
    QStandardItemModel *model = nullptr;
    QLineEdit *nameField = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *quitButton = nullptr;
    Navigator *navigator = nullptr;
    QMenu *popup = nullptr;

    void BitBtn1Click(); // 删除
    void N1Click();      // 修改

private:
    // Held by reference, so the context must outlive the window.
    WindowContext &m_ctx;
};

} // namespace orvalo
