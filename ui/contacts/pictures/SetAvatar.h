#pragma once

#include "ui/contacts/pictures/CameraForm.h"
#include "ui/kit/Frame.h"

#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>

class CGrabLabel;
class CPushButton;
class CVBoxLayout;
class IUserDialogs;
class QLabel;
class QMouseEvent;

// The avatar editor: pick a picture, choose a square part of it with the
// crop label, watch round previews at 105, 40 and 30 pixels, and save.
// This class holds everything but the saving, which CSetAvatarEx adds.
class CSetAvatar : public CFrame
{
    Q_OBJECT

public:
    // Asks for a picture file: parent, caption, filter.
    using OpenAsker = std::function<QString(QWidget*, const QString&, const QString&)>;

    explicit CSetAvatar(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CSetAvatar() override;

    // Shows a picture file for cropping; false (and nothing changed) when
    // it cannot be read.
    Q_INVOKABLE bool loadPicture(const QString& path);
    // The working picture's part at the selection, square and unmasked;
    // kept by the editor.
    QPixmap* selectedPicture();
    void loadSkin() override;

    void setOpenAsker(OpenAsker asker) { m_openAsker = std::move(asker); }
    void setDialogs(IUserDialogs* dialogs) { m_dialogs = dialogs; }

    CGrabLabel* cropLabel() const { return m_cropLabel; }
    const QPixmap& sourcePicture() const { return m_source; }
    const QPixmap& workingPicture() const { return m_working; }
    QLabel* preview(int index) const { return m_previews[index]; }
    CPushButton* saveButton() const { return m_saveBtn; }
    CPushButton* cameraButton() const { return m_cameraBtn; }
    CCameraForm* cameraForm() const { return m_cameraForm; }

signals:
    void signal_save_picture(bool saved);

public slots:
    virtual void Openpic_Btn();
    virtual void Cancel_Btn();
    virtual void Camerapic_Btn();
    virtual void Label_MouseMove(QMouseEvent* event);
    virtual void GetCamerpic(QPixmap picture);
    virtual void SavePic_Btn();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The user is told that the picture could not be saved.
    void reportSaveFailure();
    void updatePreviews();

    QLabel* m_titleLabel = nullptr;

private:
    // Fits the picture into the crop area and selects its largest top-left square.
    void showWorking(const QPixmap& source);
    void dropCameraForm();

    CVBoxLayout* m_body = nullptr;
    CGrabLabel* m_cropLabel = nullptr;
    CPushButton* m_openBtn = nullptr;
    CPushButton* m_cameraBtn = nullptr;
    CPushButton* m_saveBtn = nullptr;
    CPushButton* m_cancelBtn = nullptr;
    QLabel* m_previews[3] = {nullptr, nullptr, nullptr};
    QPixmap m_source;
    QPixmap m_working;
    QPointer<CCameraForm> m_cameraForm;
    std::unique_ptr<QPixmap> m_saved;
    OpenAsker m_openAsker;
    IUserDialogs* m_dialogs = nullptr;
};

// The avatar editor of the signed-in user: saving writes the square to a
// JPEG file in a new private folder and starts its upload as the avatar.
class CSetAvatarEx : public CSetAvatar
{
    Q_OBJECT

public:
    explicit CSetAvatarEx(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Where the last save wrote the picture; empty before.
    QString savedPath() const { return m_savedPath; }

public slots:
    void SavePic_Btn() override;

private:
    QString m_savedPath;
};
