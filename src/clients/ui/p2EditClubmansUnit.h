#pragma once
// The client card "Член клуба:" (the rules are the client element's, p2RefElementClubMansUnit.h):
// the name and its parts, contacts, the bound group, manager and curator, the three card values
// with their enumerations, the flags, and the photo with its buttons.
//
// The photo: "Загрузить из файла" reads a picture file ("Не могу загрузить картинку: Ошибка: "
// + the reason when it cannot; the picture is then not marked changed), "Очистить картинку"
// empties it ("Фото не загружено"), "Сохранить картинку в файле" writes it (a name without
// extension takes the remembered file's). The picture is handed back in its file's format
// (PNG without an extension). WMF and EMF files are not read here.
#include "RefCardForm.h"

#include <QImage>

class QComboBox;
class QLabel;
class QPlainTextEdit;

class TEditClubmansForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditClubmansForm(QWidget *parent = nullptr);
    ~TEditClubmansForm() override;
    void ShowCard(const TRefCard &Card) override;
    TCardValues ReadCard(const TCardFields &Fields) override;

    // The buttons' work after their file dialogs.
    bool LoadPictureFile(const QString &FileName);
    void ClearPicture();
    bool SavePictureFile(const QString &FileName);
    void SaveToFIO();
    void SaveEnumValue(QComboBox *Edit, const QString &EnumName);

    QComboBox *EditPositionWork = nullptr, *EditSourceInfo = nullptr, *EditTypeOrgText = nullptr;
    QLabel *Image = nullptr, *LabelPicture = nullptr;
    QImage Picture;
    QString PictureFileName; // the file last loaded (full path), else the stored name
    qint64 IDImage = 0;
    bool PictureChanged = false;

protected:
    bool AcceptCard() override;

private:
    QString FChosenFolder;
    void showPicture();
};
