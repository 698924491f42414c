#pragma once

#include "ui/contacts/pictures/CameraForm.h"

#include <QPointer>

class QCamera;
class QCameraImageCapture;
class QCameraViewfinder;

// The session on Qt Multimedia's camera and still-image capture. Part of the
// media plug-in (libvelta_media.so).
class CQtCameraSession : public CCameraSession
{
    Q_OBJECT

public:
    explicit CQtCameraSession(QCamera* camera, QObject* parent = nullptr);
    ~CQtCameraSession() override;

    bool isAvailable() const override;
    void start(QWidget* viewfinderArea) override;
    void capture() override;

private:
    QCamera* m_camera = nullptr;
    QCameraImageCapture* m_capture = nullptr;
    QPointer<QCameraViewfinder> m_viewfinder;
};

// Makes the system's default camera the camera form's (see
// CCameraForm::setSystemSessionFactory): what the media plug-in does.
void registerQtCameraSession();
