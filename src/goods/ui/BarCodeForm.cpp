/*
 * Draws a barcode from the code and options on the form, and copies, saves or prints the picture.
 * A change of code goes through ApplyCode, which corrects the field and keeps the code to draw in
 * FDrawn; a change of option goes through ApplyOptions, which does that and also updates which
 * controls are enabled. Both end in render, which makes FPicture, the one image that the screen,
 * clipboard, file and print data all use. FApplying marks changes the form itself makes to its
 * code field and sliders, so that their signals do not start the work again. Settings are read
 * before the signals are connected and written in the destructor.
 */
#include "BarCodeForm.h"

#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "Exceptions.h"
#include "Field.h"
#include "IniFile.h"
#include "KnownForms.h"
#include "RepoManager.h"
#include "ScannerReceiver.h"
#include "StringList.h"
#include "UiPort.h"
#include "zvShowHintUnit.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The position in this list is the type number: it becomes Options().Type and is stored in the
// settings. Keep the order, and when adding a name also raise the upper bound 9 in readSettings.
const char *const BcTypes[] = {"UPC_A", "UPC_E", "EAN_8", "EAN_13", "Interleaved2of5", "Codabar", "Code11", "Code39", "Code93", "Code128"};

// Returns the widget with its own type, so that creating, naming and assigning it fit in one
// expression.
template <class T>
T *bcNamed(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

QString TBarCodeForm::SettingsFileName() { return QDir(GetAppLocalDataFolder()).filePath(QStringLiteral("barcode_form1.ini")); }

TBarCodeForm::TBarCodeForm(QWidget *parent) : TForm(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    // Closing destroys the window, and the destructor then saves the settings.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral(" Генератор штрих-кода"));
    FFont = QFont(QStringLiteral("Arial"), 10);

    PanelTop = bcNamed(new QWidget(this), "PanelTop");
    auto *grid = new QGridLayout(PanelTop);
    grid->addWidget(new QLabel(QStringLiteral("Тип кодировки :"), PanelTop), 0, 0);
    EditType = bcNamed(new QComboBox(PanelTop), "EditType");
    for (const char *t : BcTypes)
        EditType->addItem(QString::fromLatin1(t));
    // The starting type; readSettings replaces it when the file holds another one.
    EditType->setCurrentIndex(bcEAN_13);
    grid->addWidget(EditType, 0, 1);
    auto check = [this](const char *name, const QString &text) { return bcNamed(new QCheckBox(text, PanelTop), name); };
    CheckAddCheckChar = check("CheckAddCheckChar", QStringLiteral("Добавлять символьные метки"));
    CheckBearerBars = check("CheckBearerBars", QStringLiteral("Выводить ограничительные линии"));
    CheckShowCode = check("CheckShowCode", QStringLiteral("Выводить символы цифрового кода"));
    CheckShowCode->setChecked(true);
    CheckShowQuardChars = check("CheckShowQuardChars", QStringLiteral("Выводить символы защиты"));
    CheckTallQuardBars = check("CheckTallQuardBars", QStringLiteral("Выделять зоны защиты"));
    CheckFormat = check("CheckFormat", QStringLiteral("Контролировать формат"));
    CheckFormat->setChecked(true);
    EditFirstNULL = check("EditFirstNULL", QStringLiteral("Недостающие нули - спереди"));
    CheckControlCheck = check("CheckControlCheck", QStringLiteral("Выставлять контрольный символ"));
    CheckControlCheck->setChecked(true);
    CheckFormatEdit = check("CheckFormatEdit", QStringLiteral("Форматировать текст ввода"));
    // The five boxes take rows 1 to 5 of the left side, which leaves row 6 for the Code 128 subset
    // buttons.
    int row = 1;
    for (QCheckBox *c : {CheckAddCheckChar, CheckBearerBars, CheckShowCode, CheckShowQuardChars, CheckTallQuardBars})
        grid->addWidget(c, row++, 0, 1, 2);
    auto *subset = new QHBoxLayout;
    subset->addWidget(new QLabel(QStringLiteral("Вариант кода (Code 128)     "), PanelTop));
    ButtonA = bcNamed(new QRadioButton(QStringLiteral("A"), PanelTop), "ButtonA");
    ButtonB = bcNamed(new QRadioButton(QStringLiteral("B"), PanelTop), "ButtonB");
    ButtonA->setChecked(true);
    subset->addWidget(ButtonA);
    subset->addWidget(ButtonB);
    grid->addLayout(subset, row++, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Про- \r\nпорции :"), PanelTop), 0, 2);
    EditSpaceRatio = bcNamed(new QDoubleSpinBox(PanelTop), "EditSpaceRatio");
    EditSpaceRatio->setRange(0.01, 10);
    EditSpaceRatio->setValue(1);
    grid->addWidget(EditSpaceRatio, 0, 3);
    EditWidth = bcNamed(new QDoubleSpinBox(PanelTop), "EditWidth");
    EditWidth->setRange(1, 100);
    EditWidth->setValue(12);
    grid->addWidget(EditWidth, 1, 3);
    EditDopBar = bcNamed(new QLineEdit(PanelTop), "EditDopBar");
    EditDopBar->setMaxLength(5);
    grid->addWidget(EditDopBar, 2, 3);
    // Rows 0 to 2 on the right hold the ratio, the width and the extra code, so these four boxes
    // fill rows 3 to 6.
    row = 3;
    for (QCheckBox *c : {CheckFormat, EditFirstNULL, CheckControlCheck, CheckFormatEdit})
        grid->addWidget(c, row++, 2, 1, 2);

    auto *codeBox = new QGroupBox(QStringLiteral(" Значение кода "), this);
    EditBAR = bcNamed(new QLineEdit(QStringLiteral("123456789012"), codeBox), "EditBAR");
    (new QVBoxLayout(codeBox))->addWidget(EditBAR);

    PanelImage = bcNamed(new QWidget(this), "PanelImage");
    PanelImage->setMinimumSize(200, 120);
    // The layout can resize the panel apart from the form itself, so its resize events are watched
    // in eventFilter.
    PanelImage->installEventFilter(this);
    // The label is in no layout on purpose of its placing: render sets its size and position by
    // hand.
    Image = bcNamed(new QLabel(PanelImage), "Image");
    TrackBarHeight = bcNamed(new QSlider(Qt::Vertical, this), "TrackBarHeight");
    TrackBarWidth = bcNamed(new QSlider(Qt::Horizontal, this), "TrackBarWidth");
    for (QSlider *s : {TrackBarHeight, TrackBarWidth}) {
        // Percent of the picture panel; readSettings limits the saved values to the same 5..100.
        s->setRange(5, 100);
        s->setSingleStep(5);
        s->setPageStep(5);
    }
    auto button = [this](const char *name, const QString &text) { return bcNamed(new QPushButton(text, this), name); };
    BtnCopy = button("BtnCopy", QStringLiteral("Копировать в буфер"));
    BtnSaveFile = button("BtnSaveFile", QStringLiteral("Копировать в файл"));
    BtnPrint = button("BtnPrint", QStringLiteral("Печатать"));
    BtnPanel = button("BtnPanel", QStringLiteral("Панель фильтров"));
    BtnFont = button("BtnFont", QStringLiteral("шрифт"));
    BtnExit = button("BtnExit", QStringLiteral("Выход"));

    auto *pictureRow = new QHBoxLayout;
    pictureRow->addWidget(PanelImage, 1);
    pictureRow->addWidget(TrackBarHeight);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {BtnCopy, BtnSaveFile, BtnPrint, BtnPanel, BtnFont})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(BtnExit);
    auto *main = new QVBoxLayout(this);
    main->addWidget(PanelTop);
    main->addWidget(codeBox);
    main->addLayout(pictureRow, 1);
    main->addWidget(TrackBarWidth);
    main->addLayout(buttons);

    // The print data: one row, filled when the layout asks for data.
    PrintData.GetFieldDefs().Add(QStringLiteral("CODE"), ftString, 100);
    PrintData.GetFieldDefs().Add(QStringLiteral("PICTURE"), ftBlob, 0);
    PrintData.CreateDataSet();
    // Leaves one empty row in place, which FillPrintData later edits; without it there would be no
    // row to edit.
    PrintData.Append();
    PrintData.Post();
    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("ГенераторШтрихкода");
    RepoManager->SetDataSet(&PrintData);
    RepoManager->OnNeedData = [this](QObject *) { FillPrintData(); };

    zvBarCodeScanerReceiver1 = new ScannerReceiver(this);
    zvBarCodeScanerReceiver1->setObjectName(QStringLiteral("zvBarCodeScanerReceiver1"));
    // Setting the text runs ApplyCode through textChanged, as typing does. The code comes by
    // reference and is emptied once it has been taken.
    connect(zvBarCodeScanerReceiver1, &ScannerReceiver::scanned, this, [this](QString &code) {
        EditBAR->setText(code);
        code.clear();
    });

    // Must stay after all the widgets are made and before the connections below: the saved values
    // go in without firing handlers, and ApplyOptions then applies them together.
    readSettings();
    ApplyOptions();

    connect(EditType, &QComboBox::currentIndexChanged, this, [this] { ApplyOptions(); });
    for (QDoubleSpinBox *s : {EditSpaceRatio, EditWidth})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { ApplyOptions(); });
    // Unlike toggled, clicked does not fire on setChecked, so changes made from code do not come
    // here.
    for (QCheckBox *c : {CheckAddCheckChar, CheckBearerBars, CheckShowCode, CheckShowQuardChars, CheckTallQuardBars, CheckFormat})
        connect(c, &QCheckBox::clicked, this, [this] { ApplyOptions(); });
    for (QCheckBox *c : {EditFirstNULL, CheckControlCheck, CheckFormatEdit})
        connect(c, &QCheckBox::clicked, this, [this] {
            ApplyCode();
            ApplyOptions();
        });
    for (QRadioButton *b : {ButtonA, ButtonB})
        connect(b, &QRadioButton::clicked, this, [this] { ApplyOptions(); });
    connect(EditDopBar, &QLineEdit::textChanged, this, [this] { ApplyOptions(); });
    connect(EditBAR, &QLineEdit::textChanged, this, [this] {
        // ApplyCode may rewrite the field itself, and that change must not start it again.
        if (!FApplying)
            ApplyCode();
    });
    connect(TrackBarHeight, &QSlider::valueChanged, this, [this] { sliderChanged(); });
    connect(TrackBarWidth, &QSlider::valueChanged, this, [this] { sliderChanged(); });
    connect(BtnCopy, &QPushButton::clicked, this, &TBarCodeForm::CopyToClipboard);
    connect(BtnSaveFile, &QPushButton::clicked, this, [this] { CopyToFile(); });
    connect(BtnPrint, &QPushButton::clicked, this, &TBarCodeForm::Print);
    connect(BtnPanel, &QPushButton::clicked, this, [this] { PanelTop->setVisible(!PanelTop->isVisible()); });
    connect(BtnFont, &QPushButton::clicked, this, [this] {
        QFontDialog d(FFont, this);
        // Each font picked in the dialog is drawn at once, while the dialog is still open.
        connect(&d, &QFontDialog::currentFontChanged, this, [this](const QFont &f) { SetPictureFont(f); });
        if (d.exec() == QDialog::Accepted)
            SetPictureFont(d.selectedFont());
    });
    connect(BtnExit, &QPushButton::clicked, this, &QWidget::close);
}

