/*
 * Builds a modal dialog with three check boxes, fills them from the options read out of the
 * settings file, and on acceptance copies the boxes back into the same options object and writes
 * it to that file.
 */
#include "SetupSummTextUnit.h"

#include "AppIniFile.h"
#include "PrihOrd.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

bool SetupSummText(CustomIniFile *Ini)
{
    CustomIniFile *ini = Ini ? Ini : GetAppIniFile();
    TSummTextOptions o = TSummTextOptions::Read(ini);
    QDialog d;
    d.setObjectName(QStringLiteral("SetupSummTextForm"));
    d.setWindowTitle(QStringLiteral("Установки для сумм прописью"));
    // The dialog lives on the stack and parents the layout, boxes and buttons, so they go when the
    // function returns; the boxes must be read before that.
    auto *v = new QVBoxLayout(&d);
    auto box = [&](const char *name, const char *text, bool value) {
        auto *b = new QCheckBox(QString::fromUtf8(text), &d);
        b->setObjectName(QString::fromLatin1(name));
        b->setChecked(value);
        v->addWidget(b);
        return b;
    };
    QCheckBox *punct = box("EditPunct", "Точка после суммы прописью", o.Punct);
    QCheckBox *digits = box("EditDidits", "В суммах прописью копейки выдавать числом", o.Digits);
    QCheckBox *kop = box("EditNullKop", "Обязательно выводить копейки", o.NullKop);
    auto *buttons = new QDialogButtonBox(&d);
    buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BtnOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    v->addWidget(buttons);
    // With no settings file at all, even an accepted dialog returns false, since there is nowhere
    // to write.
    if (d.exec() != QDialog::Accepted || !ini)
        return false;
    o.Punct = punct->isChecked();
    o.Digits = digits->isChecked();
    o.NullKop = kop->isChecked();
    o.Write(ini);
    return true;
}
