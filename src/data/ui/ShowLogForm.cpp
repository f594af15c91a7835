#include "ShowLogForm.h"

#include "Codepage.h"
#include "DBThread.h"
#include "Exceptions.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TShowLogForm::TShowLogForm(QWidget *owner) : TForm(owner, Qt::Window)
{
    setObjectName(QStringLiteral("ShowLogForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Результат:"));
    resize(600, 400);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    ButtonSave = new QPushButton(QStringLiteral("Сохранить"), this);
    ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    ButtonClose = new QPushButton(QStringLiteral("Закрыть"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonSave);
    buttons->addWidget(ButtonClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo);
    layout->addLayout(buttons);
    ChooseFile = [](QWidget *parent) {
        QFileDialog dlg(parent, QStringLiteral("Сохранить в файле"), QString(),
                        QStringLiteral("Текстовые файлы (*.txt *.TXT);;Все файлы (*)"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("TXT"));
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
    };
    connect(ButtonSave, &QPushButton::clicked, this, &TShowLogForm::Save);
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
    new TzvFormSaver(this);
}

void TShowLogForm::SetLines(const QStringList &lines) { Memo->setPlainText(lines.join(QLatin1Char('\n'))); }

QStringList TShowLogForm::Lines() const
{
    const QString text = Memo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TShowLogForm::SaveToFile(const QString &fileName) const
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Не удалось записать файл ") + fileName);
    QByteArray bytes;
    for (const QString &line : Lines())
        bytes += Codepage::toAnsi(line) + "\r\n";
    f.write(bytes);
}

void TShowLogForm::Save()
{
    const QString name = ChooseFile ? ChooseFile(this) : QString();
    if (!name.isEmpty())
        SaveToFile(name);
}

void RegisterShowLogForm()
{
    TDBThread::SetShowLogWindow([](const QString &caption, const QStringList &lines) {
        auto *form = new TShowLogForm(nullptr);
        if (!caption.isEmpty())
            form->setWindowTitle(caption);
        form->SetLines(lines);
        form->show();
    });
}
