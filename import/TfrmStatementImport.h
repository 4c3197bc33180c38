#pragma once

#include "import/logic/StatementReader.h"

#include <QDialog>
#include <functional>

class QAction;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTableView;

namespace orvalo {

class StatementModel;
class TfrmStatementMap;
struct WindowContext;

// 银行流水导入: reads a bank statement in a built-in layout or a column map the user saved, shows
// what each line would book on the chosen account (and how each running balance compares with
// the book's), links the lines a wallet's bill booked already, and books the chosen lines at once.
class TfrmStatementImport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmStatementImport(WindowContext &ctx, QWidget *parent = nullptr);

    QComboBox *layoutBox() const { return m_layout; }
    QComboBox *accountBox() const { return m_account; }
    QComboBox *memberBox() const { return m_member; }
    QGroupBox *dataGroup() const { return m_dataGroup; }
    QTableView *grid() const { return m_grid; }
    StatementModel *model() const { return m_model; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *mapButton() const { return m_map; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *importButton() const { return m_import; }
    QAction *linkAction() const { return m_linkAction; }
    // What "打开" opens ("" when cancelled); tests replace the file dialog here.
    std::function<QString()> chooseFile;

private:
    void openFile();
    void read();
    void editMap();
    void chooseLink();
    void book();
    void showCounts();
    void fillLayouts(const QString &current);

    WindowContext &m_ctx;
    QString m_path;
    StatementModel *m_model;
    QComboBox *m_layout, *m_account, *m_member;
    QGroupBox *m_dataGroup;
    QTableView *m_grid;
    QPushButton *m_open, *m_map, *m_accept, *m_import, *m_quit;
    QAction *m_linkAction;
};

} // namespace orvalo