TBarCodeForm::~TBarCodeForm()
{
    // PrintData is a member and is destroyed before the child RepoManager, so the manager must
    // drop its pointer first.
    RepoManager->SetDataSet(nullptr);
    try {
        // The controls are read here, which works because child widgets are deleted only later, by
        // the base class destructor. An exception leaving a destructor would end the program.
        writeSettings();
    } catch (const Exception &) {
        // the window goes all the same
    }
}

TBarCodePictureOptions TBarCodeForm::Options() const
{
    TBarCodePictureOptions o;
    // A combo box with nothing selected gives -1, which is taken as type 0.
    o.Type = qMax(0, EditType->currentIndex());
    o.AddCheckChar = CheckAddCheckChar->isChecked();
    o.BearerBars = CheckBearerBars->isChecked();
    o.ShowCode = CheckShowCode->isChecked();
    o.ShowGuardChars = CheckShowQuardChars->isChecked();
    o.TallGuardBars = CheckTallQuardBars->isChecked();
    o.SubsetA = ButtonA->isChecked();
    o.SpaceRatio = EditSpaceRatio->value();
    o.Width = EditWidth->value();
    o.DopBar = EditDopBar->text();
    o.CheckFormat = CheckFormat->isChecked();
    o.FirstNULL = EditFirstNULL->isChecked();
    o.ControlCheck = CheckControlCheck->isChecked();
    o.FormatEdit = CheckFormatEdit->isChecked();
    return o;
}

