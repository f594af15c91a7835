#pragma once
// Stands for the register's service window, which the cash desk window's build registers.
#include <QWidget>

class TCashUtilsForm : public QWidget
{
    Q_OBJECT
public:
    explicit TCashUtilsForm(QWidget *owner = nullptr) : QWidget(owner) { setWindowTitle(QStringLiteral("Функции ККМ")); }
};
