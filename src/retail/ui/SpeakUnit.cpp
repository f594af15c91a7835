/*
 * Lets the user set up sound files played for three occasions, one tab for each, with a time span
 * per file. The constructor builds the tabs from one small table, then loads the switches from the
 * settings and the file list from its own table. Edits stay in the widgets until Save writes both
 * back. The destructor calls Save if nobody has done so, which means that closing the window in
 * any way keeps the changes. The page names tie it together: they name the pages and grids and are
 * the Type values in the stored list.
 */
#include "SpeakUnit.h"

#include "AppIniFile.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "VoicePrompts.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

namespace {

// The index matters too: it matches the check box pointers in the constructor, where tab 0 also
// gets the minimum sum and tab 2 the interval. Renaming a page orphans the rows stored under the
// old name: loading skips them and the next Save drops them.
const char *const kSpeakTabs[][2] = {{"PageSave", "Сохранение чека"}, {"PageNew", "Новый чек"}, {"PagePeriod", "Периодика"}};

// A null time gives an empty cell, which speakTimeValue turns back into null, so an open bound
// survives loading and saving.
QString speakTimeText(Field *f) { return f->IsNull() ? QString() : dt::ToQDateTime(f->AsDateTime()).time().toString(QStringLiteral("hh:mm")); }

// Converts hours and minutes to a fraction of a day: 6:00 is 21,600,000 ms, a quarter of it. Text
// that is not a valid time, such as an empty cell or 24:00, gives a null value and no message.
Variant speakTimeValue(const QString &text)
{
    const QTime t = QTime::fromString(text.trimmed(), QStringLiteral("h:mm"));
    if (!t.isValid())
        return Variant();
    return Variant::fromDateTime(t.msecsSinceStartOfDay() / dt::MSecsPerDay);
}

} // namespace

