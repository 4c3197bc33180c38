#pragma once

#include "import/logic/BillReader.h"

#include <QDialog>
#include <functional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

namespace orvalo {

class BillModel;
struct WindowContext;

// Reads an Alipay or WeChat Pay bill, shows what each trade would book, lets the user change or
// leave out trades and teach the book a rule from a trade, and books the chosen trades at once.
class TfrmBillImport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBillImport(WindowContext &ctx, QWidget *parent = nullptr);

    QComboBox *memberBox() const { return m_member; }
    QGroupBox *dataGroup() const { return m_dataGroup; }
    QTableView *grid() const { return m_grid; }
    BillModel *model() const { return m_model; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *ruleButton() const { return m_rule; }
    QPushButton *accountButton() const { return m_account; }
    QPushButton *settingsButton() const { return m_settings; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *quitButton() const { return m_quit; }
    QAction *mapAction() const { return m_mapAction; } // 设为账户…
    QAction *linkAction() const { return m_linkAction; } // 选择对应…
    QPushButton *acceptButton() const { return m_accept; } // 接受建议
    QLabel *warningLabel() const { return m_warning; }
    // What "打开" opens ("" when cancelled); tests replace the file dialog here.
    std::function<QString()> chooseFile;
    // How the chosen file is read; tests put a reader that fails (memory running out) here.
    std::function<Bill(const QString &)> readFile;

private:
    void BitBtn1Click(); // 打开
    void BitBtn2Click(); // 导入
    void learnRule();    // 记住类别
    void learnAccount(); // 记住账户
    void editSettings(); // 账单设置
    void mapMethod();    // 设为账户…
    void chooseLink();   // 选择对应…
    void memberChanged();
    void showCounts();
    const struct BillLine *currentLine() const;
    void repropose();

    WindowContext &m_ctx;
    BillModel *m_model;
    QComboBox *m_member;
    QGroupBox *m_dataGroup;
    QTableView *m_grid;
    QPushButton *m_open, *m_rule, *m_account, *m_settings, *m_accept, *m_import, *m_quit;
    QAction *m_mapAction, *m_linkAction;
    QLabel *m_warning;
};

} // namespace orvalo