void TBarCodeForm::SetPictureFont(const QFont &f)
{
    FFont = f;
    // The font affects only the picture, so neither the code nor the enabled controls are worked
    // out again.
    render();
}

void TBarCodeForm::ApplyOptions()
{
    // The code is brought into line with the new options first, so the picture drawn at the end
    // uses a matching FDrawn.
    ApplyCode();
    const TBarCodeEnabling e = BarCodeEnabling(Options());
    CheckAddCheckChar->setEnabled(e.AddCheckChar);
    CheckBearerBars->setEnabled(e.BearerBars);
    CheckShowQuardChars->setEnabled(e.ShowGuardChars);
    ButtonA->setEnabled(e.Subset);
    ButtonB->setEnabled(e.Subset);
    EditDopBar->setEnabled(e.DopBar);
    QPalette pal = EditDopBar->palette();
    // The disabled field takes the button colour as its background, and goes back to the form's
    // normal base colour when it is enabled.
    pal.setColor(QPalette::Base, e.DopBar ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    EditDopBar->setPalette(pal);
    CheckFormat->setEnabled(e.CheckFormat);
    EditFirstNULL->setEnabled(e.FirstNULL);
    CheckControlCheck->setEnabled(e.ControlCheck);
    CheckFormatEdit->setEnabled(e.FormatEdit);
    render();
}

void TBarCodeForm::ApplyCode()
{
    // The setText below fires textChanged, which leads back here; the guard ends that loop at the
    // first step.
    if (FApplying)
        return;
    FApplying = true;
    try {
        const int caret = EditBAR->cursorPosition();
        const TBarCodeText t = ApplyBarCodeText(Options(), EditBAR->text());
        // The field is written only when the text differs, since setText moves the caret to the
        // end and would disturb typing in the middle.
        if (t.Field != EditBAR->text()) {
            EditBAR->setText(t.Field);
            // The caret returns to its old place, or to the end of a shorter text: from position
            // 13 in a text cut to 12 characters it goes to 12.
            EditBAR->setCursorPosition(qMin(caret, int(t.Field.size())));
        }
        // Kept apart from the field, because the code to draw need not equal the text shown for
        // editing.
        FDrawn = t.Drawn;
    } catch (const Exception &) {
        // the picture keeps its last code
    }
    // Reached after a caught error too; a guard left set would make the form ignore later edits.
    FApplying = false;
    render();
}

void TBarCodeForm::render()
{
    const QSize panel = PanelImage->size();
    // With a panel of 400 by 200, 50 percent width and 100 percent height give 200 by 200. Integer
    // division can reach 0, as with 5 percent of 10 pixels, so each side is kept at 1 or more.
    const QSize size(qMax(1, panel.width() * FWidthPercent / 100), qMax(1, panel.height() * FHeightPercent / 100));
    try {
        FPicture = RenderBarCodePicture(Options(), FDrawn, size, FFont);
    } catch (const Exception &) {
        // a code the symbology cannot carry keeps the last picture
    }
    // Runs after a failed drawing as well, so the last good picture is still centred in a panel
    // that has changed size.
    Image->setPixmap(QPixmap::fromImage(FPicture));
    Image->resize(FPicture.size());
    // Half of the free space goes on each side: a picture 200 wide in a panel of 400 starts at
    // 100.
    Image->move((panel.width() - FPicture.width()) / 2, (panel.height() - FPicture.height()) / 2);
}

void TBarCodeForm::sliderChanged()
{
    if (FApplying)
        return;
    // Both sliders are read whichever one moved, so they must both hold current values before this
    // may run.
    FHeightPercent = TrackBarHeight->value();
    FWidthPercent = TrackBarWidth->value();
    render();
}

void TBarCodeForm::resizeEvent(QResizeEvent *e)
{
    TForm::resizeEvent(e);
    // Without the guard, setting the height slider would call sliderChanged while the width slider
    // still held its old value, and that would overwrite FWidthPercent.
    FApplying = true;
    TrackBarHeight->setValue(FHeightPercent);
    TrackBarWidth->setValue(FWidthPercent);
    FApplying = false;
    render();
}

bool TBarCodeForm::eventFilter(QObject *watched, QEvent *event)
{
    // A resize of the picture panel centres the picture at its size in percent of the panel.
    if (watched == PanelImage && event->type() == QEvent::Resize)
        render();
    // The resize is only observed; the event goes on to the panel as usual.
    return TForm::eventFilter(watched, event);
}

void TBarCodeForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Through close(), so a descendant's closeEvent still has its say.
        close();
        return;
    }
    TForm::keyPressEvent(e);
}

