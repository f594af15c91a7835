/*
 * Collects the name of a barcode text file, its separators and the quantity mode, and turns them
 * into a BarcodeListFormat for the caller. Between the constructor, which fills the widgets from
 * the settings, and the destructor, which writes them back, the widgets are the only state. The
 * browse button sets the path and calls LoadFile, which takes the name from FileName and puts the
 * decoded text into MemoBuffer. Format and FileName read the widgets at the moment of the call, so
 * they must be asked while the dialog object still exists.
 */
#include "GetParamSaveBarCodeUnit.h"

#include "AppIniFile.h"
#include "Codepage.h"
#include "Exceptions.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Shared by the constructor and the destructor, so that what one writes the other finds.
const QString kParamSection = QStringLiteral("TGetParamSaveBarCodeForm");
}

TGetParamSaveBarCodeForm::TGetParamSaveBarCodeForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetParamSaveBarCodeForm"));
    setWindowTitle(QStringLiteral("Параметры текстового файла:"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto *fileRow = new QHBoxLayout;
    EditFile = new QLineEdit(this);
    EditFile->setObjectName(QStringLiteral("EditFile"));
    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    fileRow->addWidget(EditFile, 1);
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("Файл:"), fileRow);
    EditFieldsDelimiter = new QLineEdit(this);
    EditFieldsDelimiter->setObjectName(QStringLiteral("EditFieldsDelimiter"));
    CheckTab = new QCheckBox(QStringLiteral("или табуляция"), this);
    CheckTab->setObjectName(QStringLiteral("CheckTab"));
    auto *sepRow = new QHBoxLayout;
    sepRow->addWidget(EditFieldsDelimiter);
    sepRow->addWidget(CheckTab);
    form->addRow(QStringLiteral("Разделитель \r\nполей:"), sepRow);
    EditFloatDelimiter = new QLineEdit(this);
    EditFloatDelimiter->setObjectName(QStringLiteral("EditFloatDelimiter"));
    form->addRow(QStringLiteral("Разделитель \r\nдробной части:"), EditFloatDelimiter);
    RadioNoAmount = new QRadioButton(QStringLiteral("Количество единиц\r\nопределяется\r\nколичеством \r\nштрихкодов"), this);
    RadioNoAmount->setObjectName(QStringLiteral("RadioNoAmount"));
    RadioAmount = new QRadioButton(QStringLiteral("или отдельным полем:"), this);
    RadioAmount->setObjectName(QStringLiteral("RadioAmount"));
    form->addRow(RadioNoAmount);
    form->addRow(RadioAmount);
    CheckClear = new QCheckBox(QStringLiteral("Обнулить текущий остаток перед сохранением"), this);
    CheckClear->setObjectName(QStringLiteral("CheckClear"));
    form->addRow(CheckClear);
    layout->addLayout(form);
    MemoBuffer = new QPlainTextEdit(this);
    MemoBuffer->setObjectName(QStringLiteral("MemoBuffer"));
    layout->addWidget(MemoBuffer, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), EditFile->text(),
                                                       QStringLiteral("Текстовые файлы (*.txt);;All files (*.*)"));
        // A cancelled file dialog returns an empty name; the path already entered then stays.
        if (f.isEmpty())
            return;
        EditFile->setText(f);
        if (QFile::exists(f))
            LoadFile();
    });

    // Setting the remembered path here does not load the file, so the dialog opens with an empty
    // buffer until LoadFile is called.
    TAppIniFile &ini = *GetAppIniFile();
    EditFile->setText(ini.ReadString(kParamSection, QStringLiteral("File"), QString()));
    EditFieldsDelimiter->setText(ini.ReadString(kParamSection, QStringLiteral("FieldsDelimiter"), QStringLiteral(";")));
    CheckTab->setChecked(ini.ReadBool(kParamSection, QStringLiteral("FieldsDelimiterTab"), true));
    EditFloatDelimiter->setText(ini.ReadString(kParamSection, QStringLiteral("FloatDelimiter"), QStringLiteral(".")));
    const bool noAmount = ini.ReadBool(kParamSection, QStringLiteral("checknoamount"), false);
    // Both buttons are set because neither is checked after creation; the single stored flag
    // decides which one is on.
    RadioNoAmount->setChecked(noAmount);
    RadioAmount->setChecked(!noAmount);
    resize(520, 480);
}

TGetParamSaveBarCodeForm::~TGetParamSaveBarCodeForm()
{
    // An exception that left a destructor would end the program, so a failed write is only
    // reported. The settings are saved after a cancel as well, since nothing here looks at the
    // dialog's result.
    try {
        TAppIniFile &ini = *GetAppIniFile();
        ini.WriteString(kParamSection, QStringLiteral("File"), EditFile->text());
        ini.WriteString(kParamSection, QStringLiteral("FieldsDelimiter"), EditFieldsDelimiter->text());
        ini.WriteBool(kParamSection, QStringLiteral("FieldsDelimiterTab"), CheckTab->isChecked());
        ini.WriteString(kParamSection, QStringLiteral("FloatDelimiter"), EditFloatDelimiter->text());
        ini.WriteBool(kParamSection, QStringLiteral("checknoamount"), RadioNoAmount->isChecked());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

bool TGetParamSaveBarCodeForm::LoadFile()
{
    const QString name = FileName();
    QFile f(name);
    if (name.isEmpty() || !f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly)) {
        CreateHintE(f.errorString(), QStringLiteral("Ошибка при чтении файла"));
        return false;
    }
    // A collector writes UTF-8 or, like the export, the ANSI code page.
    const QByteArray bytes = f.readAll();
    // The decoder remembers whether it met invalid bytes, so hasError has a meaning only after the
    // conversion on the next line. For example, the byte CF opens a two-byte UTF-8 sequence and F0
    // cannot continue it, so CF F0 raises the error and the whole text is decoded again through
    // Codepage.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    MemoBuffer->setPlainText(utf8.hasError() ? Codepage::toUnicode(bytes) : text);
    return true;
}

QString TGetParamSaveBarCodeForm::FileName() const
{
    QString name = EditFile->text().trimmed();
    // Drops the quotes of a pasted path: ten characters "C:\a.txt" become the eight between the
    // quotes. The length test keeps a lone quote from counting as both the opening and the closing
    // one.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return name;
}

BarcodeListFormat TGetParamSaveBarCodeForm::Format() const
{
    BarcodeListFormat f;
    // Trimming makes a field of spaces or tabs count as empty, which falls back to a semicolon. A
    // tab separator can therefore be asked for only through CheckTab.
    f.FieldsDelimiter = EditFieldsDelimiter->text().trimmed().isEmpty() ? QStringLiteral(";") : EditFieldsDelimiter->text().trimmed();
    f.FieldsDelimiterTab = CheckTab->isChecked();
    f.FloatDelimiter = EditFloatDelimiter->text().trimmed().isEmpty() ? QStringLiteral(".") : EditFloatDelimiter->text().trimmed();
    f.CheckNoAmount = RadioNoAmount->isChecked();
    return f;
}
