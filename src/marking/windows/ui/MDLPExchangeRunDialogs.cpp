#include "MDLPExchangeRunDialogs.h"

#include "DMQueries.h"
#include "MyDBIniFile.h"
#include "DateEdit.h"
#include "LockParamError.h"
#include "MDLPExchangeRun.h"
#include "MDLPIncomingNotices.h"
#include "MDLPTickets.h"
#include "MDLPUtilsUnitScripts.h"
#include "MarkingJobs.h"
#include "MarkingWindowEntries.h"
#include "RightsGate.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>

TParseJournalDialogForm::TParseJournalDialogForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ParseJournalDialogForm"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto *l = new QVBoxLayout(this);
    CheckOnlyNew = new QRadioButton(this);
    CheckOnlyNew->setObjectName(QStringLiteral("CheckOnlyNew"));
    CheckOnlyNew->setChecked(true);
    CheckAll = new QRadioButton(this);
    CheckAll->setObjectName(QStringLiteral("CheckAll"));
    l->addWidget(CheckOnlyNew);
    l->addWidget(CheckAll);
    auto *dateRow = new QHBoxLayout;
    EditDAteStart = new DateEdit(this);
    EditDAteStart->setObjectName(QStringLiteral("EditDAteStart"));
    EditDAteStart->SetDate(0);
    dateRow->addWidget(EditDAteStart);
    dateRow->addWidget(new QLabel(QStringLiteral("-начиная с даты"), this));
    dateRow->addStretch();
    l->addLayout(dateRow);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
    SetTexts(QStringLiteral("Запрос параметров обработки документов:"),
             QStringLiteral("Обработать только документы, помеченные как не обработанные"),
             QStringLiteral("Заново проверить все документы в базе"));
}

void TParseJournalDialogForm::SetTexts(const QString &Caption, const QString &OnlyNew, const QString &All)
{
    setWindowTitle(Caption);
    CheckOnlyNew->setText(OnlyNew);
    CheckAll->setText(All);
}

TParseJournalTicketsDialogForm::TParseJournalTicketsDialogForm(QWidget *parent) : TParseJournalDialogForm(parent)
{
    setObjectName(QStringLiteral("ParseJournalTicketsDialogForm"));
    SetTexts(QStringLiteral("Запрос параметров обработки тикетов исходящих документов:"),
             QStringLiteral("Обработать только новые тикеты"), QStringLiteral("Заново проверить все тикеты в базе"));
}

namespace {

using BatchRun = std::function<void(bool AllDocs, TMyWait *Wait, DateTime DateStart, int &Total, int &Errors, int &Done)>;

// The parameters: false when the user cancelled.
template <class TForm>
bool askParams(bool ShowDialog, bool &AllDocs, DateTime &DateStart)
{
    if (!ShowDialog)
        return true;
    TForm d;
    d.EditDAteStart->SetDate(DateStart);
    if (d.exec() != QDialog::Accepted)
        return false;
    AllDocs = d.CheckAll->isChecked();
    DateStart = d.EditDAteStart->Date();
    return true;
}

// The incoming and outgoing document runs with their reports.
void documentsRun(bool ShowDialog, const QString &waitText, const QString &doneText, const QString &errorHead, const BatchRun &run)
{
    bool all = false;
    DateTime start = 0;
    if (!askParams<TParseJournalDialogForm>(ShowDialog, all, start))
        return;
    int total = 0, errors = 0, done = 0;
    TMyWait wait(waitText, nullptr, nullptr, true);
    wait.SHOW();
    try {
        run(all, &wait, start, total, errors, done);
        CreateHintI(doneText + QString::number(done) + QStringLiteral(" из ") + QString::number(total) + QStringLiteral(", ошибок: ")
                    + QString::number(errors));
    } catch (EAbort &) {
        CreateHintW(QStringLiteral("Операция остановлена пользователем\r\nОбработано: ") + QString::number(done));
    } catch (ELockParam &e) {
        CreateHintW(e.message());
    } catch (Exception &e) {
        CreateHintE(e.message(), errorHead + QString::number(done));
    }
}

// One sending run of the menu: a stoppable wait window, the job for all organisations, the summary.
void sendingRun(const QString &waitText, const QString &summary, const std::function<void(int &, int &, int &, TMyWait *)> &job)
{
    int cnt = 0, total = 0, err = 0;
    try {
        TMyWait wait(waitText, nullptr, nullptr, true);
        wait.SHOW();
        job(cnt, total, err, &wait);
    } catch (EAbort &) {
    } catch (Exception &e) {
        CreateHintE(e.message());
    }
    CreateHint(summary + QString::number(cnt) + QStringLiteral(" из ") + QString::number(total) + QStringLiteral(", ошибок: ")
               + QString::number(err));
}

} // namespace

void ParseIncomeDocsDialog(bool ShowDialog)
{
    documentsRun(ShowDialog, QStringLiteral("Идет обработка входящих документов"),
                 QStringLiteral("Обработка входящих документов завершена\r\nОбработано: "),
                 QStringLiteral("Ошибка обработки входящих документов\r\nОбработано: "),
                 [](bool a, TMyWait *w, DateTime d, int &t, int &e, int &n) { ParseIncomeDocs(a, w, d, 0, t, e, n); });
}

