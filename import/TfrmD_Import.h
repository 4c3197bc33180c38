#pragma once

#include "import/logic/ImportKind.h"
#include "import/logic/WorkbookSheet.h"

#include <QDialog>
#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

namespace orvalo {

class SheetModel;
struct WindowContext;

// One import window, configured by its kind: opens a workbook, shows its sheet "Sheet1" and
// imports the rows whole or not at all.
class TfrmD_Import : public QDialog
{
    Q_OBJECT
public:
    TfrmD_Import(WindowContext &ctx, const ImportKind &kind, QWidget *parent = nullptr);

    QLabel *hint() const { return m_hint; }
    QGroupBox *dataGroup() const { return m_dataGroup; }
    QTableView *grid() const { return m_grid; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *quitButton() const { return m_quit; }
    // What "打开" opens ("" when cancelled); tests replace the file dialog here.
    std::function<QString()> chooseFile;
    // How the chosen file is read; tests put a reader that fails (memory running out) here.
    std::function<WorkbookSheet(const QString &)> readFile;

private:
    void BitBtn1Click(); // 打开
    void BitBtn2Click(); // 导入

    WindowContext &m_ctx;
    const ImportKind &m_kind;
    SheetModel *m_model;
    QLabel *m_hint;
    QGroupBox *m_dataGroup;
    QTableView *m_grid;
    QPushButton *m_open, *m_import, *m_quit;
};

} // namespace orvalo
