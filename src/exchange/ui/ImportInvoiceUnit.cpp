#include "ImportInvoiceUnit.h"

#include "EgaisScripts.h"
#include "EgaisHooks.h"
#include "ShowEgaisDocParamsUnit.h"
#include "RegisterInvoiceExport.h"

#include "AppIniFile.h"
#include "DM.h"
#include "ComboeditClassHelper.h"
#include "DataSource.h"
#include "DocDialogs.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "ImportInvoice.h"
#include "ImportRegistration.h"
#include "InInvoiceDocument.h"
#include "InInvoiceUnit.h"
#include "InvoiceGeneration.h"
#include "KnownForms.h"
#include "UibHelpers.h"
#include "p2RefOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QFileDialog>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

std::function<InInvoiceDocument *(QWidget *)> TImportInvoiceForm::FindInInvoiceDocument;

namespace {

// Grid columns: title (a "|" separates the band) and field.
const char *const kColumns[][2] = {
    {"Товар|Наименование", "NAME"},
    {"Товар|Форма выпуска", "Form"},
    {"Товар|ID наш", "ID_GOODS"},
    {"Товар|Наименование наше", "NAME_THIS"},
    {"Производитель|Наименование", "NAME_PRODUCER"},
    {"Производитель|ID", "ID_PRODUCERS"},
    {"Производитель|Наименование наше", "NAME_PRODUCER_THIS"},
    {"Страна|Наименование", "NAME_COUNTRY"},
    {"Страна|ID", "ID_COUNTRIES"},
    {"Страна|КОД страны наш", "code_country"},
    {"Страна|Наименование наше", "NAME_COUNTRY_THIS"},
    {"Орган, выдавший сертификат|Наименование", "NAME_CERTIFICATE"},
    {"Орган, выдавший сертификат|ID", "ID_CERTIFIERS"},
    {"Орган, выдавший сертификат|Наименование наше", "NAME_CERTIFICATE_THIS"},
    {"Цена", "PRICE"},
    {"Цена с налогами", "PRICE_W_NDS"},
    {"Цена без налогов", "PRICE_WO_NDS"},
    {"Количество", "QUANTITY"},
    {"Количество -отказ", "QUANTITY_REFUSED"},
    {"Срок годности", "SHELF_LIFE"},
    {"НДС по факту", "NDS"},
    {"НДС (группа)", "NDS_OUT"},
    {"Цена производителя", "PRICE_FIRST"},
    {"Серия", "SERIA"},
    {"Сертификат", "CERTIFICATE"},
    {"Штрих-код", "BARCODE"},
    {"", "GTIN"},
    {"Цена розницы", "PRICE_OUT"},
    {"Сумма НДС", "SUMMARY_NDS"},
    {"Сумма итоговая", "SUMMARY"},
    {"Цена реестра", "PRICE_REGISTRY"},
    {"МНН", "MNN"},
    {"Марки|кол-во", "marks_count"},
    {"Марки|список", "MARKS_BARCODES"},
    {"Марки|маркируется", "IsMarking"},
};

const QString kSection = QStringLiteral("TImportInvoiceForm");

} // namespace

