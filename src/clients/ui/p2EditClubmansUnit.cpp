/*
 * Edits the card of a club member together with the photo. The constructor gives each control an
 * object name, and these names are the keys under which values travel: ShowCard() spreads a card
 * over the controls and ReadCard() collects them again. The photo lives beside them in Picture,
 * PictureFileName, PictureChanged and IDImage. Loading or clearing it changes only this state,
 * which leaves the window through ReadCard(). The three drop-downs with free text are handled here
 * by their text.
 */
#include "p2EditClubmansUnit.h"

#include "AppIniFile.h"
#include "ContractPickers.h"
#include "DBIniFile.h"
#include "DM.h"
#include "DBCatalog.h"
#include "Pictures.h"
#include "p2RefElementClubMansUnit.h"
#include "p2RefElementCuratorsUnit.h"
#include "p2RefElementOrgGroupsUnit.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using E = tp2RefElementClubMans;

const QString kNoPicture = QStringLiteral("Фото не загружено");
const QString kFolderKey = QStringLiteral("OpenPictureDialog");

// Turns a file name into a Qt image format name: "a.jpg" gives "JPEG", "a.bmp" gives "BMP", and a
// name without a suffix, or an empty one, gives "PNG".
QByteArray ImageFormatOf(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext.isEmpty())
        return "PNG";
    if (ext == QLatin1String("JPG"))
        return "JPEG";
    return ext.toLatin1();
}

// True only when the settings are available and LoadPictureType() is 0. ShowCard() passes the
// answer on when it decodes a stored photo, and LoadPictureFile() makes the same test for a file.
bool ViaFile() { return DM() && DM()->Ini() && DM()->Ini()->LoadPictureType() == 0; }

} // namespace

