/*
 * Starts the calculator program and, when that fails, lets the user correct its name until a start
 * succeeds or the dialog is cancelled. RunCalculator holds the loop, and the dialog merely carries
 * the name in and out through its public FileNameEdit. An accepted name goes to the ini file first
 * and is tried on the next pass.
 */
#include "CalcFileNameForm.h"

#include "CustomIniFile.h"
#include "FileExecute.h"
#include "zvIniUnit.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TCalcFileNameForm::TCalcFileNameForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CalcFileNameForm"));
    setWindowTitle(QStringLiteral("Ошибка вызова программы"));
    auto *lay = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Калькулятор не вызывается!\nПопробуйте указать имя программы-калькулятора:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    lay->addWidget(label);
    auto *row = new QHBoxLayout;
    FileNameEdit = new QLineEdit(this);
    FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    BtnBrowse = new QPushButton(QStringLiteral("..."), this);
    BtnBrowse->setObjectName(QStringLiteral("BtnBrowse"));
    row->addWidget(FileNameEdit);
    row->addWidget(BtnBrowse);
    lay->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    lay->addLayout(buttons);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnBrowse, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, windowTitle(), FileNameEdit->text(),
                                                          QStringLiteral("Программы (*.exe);;Все файлы (*)"));
        // An empty name means the file dialog was cancelled, so the typed text stays.
        if (!name.isEmpty())
            FileNameEdit->setText(name);
    });
}

bool RunCalculator(CustomIniFile *ini)
{
    // DefaultIniFile may give null too, hence the later checks of ini; without one the name starts
    // as calc.exe and nothing is stored.
    if (!ini)
        ini = DefaultIniFile();
    const QString section = QStringLiteral("common"), key = QStringLiteral("calcname");
    QString name = ini ? ini->ReadString(section, key, QStringLiteral("calc.exe")) : QStringLiteral("calc.exe");
    for (;;) {
        // As with ShellExecute on Windows, a result of 32 or less is an error code.
        if (FileExecute(name, esNormal) > 32)
            return true;
        TCalcFileNameForm form;
        form.FileNameEdit->setText(name);
        if (form.exec() != QDialog::Accepted)
            return false;
        name = form.FileNameEdit->text();
        // The name is stored before it is tried, so a Cancel on the next pass leaves it in the
        // file.
        if (ini) {
            ini->WriteString(section, key, name);
            ini->UpdateFile();
            name = ini->ReadString(section, key, QStringLiteral("calc.exe"));
        }
    }
}