TImportInvoiceForm::TImportInvoiceForm(QWidget *parent) : QWidget(parent), FModel(std::make_unique<TImportInvoice>(DM()))
{
    setObjectName(QStringLiteral("ImportInvoiceForm"));
    setWindowTitle(QStringLiteral("Импорт приходной накладной"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolButton4 = ToolBar->addAction(QStringLiteral("Пакет"));
    ToolButton4->setObjectName(QStringLiteral("ToolButton4"));
    ToolButton4->setToolTip(QStringLiteral("Импорт из пакета в формате Пелорияа"));
    SpeedButtonNN = new QToolButton(this);
    SpeedButtonNN->setObjectName(QStringLiteral("SpeedButtonNN"));
    SpeedButtonNN->setText(QStringLiteral("Регистрация"));
    SpeedButtonNN->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(SpeedButtonNN);
    NRegAllWithoutDialog = menu->addAction(QStringLiteral("Регистрация кодов в справочниках без диалога (остальные будут пропущены)"));
    NRegAllWithoutDialog->setObjectName(QStringLiteral("NRegAllWithoutDialog"));
    NNewCodes = menu->addAction(QStringLiteral("Создать новые коды всех справочников автоматически"));
    NNewCodes->setObjectName(QStringLiteral("NNewCodes"));
    SpeedButtonNN->setMenu(menu);
    ToolBar->addWidget(SpeedButtonNN);
    SpButtonImportRegister = ToolBar->addAction(QStringLiteral("Прием данных в накладную\r\n(не сопоставленные строки пропускаются) "));
    SpButtonImportRegister->setObjectName(QStringLiteral("SpButtonImportRegister"));
    top->addWidget(ToolBar, 1);
    EditStorage = new TzvComboEdit(this);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    EditStorage->setToolTip(QStringLiteral("Склад в импортируемой накладной"));
    LabelStorage = new QLabel(QStringLiteral("-склад в накладной"), this);
    top->addWidget(EditStorage);
    top->addWidget(LabelStorage);
    layout->addLayout(top);
    if (GetAppIniFile()->UseOnlyCurrentStorage()) {
        EditStorage->setEnabled(false);
        LabelStorage->setEnabled(false);
    }

    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    int pos = 0;
    for (const auto &c : kColumns)
        AddGridColumn(Grid, QLatin1String(c[1]), QString::fromUtf8(c[0]), 110, pos++);
    layout->addWidget(Grid, 1);
    HeaderText = new QPlainTextEdit(this);
    HeaderText->setObjectName(QStringLiteral("HeaderText"));
    HeaderText->setReadOnly(true);
    HeaderText->setMaximumHeight(110);
    layout->addWidget(HeaderText);

    try {
        FStorageElement = BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"),
                                                 [this](QObject *) { FModel->IDStorage = FStorageElement->IDInt(); });
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    connect(ToolButton4, &QAction::triggered, this, &TImportInvoiceForm::ImportInvoiceFromPeloriaPackage);
    connect(SpButtonImportRegister, &QAction::triggered, this, &TImportInvoiceForm::SpButtonImportRegisterClick);
    connect(FModel.get(), &TImportInvoice::DataChanged, this, &TImportInvoiceForm::refresh);
    auto guarded = [this](void (*pass)(TImportInvoice &)) {
        return [this, pass] {
            try {
                pass(*FModel);
            } catch (const Exception &e) {
                CreateHintE(e.message(), QStringLiteral("Регистрация"));
            }
            refresh();
        };
    };
    connect(NRegAllWithoutDialog, &QAction::triggered, this, guarded(&NRegAllWithoutDialogClick));
    connect(NNewCodes, &QAction::triggered, this, guarded(&NNewCodesClick));
    AskOpenFile = [this](const QString &caption, const QString &folder, const QString &filter) {
        return QFileDialog::getOpenFileName(this, caption, folder, filter);
    };
    refresh();
}

TImportInvoiceForm::~TImportInvoiceForm()
{
    DS->SetDataSet(nullptr);
}

void TImportInvoiceForm::refresh()
{
    DS->SetDataSet(&FModel->Table);
    const bool open = FModel->Table.Active();
    SpButtonImportRegister->setEnabled(open);
    SpeedButtonNN->setEnabled(open);
    HeaderText->setPlainText(FModel->FHeader.Text());
    if (FStorageElement && FStorageElement->IDInt() != FModel->IDStorage) {
        const qint64 storage = FModel->IDStorage;
        FStorageElement->SetID(storage ? QString::number(storage) : QString());
    }
}

void TImportInvoiceForm::ImportInvoiceFromJournal(qint64 ID)
{
    try {
        FModel->ImportInvoiceFromJournal(ID);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    refresh();
}

void TImportInvoiceForm::ImportInvoiceFromPeloriaPackage()
{
    const QString key = QStringLiteral("Importfrompeloria") + FModel->SessionVarName;
    const QString folder = GetAppIniFile()->ReadString(kSection, key, QString());
    const QString file = AskOpenFile ? AskOpenFile(QStringLiteral("Укажите пакет с накладной"), folder,
                                                   QStringLiteral("Пакеты с накладными (*.zip);;Все (*.*)"))
                                     : QString();
    if (file.isEmpty())
        return;
    GetAppIniFile()->WriteString(kSection, key, QFileInfo(file).absolutePath());
    FModel->ImportInvoiceFromPeloriaPackage(file);
    refresh();
}

void TImportInvoiceForm::SpButtonImportRegisterClick()
{
    InInvoiceDocument *doc = FModel->InInvoiceForm();
    if (!doc && FindInInvoiceDocument)
        doc = FindInInvoiceDocument(this);
    if (!doc) {
        CreateHintE(QStringLiteral("Не найдено окно приходной накладной"), QStringLiteral("Генерация накладной"));
        return;
    }
    FModel->SetInInvoiceForm(doc);
    try {
        TInvoiceGeneration gen(*FModel);
        if (!gen.SpButtonImportRegisterClick(doc))
            return;
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Генерация накладной"));
        return;
    }
    // With a filter on, the rest of the rows may go into another document; otherwise the
    // window's work is done.
    if (FModel->Table.Filtered() || FModel->FNoDialog)
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void RegisterExchangeWindows()
{
    RegisterInvoiceExport();
    RegisterEgaisScripts();
    InstallEgaisHooks();
    {
        TEgaisDocumentHooks hooks = SetEgaisDocumentHooks({});
        hooks.ShowDocParams = ShowEgaisDocParamsWindow;
        SetEgaisDocumentHooks(std::move(hooks));
    }
    RegisterPolicy(QStringLiteral("IMPORTINVOICES"), QStringLiteral("Импортируемые приходные накладные"),
                   QStringLiteral("Доступ к работе с импортируемыми от поставщиков приходными накладными"), true, false, 1);
    if (FindKnownForm(QStringLiteral("TImportInvoiceForm")).isEmpty())
        RegisterKnownForm<TImportInvoiceForm>();
    TInvoiceGeneration::CheckDuplicateNumberDoc = [](const QString &number, qint64 excludeID, qint64 orgID) {
        CheckDuplicateNumberDoc(true, number, excludeID, orgID);
    };
    // The generation's target: the first visible incoming-invoice window without a saved
    // document, else a new one.
    TImportInvoiceForm::FindInInvoiceDocument = [](QWidget *) -> InInvoiceDocument * {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *f = qobject_cast<TInInvoiceForm *>(w); f && f->isVisible()) {
                if (f->Document().IsOpened() && f->Document().ActiveID() != 0)
                    return nullptr;
                return &f->Document();
            }
        auto *f = qobject_cast<TInInvoiceForm *>(CreateKnownForm(QStringLiteral("TInInvoiceForm")));
        if (!f)
            return nullptr;
        f->show();
        return &f->Document();
    };
}