// Copies the image of the last render, at the size it has on the screen.
void TBarCodeForm::CopyToClipboard() { QGuiApplication::clipboard()->setImage(FPicture); }

bool TBarCodeForm::CopyToFile()
{
    QuerySpec spec;
    spec.Kind = TQueryKind::SaveFile;
    spec.Caption = QStringLiteral("Сохранить изображение штрих-кода");
    spec.Filters = {QStringLiteral("Изображения (*.bmp)")};
    spec.DefaultExt = QStringLiteral("bmp");
    // A cancelled dialog and an empty name both return false without a message; only a failed
    // write is reported.
    if (!UiPort().Query(spec) || spec.Text.isEmpty())
        return false;
    // The format is given explicitly, so the file is a BMP whatever extension the user types.
    if (!FPicture.save(spec.Text, "BMP")) {
        CreateHintE(QStringLiteral("Не удалось записать файл ") + spec.Text);
        return false;
    }
    return true;
}

void TBarCodeForm::FillPrintData()
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded in memory as PNG, and those bytes go into the blob field.
    FPicture.save(&buffer, "PNG");
    // The constructor left exactly one row, and each print overwrites it, so no rows pile up.
    PrintData.First();
    PrintData.Edit();
    // The drawn code is printed, not the text of the field, so it agrees with the picture beside
    // it.
    PrintData.FieldByName(QStringLiteral("CODE"))->SetAsString(FDrawn);
    PrintData.FieldByName(QStringLiteral("PICTURE"))->SetValue(Variant(png));
    PrintData.Post();
}