void ParseOutcomeDocsDialog(bool ShowDialog)
{
    documentsRun(ShowDialog, QStringLiteral("Идет обработка исходящих документов"),
                 QStringLiteral("Обработка исходящих документов завершена\r\nОбработано: "),
                 QStringLiteral("Ошибка обработки исходящих документов\r\nОбработано: "),
                 [](bool a, TMyWait *w, DateTime d, int &t, int &e, int &n) { ParseOutcomeDocs(a, w, d, 0, t, e, n); });
}

void ParseOutcomeTicketsDialog(bool ShowDialog)
{
    bool all = false;
    DateTime start = dt::IncMonth(dt::Date(), -6);
    if (!askParams<TParseJournalTicketsDialogForm>(ShowDialog, all, start))
        return;
    int total = 0, errors = 0, done = 0;
    TMyWait wait(QStringLiteral("Идет обработка исходящих тикетов"), nullptr, nullptr, true);
    wait.SHOW();
    auto summary = [&] {
        return QStringLiteral("Тикетов: ") + QString::number(total) + QStringLiteral(", обработано: ") + QString::number(done)
               + QStringLiteral(", ошибки: ") + QString::number(errors) + QStringLiteral(", пропущено: ")
               + QString::number(total - done - errors);
    };
    try {
        ParseOutcomeTickets(all, &wait, start, 0, total, errors, done);
        CreateHintI(summary(), QStringLiteral("Обработка исходящих тикетов завершена"));
    } catch (EAbort &) {
        CreateHintW(summary(), QStringLiteral("Операция остановлена пользователем"));
    } catch (ELockParam &e) {
        CreateHintW(e.message());
    } catch (Exception &e) {
        CreateHintE(e.message() + QStringLiteral("\r\n") + summary(), QStringLiteral("Ошибка обработки исходящих тикетов"));
    }
}

void RegisterMDLPExchangeRunActions()
{
    RegisterActionHandler(QStringLiteral("ActionMDLPCheckIncomeDocs"), [] { MDLPLoadAndParseDocs(); });
    RegisterActionHandler(QStringLiteral("ActionMDLPParseIncomeDocs"), [] { ParseIncomeDocsDialog(true); });
    RegisterActionHandler(QStringLiteral("ActionMDLPParseOutcomeDocs"), [] { ParseOutcomeDocsDialog(true); });
    RegisterActionHandler(QStringLiteral("ActionMDLPParseOutcometickets"), [] { ParseOutcomeTicketsDialog(true); });
    RegisterActionHandler(QStringLiteral("ActionMDLPOutcomeAll"), [] {
        try {
            MDLPOutcomeDocs();
        } catch (EAbort &) {
        }
    });
    RegisterActionHandler(QStringLiteral("ActionMDLPOutcome416"), [] {
        sendingRun(QStringLiteral("Идет отправка поставщикам запросов на обратный акцепт"),
                   QStringLiteral("Отправлено запросов на обратный акцепт поставщикам: "),
                   [](int &c, int &t, int &e, TMyWait *w) { MDLPOutcome416Auto(0, c, t, e, w); });
    });
    RegisterActionHandler(QStringLiteral("ActionMDLPOutcome431"), [] {
        const bool in = DMIni()->MDLP431DefaultIn();
        sendingRun(QStringLiteral("Идет отправка поставщикам запросов на внутреннее перемещение"),
                   QStringLiteral("Отправлено запросов на внутреннее перемещение): "),
                   [in](int &c, int &t, int &e, TMyWait *w) { MDLPOutcome431Auto(0, c, t, e, in, w); });
    });
    for (const auto &[action, load] : {std::pair{"ActionMDLPOutcome701Out", true}, std::pair{"ActionMDLPOutcome701Out1", false}}) {
        const bool loadBefore = load;
        RegisterActionHandler(QString::fromLatin1(action), [loadBefore] {
            sendingRun(QStringLiteral("Идет отправка подтверждений на запросы обратного акцепта"),
                       QStringLiteral("Отправлено подтверждений на запросы обратного акцепта: "),
                       [loadBefore](int &c, int &t, int &e, TMyWait *w) { MDLPOutcome701OutAuto(0, loadBefore, c, t, e, w); });
        });
    }
    RegisterActionHandler(QStringLiteral("ActionMDLPOutcome701In"), [] {
        sendingRun(QStringLiteral("Идет отправка подтверждений на запросы прямого акцепта"),
                   QStringLiteral("Отправлено подтверждений на запросы прямого акцепта: "),
                   [](int &c, int &t, int &e, TMyWait *w) { MDLPOutcome701InAuto(0, c, t, e, w); });
    });
    RegisterActionHandler(QStringLiteral("ActionCheckMarkStatusSecondary"), [] {
        int checked = 0, changed = 0;
        MDLPCheckMarkStatusSecondary(checked, changed);
        CreateHint(QStringLiteral("Проверено: ") + QString::number(checked) + QStringLiteral(", изменено: ") + QString::number(changed),
                   QStringLiteral("Проверка статусов марок во вторичных приходах"));
    });
    MarkingWindowEntries &e = MarkingEntries();
    e.ParseIncomeDoc = [](qint64 ID) { return ParseIncomeDoc(ID); };
    e.ParseOutcomeTicket = [](qint64 ID) { return ParseOutcomeTicket(ID); };
}
