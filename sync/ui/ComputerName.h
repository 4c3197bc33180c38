#pragma once

class QLineEdit;
class QWidget;

namespace orvalo {

// The field that names this computer for the household, proposed as the computer's own name.
QLineEdit *computerNameEdit(QWidget *parent);

} // namespace orvalo