void TBarCodeForm::Print()
{
    // The manager asks for data through OnNeedData, so the row is filled from the current picture.
    // Of the outcomes, only Failed gives a message.
    const TRepoExecuteResult r = RepoManager->Execute(0);
    if (r.status == TRepoExecuteResult::Failed)
        CreateHintE(r.Text);
}

// ---- settings -------------------------------------------------------------------------------

void TBarCodeForm::readSettings()
{
    // If the file cannot be opened, this stays empty and each read below falls back to the value
    // passed with it, mostly the control's present state.
    MemIniFile ini;
    QFile f(SettingsFileName());
    if (f.open(QIODevice::ReadOnly)) {
        StringList lines;
        // The same code page as in writeSettings; the two must change together, or Cyrillic text
        // such as a font name would be misread.
        lines.SetText(Codepage::toUnicode(f.readAll(), Codepage::Cp1251));
        ini.SetStrings(lines);
    }
    // In the constructor and destructor the object is not yet, or no longer, a descendant, so this
    // gives no deeper class than TBarCodeForm and both calls use one section.
    const QString s = QString::fromLatin1(metaObject()->className());
    // A number outside the list of ten types is moved to the nearest end: 12 becomes 9.
    EditType->setCurrentIndex(qBound(0, ini.ReadInteger(s, QStringLiteral("EditType"), EditType->currentIndex()), 9));
    // The key names do not always match the control names, and writeSettings holds the same table;
    // a key changed in one must be changed in the other.
    const std::pair<QCheckBox *, const char *> boxes[] = {
        {CheckAddCheckChar, "AddCheckChar"}, {CheckBearerBars, "CheckBearerBars"}, {CheckShowCode, "ShowCode"},
        {CheckShowQuardChars, "ShowQuardChars"}, {CheckTallQuardBars, "TallQuardBars"}, {EditFirstNULL, "FirstNULL"},
        {CheckFormat, "CheckFormat"}, {CheckControlCheck, "ControlCheck"}, {CheckFormatEdit, "CheckFormatEdit"}};
    for (const auto &b : boxes)
        b.first->setChecked(ini.ReadBool(s, QString::fromLatin1(b.second), b.first->isChecked()));
    // Checking one radio button clears the other, because both have the same parent.
    const bool a = ini.ReadBool(s, QStringLiteral("ButtonA"), ButtonA->isChecked());
    (a ? ButtonA : ButtonB)->setChecked(true);
    EditSpaceRatio->setValue(ini.ReadFloat(s, QStringLiteral("SpaceRatio"), EditSpaceRatio->value()));
    EditWidth->setValue(ini.ReadFloat(s, QStringLiteral("EditWidth"), EditWidth->value()));
    // The window is moved only if a position was saved; otherwise its default place is kept.
    if (ini.ValueExists(s, QStringLiteral("Top")))
        move(ini.ReadInteger(s, QStringLiteral("left"), x()), ini.ReadInteger(s, QStringLiteral("Top"), y()));
    // With nothing saved, the options panel starts hidden.
    PanelTop->setVisible(ini.ReadBool(s, QStringLiteral("PanelTopDown"), false));
    QFont font = FFont;
    font.setFamily(ini.ReadString(s, QStringLiteral("Font.Name"), font.family()));
    // Qt accepts only point sizes above 0, and pointSize() is -1 for a font set in pixels, so 1 is
    // the lowest value used.
    font.setPointSize(qMax(1, ini.ReadInteger(s, QStringLiteral("Font.SIZE"), font.pointSize())));
    font.setBold(ini.ReadBool(s, QStringLiteral("Font.Style.Bold"), font.bold()));
    font.setItalic(ini.ReadBool(s, QStringLiteral("Font.Style.Italic"), font.italic()));
    font.setUnderline(ini.ReadBool(s, QStringLiteral("Font.Style.Underline"), font.underline()));
    font.setStrikeOut(ini.ReadBool(s, QStringLiteral("Font.Style.StrikeOut"), font.strikeOut()));
    FFont = font;
    FHeightPercent = qBound(5, ini.ReadInteger(s, QStringLiteral("HeightImage"), FHeightPercent), 100);
    FWidthPercent = qBound(5, ini.ReadInteger(s, QStringLiteral("WidthImage"), FWidthPercent), 100);
    // The percents are already final here; the guard keeps the sliders from writing them back one
    // at a time.
    FApplying = true;
    TrackBarHeight->setValue(FHeightPercent);
    TrackBarWidth->setValue(FWidthPercent);
    FApplying = false;
}

