#pragma once
// A number field: accepts a signed decimal number in the process format settings;
// Value is the number as a float (0 for an empty field).
#include <QLineEdit>

class ValidateEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(double value READ Value WRITE SetValue)
public:
    explicit ValidateEdit(QWidget *parent = nullptr);

    double Value() const;
    void SetValue(double value);
};
