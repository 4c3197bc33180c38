/*
 * A dialog built wholly in its constructor and run with exec.
 */
#pragma once

#include <QDialog>

namespace orvalo {

class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);
};

} // namespace orvalo