void TBarCodeForm::writeSettings()
{
    // The form's values are first gathered in an empty ini, then merged into the file's present
    // content below.
    MemIniFile ini;
    const QString s = QString::fromLatin1(metaObject()->className());
    ini.WriteInteger(s, QStringLiteral("EditType"), EditType->currentIndex());
    const std::pair<QCheckBox *, const char *> boxes[] = {
        {CheckAddCheckChar, "AddCheckChar"}, {CheckBearerBars, "CheckBearerBars"}, {CheckShowCode, "ShowCode"},
        {CheckShowQuardChars, "ShowQuardChars"}, {CheckTallQuardBars, "TallQuardBars"}, {EditFirstNULL, "FirstNULL"},
        {CheckFormat, "CheckFormat"}, {CheckControlCheck, "ControlCheck"}, {CheckFormatEdit, "CheckFormatEdit"}};
    for (const auto &b : boxes)
        ini.WriteBool(s, QString::fromLatin1(b.second), b.first->isChecked());
    ini.WriteBool(s, QStringLiteral("ButtonA"), ButtonA->isChecked());
    ini.WriteFloat(s, QStringLiteral("SpaceRatio"), EditSpaceRatio->value());
    ini.WriteFloat(s, QStringLiteral("EditWidth"), EditWidth->value());
    ini.WriteInteger(s, QStringLiteral("Top"), y());
    ini.WriteInteger(s, QStringLiteral("left"), x());
    ini.WriteBool(s, QStringLiteral("PanelTopDown"), PanelTop->isVisible());
    ini.WriteString(s, QStringLiteral("Font.Name"), FFont.family());
    // CHARSET and COLOR are written as fixed values, and readSettings does not read them.
    ini.WriteInteger(s, QStringLiteral("Font.CHARSET"), 204);
    ini.WriteInteger(s, QStringLiteral("Font.SIZE"), FFont.pointSize());
    ini.WriteInteger(s, QStringLiteral("Font.COLOR"), 0);
    ini.WriteBool(s, QStringLiteral("Font.Style.Bold"), FFont.bold());
    ini.WriteBool(s, QStringLiteral("Font.Style.Italic"), FFont.italic());
    ini.WriteBool(s, QStringLiteral("Font.Style.Underline"), FFont.underline());
    ini.WriteBool(s, QStringLiteral("Font.Style.StrikeOut"), FFont.strikeOut());
    ini.WriteInteger(s, QStringLiteral("HeightImage"), FHeightPercent);
    ini.WriteInteger(s, QStringLiteral("WidthImage"), FWidthPercent);
    // The other sections of the file (descendants) are kept.
    MemIniFile all;
    // The file is read again now, not remembered from the start, so sections saved by others while
    // this window was open are kept.
    QFile in(SettingsFileName());
    if (in.open(QIODevice::ReadOnly)) {
        StringList lines;
        lines.SetText(Codepage::toUnicode(in.readAll(), Codepage::Cp1251));
        all.SetStrings(lines);
    }
    // The old section is removed whole, so keys that are no longer written do not linger in it.
    all.EraseSection(s);
    StringList mine;
    ini.ReadSectionValues(s, mine);
    for (int i = 0; i < mine.Count(); ++i)
        all.WriteString(s, mine.Names(i), mine.ValueFromIndex(i));
    StringList text;
    all.GetStrings(text);
    // The folder may not exist on the first save, and opening the file would then fail.
    QDir().mkpath(QFileInfo(SettingsFileName()).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so an
    // interrupted save leaves the old settings whole.
    QSaveFile out(SettingsFileName());
    // A file that cannot be opened for writing is passed over without a message, and the earlier
    // settings stay.
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(Codepage::fromUnicode(text.Text(), Codepage::Cp1251));
    out.commit();
}

void RegisterBarCodeForm() { RegisterKnownForm<TBarCodeForm>(); }