TSpeakForm::TSpeakForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SpeakForm"));
    setWindowTitle(QStringLiteral("Настройка аудио-сообщений"));
    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Addresses of the members, in tab order, so that the loop can store each new box in its own
    // field.
    QCheckBox **checks[] = {&CheckSaveSpeak, &CheckNewSpeak, &CheckPeriodSpeak};
    for (int i = 0; i < 3; ++i) {
        auto *page = new QWidget(PageControl);
        page->setObjectName(QLatin1String(kSpeakTabs[i][0]));
        auto *pl = new QVBoxLayout(page);
        *checks[i] = new QCheckBox(QStringLiteral("Активизировано"), page);
        pl->addWidget(*checks[i]);
        auto *grid = new QTableWidget(0, 3, page);
        grid->setObjectName(QStringLiteral("Grid") + QLatin1String(kSpeakTabs[i][0]));
        grid->setHorizontalHeaderLabels({QStringLiteral("Файл"), QStringLiteral("С"), QStringLiteral("По")});
        grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        pl->addWidget(grid);
        if (i == 2) {
            auto *row = new QHBoxLayout;
            EditInterval = new QSpinBox(page);
            EditInterval->setObjectName(QStringLiteral("EditInterval"));
            // From one minute to a whole day, 24 * 60 = 1440.
            EditInterval->setRange(1, 1440);
            row->addWidget(new QLabel(QStringLiteral("Интервал:"), page));
            row->addWidget(EditInterval);
            row->addWidget(new QLabel(QStringLiteral("минут"), page));
            row->addStretch();
            pl->addLayout(row);
        }
        if (i == 0) {
            auto *row = new QHBoxLayout;
            EditMinSumma = new QDoubleSpinBox(page);
            EditMinSumma->setObjectName(QStringLiteral("EditMinSumma"));
            EditMinSumma->setRange(0, 1e9);
            EditMinSumma->setDecimals(2);
            row->addWidget(new QLabel(QStringLiteral("При суммах от:"), page));
            row->addWidget(EditMinSumma);
            row->addStretch();
            pl->addLayout(row);
        }
        PageControl->addTab(page, QString::fromUtf8(kSpeakTabs[i][1]));
        // Only the file column opens the chooser; the two time columns are typed in by hand. The
        // search starts in the folder of the file already in the row.
        connect(grid, &QTableWidget::cellDoubleClicked, this, [this, grid](int r, int c) {
            if (c != 0)
                return;
            const QString start = QFileInfo(grid->item(r, 0) ? grid->item(r, 0)->text() : QString()).absolutePath();
            const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Выберите звуковой файл"), start);
            if (f.isEmpty())
                return;
            if (!QFileInfo::exists(f)) {
                CreateHintE(QStringLiteral("Не найден данный файл!"));
                return;
            }
            // The table takes ownership of the new item and deletes the one it replaces.
            grid->setItem(r, 0, new QTableWidgetItem(f));
        });
    }
    layout->addWidget(PageControl);
    CheckWaitPlayer = new QCheckBox(QStringLiteral("Дожидаться окончания"), this);
    CheckShowErrors = new QCheckBox(QStringLiteral("Показать ошибки"), this);
    CheckShowPlayer = new QCheckBox(QStringLiteral("Показывать плейер"), this);
    CheckWaitPlayer->setObjectName(QStringLiteral("CheckWaitPlayer"));
    CheckShowErrors->setObjectName(QStringLiteral("CheckShowErrors"));
    CheckShowPlayer->setObjectName(QStringLiteral("CheckShowPlayer"));
    auto *row = new QHBoxLayout;
    for (QCheckBox *c : {CheckWaitPlayer, CheckShowErrors, CheckShowPlayer})
        row->addWidget(c);
    auto *add = new QPushButton(QStringLiteral("Добавить"), this);
    add->setObjectName(QStringLiteral("BtnAdd"));
    connect(add, &QPushButton::clicked, this, [this] { AddPhrase(); });
    auto *del = new QPushButton(QStringLiteral("Удалить"), this);
    del->setObjectName(QStringLiteral("BtnDelete"));
    // Removes the row from the grid of the open tab only; the stored list changes at the next
    // Save. currentRow() is -1 when no row is current.
    connect(del, &QPushButton::clicked, this, [this] {
        QTableWidget *g = Grid(QLatin1String(kSpeakTabs[PageControl->currentIndex()][0]));
        if (g->currentRow() >= 0)
            g->removeRow(g->currentRow());
    });
    row->addWidget(add);
    row->addWidget(del);
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so its click arrives as rejected; it is turned into
    // accept, and the dialog ends as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    layout->addWidget(buttons);

    // A failure while loading is shown as a hint and does not leave the constructor, so the window
    // still opens.
    try {
        TAppIniFile *a = GetAppIniFile();
        if (a) {
            CheckSaveSpeak->setChecked(a->CheckSaveSpeak());
            CheckNewSpeak->setChecked(a->CheckNewSpeak());
            CheckPeriodSpeak->setChecked(a->CheckPeriodSpeak());
            CheckWaitPlayer->setChecked(a->CheckWaitPlayer());
            CheckShowErrors->setChecked(a->StopOnErrorPlayer());
            CheckShowPlayer->setChecked(a->CheckShowPlayer());
            EditInterval->setValue(a->IntervalSpeak());
            EditMinSumma->setValue(a->MinSummaSpeak());
        }
        MemDataSet t;
        LoadAudioFilesTable(t);
        for (t.First(); !t.Eof(); t.Next()) {
            // The stored type selects the grid; a row whose type matches no tab is passed over.
            QTableWidget *g = Grid(t.FieldByName(QStringLiteral("Type"))->AsString());
            if (!g)
                continue;
            const int r = g->rowCount();
            g->insertRow(r);
            g->setItem(r, 0, new QTableWidgetItem(t.FieldByName(QStringLiteral("FileName"))->AsString()));
            g->setItem(r, 1, new QTableWidgetItem(speakTimeText(t.FieldByName(QStringLiteral("MinTime")))));
            g->setItem(r, 2, new QTableWidgetItem(speakTimeText(t.FieldByName(QStringLiteral("MaxTime")))));
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии окна настроек озвучки"));
    }
    resize(560, 380);
}

