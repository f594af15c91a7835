#include "EditMemo1Form.h"

#include "DataModule.h"
#include "DBIniFile.h"
#include "Exceptions.h"
#include "QuickPhrases.h"
#include "ServiceRegistry.h"
#include "UiPort.h"
#include "zvConfirmUnit.h"
#include "zvFormSaver.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TEditMemo1Form::TEditMemo1Form(QWidget *parent, CustomIniFile *DBIni) : QDialog(parent), FIni(DBIni)
{
    setWindowTitle(QStringLiteral("Комментарий"));
    auto *main = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    EditMemo = new QPlainTextEdit(this);
    EditMemo->setObjectName(QStringLiteral("EditMemo"));
    row->addWidget(ListBox1, 1);
    row->addWidget(EditMemo, 2);
    main->addLayout(row);
    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *caption, const char *name) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->installEventFilter(this);
        buttons->addWidget(b);
        return b;
    };
    ButtonDelete = button("Удалить", "ButtonDelete");
    ButtonAdd = button("Добавить", "ButtonAdd");
    buttons->addStretch();
    ButtonOk = button("Принять", "ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel = button("Отмена", "ButtonCancel");
    main->addLayout(buttons);
    connect(ButtonDelete, &QPushButton::clicked, this, &TEditMemo1Form::DeleteClick);
    connect(ButtonAdd, &QPushButton::clicked, this, &TEditMemo1Form::AddClick);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TEditMemo1Form::ListBoxDblClick);
    for (QKeySequence keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *s = new QShortcut(keys, this);
        connect(s, &QShortcut::activated, ButtonOk, &QPushButton::click);
    }
    EditMemo->installEventFilter(this);
    ListBox1->installEventFilter(this);
    new TzvFormSaver(this);

    if (!FIni) {
        if (auto shared = GetService<TMyDBIniFileBase>()) {
            FIni = shared.get();
        } else {
            auto dm = GetService<IDMFibInterface>();
            if (!dm)
                throw Exception(QStringLiteral("Не найден главный модуль TDM в приложении"));
            FOwnIni = std::make_unique<TMyDBIniFileBase>(dm->GetFibDB());
            FIni = FOwnIni.get();
        }
    }
    setEntries(quickphrases::Load(*FIni, QString::fromLatin1(metaObject()->className())));
}

TEditMemo1Form::~TEditMemo1Form() { saveList(); }

QStringList TEditMemo1Form::Entries() const
{
    QStringList out;
    for (int i = 0; i < ListBox1->count(); ++i)
        out << ListBox1->item(i)->text();
    return out;
}

void TEditMemo1Form::setEntries(const QStringList &entries)
{
    ListBox1->clear();
    ListBox1->addItems(entries);
}

void TEditMemo1Form::saveList()
{
    if (FSaved || !FIni)
        return;
    FSaved = true;
    quickphrases::Save(*FIni, QString::fromLatin1(metaObject()->className()), Entries());
}

void TEditMemo1Form::done(int r)
{
    saveList();
    QDialog::done(r);
}

void TEditMemo1Form::AddClick()
{
    QuerySpec spec;
    spec.Kind = TQueryKind::String;
    spec.Caption = QStringLiteral("Добавление строки");
    spec.Label = QStringLiteral("Строка:");
    if (!UiPort().Query(spec) || spec.Text.isEmpty())
        return;
    ListBox1->addItem(quickphrases::NewEntry(Entries(), spec.Text));
    FSaved = false;
}

void TEditMemo1Form::DeleteClick()
{
    const int row = ListBox1->currentRow();
    if (row < 0)
        return;
    if (GetConfirm(QStringLiteral("Удалить строку?"), QString(), QStringLiteral("ОК"), QStringLiteral("Отмена"),
                   QStringLiteral("Внимание!!!"))
        != 1)
        return;
    QStringList entries = Entries();
    entries.removeAt(row);
    setEntries(quickphrases::Renumbered(entries));
    FSaved = false;
}

void TEditMemo1Form::ListBoxDblClick(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString phrase = quickphrases::PhraseOf(item->text());
    if (EditMemo->toPlainText().contains(phrase))
        return;
    EditMemo->setPlainText(EditMemo->toPlainText() + phrase + QLatin1Char(' '));
    EditMemo->moveCursor(QTextCursor::End);
}

void TEditMemo1Form::DigitReleased(int key)
{
    if (key < Qt::Key_1 || key > Qt::Key_9)
        return;
    if (auto text = quickphrases::ApplyDigit(EditMemo->toPlainText(), Entries())) {
        EditMemo->setPlainText(*text);
        EditMemo->moveCursor(QTextCursor::End);
    }
}

bool TEditMemo1Form::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (!(k->modifiers() & Qt::KeypadModifier) && !k->isAutoRepeat())
            DigitReleased(k->key());
    }
    return QDialog::eventFilter(watched, event);
}
