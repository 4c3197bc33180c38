#pragma once

#include "core/ui/WindowContext.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace orvalo {

class NewBookFields;

// The first book: its fields and default lists, then the member and account steps.
class TfrmNewBook : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNewBook(WindowContext &ctx, QWidget *parent = nullptr);

    NewBookFields *fields = nullptr;
    QCheckBox *incomeDefaults = nullptr;
    QCheckBox *expenseDefaults = nullptr;
    QCheckBox *investmentDefaults = nullptr;
    QPushButton *nextButton = nullptr;
    QPushButton *joinButton = nullptr; // 加入家庭账簿…: a household book in place of a new one
    void BitBtn1Click();
    void joinHousehold();

private:
    WindowContext &m_ctx;
};

} // namespace orvalo
