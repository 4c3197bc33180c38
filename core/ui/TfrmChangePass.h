#pragma once

#include "core/ui/WindowContext.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orvalo {

// Changes the open book's password; the program ends afterwards.
class TfrmChangePass : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChangePass(WindowContext &ctx, QWidget *parent = nullptr);

    QLineEdit *oldPassword = nullptr;
    QLineEdit *newPassword = nullptr;
    QLineEdit *confirm = nullptr;
    QPushButton *saveButton = nullptr;
    void BitBtn1Click();

private:
    WindowContext &m_ctx;
};

} // namespace orvalo