TEditClubmansForm::TEditClubmansForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Член клуба:"));
    auto *main = new QHBoxLayout(this);
    auto *leftBox = new QVBoxLayout;
    main->addLayout(leftBox, 1);
    auto *f = new QFormLayout;
    leftBox->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("ФИО:"));
    auto *fio = new QPushButton(QStringLiteral("Сохранить в ФИО"), this);
    fio->setObjectName(QStringLiteral("BtnSaveFIO"));
    fio->setToolTip(QStringLiteral("Сохранить в ФИО"));
    connect(fio, &QPushButton::clicked, this, &TEditClubmansForm::SaveToFIO);
    f->addRow(QString(), fio);
    AddEdit(f, "EditLastName", QStringLiteral("Фамилия:"));
    AddEdit(f, "EditFirstName", QStringLiteral("Имя:"));
    AddEdit(f, "EditMiddleName", QStringLiteral("Отчество:"));
    AddEdit(f, "EditBarcode", QStringLiteral("номер карты"));
    AddList(f, "EditSex", QStringLiteral("пол"), E::SexItems());
    AddDate(f, "EditBirthDay", QStringLiteral("день рождения"));
    AddEdit(f, "EditAddress", QStringLiteral("адрес"));
    AddEdit(f, "EditEMail", QStringLiteral("e-mail"));
    AddEdit(f, "EditTelephone", QStringLiteral("телефоны рабочие"));
    AddEdit(f, "EditTelephoneMobile", QStringLiteral("мобильные"));
    AddEdit(f, "EditTelephoneHome", QStringLiteral("домашние"));
    AddEdit(f, "EditSkype", QStringLiteral("Skype"));
    AddEdit(f, "EditICQ", QStringLiteral("ICQ"));
    AddEdit(f, "EditINN", QStringLiteral("ИНН"), true);
    // The second column: the bindings, the card's values and the flags, so that the card with its
    // "Принять" fits a screen of 1280×800.
    leftBox->addStretch(1);
    auto *rightBox = new QVBoxLayout;
    main->addLayout(rightBox, 1);
    f = new QFormLayout;
    rightBox->addLayout(f);
    AddRef(f, "EditGroup", QStringLiteral("группа"), RefElementClass<tp2RefElementOrgGroups>());
    AddRef(f, "EditManager", QStringLiteral("менеджер"), RefElementClass<tp2RefElementManagers>());
    AddRef(f, "EditCurator", QStringLiteral("куратор"), RefElementClass<tp2RefElementCurators>());
    AddEdit(f, "EditPlaceWork", QStringLiteral("место работы"))->setMaxLength(100);
    // Builds an editable drop-down with a "+" button that stores the typed text in the
    // enumeration. The box comes as a reference to the member pointer, which is filled here. The
    // button's name drops the first four letters of the box's: "EditPositionWork" gives
    // "BtnSavePositionWork". The click handler outlives this call, so it holds the pointer and the
    // enumeration name by value.
    auto enumRow = [&](QComboBox *&box, const char *name, const QString &caption, const QString &enumName) {
        auto *row = new QWidget(this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        box = new QComboBox(row);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true);
        h->addWidget(box, 1);
        auto *save = new QPushButton(QStringLiteral("+"), row);
        save->setObjectName(QStringLiteral("BtnSave") + QString::fromLatin1(name).mid(4));
        save->setToolTip(QStringLiteral("Сохранить вариант в списке"));
        QComboBox *b = box;
        connect(save, &QPushButton::clicked, this, [this, b, enumName] { SaveEnumValue(b, enumName); });
        h->addWidget(save);
        f->addRow(caption, row);
    };
    // The order of E::Enumerations() matters: entries 0, 1 and 2 must be the position, the source
    // of information and the membership type. Their first parts must equal the object names of
    // these boxes, since the lists are filled by that name at the end of the constructor.
    const auto &enums = E::Enumerations();
    enumRow(EditPositionWork, "EditPositionWork", QStringLiteral("должность"), enums[0].second);
    enumRow(EditSourceInfo, "EditSourceInfo", QStringLiteral("источник информации"), enums[1].second);
    enumRow(EditTypeOrgText, "EditTypeOrgText", QStringLiteral("тип членства"), enums[2].second);
    auto *discount = new QDoubleSpinBox(this);
    discount->setObjectName(QStringLiteral("EditCommonDiscount"));
    discount->setRange(-100, 100);
    // A spin box shows this text in place of the number at its minimum, so -100 looks blank and
    // stands for no discount entered. The text is a space because an empty string would switch the
    // feature off.
    discount->setSpecialValueText(QStringLiteral(" "));
    discount->setMinimum(-100);
    f->addRow(QStringLiteral("общая скидка"), discount);
    AddDate(f, "EditDateDisabled", QStringLiteral("дата активации/отключения"));
    auto *comment = new QPlainTextEdit(this);
    comment->setObjectName(QStringLiteral("EditComment"));
    comment->setMaximumHeight(qMax(60, comment->minimumSizeHint().height()));
    f->addRow(QStringLiteral("комментарий"), comment);
    AddEdit(f, "EditID", QStringLiteral("код"), true)->setEnabled(false);
    auto *flags = new QHBoxLayout;
    rightBox->addLayout(flags);
    auto *flagsBox = new QVBoxLayout;
    flags->addLayout(flagsBox);
    AddCheck(flagsBox, "CheckIsPotential", QStringLiteral("Потенциальный"));
    AddCheck(flagsBox, "CheckIsEnabled", QStringLiteral("Активен"));
    rightBox->addStretch(1);

    // The picture.
    auto *pic = new QVBoxLayout;
    main->addLayout(pic);
    LabelPicture = new QLabel(kNoPicture, this);
    LabelPicture->setObjectName(QStringLiteral("LabelPicture"));
    LabelPicture->setWordWrap(true);
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setFrameShape(QFrame::Box);
    Image->setMinimumSize(160, 200);
    Image->setAlignment(Qt::AlignCenter);
    pic->addWidget(LabelPicture);
    pic->addWidget(Image, 1);
    auto button = [&](const char *name, const QString &caption, auto slot) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        pic->addWidget(b);
    };
    button("BtnLoadPicture", QStringLiteral("Загрузить из файла"), [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Выберите файл с фотографией:"), FChosenFolder);
        if (!file.isEmpty())
            LoadPictureFile(file);
    });
    button("BtnClearPicture", QStringLiteral("Очистить картинку"), [this] { ClearPicture(); });
    button("BtnSavePicture", QStringLiteral("Сохранить картинку в файле"), [this] {
        const QString file = QFileDialog::getSaveFileName(this, QString(), QFileInfo(PictureFileName).fileName());
        if (!file.isEmpty())
            SavePictureFile(file);
    });
    AddButtons(pic);

    // The folder is stored under the class name. metaObject() is virtual but resolves to the same
    // class in the constructor and the destructor, so both use the same section.
    FChosenFolder = GetAppIniFile()->ReadString(QString::fromLatin1(metaObject()->className()), kFolderKey, QString());
    if (DM())
        for (const auto &e : enums) {
            // An enumeration without a delimiter of its own is split at ';', so "A;B" gives two
            // entries. An empty value adds none, as splitting it would give one blank entry.
            // Without DM() the lists stay empty and the boxes still take typed text.
            const TEnumParams p = DM()->Catalog().GetEnum(e.second);
            if (auto *box = findChild<QComboBox *>(e.first))
                if (!p.Value.isEmpty())
                    box->addItems(p.Value.split(p.Delimiter.isNull() ? QLatin1Char(';') : p.Delimiter));
        }
}

