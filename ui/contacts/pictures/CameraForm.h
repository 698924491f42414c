#pragma once

#include "ui/kit/Frame.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QRect>

#include <functional>

class CPushButton;
class QLabel;

// One running camera with its still capture. The camera backend may learn
// only after starting that the device cannot be used; it then signals
// failed(), as it does for a failure found at once.
class CCameraSession : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~CCameraSession() override = default;

    // False when there is no camera service at all.
    virtual bool isAvailable() const = 0;
    // Starts the camera, its picture shown inside viewfinderArea.
    virtual void start(QWidget* viewfinderArea) = 0;
    virtual void capture() = 0;

signals:
    void failed();
    void imageCaptured(int id, const QImage& image);
};

// Takes one still photo with the default camera and hands back its centred
// square. Without a camera, or when the camera fails to start (at once or
// only once the backend answers), the form says so in place of the
// viewfinder.
class CCameraForm : public CFrame
{
    Q_OBJECT

public:
    // Makes the camera session the form uses; null means there is no
    // camera. Tests give their own; the default opens the system's default
    // camera, if there is one.
    using SessionFactory = std::function<CCameraSession*()>;

    explicit CCameraForm(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CCameraForm() override;

    static void setSessionFactory(SessionFactory factory);
    // The system's camera (Qt Multimedia), put in place by the media
    // plug-in when it is loaded; used when no factory above is set.
    static void setSystemSessionFactory(SessionFactory factory);

    // Covers `geometry` at width x height and starts the camera.
    void openCamera(int width, int height, const QRect& geometry);
    void loadSkin() override;

    const QPixmap& photo() const { return m_photo; }
    bool hasFailed() const { return m_failed; }
    CCameraSession* session() const { return m_session; }
    QLabel* pictureLabel() const { return m_pictureLabel; }
    QWidget* viewfinder() const { return m_viewfinder; }
    CPushButton* takeButton() const { return m_takeBtn; }
    CPushButton* againButton() const { return m_againBtn; }
    CPushButton* saveButton() const { return m_saveBtn; }
    CPushButton* cancelButton() const { return m_cancelBtn; }

    // The centred square of a picture: side the smaller dimension.
    static QRect centredSquare(const QSize& size);

signals:
    void signal_save_btn(QPixmap photo);

public slots:
    void SavePic_Btn(bool checked = false);
    void CanelCamerapic_Btn();
    void Camerapic_Btn();
    void CameraAgain_Btn();
    void DisplayImage(int id, const QImage& image);

private:
    // Makes and starts a session; false when there is no camera.
    bool startCamera();
    void stopCamera();
    void showFailure();

    QLabel* m_pictureLabel = nullptr;
    QWidget* m_viewfinder = nullptr;
    QString m_failureText;
    CCameraSession* m_session = nullptr;
    QPixmap m_photo;
    bool m_failed = false;
    CPushButton* m_takeBtn = nullptr;
    CPushButton* m_againBtn = nullptr;
    CPushButton* m_saveBtn = nullptr;
    CPushButton* m_cancelBtn = nullptr;
};
