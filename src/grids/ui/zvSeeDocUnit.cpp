#include "zvSeeDocUnit.h"

#include "Codepage.h"
#include "Exceptions.h"
#include "UiPort.h"
#include "zvConfirmUnit.h"
#include "zvMessageUnit.h"
#include "zvStringUtils.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

TSeeDocForm::TSeeDocForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SeeDocForm"));
    setWindowTitle(QStringLiteral("  Просмотр документа"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    LabelFile = new QLabel(QStringLiteral("Файл"), this);
    LabelFile->setObjectName(QStringLiteral("LabelFile"));
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    auto tool = [&](const char *name, const char *text, const char *hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        return b;
    };
    BrowseButton = tool("BrowseButton", "...", "");
    SpButtonOpen = tool("SpButtonOpen", "Открыть", "Открыть");
    SpeedButtonClear = tool("SpeedButtonClear", "Очистить", "Очистить");
    SpeedButtonSave = tool("SpeedButtonSave", "Сохранить", "Сохранить");
    SpButtonPrint = tool("SpButtonPrint", "Печать", "Печать");
    top->addWidget(LabelFile);
    top->addWidget(EditName, 1);
    for (QToolButton *b : {BrowseButton, SpButtonOpen, SpeedButtonClear, SpeedButtonSave, SpButtonPrint})
        top->addWidget(b);
    lay->addLayout(top);
    Editor = new QPlainTextEdit(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    Editor->setTabChangesFocus(false);
    lay->addWidget(Editor, 1);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    lay->addWidget(StatusBar);
    Editor->setFocus();

    connect(SpButtonOpen, &QToolButton::clicked, this, &TSeeDocForm::Open);
    connect(SpeedButtonSave, &QToolButton::clicked, this, &TSeeDocForm::Save);
    connect(SpeedButtonClear, &QToolButton::clicked, this, &TSeeDocForm::Clear);
    connect(SpButtonPrint, &QToolButton::clicked, this, [this] {
        QPrinter printer;
        QPrintDialog d(&printer, this);
        if (d.exec() == QDialog::Accepted)
            PrintTo(printer);
    });
    connect(BrowseButton, &QToolButton::clicked, this, [this] {
        QFileDialog d(this, QString(), FileName());
        d.setNameFilter(QStringLiteral("*.*"));
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
            EditName->setText(d.selectedFiles().constFirst());
    });
    resize(640, 480);
}

QString TSeeDocForm::FileName() const { return UnquoteString(EditName->text()); }

void TSeeDocForm::SetFileName(const QString &name) { EditName->setText(name); }

void TSeeDocForm::Open()
{
    const QString name = FileName();
    QFile f(name);
    if (!QFileInfo(name).isFile() || !f.open(QIODevice::ReadOnly)) {
        zvMessageError(QStringLiteral("Не найден файл  ") + name + QStringLiteral("\rПроверьте правильность указанного пути!"));
        return;
    }
    const QByteArray bytes = f.readAll();
    FBom = bytes.startsWith("\xEF\xBB\xBF");
    QString text;
    if (FBom) {
        text = QString::fromUtf8(bytes.mid(3));
        FUtf8 = true;
    } else {
        QStringDecoder dec(QStringDecoder::Utf8);
        text = dec.decode(bytes);
        FUtf8 = !dec.hasError();
        if (!FUtf8)
            text = Codepage::toUnicode(bytes);
    }
    Editor->clear();
    Editor->setPlainText(text);
    Editor->moveCursor(QTextCursor::End);
    if (isVisible())
        update();
}

void TSeeDocForm::Save()
{
    const QString name = FileName();
    if (QFileInfo::exists(name) && GetConfirm(QStringLiteral("Заменить существующий файл?")) != mrConfirmOk)
        return;
    const QString text = Editor->toPlainText();
    if (text.isEmpty()) {
        QFile::remove(name);
        return;
    }
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Не удалось создать файл ") + name + QStringLiteral(": ") + f.errorString());
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QByteArray bytes = FUtf8 ? lines.toUtf8() : Codepage::fromUnicode(lines);
    if (FUtf8 && FBom)
        bytes.prepend("\xEF\xBB\xBF");
    if (f.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Ошибка записи: ") + f.errorString());
}

void TSeeDocForm::Clear()
{
    if (GetConfirm(QStringLiteral("Очистить файл?")) != mrConfirmOk)
        return;
    Editor->clear();
    const QString name = FileName();
    if (QFileInfo::exists(name))
        QFile::remove(name);
}

void TSeeDocForm::PrintTo(QPrinter &printer)
{
    QPainter p(&printer);
    const QFontMetrics fm(p.font(), &printer);
    const int bottom = p.viewport().height() - 10;
    const QString header = QStringLiteral("Печать файла: ") + FileName();
    p.drawText(10, 10 + fm.ascent(), header);
    int y = 10 + fm.height() + 13;
    for (QTextBlock b = Editor->document()->begin(); b.isValid(); b = b.next()) {
        if (y + fm.height() > bottom) {
            printer.newPage();
            y = 10;
        }
        p.drawText(10, y + fm.ascent(), b.text());
        y += fm.height() + 3;
    }
}