TEditClubmansForm::~TEditClubmansForm()
{
    // Remembers the folder of a photo chosen in this window. The name that comes with a card is
    // normally bare, because ReadCard() strips the folder, so only a path set by LoadPictureFile()
    // is absolute: "C:/photos/a.jpg" stores "C:/photos", while "a.jpg" stores nothing.
    if (PictureChanged && !PictureFileName.isEmpty() && QFileInfo(PictureFileName).isAbsolute())
        GetAppIniFile()->WriteString(QString::fromLatin1(metaObject()->className()), kFolderKey, QFileInfo(PictureFileName).absolutePath());
}

// Scales a copy to the label's size at this moment, keeping the proportions. Picture itself keeps
// its full resolution, which is what gets saved.
void TEditClubmansForm::showPicture()
{
    Image->setPixmap(Picture.isNull() ? QPixmap() : QPixmap::fromImage(Picture).scaled(Image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TEditClubmansForm::ShowCard(const TRefCard &Card)
{
    // The drop-downs with free text are filled by text here, not by item position.
    TRefCard plain = Card;
    // The values are removed from a copy only, because the loop after the base call still reads
    // them from Card.
    for (QComboBox *box : {EditPositionWork, EditSourceInfo, EditTypeOrgText})
        plain.Values.remove(box->objectName());
    TRefCardForm::ShowCard(plain);
    Showing = true;
    for (QComboBox *box : {EditPositionWork, EditSourceInfo, EditTypeOrgText})
        box->setCurrentText(Card.Values.value(box->objectName()).isNullOrEmpty() ? QString() : Card.Values.value(box->objectName()).toString());
    IDImage = Card.Values.value(E::IdImage).isNullOrEmpty() ? 0 : Card.Values.value(E::IdImage).toInt64();
    PictureFileName = Card.Values.value(E::FileNameImage).isNullOrEmpty() ? QString() : Card.Values.value(E::FileNameImage).toString();
    // A card just shown has no change by the user. The old picture is dropped before decoding, so
    // that the photo of a previous card cannot remain if this one has none.
    PictureChanged = false;
    Picture = QImage();
    const Variant data = Card.Values.value(E::ImageData);
    if (!data.isNullOrEmpty()) {
        try {
            Picture = LoadImageFromField(data.toBytes(), Card.Values.value(E::ImageExt).toString(), ViaFile(),
                                         TPackType(Card.Values.value(E::ImagePacked).toInt()));
            LabelPicture->clear();
            LabelPicture->setToolTip(QString());
        } catch (const std::exception &) {
            // A photo that cannot be decoded does not stop the card from opening. The window shows
            // the "no photo" text, and PictureChanged stays false, so the failure does not pass
            // for a deletion by the user.
            Picture = QImage();
            LabelPicture->setText(kNoPicture);
            LabelPicture->setToolTip(kNoPicture);
        }
    }
    showPicture();
    Showing = false;
}

// Starts from the values of the base class and replaces the three drop-downs with their text,
// which may be missing from their lists. No picture gives null bytes.
TCardValues TEditClubmansForm::ReadCard(const TCardFields &Fields)
{
    TCardValues v = TRefCardForm::ReadCard(Fields);
    for (QComboBox *box : {EditPositionWork, EditSourceInfo, EditTypeOrgText})
        v.insert(box->objectName(), Variant(box->currentText()));
    Variant bytes = Variant::null();
    if (!Picture.isNull()) {
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        // The image is encoded anew in the format of its file name. Qt cannot write every format
        // it reads (GIF, for one), and in that case PNG is used.
        if (!Picture.save(&b, ImageFormatOf(PictureFileName).constData()))
            Picture.save(&b, "PNG");
        bytes = Variant(out);
    }
    v.insert(E::ImageData, bytes);
    // The bytes are sent even for an untouched photo, so this flag is what tells a change by the
    // user from a mere reading of the card.
    v.insert(E::ImageChanged, Variant(PictureChanged));
    v.insert(E::IdImage, Variant(IDImage));
    v.insert(E::FileNameImage, Variant(QFileInfo(PictureFileName).fileName()));
    return v;
}

// The members are assigned only once the image has proved valid, so a failed load keeps the
// previous photo and its name and changes just the label. An image that comes back null is turned
// into an exception, which gives both kinds of failure the same message path. The result says
// whether the photo was replaced.
bool TEditClubmansForm::LoadPictureFile(const QString &FileName)
{
    try {
        const bool byContent = DM() && DM()->Ini() && DM()->Ini()->LoadPictureType() == 0;
        const QImage img = LoadImageFromFile(FileName, byContent);
        if (img.isNull())
            throw std::runtime_error(QStringLiteral("Неизвестный формат картинки: %1").arg(FileName).toStdString());
        Picture = img;
        PictureFileName = FileName;
        PictureChanged = true;
        LabelPicture->clear();
        LabelPicture->setToolTip(QString());
        showPicture();
        return true;
    } catch (const std::exception &e) {
        LabelPicture->setText(QStringLiteral("Не могу загрузить картинку: Ошибка: ") + QString::fromUtf8(e.what()));
        LabelPicture->setToolTip(LabelPicture->text());
        return false;
    }
}

// Sets PictureChanged so that ReadCard() reports null bytes as a deliberate removal.
// PictureFileName and IDImage are kept and still go out with the card.
void TEditClubmansForm::ClearPicture()
{
    Picture = QImage();
    showPicture();
    LabelPicture->setText(kNoPicture);
    LabelPicture->setToolTip(kNoPicture);
    PictureChanged = true;
}

// A name typed without a suffix takes that of the current photo: "face" with "a.jpg" loaded
// becomes "face.jpg" and is written as JPEG. If neither has one, PNG is written under the bare
// name. Returns false when there is no photo or Qt cannot write the format; there is no fallback
// to PNG here.
bool TEditClubmansForm::SavePictureFile(const QString &FileName)
{
    QString name = FileName;
    if (QFileInfo(name).suffix().isEmpty() && !QFileInfo(PictureFileName).suffix().isEmpty())
        name += QLatin1Char('.') + QFileInfo(PictureFileName).suffix();
    return !Picture.isNull() && Picture.save(name, ImageFormatOf(name).constData());
}

// Overwrites the full name with last, first and middle name in that order. An empty part leaves a
// surplus space in the joined text, which is why it goes through DeleteSpaces(). This runs only on
// the button, so later edits of the parts do not reach the full name by themselves.
void TEditClubmansForm::SaveToFIO()
{
    auto text = [this](const char *name) { return findChild<QLineEdit *>(QString::fromLatin1(name))->text(); };
    findChild<QLineEdit *>(QStringLiteral("EditName"))
        ->setText(DeleteSpaces(text("EditLastName") + QLatin1Char(' ') + text("EditFirstName") + QLatin1Char(' ') + text("EditMiddleName")));
}

void TEditClubmansForm::SaveEnumValue(QComboBox *Edit, const QString &EnumName)
{
    // Stores the text as typed in the catalogue. The open drop-down is not extended here; the
    // constructor reads the list for each new card window.
    DM()->Catalog().AddEnum(EnumName, Edit->currentText());
    // The first letter is a Latin C, as the alert has always read.
    CreateHint(QStringLiteral("Cохранено"));
}

// Checks the card with a temporary element and just four fields, read straight from the edits, so
// the photo is not encoded for it. Each name must belong to an existing QLineEdit, as the search
// result is used without a test.
bool TEditClubmansForm::AcceptCard()
{
    TCardValues v;
    for (const char *c : {"EditID", "EditName", "EditLastName", "EditFirstName"})
        v.insert(QString::fromLatin1(c), Variant(findChild<QLineEdit *>(QString::fromLatin1(c))->text()));
    tp2RefElementClubMans check;
    return check.AcceptCard(v);
}
