#pragma once

#include <QGroupBox>
#include <functional>

class QLineEdit;
class QPushButton;

namespace orvalo {

// A labelled path field with its "选择路径" button; the chooser returns "" when cancelled.
class PathPicker : public QGroupBox
{
    Q_OBJECT
public:
    PathPicker(const QString &label, QWidget *parent = nullptr);

    QLineEdit *path = nullptr;
    QPushButton *chooseButton = nullptr;
    // What "选择路径" puts into the field; tests replace the system dialog here.
    std::function<QString()> choose;
};

} // namespace orvalo