// Save reads the child widgets, so it has to run here: they still exist in this body and are
// deleted later by the base class destructor.
TSpeakForm::~TSpeakForm()
{
    if (!FSaved)
        Save();
}

// Finds the grid by its object name, so PageSave leads to GridPageSave. Case is ignored, and an
// unknown type gives null, which a caller with stored data must test for.
QTableWidget *TSpeakForm::Grid(const QString &Type) const
{
    for (const auto &t : kSpeakTabs)
        if (Type.compare(QLatin1String(t[0]), Qt::CaseInsensitive) == 0)
            return findChild<QTableWidget *>(QStringLiteral("Grid") + QLatin1String(t[0]));
    return nullptr;
}

// An empty argument opens the file chooser, and cancelling it adds nothing. The file goes to the
// grid of the open tab without any times; Save stores the missing cells as null.
void TSpeakForm::AddPhrase(const QString &File)
{
    QString f = File;
    if (f.isEmpty()) {
        f = QFileDialog::getOpenFileName(this, QStringLiteral("Выберите звуковой файл"));
        if (f.isEmpty())
            return;
    }
    if (!QFileInfo::exists(f)) {
        CreateHintE(QStringLiteral("Не найден данный файл!"));
        return;
    }
    QTableWidget *g = Grid(QLatin1String(kSpeakTabs[PageControl->currentIndex()][0]));
    const int r = g->rowCount();
    g->insertRow(r);
    g->setItem(r, 0, new QTableWidgetItem(f));
}

void TSpeakForm::Save()
{
    // Set before the writing starts, so the destructor does not repeat the save even when storing
    // the list fails.
    FSaved = true;
    if (TAppIniFile *a = GetAppIniFile()) {
        a->SetCheckSaveSpeak(CheckSaveSpeak->isChecked());
        a->SetCheckNewSpeak(CheckNewSpeak->isChecked());
        a->SetCheckPeriodSpeak(CheckPeriodSpeak->isChecked());
        a->SetCheckWaitPlayer(CheckWaitPlayer->isChecked());
        a->SetStopOnErrorPlayer(CheckShowErrors->isChecked());
        a->SetCheckShowPlayer(CheckShowPlayer->isChecked());
        a->SetIntervalSpeak(EditInterval->value());
        a->SetMinSummaSpeak(EditMinSumma->value());
    }
    // The list is stored after the switches and guarded on its own, so an error here leaves the
    // switches already set.
    try {
        MemDataSet t;
        // The table is built anew from the grids and replaces the stored list, which is how
        // deleted rows disappear.
        CreateAudioFilesTable(t);
        for (const auto &tab : kSpeakTabs) {
            QTableWidget *g = Grid(QLatin1String(tab[0]));
            for (int r = 0; r < g->rowCount(); ++r) {
                // A cell nobody has filled has no item, so a null pointer is read as empty text.
                // Rows without a file name are left out.
                auto text = [&](int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); };
                if (text(0).isEmpty())
                    continue;
                t.Append();
                t.FieldByName(QStringLiteral("Type"))->SetAsString(QLatin1String(tab[0]));
                t.FieldByName(QStringLiteral("FileName"))->SetAsString(text(0));
                t.FieldByName(QStringLiteral("MinTime"))->SetValue(speakTimeValue(text(1)));
                t.FieldByName(QStringLiteral("MaxTime"))->SetValue(speakTimeValue(text(2)));
                t.Post();
            }
        }
        t.SaveToFile(AudioFilesFileName());
    } catch (const Exception &e) {
        CreateHintE(QStringLiteral("Не могу сохранить изменения в базе данных!\r\rСообщение: ") + e.message());
    }
}
