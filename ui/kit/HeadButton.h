#pragma once

#include "ui/kit/Widget.h"

#include <QIcon>
#include <QImage>
#include <QMutex>
#include <QTimer>

class CPushButton;
class QVBoxLayout;

// A round avatar: a button showing a picture masked to a circle, grey for
// people offline, that tells single clicks from double clicks. A button
// registered with the avatar registry leaves it when destroyed.
class CHeadButton : public CWidget
{
    Q_OBJECT

public:
    explicit CHeadButton(QWidget* parent = nullptr);
    ~CHeadButton() override;

    void ensureButton();
    CPushButton* button() const { return m_button; }
    QString imagePath() const { return m_imagePath; }
    QString maskPath() const { return m_maskPath; }
    QString userId() const { return m_userId; }
    void setUserId(const QString& id) { m_userId = id; }
    bool isGray() const { return m_gray; }
    // A click held back while a second one may still make it a double click.
    bool isClickPending() const { return m_clickTimer && m_clickTimer->isActive(); }
    QIcon icon() const;

    void setIconSize(const QSize& size);
    void setHeadSize(int width, int height);
    void setGray(bool gray);
    // A picture already masked for the button's present look; a path names
    // the file it came from.
    void setImage(const QImage& image, const QString& path);
    // The same picture in colour and grey: the button shows the one of its
    // look and keeps the colour one for when the look changes.
    void setImages(const QImage& colour, const QImage& grey, const QString& path = QString());
    void setHead(const QString& imagePath, const QString& maskPath, const QSize& size);
    void setImagePath(const QString& path);

signals:
    void headClicked(const QString& id);
    void headClicked(QObject* button);
    void headDbClicked(const QString& id);
    void headDbClicked(QObject* button);

public slots:
    void seeingSingleClick();
    void onHeadBtnClicked();
    void onHeadBtnDbClicked();

private:
    void showPicture(const QImage& image);

    QMutex m_mutex;
    QString m_imagePath;
    QString m_maskPath;
    CPushButton* m_button = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QString m_userId;
    bool m_gray = false;
    // The picture last shown in colour. Going grey and back shows this
    // person again, not the file the button was first given (often the
    // stock head shown until the person's own picture arrived).
    QImage m_colourPicture;
    QTimer* m_clickTimer = nullptr;
    bool m_doubleClicked = false;
};
