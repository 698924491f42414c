/*
 * Runs a QCamera as a camera session: start attaches a viewfinder and switches the camera on,
 * capture requests a still, and the image comes back later through the imageCaptured signal. The
 * different error reports of Qt Multimedia all end in one failed signal. A factory registered with
 * the camera form creates these sessions on demand.
 */
#include "ui/contacts/pictures/QtCameraSession.h"

#include <QCamera>
#include <QCameraImageCapture>
#include <QCameraInfo>
#include <QCameraViewfinder>
#include <QVBoxLayout>

CQtCameraSession::CQtCameraSession(QCamera* camera, QObject* parent) : CCameraSession(parent), m_camera(camera)
{
    // The session takes ownership, so the camera is destroyed with it.
    m_camera->setParent(this);
    m_capture = new QCameraImageCapture(m_camera, this);
    connect(m_capture, &QCameraImageCapture::imageCaptured, this, &CCameraSession::imageCaptured);
    // Whatever the backend finds out, at once or later, is one failure.
    connect(m_camera, QOverload<QCamera::Error>::of(&QCamera::error), this, [this](QCamera::Error error) {
        // Several of these signals can report the same fault, so failed may be emitted more than
        // once.
        if (error != QCamera::NoError) {
            emit failed();
        }
    });
    connect(m_camera, &QCamera::statusChanged, this, [this](QCamera::Status status) {
        if (status == QCamera::UnavailableStatus) {
            emit failed();
        }
    });
    connect(m_camera, QOverload<bool>::of(&QMediaObject::availabilityChanged), this, [this](bool available) {
        if (!available) {
            emit failed();
        }
    });
    connect(m_capture, QOverload<int, QCameraImageCapture::Error, const QString&>::of(&QCameraImageCapture::error),
            this, [this](int, QCameraImageCapture::Error error, const QString&) {
                if (error != QCameraImageCapture::NoError) {
                    emit failed();
                }
            });
}

CQtCameraSession::~CQtCameraSession()
{
    // Disconnected before stopping, so status changes caused by the stop cannot emit failed from a
    // session being destroyed.
    m_camera->disconnect(this);
    m_capture->disconnect(this);
    m_camera->stop();
}

bool CQtCameraSession::isAvailable() const
{
    return m_camera->isAvailable();
}

void CQtCameraSession::start(QWidget* viewfinderArea)
{
    // One viewfinder per area: a later session (the photo taken again) uses
    // the one the first made.
    m_viewfinder = viewfinderArea->findChild<QCameraViewfinder*>();
    // An area can hold only one layout, so layout and viewfinder are made together, once.
    if (!m_viewfinder) {
        auto* layout = new QVBoxLayout(viewfinderArea);
        layout->setContentsMargins(0, 0, 0, 0);
        m_viewfinder = new QCameraViewfinder(viewfinderArea);
        layout->addWidget(m_viewfinder);
    }
    m_camera->setViewfinder(m_viewfinder);
    m_camera->setCaptureMode(QCamera::CaptureStillImage);
    m_camera->start();
}

void CQtCameraSession::capture()
{
    // The platform's default place and name; only the delivered image is used.
    m_capture->capture(QString());
}

void registerQtCameraSession()
{
    // The lambda looks for cameras each time it is called, so one plugged in later can be found;
    // null means there is none.
    CCameraForm::setSystemSessionFactory([]() -> CCameraSession* {
        if (QCameraInfo::availableCameras().isEmpty())
            return nullptr;
        return new CQtCameraSession(new QCamera(QCameraInfo::defaultCamera()));
    });
}
